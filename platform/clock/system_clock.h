#pragma once
// The host's clocks: the time of day from the real-time clock in local time,
// elapsed time from the monotonic clock. Only plain libc calls are used, so
// libfaketime can speed a whole run up.

#include <atomic>

#include "platform/clock/clock.h"

namespace beacons {

class SystemClock : public Clock {
  public:
    // Asks the kernel to wake this thread's sleeps without the default
    // 50 us timer slack: the waits are meant to end within a millisecond,
    // and ten chained sample waits would otherwise add up.
    SystemClock();

    double timeOfDay_s() override;
    double monotonic_s() override;
    std::int64_t utcNow_ms() override;
    // Relative sleeps in a loop (libfaketime scales relative sleeps, and a
    // signal only shortens one round).
    void sleepUntilMonotonic(double target_s) override;

    // A signal handler that sets this flag (non-zero) also ends every sleep,
    // the one it interrupted and all later ones, so a stop is seen at once.
    void endSleepsWhenSet(const std::atomic<int>* flag) { endSleeps_ = flag; }

  private:
    const std::atomic<int>* endSleeps_ = nullptr;
};

// Sets CLOCK_REALTIME to a time of day, keeping today's local date.
class SystemClockSetter : public ClockSetter {
  public:
    Status setTimeOfDay(double secondsSinceMidnight) override;
};

}  // namespace beacons
