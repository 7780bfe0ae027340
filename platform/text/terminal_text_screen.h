#pragma once
// The stream face on a terminal or a plain stream. On a terminal it speaks
// ANSI: the terminal scrolls, so everything written stays in its scrollback.
// On a plain stream (a log file, a pipe) it writes lines only: no control
// sequences, a cursor move becomes a line end and blanks.

#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/exit_restorer.h"
#include "platform/text/background_sink.h"
#include "platform/text/byte_sink.h"
#include "platform/text/cp437.h"
#include "platform/text/text_screen.h"

namespace beacons {

// xterm's title stack: save the window title (CSI 22;0 t) and put it back
// (CSI 23;0 t). The restore is a constant so a signal handler can write it.
inline constexpr std::string_view pushTitleSequence = "\x1b[22;0t";
inline constexpr std::string_view popTitleSequence = "\x1b[23;0t";

// OSC 0 with the text as UTF-8, ended by BEL. CP437 control bytes arrive as
// their glyphs, so nothing in the text can end the string early or start a
// sequence of its own; long texts are cut.
std::string titleSequence(std::string_view cp437, TextEncoding encoding = TextEncoding::Utf8);

enum class ScreenStream { Terminal, Plain };

class TerminalTextScreen : public TextScreen {
  public:
    TerminalTextScreen(ByteSink& sink, ScreenStream stream,
                       TextEncoding encoding = TextEncoding::Utf8)
        : sink_(sink), stream_(stream), encoding_(encoding) {}
    ~TerminalTextScreen() override;
    TerminalTextScreen(const TerminalTextScreen&) = delete;
    TerminalTextScreen& operator=(const TerminalTextScreen&) = delete;

    void clear() override;
    // Terminal: every row scrolled up from the bottom row (rows as given)
    // into the scrollback, then cleared. Plain: as clear.
    void clearKeepingScrollback() override;
    void setRows(int rows) { rows_ = rows > 0 ? rows : rows_; }
    void moveCursor(int row, int col) override;
    void write(std::string_view text) override;
    void endLine() override;
    void beep() override;
    void setCursorVisible(bool visible) override;
    void flush() override;
    // Terminal only: xterm's title stack and OSC 0. Each is sent at once.
    void pushTitle() override;
    void setTitle(std::string_view cp437) override;
    void popTitle() override;

    ScreenStream stream() const { return stream_; }

  private:
    void startNewPlainLine();

    ByteSink& sink_;
    ScreenStream stream_ = ScreenStream::Terminal;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::string pending_;
    bool titlePushed_ = false;
    int rows_ = 25;
    // Plain streams only: where the next character lands.
    int row_ = 1;
    int col_ = 1;
};

// The screen on standard output: the terminal face when it is a terminal,
// plain lines otherwise. The bytes go out from a thread of their own, so a
// terminal that stops reading never holds the program back; drain() waits
// for them. A title it saved is put back on every way out, and taken again
// after a stop.
class StdoutTextScreen : public TextScreen {
  public:
    StdoutTextScreen();
    void clear() override { screen_.clear(); }
    void clearKeepingScrollback() override { screen_.clearKeepingScrollback(); }
    void moveCursor(int row, int col) override { screen_.moveCursor(row, col); }
    void write(std::string_view text) override { screen_.write(text); }
    void endLine() override { screen_.endLine(); }
    void beep() override { screen_.beep(); }
    void setCursorVisible(bool visible) override { screen_.setCursorVisible(visible); }
    void flush() override { screen_.flush(); }
    void pushTitle() override;
    void setTitle(std::string_view cp437) override;
    void popTitle() override;
    void showNotice(int row, std::string_view cp437, int rows = 1) override;
    void showWarningLine(std::string_view cp437) override;
    ScreenStream stream() const { return screen_.stream(); }
    // Everything written so far has reached standard output.
    void drain() {
        screen_.flush();
        sink_.drain();
    }

  private:
    void toStandardError(std::string_view cp437);

    BackgroundFdSink sink_{1};
    FdByteSink errorSink_{2};
    TerminalTextScreen screen_;
    ExitRestore titleRestore_;
};

}  // namespace beacons
