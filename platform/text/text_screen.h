#pragma once
// The stream face of the DOS text screen, used by the scanner and the command
// processor: clear, put the cursor at a row and column, write, end the line.
// Rows and columns count from 1; all text is CP437.

#include <string>
#include <string_view>

namespace beacons {

class TextScreen {
  public:
    virtual ~TextScreen() = default;
    virtual void clear() = 0;
    virtual void moveCursor(int row, int col) = 0;
    // Writes CP437 text at the cursor; the cursor moves on.
    virtual void write(std::string_view text) = 0;
    // Cursor to column 1 of the next row; the terminal scrolls at the bottom.
    virtual void endLine() = 0;
    virtual void beep() = 0;
    virtual void setCursorVisible(bool visible) = 0;
    // Pushes buffered output to the device.
    virtual void flush() = 0;

    // The terminal window's title, for progress that must not change the
    // screen: pushTitle saves the user's title on the terminal's title stack,
    // setTitle shows CP437 text there, popTitle puts the saved one back.
    // Only a terminal has a title; elsewhere these do nothing.
    virtual void pushTitle() {}
    virtual void setTitle(std::string_view cp437) { (void)cp437; }
    virtual void popTitle() {}

    // A warning beyond the program's own screens, on free rows (from column 2
    // of `row`, running on over `rows` rows) of a terminal, cut to them so
    // that it leaves the rows below alone; a screen that is no terminal sends
    // it whole to standard error.
    virtual void showNotice(int row, std::string_view cp437, int rows = 1) {
        const std::size_t room_chars = 78 + 80 * static_cast<std::size_t>(rows > 1 ? rows - 1 : 0);
        moveCursor(row, 2);
        write(cp437.size() <= room_chars ? std::string(cp437)
                                         : std::string(cp437.substr(0, room_chars - 3)) + "...");
        endLine();
        flush();
    }

    // A warning in the flow of the output, at the start of a line: on a
    // terminal its own line at the cursor, elsewhere on standard error.
    virtual void showWarningLine(std::string_view cp437) {
        write(cp437);
        endLine();
        flush();
    }

    // A clear that first moves what the screen shows into the terminal's
    // scrollback, so a run of many scans keeps the earlier ones there.
    virtual void clearKeepingScrollback() { clear(); }
};

}  // namespace beacons
