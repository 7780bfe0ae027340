#include "platform/text/terminal_text_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/text/cp437.h"

namespace beacons {

void FdByteSink::writeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

namespace {
constexpr std::size_t titleLength_max = 120;
}

std::string titleSequence(std::string_view cp437, TextEncoding encoding) {
    std::string text = cp437ToText(cp437.substr(0, titleLength_max), encoding);
    // The glyph table already keeps control bytes out; the title would end
    // early or run on with one in it, so make sure.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return "\x1b]0;" + text + "\a";
}

TerminalTextScreen::~TerminalTextScreen() {
    // A log or a pipe gets whole lines, the last one included.
    if (stream_ == ScreenStream::Plain && col_ > 1) {
        startNewPlainLine();
    }
    popTitle();
    flush();
}

void TerminalTextScreen::clear() {
    if (stream_ == ScreenStream::Terminal) {
        pending_ += "\x1b[H\x1b[2J";
        return;
    }
    // A plain stream cannot be cleared; text already on the line must at
    // least not run into what follows.
    if (col_ > 1) {
        startNewPlainLine();
    }
    row_ = 1;
}

void TerminalTextScreen::clearKeepingScrollback() {
    if (stream_ != ScreenStream::Terminal) {
        clear();
        return;
    }
    // Line ends on the bottom row scroll the rows, top first, into the
    // scrollback; an erase would drop them.
    pending_ += "\x1b[" + std::to_string(rows_) + ";1H";
    for (int i = 0; i < rows_; ++i) {
        pending_ += "\r\n";
    }
    pending_ += "\x1b[H\x1b[2J";
}

void TerminalTextScreen::moveCursor(int row, int col) {
    if (stream_ == ScreenStream::Terminal) {
        pending_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
        return;
    }
    // Further right on the same line: blanks will do. Anywhere else starts a
    // new line.
    if (col_ > 1 && (row != row_ || col < col_)) {
        startNewPlainLine();
    }
    if (col > col_) {
        pending_.append(static_cast<std::size_t>(col - col_), ' ');
        col_ = col;
    }
    row_ = row;
}

void TerminalTextScreen::write(std::string_view text) {
    pending_ += cp437ToText(text, encoding_);
    col_ += static_cast<int>(text.size());
}

void TerminalTextScreen::endLine() {
    if (stream_ == ScreenStream::Terminal) {
        pending_ += "\r\n";
    } else {
        startNewPlainLine();
    }
    flush();
}

void TerminalTextScreen::beep() {
    if (stream_ != ScreenStream::Terminal) {
        return;
    }
    pending_ += '\a';
    flush();
}

void TerminalTextScreen::setCursorVisible(bool visible) {
    if (stream_ != ScreenStream::Terminal) {
        return;
    }
    pending_ += visible ? "\x1b[?25h" : "\x1b[?25l";
}

void TerminalTextScreen::pushTitle() {
    if (stream_ != ScreenStream::Terminal) {
        return;
    }
    pending_ += pushTitleSequence;
    titlePushed_ = true;
    flush();
}

void TerminalTextScreen::setTitle(std::string_view cp437) {
    if (stream_ != ScreenStream::Terminal) {
        return;
    }
    pending_ += titleSequence(cp437, encoding_);
    flush();
}

// Only a title this screen saved is put back: popping without a push would
// take someone else's title off the stack.
void TerminalTextScreen::popTitle() {
    if (!titlePushed_) {
        return;
    }
    pending_ += popTitleSequence;
    titlePushed_ = false;
    flush();
}

void TerminalTextScreen::flush() {
    if (pending_.empty()) {
        return;
    }
    sink_.writeBytes(pending_);
    pending_.clear();
}

void TerminalTextScreen::startNewPlainLine() {
    pending_ += '\n';
    col_ = 1;
    ++row_;
}

void StdoutTextScreen::showNotice(int row, std::string_view cp437, int rows) {
    if (stream() == ScreenStream::Terminal) {
        TextScreen::showNotice(row, cp437, rows);
        return;
    }
    toStandardError(cp437);
}

void StdoutTextScreen::showWarningLine(std::string_view cp437) {
    if (stream() == ScreenStream::Terminal) {
        TextScreen::showWarningLine(cp437);
        return;
    }
    toStandardError(cp437);
}

void StdoutTextScreen::toStandardError(std::string_view cp437) {
    // No control byte of a setting reaches the terminal standard error may be.
    std::string line;
    for (char c : cp437) {
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    screen_.flush();
    errorSink_.writeBytes(line + "\n");
}

StdoutTextScreen::StdoutTextScreen()
    : screen_(sink_, ::isatty(1) == 1 ? ScreenStream::Terminal : ScreenStream::Plain,
              localeTextEncoding()) {
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
        screen_.setRows(size.ws_row);
    }
}

void StdoutTextScreen::pushTitle() {
    screen_.pushTitle();
    if (stream() == ScreenStream::Terminal) {
        titleRestore_ = ExitRestore::bytes(1, popTitleSequence, pushTitleSequence);
    }
}

void StdoutTextScreen::setTitle(std::string_view cp437) {
    screen_.setTitle(cp437);
    titleRestore_.setBytes(popTitleSequence, std::string(pushTitleSequence) + titleSequence(cp437));
}

void StdoutTextScreen::popTitle() {
    titleRestore_.release();
    screen_.popTitle();
}

}  // namespace beacons
