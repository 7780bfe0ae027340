#include "platform/clock/waits.h"

#include <gtest/gtest.h>

#include "platform/clock/virtual_clock.h"

namespace beacons {
namespace {

constexpr double tolerance_s = 1e-3;

struct BoundaryCase {
    double start_s;
    int period_s;
    double end_s;  // time of day when the wait ends
};

TEST(BoundaryWait, EndsJustAfterTheNextMultipleOfThePeriod) {
    const BoundaryCase cases[] = {
        {43201.3, 10, 43210.0},                            // mid-slot
        {43209.999, 10, 43210.0}, {43210.5, 10, 43210.5},  // already in a boundary second: no wait
        {43199.0, 180, 43200.0},  {43020.2, 180, 43020.2},
        {86395.0, 10, 0.0},  // midnight is a boundary of every period
        {86399.9, 180, 0.0},
    };
    for (const auto& c : cases) {
        VirtualClock clock(c.start_s);
        waitForBoundary(clock, c.period_s);
        EXPECT_GE(clock.timeOfDay_s(), c.end_s) << c.start_s;
        EXPECT_NEAR(clock.timeOfDay_s(), c.end_s, tolerance_s) << c.start_s;
        EXPECT_LE(clock.sleepCount(), 1) << "one sleep to the predicted boundary, no polling";
    }
}

// A clock that is stepped once, during the first sleep.
class SteppedClock : public VirtualClock {
  public:
    SteppedClock(double start_s, double step_s) : VirtualClock(start_s), step_s_(step_s) {}
    void sleepUntilMonotonic(double target_s) override {
        stepTimeOfDay(step_s_);
        step_s_ = 0;
        VirtualClock::sleepUntilMonotonic(target_s);
    }

  private:
    double step_s_ = 0;
};

TEST(BoundaryWait, FollowsTheTimeOfDayWhenTheClockIsStepped) {
    SteppedClock clock(43205.0, -3.0);  // set back from 43205 to 43202 meanwhile
    waitForBoundary(clock, 10);
    EXPECT_NEAR(clock.timeOfDay_s(), 43210.0, tolerance_s);
    EXPECT_NEAR(clock.monotonic_s(), 8.0, tolerance_s);
    EXPECT_EQ(clock.sleepCount(), 2) << "one sleep to the predicted boundary, one after the step";
}

struct MarkCase {
    double start_s;
    double duration_s;
    Elapsed how;
    double elapsed_s;  // monotonic seconds the wait lasts
};

TEST(WholeSecondMarkWait, CountsFromTheRoundedSecond) {
    const MarkCase cases[] = {
        {43200.03, 3.0, Elapsed::MoreThan, 2.97},  // the mark is the boundary itself
        {43204.4, 4.0, Elapsed::MoreThan, 3.6},
        {43204.6, 4.0, Elapsed::MoreThan, 4.4},  // rounds up to the next second
        {43380.0, 10.0, Elapsed::AtLeast, 10.0},
        {86399.7, 3.0, Elapsed::MoreThan, 3.3},  // the mark is midnight itself
        {86398.2, 10.0, Elapsed::AtLeast, 9.8},  // ends after midnight
    };
    for (const auto& c : cases) {
        VirtualClock clock(c.start_s);
        waitFromWholeSecondMark(clock, c.duration_s, c.how);
        if (c.how == Elapsed::MoreThan) {
            EXPECT_GT(clock.monotonic_s(), c.elapsed_s) << c.start_s;
        } else {
            EXPECT_GE(clock.monotonic_s(), c.elapsed_s) << c.start_s;
        }
        EXPECT_NEAR(clock.monotonic_s(), c.elapsed_s, tolerance_s) << c.start_s;
    }
}

TEST(WholeSecondMarkWait, IsNotCutOrStretchedByAClockStep) {
    for (double step_s : {-30.0, +30.0}) {
        SteppedClock clock(43204.0, step_s);
        waitFromWholeSecondMark(clock, 4.0, Elapsed::MoreThan);
        EXPECT_NEAR(clock.monotonic_s(), 4.0, tolerance_s) << step_s;
    }
}

TEST(ExactMarkWait, LastsJustOverItsDurationAtAnyTimeOfDay) {
    for (double start_s : {0.0, 43203.55, 86399.95}) {
        VirtualClock clock(start_s);
        waitFromExactMark(clock, 0.1);
        EXPECT_GT(clock.monotonic_s(), 0.1);
        EXPECT_NEAR(clock.monotonic_s(), 0.1, tolerance_s);
    }
}

}  // namespace
}  // namespace beacons
