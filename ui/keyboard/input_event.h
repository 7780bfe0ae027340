#pragma once
// What the keyboard and mouse deliver to the dialog toolkit: a PC key code,
// a mouse report, a character the code page cannot show, or a resize.

#include <cstdint>

#include "ui/keyboard/key_codes.h"

namespace beacons {

enum class MouseAction { Press, Release, Drag };
enum class MouseButton { Left, Middle, Right, None };

struct MouseEvent {
    MouseAction action = MouseAction::Press;
    MouseButton button = MouseButton::Left;
    int row = 1;  // 1-based screen row
    int col = 1;  // 1-based screen column
};

enum class InputKind {
    Key,      // key holds the 16-bit PC code
    Mouse,    // mouse holds the report
    Refused,  // a typed character that code page 437 lacks: answered with a beep
    Resize,   // the terminal changed its size: redraw
};

struct InputEvent {
    InputKind kind = InputKind::Key;
    KeyCode key = keys::none;
    MouseEvent mouse{};

    static InputEvent ofKey(KeyCode k) { return InputEvent{InputKind::Key, k, {}}; }
    static InputEvent ofMouse(MouseEvent m) { return InputEvent{InputKind::Mouse, keys::none, m}; }
    static InputEvent refused() { return InputEvent{InputKind::Refused, keys::none, {}}; }
    static InputEvent resize() { return InputEvent{InputKind::Resize, keys::none, {}}; }
};

}  // namespace beacons
