#pragma once
// The emulator's own view of the time: the real-time clock and the local time
// of day, through clock_gettime and localtime_r only, so that a sped-up
// clock (libfaketime) speeds up the emulator with the scanner.

#include <string>

namespace beacons::rigsim {

struct WallTime {
    double realtime_s = 0;   // seconds since the epoch
    double timeOfDay_s = 0;  // local seconds since midnight
    std::string stamp;       // "hh:mm:ss.uuuuuu"
};

WallTime wallTimeNow();

}  // namespace beacons::rigsim
