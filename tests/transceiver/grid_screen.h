#pragma once
// A text screen for tests that keeps what was written where, 80 x 25.

#include <array>
#include <string>
#include <string_view>

#include "platform/text/text_screen.h"

namespace beacons::testing {

class GridScreen : public TextScreen {
  public:
    GridScreen() { clearCells(); }

    void clear() override {
        ++clearCount;
        clearCells();
        row_ = 1;
        col_ = 1;
    }
    void moveCursor(int row, int col) override {
        row_ = row;
        col_ = col;
    }
    void write(std::string_view text) override {
        for (char c : text) {
            if (row_ >= 1 && row_ <= rows && col_ >= 1 && col_ <= cols)
                cells_[row_ - 1][col_ - 1] = c;
            ++col_;
        }
    }
    void endLine() override {
        ++row_;
        col_ = 1;
    }
    void beep() override {}
    void setCursorVisible(bool) override {}
    void flush() override {}

    // Row text without trailing blanks.
    std::string row(int r) const {
        std::string text = cells_[r - 1];
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // Every row, trailing blanks cut, joined by newlines, trailing empty rows cut.
    std::string text() const {
        std::string all;
        for (int r = 1; r <= rows; ++r)
            all += row(r) + "\n";
        all.erase(all.find_last_not_of('\n') + 1);
        return all;
    }

    int clearCount = 0;

  private:
    static constexpr int rows = 25;
    static constexpr int cols = 80;
    void clearCells() { cells_.fill(std::string(cols, ' ')); }

    std::array<std::string, rows> cells_{};
    int row_ = 1;
    int col_ = 1;
};

}  // namespace beacons::testing
