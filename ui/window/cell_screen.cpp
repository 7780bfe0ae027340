/*
 * Stores the grid row by row in one vector and converts 1-based positions to offsets. Reads and
 * writes of single cells check the bounds, and text and fills go through them, so callers may pass
 * areas that hang over an edge.
 */
#include "ui/window/cell_screen.h"

#include <algorithm>

namespace beacons {

CellScreen::CellScreen(int rows, int cols)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)) {}

bool CellScreen::inside(int row, int col) const {
    return row >= 1 && row <= rows_ && col >= 1 && col <= cols_;
}

// Has no bounds check, so callers test inside() first. With 80 columns, row 2, column 3 gives 80 +
// 2 = 82.
std::size_t CellScreen::index(int row, int col) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
           static_cast<std::size_t>(col - 1);
}

Cell CellScreen::at(int row, int col) const {
    return inside(row, col) ? cells_[index(row, col)] : Cell{};
}

void CellScreen::put(int row, int col, Cell cell) {
    if (inside(row, col)) {
        cells_[index(row, col)] = cell;
    }
}

// The column advances even for clipped characters, so text starting left of column 1 still shows
// its tail in the right place.
void CellScreen::putText(int row, int col, std::string_view text, std::uint8_t attr) {
    for (const char c : text) {
        put(row, col++, Cell{static_cast<std::uint8_t>(c), attr});
    }
}

void CellScreen::fill(const Rect& area, Cell cell) {
    for (int r = area.row; r <= area.bottom(); ++r) {
        for (int c = area.col; c <= area.right(); ++c) {
            put(r, c, cell);
        }
    }
}

void CellScreen::clear() {
    std::fill(cells_.begin(), cells_.end(), Cell{});
    cursor.row = 1;
    cursor.col = 1;
}

// On a one-row screen nothing is moved and that row is simply blanked. The cursor stays where it
// is.
void CellScreen::scrollUp() {
    const auto width = static_cast<std::ptrdiff_t>(cols_);
    std::move(cells_.begin() + width, cells_.end(), cells_.begin());
    std::fill(cells_.end() - width, cells_.end(), Cell{});
}

std::string CellScreen::rowText(int row) const {
    std::string text;
    text.reserve(static_cast<std::size_t>(cols_));
    for (int c = 1; c <= cols_; ++c) {
        text.push_back(static_cast<char>(at(row, c).ch));
    }
    return text;
}

}  // namespace beacons
