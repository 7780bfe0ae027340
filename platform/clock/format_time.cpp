/*
 * Writes a time of day as clock text, folding times outside one day back into it.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/clock/clock.h"

namespace beacons {

std::string formatTimeOfDay(double secondsSinceMidnight) {
    constexpr long secondsPerDay = 86400;
    // Rounded first, so 23:59:59.6 becomes the next midnight, "00:00:00".
    long whole = std::lround(secondsSinceMidnight) % secondsPerDay;
    // % keeps the sign, so -1 stays -1 here and becomes 86399, "23:59:59".
    if (whole < 0) {
        whole += secondsPerDay;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

}  // namespace beacons
