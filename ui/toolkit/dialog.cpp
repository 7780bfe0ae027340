/*
 * Answers questions about an open dialog by searching its controls in order: the first match wins,
 * and control numbers start at 1 so that 0 can mean none.
 */
#include "ui/toolkit/dialog.h"

#include <algorithm>
#include <cctype>

#include "ui/keyboard/key_decoder.h"

namespace beacons {

int controlWithLetter(const Dialog& d, KeyCode altKey) {
    // A key that carries a character is turned away here, so typing a letter does not jump to
    // another control.
    if (keyChar(altKey) != 0 || altKey == keys::none) {
        return 0;
    }
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const char letter = d.controls[i].label.letter();
        if (letter != '\0' && altKeyCode(static_cast<unsigned char>(
                                  std::tolower(static_cast<unsigned char>(letter)))) == altKey) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int controlAt(const Dialog& d, int row, int col, ControlHit* hit) {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const ControlHit h = hitTest(d.controls[i], d.window.row, d.window.col, row, col);
        // A control that can't take the focus does not block the cell: the search goes on, and hit
        // is left untouched if nothing fits.
        if (h.hit && d.controls[i].canTakeFocus()) {
            if (hit != nullptr) {
                *hit = h;
            }
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

bool onTopFrame(const Dialog& d, const MouseEvent& m) {
    return d.framed && m.row == d.window.row && m.col >= d.window.col && m.col <= d.window.right();
}

bool anyFocusable(const Dialog& d) {
    return std::any_of(d.controls.begin(), d.controls.end(),
                       [](const Control& c) { return c.canTakeFocus(); });
}

}  // namespace beacons
