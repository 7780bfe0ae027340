#pragma once
// Time of day and waiting. The programs never read the wall clock directly:
// they take a Clock, which tests replace with a virtual one.

#include <cstdint>
#include <string>

#include "platform/common/status.h"

namespace beacons {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with fraction: 0 <= t < 86400.
    virtual double timeOfDay_s() = 0;
    // A steady count of seconds that midnight and clock steps do not touch.
    virtual double monotonic_s() = 0;
    // Sleeps (never spins) until monotonic_s() >= target_s.
    virtual void sleepUntilMonotonic(double target_s) = 0;
    // The date and time in UTC, as milliseconds since 1970-01-01 00:00 UTC:
    // what the history stamps its rows with. Unlike the time of day it runs
    // on across midnight and the change of date.
    virtual std::int64_t utcNow_ms() = 0;
};

// Sets the system clock's time of day (today's date kept). Fails with a plain
// message where the system refuses (not root, no CAP_SYS_TIME).
class ClockSetter {
  public:
    virtual ~ClockSetter() = default;
    virtual Status setTimeOfDay(double secondsSinceMidnight) = 0;
};

// "hh:mm:ss", 24-hour clock, seconds rounded to the nearest second
// (23:59:59.6 shows "00:00:00").
std::string formatTimeOfDay(double secondsSinceMidnight);

}  // namespace beacons
