/*
 * Switches an open terminal device to the fixed line settings and proves that they took.
 * applyLineSettings changes a copy of the current settings, writes it and reads it back for
 * comparison, because tcsetattr reports success even if only some of the changes were made.
 */
#include "platform/serial/line_settings.h"

#include <cerrno>
#include <cstring>

namespace beacons {

void makeLineSettings(termios& t) {
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once with whatever has arrived, possibly nothing, so a
    // reader has to do its own waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
}

bool lineSettingsTaken(const termios& wanted, const termios& actual) {
    // Only the bits under these masks are compared, so a driver may alter others without failing
    // the port.
    const tcflag_t cflagMask = CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD;
    const tcflag_t iflagMask = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK;
    const tcflag_t lflagMask = ICANON | ECHO | ISIG | IEXTEN;
    return (wanted.c_cflag & cflagMask) == (actual.c_cflag & cflagMask) &&
           (wanted.c_iflag & iflagMask) == (actual.c_iflag & iflagMask) &&
           (wanted.c_lflag & lflagMask) == (actual.c_lflag & lflagMask) &&
           (wanted.c_oflag & OPOST) == (actual.c_oflag & OPOST) &&
           cfgetispeed(&actual) == cfgetispeed(&wanted) &&
           cfgetospeed(&actual) == cfgetospeed(&wanted);
}

Status applyLineSettings(int fd, const std::string& label) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return Status::failure(label + " is not a serial port: " + std::strerror(errno));
    }
    makeLineSettings(t);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        return Status::failure(label + " refuses the line settings: " + std::strerror(errno));
    }
    termios back{};
    if (tcgetattr(fd, &back) != 0 || !lineSettingsTaken(t, back)) {
        return Status::failure(label + " does not take the line settings (9600 bit/s, 8N1, raw)");
    }
    return Status::success();
}

}  // namespace beacons
