/*
 * Writes text into the shared cell screen at its cursor and presents the screen on the device
 * after each change, except that moveCursor only sets the position, which the next present or
 * flush passes on.
 */
#include "ui/toolkit/console.h"

#include <algorithm>

namespace beacons {

void Console::clear() {
    screen_.clear();
    device_.present(screen_);
}

void Console::moveCursor(int row, int col) {
    screen_.cursor.row = std::clamp(row, 1, screen_.rows());
    screen_.cursor.col = std::clamp(col, 1, screen_.cols());
}

void Console::write(std::string_view text) {
    for (const char ch : text) {
        // After the last column the cursor rests one past the edge, and the line ends only when
        // another character comes. Filling the bottom row exactly therefore does not scroll it.
        if (screen_.cursor.col > screen_.cols()) {
            endLine();
        }
        screen_.put(screen_.cursor.row, screen_.cursor.col,
                    Cell{static_cast<std::uint8_t>(ch), defaultAttribute});
        ++screen_.cursor.col;
    }
    device_.present(screen_);
}

void Console::endLine() {
    screen_.cursor.col = 1;
    if (screen_.cursor.row >= screen_.rows()) {
        screen_.scrollUp();
        screen_.cursor.row = screen_.rows();
    } else {
        ++screen_.cursor.row;
    }
    device_.present(screen_);
}

void Console::beep() {
    device_.beep();
}

void Console::setCursorVisible(bool visible) {
    screen_.cursor.visible = visible;
    device_.present(screen_);
}

void Console::flush() {
    device_.present(screen_);
}

}  // namespace beacons
