/*
 * Keeps the open dialogs as a stack, each saved one holding the cells it covers so that closing or
 * moving it can put them back. Drawing the window itself is left to the caller, in a drag through
 * redraw.
 */
#include "ui/toolkit/window_stack.h"

#include <algorithm>

namespace beacons {

Dialog& WindowStack::open(std::int16_t& positionRow, std::int16_t& positionCol, int height,
                          int width, const std::string& title, bool framed) {
    if (positionRow == 0) {
        // With 25 rows and a height of 9 this gives (25 - 9) / 2 + 1 = 9, written back to the
        // caller's variable.
        positionRow = static_cast<std::int16_t>((screen_.rows() - height) / 2 + 1);
    }
    if (positionCol == 0) {
        positionCol = static_cast<std::int16_t>((screenColumns - width) / 2 + 1);
    }
    Dialog d;
    d.positionRow = &positionRow;
    d.positionCol = &positionCol;
    d.window = Rect{positionRow, positionCol, height, width};
    d.title = title;
    d.saved = count() < maxWindows;
    d.framed = framed && d.saved;
    if (d.saved) {
        d.beneath = saveArea(screen_, withShadow(d.window));
    }
    dialogs_.push_back(std::move(d));
    return dialogs_.back();
}

void WindowStack::close() {
    if (dialogs_.empty()) {
        return;
    }
    if (dialogs_.back().saved) {
        restoreArea(screen_, dialogs_.back().beneath);
    }
    dialogs_.pop_back();
}

bool WindowStack::move(Dialog& d, int row, int col) {
    // The inner max keeps the upper bound at 1 or more for a window taller than the screen, as
    // std::clamp requires.
    row = std::clamp(row, 1, std::max(screen_.rows() - d.window.height + 1, 1));
    col = std::clamp(col, 1, std::max(screenColumns - d.window.width + 1, 1));
    if (!d.saved || (row == d.window.row && col == d.window.col)) {
        return false;
    }
    // The old cells go back before the new area is saved, or an overlapping save would include the
    // window itself.
    restoreArea(screen_, d.beneath);
    d.window.row = row;
    d.window.col = col;
    *d.positionRow = static_cast<std::int16_t>(row);
    *d.positionCol = static_cast<std::int16_t>(col);
    d.beneath = saveArea(screen_, withShadow(d.window));
    return true;
}

void WindowStack::drag(Dialog& d, const MouseEvent& grab, InputQueue& input,
                       const std::function<void(Dialog&)>& redraw) {
    // Grabbed at column 25 with the window at 20, the offset is 5, so a drag to 35 puts the window
    // at 30.
    const int grabCol = grab.col - d.window.col;
    for (;;) {
        const InputEvent e = input.next();
        if (e.kind == InputKind::Key) {
            // The key that ends the drag is left for the next reader of the queue.
            input.pushBack(e);
            return;
        }
        if (e.mouse.action != MouseAction::Drag) {
            return;
        }
        if (move(d, e.mouse.row, e.mouse.col - grabCol)) {
            redraw(d);
        }
    }
}

}  // namespace beacons
