/*
 * Keeps a text screen as a grid of fixed-width rows, with a 1-based cursor, and logs the written
 * text separately. Writing and line ends share one step to the next row, which scrolls at the
 * bottom; scrolled-off rows survive only in the transcript.
 */
#include "platform/text/memory_text_screen.h"

#include <algorithm>

#include "common/text_rules.h"

namespace beacons {
namespace {

std::string trimRight(const std::string& text) {
    return std::string(trimTrailingBlanks(text));
}

}  // namespace

// At least one row exists, so the cursor always has a line to stand on.
MemoryTextScreen::MemoryTextScreen(int rows)
    : grid_(static_cast<std::size_t>(std::max(rows, 1)), std::string(lineColumns, ' ')) {}

void MemoryTextScreen::clear() {
    for (auto& line : grid_) {
        line.assign(lineColumns, ' ');
    }
    row_ = 1;
    col_ = 1;
    ++clearCount_;
}

void MemoryTextScreen::moveCursor(int row, int col) {
    row_ = std::clamp(row, 1, rows());
    col_ = std::clamp(col, 1, lineColumns);
}

void MemoryTextScreen::write(std::string_view text) {
    transcript_.append(text);
    for (char c : text) {
        // After 80 characters the column is 81 and the row unchanged, so an endLine() then moves
        // down one row, not two.
        if (col_ > lineColumns) {
            nextRow();
        }
        grid_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(col_ - 1)] = c;
        ++col_;
    }
}

void MemoryTextScreen::endLine() {
    transcript_ += '\n';
    nextRow();
}

void MemoryTextScreen::nextRow() {
    col_ = 1;
    if (row_ < rows()) {
        ++row_;
        return;
    }
    grid_.erase(grid_.begin());
    grid_.emplace_back(lineColumns, ' ');
}

std::string MemoryTextScreen::rowText(int row) const {
    if (row < 1 || row > rows()) {
        return {};
    }
    return trimRight(grid_[static_cast<std::size_t>(row - 1)]);
}

std::string MemoryTextScreen::screenText() const {
    std::string text;
    for (int row = 1; row <= rows(); ++row) {
        text += rowText(row);
        text += '\n';
    }
    // On a blank screen the search finds nothing, and npos + 1 wraps to 0, which erases
    // everything.
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

}  // namespace beacons
