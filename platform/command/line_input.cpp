/*
 * Reads one line from standard input and tells whether the terminal echoes it.
 */
#include "platform/command/line_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace beacons {

std::optional<std::string> StdinLineInput::readLine() {
    std::string line;
    bool gotAnything = false;
    for (;;) {
        char c = 0;
        // One byte at a time, so nothing after the line end is taken from input that a child
        // program may read next.
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        gotAnything = true;
        if (c == '\n') {
            break;
        }
        line += c;
    }
    // An empty line gives an empty string; only input that ended before any byte gives nothing.
    if (!gotAnything) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool StdinLineInput::echoesLine() const {
    termios modes{};
    return ::tcgetattr(0, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

}  // namespace beacons
