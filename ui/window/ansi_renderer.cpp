/*
 * Compares the screen with a remembered copy of what the terminal shows and returns escape
 * sequences and glyphs for the cells that differ. Rendering updates that copy and the remembered
 * cursor as it goes, so the returned bytes must reach the terminal, in order, or later comparisons
 * start from a wrong picture. The other state changes reset the copy to blank or to unknown.
 */
#include "ui/window/ansi_renderer.h"

#include <array>

#include "platform/text/cp437.h"

namespace beacons {
namespace {

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string moveTo(int row, int col) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

// Splits the byte into foreground, background and bright bit, then maps each colour to ANSI order.
// For 0x1E, foreground 14 gives 90 + 3 and background 1 gives 40 + 4, so the result selects 93 and
// 44. The leading 0 clears earlier attributes first.
std::string AnsiRenderer::attributeSequence(std::uint8_t attr) {
    if (attr == defaultAttribute) {
        return "\x1b[0m";
    }
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool brightBg = (attr & 0x80) != 0;
    const int fgCode = (fg & 0x08 ? 90 : 30) + ansiColour[static_cast<std::size_t>(fg & 7)];
    const int bgCode = (brightBg ? 100 : 40) + ansiColour[static_cast<std::size_t>(bg)];
    return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

void AnsiRenderer::assumeBlank(const CellScreen& screen) {
    shownRows_ = screen.rows();
    shownCols_ = screen.cols();
    shown_.assign(static_cast<std::size_t>(shownRows_ * shownCols_), Cell{});
    cursorKnown_ = false;
}

// Zero dimensions can't match a CellScreen, which has at least one row and column, so the next
// render treats every cell as changed.
void AnsiRenderer::invalidate() {
    shown_.clear();
    shownRows_ = 0;
    shownCols_ = 0;
    cursorKnown_ = false;
}

std::string AnsiRenderer::render(const CellScreen& screen) {
    const bool known = shownRows_ == screen.rows() && shownCols_ == screen.cols();
    if (!known) {
        shownRows_ = screen.rows();
        shownCols_ = screen.cols();
        shown_.assign(static_cast<std::size_t>(shownRows_ * shownCols_), Cell{});
    }
    std::string out;
    int atRow = 0;  // where the terminal's cursor stands after our writes
    int atCol = 0;
    int attr = -1;  // the colours last selected, -1 unknown
    std::size_t i = 0;
    for (int r = 1; r <= screen.rows(); ++r) {
        for (int c = 1; c <= screen.cols(); ++c, ++i) {
            const Cell cell = screen.at(r, c);
            if (known && shown_[i] == cell) {
                continue;
            }
            if (out.empty()) {
                out = "\x1b[?25l";  // no cursor flicker while cells change
            }
            // A glyph leaves the cursor one column to the right, so a run of changed cells needs
            // one move. After the last column the row differs, so a move is sent and line wrapping
            // is never relied on.
            if (atRow != r || atCol != c) {
                out += moveTo(r, c);
            }
            if (attr != cell.attr) {
                out += attributeSequence(cell.attr);
                attr = cell.attr;
            }
            out += cp437Glyph(cell.ch, encoding_);
            atRow = r;
            atCol = c + 1;
            shown_[i] = cell;
        }
    }
    const CursorState& cursor = screen.cursor;
    // Writing cells displaces and hides the cursor, so any output means both its position and its
    // visibility must be sent again.
    const bool moved = !out.empty() || !cursorKnown_ || cursor.row != shownCursor_.row ||
                       cursor.col != shownCursor_.col;
    if (attr != -1 && attr != defaultAttribute) {
        out += attributeSequence(defaultAttribute);
    }
    if (moved) {
        out += moveTo(cursor.row, cursor.col);
    }
    if (moved || cursor.visible != shownCursor_.visible) {
        out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
    }
    shownCursor_ = cursor;
    cursorKnown_ = true;
    return out;
}

}  // namespace beacons
