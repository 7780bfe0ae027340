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

namespace beacons {
namespace {

// What a signal handler needs to put the terminal back. Signal handlers
// cannot be handed an object, so this one record is file-wide.
struct RestoreRecord {
    termios saved{};
    int fd = -1;
    volatile sig_atomic_t armed = 0;
};
RestoreRecord gRestore;
volatile sig_atomic_t gResized = 0;

constexpr char kModesOff[] = "\x1b[?1002l\x1b[?1006l\x1b[0m\x1b[?25h";
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// Only async-signal-safe calls: write and tcsetattr.
void restoreNow() {
    if (gRestore.armed == 0) {
        return;
    }
    gRestore.armed = 0;
    ssize_t ignored = ::write(gRestore.fd, kModesOff, sizeof kModesOff - 1);
    (void)ignored;
    ::tcsetattr(gRestore.fd, TCSAFLUSH, &gRestore.saved);
}

void onFatalSignal(int sig) {
    restoreNow();
    // SA_RESETHAND put the default action back; deliver the signal again so
    // the program ends as that signal says.
    ::raise(sig);
}

void onResize(int) {
    gResized = 1;
}

void installHandlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    fatal.sa_flags = SA_RESETHAND;
    sigemptyset(&fatal.sa_mask);
    for (const int sig : kFatalSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) {  // a signal the parent ignores stays ignored
            ::sigaction(sig, &fatal, nullptr);
        }
    }
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    ::sigaction(SIGWINCH, &winch, nullptr);  // no SA_RESTART: poll wakes up
    std::atexit(restoreNow);
}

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
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl-C ends the program, through the restore
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped program would leave raw mode behind
    gRestore.saved = original;
    gRestore.fd = inFd_;
    installHandlers();
    gRestore.armed = 1;
    if (::tcsetattr(inFd_, TCSAFLUSH, &raw) != 0) {
        gRestore.armed = 0;
        return Status::failure(std::string("cannot set the terminal modes: ") +
                               std::strerror(errno));
    }
    raw_ = true;
    return Status::success();
}

void Terminal::restore() {
    if (!raw_ && !mouse_) {
        return;
    }
    writeAll(outFd_, kModesOff);
    if (raw_) {
        gRestore.armed = 0;
        ::tcsetattr(inFd_, TCSAFLUSH, &gRestore.saved);
    }
    raw_ = false;
    mouse_ = false;
}

void Terminal::setMouseReporting(bool on) {
    writeAll(outFd_, on ? "\x1b[?1002h\x1b[?1006h" : "\x1b[?1002l\x1b[?1006l");
    mouse_ = on;
}

TerminalSize Terminal::size() const {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return TerminalSize{};
    }
    return TerminalSize{ws.ws_row, ws.ws_col};
}

void Terminal::write(std::string_view bytes) {
    writeAll(outFd_, bytes);
}

ReadOutcome Terminal::read(std::string& into, int timeout_ms) {
    if (gResized != 0) {
        gResized = 0;
        return ReadOutcome::Resized;
    }
    pollfd pfd{inFd_, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR && gResized != 0) {
            gResized = 0;
            return ReadOutcome::Resized;
        }
        return errno == EINTR ? ReadOutcome::Timeout : ReadOutcome::Closed;
    }
    if (ready == 0) {
        return ReadOutcome::Timeout;
    }
    char buffer[256];
    const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return ReadOutcome::Data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return ReadOutcome::Timeout;
    }
    return ReadOutcome::Closed;
}

}  // namespace beacons
