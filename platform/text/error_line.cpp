/*
 * Builds a program's error line from filtered texts and writes it to standard error.
 */
#include "platform/text/error_line.h"

#include <cstdio>

#include "platform/text/cp437.h"

namespace beacons {

// The line end is added after filtering, which would otherwise turn it into a glyph.
std::string errorLineText(std::string_view program, std::string_view message) {
    return terminalSafeText(program) + ": " + terminalSafeText(message) + "\n";
}

void writeErrorLine(std::string_view program, std::string_view message) {
    const std::string line = errorLineText(program, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace beacons
