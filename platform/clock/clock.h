#pragma once
// Time of day and waiting. The programs never read the wall clock directly:
// they take a Clock, which tests replace with a virtual one.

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
