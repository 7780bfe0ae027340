/*
 * Shows, hides and places the cell screen's text cursor, passing each value set on to the hook if
 * there is one.
 */
#include "ui/toolkit/text_cursor.h"

#include <algorithm>

namespace beacons {

void TextCursor::setValue(std::int16_t value) {
    screen_.cursor.visible = value != 0;
    if (hook_) {
        hook_(value);
    }
}

void TextCursor::moveTo(int row, int col) {
    screen_.cursor.row = std::clamp(row, 1, screen_.rows());
    screen_.cursor.col = std::clamp(col, 1, screen_.cols());
}

}  // namespace beacons
