/*
 * Checks how seconds since midnight become a clock text, with values on both sides of each
 * rounding step.
 */
#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace beacons {
namespace {

struct FormatCase {
    double secondsSinceMidnight;
    const char* text;
};

TEST(FormatTimeOfDay, RoundsToTheNearestSecondAndWrapsAtMidnight) {
    // Rounding comes before the split into fields, so 59.5 carries into the minute, and 86399.6
    // becomes 86400 and wraps to 00:00:00.
    const FormatCase cases[] = {
        {0.0, "00:00:00"},     {0.4, "00:00:00"},       {0.6, "00:00:01"},
        {43384.0, "12:03:04"}, {43384.49, "12:03:04"},  {43384.51, "12:03:05"},
        {3599.6, "01:00:00"},  {86399.4, "23:59:59"},   {86399.6, "00:00:00"},
        {45296.0, "12:34:56"}, {86399.999, "00:00:00"}, {59.5, "00:01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTimeOfDay(c.secondsSinceMidnight), c.text) << c.secondsSinceMidnight;
    }
}

}  // namespace
}  // namespace beacons
