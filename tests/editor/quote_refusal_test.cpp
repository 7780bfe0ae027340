// A double quote typed into a field is refused with a beep: the parameter
// file cannot carry it inside a value.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "dialogs/refusing_device.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {
namespace {

// Keys from a queue; a beep is counted. Running out of keys ends the test's
// dialog with Esc.
class KeyQueueDevice : public ToolkitDevice {
  public:
    KeyQueueDevice(std::deque<KeyCode> keys, int& beeps) : keys_(std::move(keys)), beeps_(beeps) {}
    int rows() const override { return 25; }
    void start() override {}
    void present(const CellScreen&) override {}
    InputEvent nextEvent(const CellScreen&) override {
        if (keys_.empty()) {
            return InputEvent::ofKey(keys::esc);
        }
        const KeyCode k = keys_.front();
        keys_.pop_front();
        return InputEvent::ofKey(k);
    }
    void beep() override { ++beeps_; }
    void release(const CellScreen&) override {}
    void acquire() override {}

  private:
    std::deque<KeyCode> keys_;
    int& beeps_;
};

KeyCode typed(char ch) {
    // The scan code does not matter to a field; the character does.
    return keyCode(0x28, static_cast<unsigned char>(ch));
}

TEST(QuoteRefusal, QuoteIsNotTakenAndBeeps) {
    int beeps = 0;
    std::deque<KeyCode> keys = {typed('A'), typed('"'), typed('B'), keys::enter};
    Toolkit toolkit(std::make_unique<RefusingDevice>(
        std::make_unique<KeyQueueDevice>(std::move(keys), beeps), "\""));
    toolkit.initToolkit();
    std::int16_t row = 0, col = 0;
    toolkit.openDialog(row, col, 5, 30, "t", 1);
    std::string text = "old";
    toolkit.addInputField(1, 1, "f:", 1, 5, 10, text);
    toolkit.bindControl(1, text);
    toolkit.startDialog();
    EXPECT_EQ(toolkit.runDialog(), 1);
    EXPECT_EQ(toolkit.lastKey(), keys::enter);
    EXPECT_EQ(text, "AB");
    EXPECT_EQ(beeps, 1);
}

TEST(QuoteRefusal, OtherKeysPassUnchanged) {
    int beeps = 0;
    std::deque<KeyCode> keys = {typed('\''), typed(','), keys::left, typed('x'), keys::enter};
    Toolkit toolkit(std::make_unique<RefusingDevice>(
        std::make_unique<KeyQueueDevice>(std::move(keys), beeps), "\""));
    toolkit.initToolkit();
    std::int16_t row = 0, col = 0;
    toolkit.openDialog(row, col, 5, 30, "t", 1);
    std::string text;
    toolkit.addInputField(1, 1, "f:", 1, 5, 10, text);
    toolkit.bindControl(1, text);
    toolkit.startDialog();
    toolkit.runDialog();
    EXPECT_EQ(text, "'x,");
    EXPECT_EQ(beeps, 0);
}

}  // namespace
}  // namespace beacons
