#pragma once
// A toolkit for tests: an in-memory cell screen and a scripted queue of
// input events. Running out of input throws ScriptExhausted, so a test that
// expects more interaction than it scripted fails instead of hanging.

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keyboard/input_event.h"
#include "platform/toolkit/toolkit.h"

namespace beacons {

struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the scripted input ran out") {}
};

class ScriptedDevice;

class TestToolkit : public Toolkit {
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

  private:
    ScriptedDevice* device_ = nullptr;  // owned by the Toolkit base
};

}  // namespace beacons
