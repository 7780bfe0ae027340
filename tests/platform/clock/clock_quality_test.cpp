// The clock warning, from the kernel's answers a station meets: a good
// NTP lock, a clock never synchronised (the kernel's 16 s maximum error), a
// lock that drifted, and the fake source the scanner's tests use.

#include "platform/clock/clock_quality.h"

#include <gtest/gtest.h>

namespace beacons {
namespace {

TEST(ClockQuality, WarnsWhenNotSynchronisedOrTheErrorMayExceed100ms) {
    const struct {
        ClockQuality quality;
        const char* warning;  // nullptr: none
    } cases[] = {
        {{true, 200, 4'000}, nullptr},
        {{true, 50'000, 100'000}, nullptr},
        {{false, 0, 16'000'000},
         "clock not synchronised (maximum error 16 s): start chrony or systemd-timesyncd"},
        {{false, 1'000, 2'000},
         "clock not synchronised (maximum error 2 ms): start chrony or systemd-timesyncd"},
        {{true, 30'000, 100'001},
         "clock may be off by up to 100 ms (estimated 30 ms): start chrony or systemd-timesyncd"},
        {{true, 800, 1'500'000},
         "clock may be off by up to 1.5 s (estimated 800 us): start chrony or systemd-timesyncd"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> warning = clockWarning(c.quality);
        if (c.warning == nullptr) {
            EXPECT_FALSE(warning.has_value()) << *warning;
        } else {
            EXPECT_EQ(warning.value_or("(none)"), c.warning);
        }
    }
}

TEST(ClockQuality, ErrorTexts) {
    const struct {
        std::int64_t us;
        const char* text;
    } cases[] = {{0, "0 us"},          {999, "999 us"},      {1'000, "1 ms"},
                 {1'499, "1 ms"},      {999'499, "999 ms"},  {1'000'000, "1.0 s"},
                 {9'950'000, "9.9 s"}, {16'000'000, "16 s"}, {16'400'000, "16 s"}};
    for (const auto& c : cases) {
        EXPECT_EQ(errorText(c.us), c.text) << c.us;
    }
}

TEST(ClockQuality, TheFakeAnswersAsToldAndTheHostAnswers) {
    FakeClockQuality fake(ClockQuality{false, 0, 16'000'000});
    EXPECT_TRUE(clockWarning(*fake.read()).has_value());
    fake.set(Status::failure("no kernel"));
    EXPECT_FALSE(fake.read().ok());

    // Whatever this machine's state, the kernel answers a read-only query
    // (no privilege needed) with an error that is a plain figure.
    HostClockQuality host;
    Result<ClockQuality> state = host.read();
    ASSERT_TRUE(state.ok()) << state.message();
    EXPECT_GE(state.value().maximumError_us, 0);
    EXPECT_GE(state.value().estimatedError_us, 0);
}

}  // namespace
}  // namespace beacons
