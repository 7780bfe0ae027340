/*
 * Runs a toolkit without a terminal: the push methods fill one event queue, nextEvent drains it
 * from the front, and the remaining methods read back the screen and the device's counters. Input
 * has to be queued before the code that waits for it runs, because an empty queue throws.
 */
#include "ui/toolkit/test_toolkit.h"

#include <algorithm>

#include "ui/keyboard/key_decoder.h"

namespace beacons {

// Presents before looking at the queue, so the call that throws is counted in presents too.
InputEvent ScriptedDevice::nextEvent(const CellScreen& screen) {
    present(screen);
    if (queue.empty()) {
        throw ScriptExhausted();
    }
    const InputEvent e = queue.front();
    queue.pop_front();
    return e;
}

TestToolkit::TestToolkit(int rows) : ScriptedDeviceHandle(rows), Toolkit(std::move(owned)) {}

void TestToolkit::pushKey(KeyCode key) {
    device->queue.push_back(InputEvent::ofKey(key));
}

void TestToolkit::pushKeys(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) {
        pushKey(k);
    }
}

void TestToolkit::pushText(std::string_view text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // asciiKeyCode is asked about bytes below 0x80 only; higher ones become key codes by their
        // value.
        pushKey(byte < 0x80 ? asciiKeyCode(byte) : static_cast<KeyCode>(byte));
    }
}

void TestToolkit::pushMouse(MouseEvent mouse) {
    device->queue.push_back(InputEvent::ofMouse(mouse));
}

void TestToolkit::pushEvent(InputEvent event) {
    device->queue.push_back(event);
}

void TestToolkit::pushTerminalBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const DecodeResult r = decodeInput(bytes, true);
        if (r.status == DecodeStatus::Event) {
            device->queue.push_back(r.event);
        }
        // At least one byte goes each time, or a result that consumed nothing would loop forever.
        bytes.remove_prefix(std::max<std::size_t>(r.consumed, 1));
    }
}

std::size_t TestToolkit::pendingInput() const {
    return device->queue.size();
}

std::string TestToolkit::rowText(int row) const {
    return cellScreen().rowText(row);
}

std::string TestToolkit::screenText() const {
    std::string text;
    for (int r = 1; r <= cellScreen().rows(); ++r) {
        std::string row = rowText(r);
        // A blank row gives npos, and npos + 1 wraps to 0, so the whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        text += row;
        text += '\n';
    }
    return text;
}

std::uint8_t TestToolkit::attributeAt(int row, int col) const {
    return cellScreen().at(row, col).attr;
}

CursorState TestToolkit::cursor() const {
    return cellScreen().cursor;
}

int TestToolkit::beepCount() const {
    return device->beeps;
}

int TestToolkit::presentCount() const {
    return device->presents;
}

}  // namespace beacons

namespace beacons {
int TestToolkit::releaseCount() const {
    return device->releases;
}
int TestToolkit::acquireCount() const {
    return device->acquires;
}
}  // namespace beacons
