/*
 * Puts a terminal into raw mode for full-screen dialogs and takes it out again. Entering raw mode
 * saves the modes found and arms two exit restores, one for the modes and one for a byte string.
 * Later changes of mouse reporting or exit cursor rebuild that byte string, so it follows the
 * current state. Reading waits with poll and reports data, a timeout, a closed input or a need to
 * redraw; the redraw comes from a flag that the window-size signal handler sets.
 */
#include "platform/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace beacons {
namespace {

// Shared by all terminals of the process, since a signal handler has no object to work on. The
// handler does no more than set it; read() tests and clears it.
volatile sig_atomic_t gResized = 0;

// Undoes whatever a dialog may have switched on: mouse reports, colours and a hidden cursor. It is
// the same for every state, as switching off what is already off does no harm.
constexpr char modesOff[] = "\x1b[?1002l\x1b[?1006l\x1b[0m\x1b[?25h";
constexpr char mouseOn[] = "\x1b[?1002h\x1b[?1006h";

void onResize(int) {
    gResized = 1;
}

void installResizeHandler() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    ::sigaction(SIGWINCH, &winch, nullptr);  // no SA_RESTART: poll wakes up
}

// Goes on after short writes and interrupted calls. Any other error drops the rest silently,
// because callers get no result.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

Terminal::Terminal(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

Result<std::unique_ptr<Terminal>> Terminal::open(int inFd, int outFd) {
    if (::isatty(inFd) == 0 || ::isatty(outFd) == 0) {
        return Status::failure("the dialogs need a terminal on standard input and output");
    }
    return std::unique_ptr<Terminal>(new Terminal(inFd, outFd));
}

Terminal::~Terminal() {
    restore();
}

Status Terminal::enterRawMode() {
    if (raw_) {
        return Status::success();
    }
    termios original{};
    if (::tcgetattr(inFd_, &original) != 0) {
        return Status::failure(std::string("cannot read the terminal modes: ") +
                               std::strerror(errno));
    }
    termios raw = original;
    // Input bytes must arrive unchanged: no CR to LF translation, no stripped eighth bit, and
    // Ctrl-S and Ctrl-Q come in as keys. The output flags stay as found.
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl-C ends the program, through the restore
    raw.c_cflag |= CS8;
    // One byte is enough to end a read and no timer runs; the waiting time is set by poll in
    // read().
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is a key; SIGTSTP from outside still stops
    saved_ = original;
    installResizeHandler();
    // The modes go back after the bytes: the cursor line is written first.
    modesRestore_ = ExitRestore::modes(inFd_, original, raw);
    bytesRestore_ = ExitRestore::bytes(outFd_, endBytes(), resumeBytes());
    // The restores are armed before the modes change, so a signal in between finds them ready. If
    // the change fails, both are released again and raw_ stays false.
    if (::tcsetattr(inFd_, TCSAFLUSH, &raw) != 0) {
        modesRestore_.release();
        bytesRestore_.release();
        return Status::failure(std::string("cannot set the terminal modes: ") +
                               std::strerror(errno));
    }
    raw_ = true;
    return Status::success();
}

void Terminal::restore() {
    // Makes a second call do nothing, such as the destructor's after an explicit restore().
    if (!raw_ && !mouse_) {
        return;
    }
    bytesRestore_.release();
    writeAll(outFd_, modesOff);
    if (raw_) {
        modesRestore_.release();
        ::tcsetattr(inFd_, TCSAFLUSH, &saved_);
    }
    raw_ = false;
    mouse_ = false;
}

void Terminal::setMouseReporting(bool on) {
    writeAll(outFd_, on ? mouseOn : "\x1b[?1002l\x1b[?1006l");
    // Must precede the next line, because resumeBytes() looks at mouse_ to decide whether
    // reporting is switched on again.
    mouse_ = on;
    bytesRestore_.setBytes(endBytes(), resumeBytes());
}

void Terminal::setExitCursor(std::string_view moveBytes) {
    exitCursor_ = std::string(moveBytes);
    bytesRestore_.setBytes(endBytes(), resumeBytes());
}

std::string Terminal::endBytes() const {
    return exitCursor_ + modesOff;
}

std::string Terminal::resumeBytes() const {
    return mouse_ ? mouseOn : "";
}

TerminalSize Terminal::size() const {
    winsize ws{};
    // A terminal that reports no size, or a zero in either direction, counts as 25 rows by 80
    // columns.
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return TerminalSize{};
    }
    return TerminalSize{ws.ws_row, ws.ws_col};
}

void Terminal::write(std::string_view bytes) {
    writeAll(outFd_, bytes);
}

ReadOutcome Terminal::read(std::string& into, int timeout_ms) {
    // Continued after a stop: what the shell wrote meanwhile is on the
    // screen, so everything is drawn again, as after a resize.
    auto resizedOrContinued = [] {
        // Both sources are asked before the results are joined. A short-circuit would leave the
        // second one set and cause another redraw on the next call.
        const bool continued = takeContinued();
        const bool resized = gResized != 0;
        gResized = 0;
        return continued || resized;
    };
    if (resizedOrContinued()) {
        return ReadOutcome::Resized;
    }
    pollfd pfd{inFd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR && resizedOrContinued()) {
            return ReadOutcome::Resized;
        }
        // A signal that asks for no redraw looks like a timeout, so the caller simply comes round
        // again.
        return errno == EINTR ? ReadOutcome::Timeout : ReadOutcome::Closed;
    }
    if (ready == 0) {
        return ReadOutcome::Timeout;
    }
    // Longer input stays with the terminal for the next call: 300 waiting bytes arrive as 256 and
    // then 44.
    char buffer[256];
    const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return ReadOutcome::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return ReadOutcome::Timeout;
    }
    // Zero bytes after poll reported the descriptor ready mean end of input, as after a hangup.
    return ReadOutcome::Closed;
}

}  // namespace beacons
