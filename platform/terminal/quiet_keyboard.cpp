#include "platform/terminal/quiet_keyboard.h"

#include <unistd.h>

namespace beacons {

termios QuietKeyboard::quietModes(const termios& found) {
    termios quiet = found;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    quiet.c_lflag |= ISIG;
    quiet.c_iflag &= ~static_cast<tcflag_t>(IXON | IXANY);
    quiet.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z would stop the slot clock
    return quiet;
}

std::unique_ptr<QuietKeyboard> QuietKeyboard::onStandardTerminal() {
    for (int fd : {0, 1}) {
        termios found{};
        // A scan started in the background leaves the terminal to whoever
        // is in the foreground (and would be stopped by SIGTTOU otherwise).
        if (::isatty(fd) == 1 && ::tcgetpgrp(fd) == ::getpgrp() && ::tcgetattr(fd, &found) == 0) {
            std::unique_ptr<QuietKeyboard> keyboard(new QuietKeyboard(fd, found));
            keyboard->retake();
            return keyboard;
        }
    }
    return nullptr;
}

QuietKeyboard::~QuietKeyboard() {
    release();
}

void QuietKeyboard::retake() {
    if (quiet_) {
        return;
    }
    const termios quiet = quietModes(found_);
    restore_ = ExitRestore::modes(fd_, found_, quiet);
    // Keys typed so far would otherwise reach the scan or the shell later.
    ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    quiet_ = true;
}

void QuietKeyboard::release() {
    if (!quiet_) {
        return;
    }
    restore_.release();
    ::tcflush(fd_, TCIFLUSH);
    ::tcsetattr(fd_, TCSANOW, &found_);
    quiet_ = false;
}

}  // namespace beacons
