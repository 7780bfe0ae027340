/*
 * Creates a master and slave pair, sets the slave raw and the master non-blocking, and keeps both
 * descriptors in one movable owner. Setup works on a local object, so any early return closes
 * whatever was opened up to that point.
 */
#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/serial/line_settings.h"

namespace beacons {

Result<PseudoTerminal> PseudoTerminal::open() {
    PseudoTerminal pty;
    pty.master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master_ < 0) {
        return Status::failure(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    char name[128] = {};
    // The slave cannot be opened until it has been granted and unlocked, so these calls precede
    // the open below.
    if (grantpt(pty.master_) != 0 || unlockpt(pty.master_) != 0 ||
        ptsname_r(pty.master_, name, sizeof name) != 0) {
        return Status::failure(std::string("pseudo-terminal setup: ") + std::strerror(errno));
    }
    pty.slavePath_ = name;
    pty.slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (pty.slave_ < 0) {
        return Status::failure(pty.slavePath_ + ": " + std::strerror(errno));
    }
    if (auto raw = makeRawLine(pty.slave_); !raw.ok()) {
        return raw;
    }
    // The existing flags are read first because F_SETFL replaces the whole set.
    const int flags = fcntl(pty.master_, F_GETFL);
    if (flags < 0 || fcntl(pty.master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        return Status::failure(std::string("pseudo-terminal setup: ") + std::strerror(errno));
    }
    return pty;
}

// The source is left with -1 in both descriptors, so its destructor closes nothing.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      slavePath_(std::move(other.slavePath_)) {}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
    if (this != &other) {
        // Without this the pair already held would leak when its numbers are overwritten.
        closeAll();
        master_ = std::exchange(other.master_, -1);
        slave_ = std::exchange(other.slave_, -1);
        slavePath_ = std::move(other.slavePath_);
    }
    return *this;
}

PseudoTerminal::~PseudoTerminal() {
    closeAll();
}

void PseudoTerminal::closeAll() {
    if (slave_ >= 0) {
        ::close(slave_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
    // Resetting to -1 makes a repeated call harmless.
    slave_ = -1;
    master_ = -1;
}

Status makeRawLine(int fd) {
    return applyLineSettings(fd, "the line");
}

}  // namespace beacons
