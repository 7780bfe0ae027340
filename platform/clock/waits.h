#pragma once
// The scan's three kinds of wait, each a sleep to a computed moment:
// - boundary wait: until the whole seconds of the time of day are a multiple
//   of a period (follows the time of day, so a clock step moves it);
// - whole-second mark: the time of day rounded to the nearest second, and a
//   wait until a duration has passed since it;
// - exact mark: now, and a wait until a duration has passed.
// Mark waits are turned into a monotonic target once, so midnight and clock
// steps neither stretch nor cut them.

#include "platform/clock/clock.h"

namespace beacons {

enum class Elapsed {
    MoreThan,  // ends just after the duration
    AtLeast,   // ends at the duration
};

// "More than" is taken as this much past the duration.
inline constexpr double justAfter_s = 1e-5;

// Until floor(timeOfDay) is divisible by period_s. Returns at once when it
// already is.
void waitForBoundary(Clock& clock, int period_s);

// Whole seconds of the time of day (fraction dropped).
long wholeSecondsOfDay(Clock& clock);

// The monotonic moment at which duration_s has passed since the whole-second
// mark taken now.
double wholeSecondMarkTarget(Clock& clock, double duration_s, Elapsed how);
void waitFromWholeSecondMark(Clock& clock, double duration_s, Elapsed how);

// The monotonic moment just after duration_s from now.
double exactMarkTarget(Clock& clock, double duration_s);
void waitFromExactMark(Clock& clock, double duration_s);

}  // namespace beacons
