#pragma once
// The window face of the text screen: a buffer of cells (CP437 character and
// attribute byte), 80 columns wide, that dialogs are drawn into. Rows and
// columns count from 1; writes outside the buffer are clipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace beacons {

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 bright
// background (blinking is switched off). 0x07 is the terminal's own colours.
inline constexpr std::uint8_t defaultAttribute = 0x07;
inline constexpr int screenColumns = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = defaultAttribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Rect {
    int row = 1;
    int col = 1;
    int height = 0;
    int width = 0;
    int bottom() const { return row + height - 1; }
    int right() const { return col + width - 1; }
    bool contains(int r, int c) const {
        return r >= row && r <= bottom() && c >= col && c <= right();
    }
};

struct CursorState {
    int row = 1;
    int col = 1;
    bool visible = true;
    friend bool operator==(const CursorState&, const CursorState&) = default;
};

class CellScreen {
  public:
    explicit CellScreen(int rows, int cols = screenColumns);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool inside(int row, int col) const;

    // The cell at (row, col); a blank default cell outside the buffer.
    Cell at(int row, int col) const;
    void put(int row, int col, Cell cell);
    // Writes the text from (row, col) on, clipped at the right edge.
    void putText(int row, int col, std::string_view text, std::uint8_t attr);
    void fill(const Rect& area, Cell cell);
    void clear();
    // Moves every row up by one and blanks the bottom row.
    void scrollUp();

    // The characters of one row (CP437), trailing blanks kept.
    std::string rowText(int row) const;

    CursorState cursor;

  private:
    std::size_t index(int row, int col) const;
    int rows_ = 25;
    int cols_ = screenColumns;
    std::vector<Cell> cells_;
};

}  // namespace beacons
