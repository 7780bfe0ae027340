#pragma once
// The toolkit's built-in colour schemes: attribute bytes for each part of a
// dialog and the frame style. Every colour names both its foreground and its
// background, so a dialog reads the same on dark and light terminals.

#include <cstdint>

#include "ui/window/window_drawing.h"

namespace beacons {

struct ColourScheme {
    std::uint8_t window = 0x1F;         // window inside and frame
    std::uint8_t title = 0x1E;          // title in the top border
    std::uint8_t label = 0x1F;          // labels and captions
    std::uint8_t hotkey = 0x1E;         // the selection letter of a label
    std::uint8_t text = 0x1B;           // writeDialogText
    std::uint8_t field = 0x30;          // input field at rest
    std::uint8_t fieldEdited = 0xF0;    // the field being edited
    std::uint8_t fieldMarked = 0x2F;    // the marked text on entering a field
    std::uint8_t button = 0x70;         // push button
    std::uint8_t buttonFocused = 0xE0;  // the button waiting for a key
    std::uint8_t buttonHotkey = 0x74;   // selection letter on a button
    std::uint8_t item = 0x1F;           // group items
    std::uint8_t itemHighlight = 0x3F;  // the highlighted item of the group being worked
    FrameStyle frame = FrameStyle::Double;
};

// The scheme of that number; nullptr for a number the table does not have.
const ColourScheme* builtInColourScheme(int scheme);

}  // namespace beacons
