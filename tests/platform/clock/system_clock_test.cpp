/*
 * Runs the real system clock against the C library's local time and through a sleep broken by
 * signals. The setter is tried only with times it must refuse.
 */
#include "platform/clock/system_clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <ctime>

namespace beacons {
namespace {

TEST(SystemClock, TimeOfDayIsLocalTimeSinceMidnight) {
    SystemClock clock;
    const time_t before = time(nullptr);
    const double tod_s = clock.timeOfDay_s();
    tm local{};
    localtime_r(&before, &local);
    const double expected_s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    ASSERT_GE(tod_s, 0.0);
    ASSERT_LT(tod_s, 86400.0);
    // Within the two seconds the reads can straddle (or a wrap at midnight).
    const double diff_s = tod_s - expected_s;
    // If midnight passes between the two reads, the difference comes out near -86400.
    EXPECT_TRUE((diff_s >= 0 && diff_s < 2) || diff_s < -86000) << tod_s << " vs " << expected_s;
}

void ignoreAlarm(int) {}

TEST(SystemClock, SleepReachesItsTargetThroughSignals) {
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;  // no SA_RESTART: the sleep sees EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    // Fires about ten times during the 50 ms sleep, so a sleep that did not resume after a signal
    // would end early.
    itimerval every5ms{{0, 5000}, {0, 5000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every5ms, nullptr), 0);

    SystemClock clock;
    const double target_s = clock.monotonic_s() + 0.05;
    clock.sleepUntilMonotonic(target_s);
    const double reached_s = clock.monotonic_s();

    // The timer is stopped before the old handler returns, because a late SIGALRM would by default
    // end the process.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(reached_s, target_s);
}

TEST(SystemClockSetter, RefusesATimeOutsideTheDay) {
    SystemClockSetter setter;
    // 86400 is the first value past the end, as the day runs from 0 up to but not including it.
    for (double t : {-1.0, 86400.0, 1e9}) {
        const Status s = setter.setTimeOfDay(t);
        EXPECT_FALSE(s.ok()) << t;
        EXPECT_FALSE(s.message().empty());
    }
}

}  // namespace
}  // namespace beacons
