// UTC instants to text and back, across leap days and the turn of a century.

#include "history/utc_time.h"

#include "history/slot_record.h"

#include <gtest/gtest.h>

namespace beacons::history {
namespace {

// The instant -1 lies one millisecond before the epoch and must land on the previous day, so the
// split into day and time has to round down, not toward zero. formatMinute cuts instead of
// rounding: 23:59:59.999 stays 23:59.
TEST(UtcTime, FormatsKnownInstants) {
    const struct {
        std::int64_t unix_ms;
        const char* iso;
        const char* minute;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z", "1970-01-01 00:00"},
        {1798088167123, "2026-12-24T04:56:07.123Z", "2026-12-24 04:56"},
        {1709164800000, "2024-02-29T00:00:00.000Z", "2024-02-29 00:00"},
        {946684799999, "1999-12-31T23:59:59.999Z", "1999-12-31 23:59"},
        {951912000000, "2000-03-01T12:00:00.000Z", "2000-03-01 12:00"},
        {-1, "1969-12-31T23:59:59.999Z", "1969-12-31 23:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIso({c.unix_ms}), c.iso);
        EXPECT_EQ(formatMinute({c.unix_ms}), c.minute);
        // The way back through the civil fields must keep the milliseconds too, such as the 123 of
        // 1798088167123.
        EXPECT_EQ(fromCivil(toCivil({c.unix_ms})).unix_ms, c.unix_ms) << c.iso;
    }
}

// 2024-02-29 passes and 2026-02-29 does not, so the day is checked against its month in that year.
// A bare date means midnight.
TEST(UtcTime, ParsesDatesAndRefusesTheRest) {
    const struct {
        const char* text;
        std::optional<std::int64_t> unix_ms;
    } cases[] = {
        {"2024-02-29", 1709164800000},
        {"2026-12-24T04:56", 1798088160000},
        {"2026-12-24 04:56:07", 1798088167000},
        {"2026-02-29", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-12-24T24:00", std::nullopt},
        {"2026-12-24T04:60", std::nullopt},
        {"2026-12-24T04:56:7", std::nullopt},
        {"2026-12-2", std::nullopt},
        {"24h", std::nullopt},
        {"", std::nullopt},
        {"2026-12-24X", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<UtcTime> t = parseUtcDate(c.text);
        // Ends the test on a mismatch, so *c.unix_ms below is read only when it holds a value.
        ASSERT_EQ(t.has_value(), c.unix_ms.has_value()) << c.text;
        if (t) {
            EXPECT_EQ(t->unix_ms, *c.unix_ms) << c.text;
        }
    }
}

// The whole text must be digits: a blank before or a mark after them gives none. "00" is a real 0,
// distinct from none.
TEST(NoiseText, NumbersOrNone) {
    const struct {
        const char* text;
        std::optional<int> noise;
    } cases[] = {{"05", 5},
                 {"00", 0},
                 {"99", 99},
                 {"7", 7},
                 {"--", std::nullopt},
                 {"", std::nullopt},
                 {" 5", std::nullopt},
                 {"5?", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(noiseFromText(c.text), c.noise) << c.text;
    }
}

}  // namespace
}  // namespace beacons::history
