#pragma once
// A toolkit for tests: an in-memory cell screen and a scripted queue of
// input events. Running out of input throws ScriptExhausted, so a test that
// expects more interaction than it scripted fails instead of hanging.

#include <deque>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the scripted input ran out") {}
};

// The in-memory device: input from a queue, beeps and presents counted.
class ScriptedDevice : public ToolkitDevice {
  public:
    explicit ScriptedDevice(int rows) : rows_(rows) {}
    int rows() const override { return rows_; }
    void start() override {}
    void present(const CellScreen&) override { ++presents; }
    InputEvent nextEvent(const CellScreen& screen) override;
    void beep() override { ++beeps; }
    void release(const CellScreen&) override { ++releases; }
    void acquire() override { ++acquires; }

    std::deque<InputEvent> queue;
    int beeps = 0;
    int presents = 0;
    int releases = 0;
    int acquires = 0;

  private:
    int rows_ = 25;
};

// Made before the Toolkit base, so the test keeps a handle on the device
// the base then owns.
struct ScriptedDeviceHandle {
    explicit ScriptedDeviceHandle(int rows)
        : owned(std::make_unique<ScriptedDevice>(rows)), device(owned.get()) {}
    std::unique_ptr<ScriptedDevice> owned;
    ScriptedDevice* device = nullptr;
};

class TestToolkit : private ScriptedDeviceHandle, public Toolkit {
  public:
    explicit TestToolkit(int rows = 25);

    // Input, taken in order.
    void pushKey(KeyCode key);
    void pushKeys(std::initializer_list<KeyCode> keys);
    // Each character as the keyboard reports it (US layout).
    void pushText(std::string_view text);
    void pushMouse(MouseEvent mouse);
    void pushEvent(InputEvent event);
    // Raw terminal bytes, through the key decoder.
    void pushTerminalBytes(std::string_view bytes);
    std::size_t pendingInput() const;

    // The screen: one row of text (CP437, 80 characters), all rows joined
    // with '\n' (trailing blanks removed), a cell's attribute, the cursor.
    std::string rowText(int row) const;
    std::string screenText() const;
    std::uint8_t attributeAt(int row, int col) const;
    CursorState cursor() const;
    int beepCount() const;
    // Times the device was asked to present the screen (a render happened).
    int presentCount() const;
    // Times the terminal was handed to a child program and taken back.
    int releaseCount() const;
    int acquireCount() const;
};

}  // namespace beacons
