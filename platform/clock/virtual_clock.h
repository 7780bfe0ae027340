#pragma once
// A clock for tests: time stands still until something sleeps, and a sleep
// jumps straight to its end. The time of day runs on from the start value
// and wraps at midnight; the UTC date runs on from the start day.

#include <cmath>
#include <cstdint>

#include "platform/clock/clock.h"

namespace beacons {

class VirtualClock : public Clock {
  public:
    // The time of day is UTC's; startDay_ms is the start day's midnight
    // (default 2026-12-22 00:00 UTC).
    explicit VirtualClock(double startTimeOfDay_s, std::int64_t startDay_ms = 1797897600000)
        : start_s_(startTimeOfDay_s), startDay_ms_(startDay_ms) {}

    double timeOfDay_s() override { return std::fmod(start_s_ + elapsed_s_, 86400.0); }
    double monotonic_s() override { return elapsed_s_; }
    std::int64_t utcNow_ms() override {
        return startDay_ms_ + std::llround((start_s_ + elapsed_s_) * 1000.0);
    }
    void sleepUntilMonotonic(double target_s) override {
        ++sleepCount_;
        if (target_s > elapsed_s_) {
            elapsed_s_ = target_s;
        }
    }

    // Lets time pass without a sleep (the work a real program does).
    void advance(double seconds) { elapsed_s_ += seconds; }
    // Steps the time of day as a clock setting would; monotonic time runs on.
    void stepTimeOfDay(double seconds) { start_s_ += seconds; }
    int sleepCount() const { return sleepCount_; }

  private:
    double start_s_ = 0;
    std::int64_t startDay_ms_ = 0;
    double elapsed_s_ = 0;
    int sleepCount_ = 0;
};

}  // namespace beacons
