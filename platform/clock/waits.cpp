/*
 * Turns waits into targets on the monotonic scale and hands them to the clock's sleep. The target
 * functions only compute, while the wait functions block.
 */
#include "platform/clock/waits.h"

#include <cmath>

namespace beacons {

namespace {

double extraFor(Elapsed how) {
    return how == Elapsed::MoreThan ? justAfter_s : 0.0;
}

}  // namespace

long wholeSecondsOfDay(Clock& clock) {
    return static_cast<long>(std::floor(clock.timeOfDay_s()));
}

// Boundaries count from midnight, and period_s must not be zero. Anywhere within a boundary second
// it returns at once. With period 10 at 12.25, next is 20 and the sleep is 7.75 s plus
// justAfter_s.
void waitForBoundary(Clock& clock, int period_s) {
    for (;;) {
        const double mono_s = clock.monotonic_s();
        const double tod_s = clock.timeOfDay_s();
        const long whole = static_cast<long>(std::floor(tod_s));
        if (whole % period_s == 0) {
            return;
        }
        const long next = (whole / period_s + 1) * period_s;
        // Sleep to the predicted boundary, a hair past it so the re-check
        // reads the new second; a clock step meanwhile is caught by the loop.
        clock.sleepUntilMonotonic(mono_s + (static_cast<double>(next) - tod_s) + justAfter_s);
    }
}

double wholeSecondMarkTarget(Clock& clock, double duration_s, Elapsed how) {
    const double mono_s = clock.monotonic_s();
    const double tod_s = clock.timeOfDay_s();
    // The mark is the nearest whole second, so calls at 12.98 and 13.02 both count from 13.
    const double mark_s = std::nearbyint(tod_s);
    return mono_s + (mark_s - tod_s) + duration_s + extraFor(how);
}

void waitFromWholeSecondMark(Clock& clock, double duration_s, Elapsed how) {
    clock.sleepUntilMonotonic(wholeSecondMarkTarget(clock, duration_s, how));
}

// Counts from the moment of the call, without rounding to a whole second.
double exactMarkTarget(Clock& clock, double duration_s) {
    return clock.monotonic_s() + duration_s + justAfter_s;
}

void waitFromExactMark(Clock& clock, double duration_s) {
    clock.sleepUntilMonotonic(exactMarkTarget(clock, duration_s));
}

}  // namespace beacons
