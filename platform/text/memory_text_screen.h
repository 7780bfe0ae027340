#pragma once
// The stream face in memory, for tests: an 80-column grid with a cursor that
// scrolls at the bottom, and a transcript of everything written in order, so
// a test can check both the final screen and the history.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_screen.h"

namespace beacons {

class MemoryTextScreen : public TextScreen {
  public:
    static constexpr int lineColumns = 80;

    explicit MemoryTextScreen(int rows = 25);

    void clear() override;
    // Positions outside the screen are clamped to its edge.
    void moveCursor(int row, int col) override;
    // Wraps after column 80 when the next character comes, as a terminal does.
    void write(std::string_view text) override;
    void endLine() override;
    void beep() override { ++beepCount_; }
    void setCursorVisible(bool visible) override { cursorVisible_ = visible; }
    void flush() override { ++flushCount_; }
    // Titles are recorded, not shown: the grid never changes for them.
    void pushTitle() override { ++titleDepth_; }
    void setTitle(std::string_view cp437) override { titles_.emplace_back(cp437); }
    void popTitle() override { --titleDepth_; }

    int rows() const { return static_cast<int>(grid_.size()); }
    // The CP437 text of a row (1-based), trailing blanks removed.
    std::string rowText(int row) const;
    // All rows joined by "\n", trailing blanks and empty rows at the end removed.
    std::string screenText() const;
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_ > lineColumns ? lineColumns : col_; }
    bool cursorVisible() const { return cursorVisible_; }
    int beepCount() const { return beepCount_; }
    int clearCount() const { return clearCount_; }
    int flushCount() const { return flushCount_; }
    // Every title set, in order, and pushes less pops.
    const std::vector<std::string>& titles() const { return titles_; }
    int titleDepth() const { return titleDepth_; }
    // Every text written, in order, with "\n" for each endLine.
    const std::string& transcript() const { return transcript_; }

  private:
    void nextRow();

    std::vector<std::string> grid_;
    int row_ = 1;
    int col_ = 1;
    bool cursorVisible_ = true;
    int beepCount_ = 0;
    int clearCount_ = 0;
    int flushCount_ = 0;
    std::string transcript_;
    std::vector<std::string> titles_;
    int titleDepth_ = 0;
};

}  // namespace beacons
