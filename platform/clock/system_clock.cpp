/*
 * Reads, waits on and sets the host's clocks. Sleeps are measured on the monotonic clock, so
 * stepping the real-time clock does not move a wait's end. Reading and setting the time of day
 * both go through local time.
 */
#include "platform/clock/system_clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

namespace beacons {

namespace {

constexpr double secondsPerDay = 86400.0;

double toSeconds(const timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Rounding down keeps tv_nsec from going negative: -0.25 becomes -1 s and 750,000,000 ns.
timespec toTimespec(double seconds) {
    timespec ts{};
    const double whole = std::floor(seconds);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    // A timespec holding a full 1,000,000,000 ns is rejected with EINVAL, so the excess carries
    // into the seconds.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ++ts.tv_sec;
    }
    return ts;
}

}  // namespace

// The slack is 1 ns because 0 would restore the default. It belongs to the calling thread, and
// threads started from it later inherit it.
SystemClock::SystemClock() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

double SystemClock::timeOfDay_s() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t whole = now.tv_sec;
    localtime_r(&whole, &local);
    const double t = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                     static_cast<double>(now.tv_nsec) * 1e-9;
    // A leap second (tm_sec 60) must not leave the day's range.
    return t < secondsPerDay ? t : std::nextafter(secondsPerDay, 0.0);
}

double SystemClock::monotonic_s() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toSeconds(now);
}

std::int64_t SystemClock::utcNow_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Widened before multiplying, so a 32-bit time_t would not overflow.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void SystemClock::sleepUntilMonotonic(double target_s) {
    for (;;) {
        // Measured afresh each round: the sleep is relative, so reusing the first value after an
        // interruption would overshoot the target.
        const double remaining_s = target_s - monotonic_s();
        if (remaining_s <= 0 || (endSleeps_ != nullptr && endSleeps_->load() != 0)) {
            return;
        }
        const timespec rel = toTimespec(remaining_s);
        // EINTR or an early wake-up: the loop measures again and sleeps on.
        clock_nanosleep(CLOCK_MONOTONIC, 0, &rel, nullptr);
    }
}

Status SystemClockSetter::setTimeOfDay(double secondsSinceMidnight) {
    // Written as a negated range test so that NaN fails too.
    if (!(secondsSinceMidnight >= 0 && secondsSinceMidnight < secondsPerDay)) {
        return Status::failure("time of day out of range");
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t today = now.tv_sec;
    localtime_r(&today, &local);
    const double whole = std::floor(secondsSinceMidnight);
    const int whole_s = static_cast<int>(whole);
    local.tm_hour = whole_s / 3600;
    local.tm_min = whole_s / 60 % 60;
    local.tm_sec = whole_s % 60;
    // With -1, mktime works out whether daylight saving applies at the new time; the value from
    // localtime_r describes the present moment.
    local.tm_isdst = -1;
    const time_t target = mktime(&local);
    if (target == static_cast<time_t>(-1)) {
        return Status::failure("cannot set the clock: the time does not exist today");
    }
    // mktime handles whole seconds only, so the fraction is added back: 3600.25 sets 01:00:00 plus
    // 0.25 s.
    timespec wanted = toTimespec(static_cast<double>(target) + (secondsSinceMidnight - whole));
    if (clock_settime(CLOCK_REALTIME, &wanted) != 0) {
        if (errno == EPERM) {
            return Status::failure("cannot set the clock: this needs root or CAP_SYS_TIME");
        }
        return Status::failure(std::string("cannot set the clock: ") + std::strerror(errno));
    }
    return Status::success();
}

}  // namespace beacons
