/*
 * Reads the real-time clock once and derives the epoch seconds, the local time of day and the
 * printed stamp from that one reading, so the three agree.
 */
#include "tools/rigsim/wall_time.h"

#include <time.h>

#include <cstdio>

namespace beacons::rigsim {

WallTime wallTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    WallTime t;
    t.realtime_s = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    t.timeOfDay_s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                    static_cast<double>(now.tv_nsec) * 1e-9;
    // Microseconds are cut, not rounded, so 999999999 ns prints as .999999.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%06ld", local.tm_hour, local.tm_min,
                  local.tm_sec, now.tv_nsec / 1000);
    t.stamp = stamp;
    return t;
}

}  // namespace beacons::rigsim
