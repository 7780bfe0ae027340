#pragma once
// UTC instants as plain values: milliseconds since 1970-01-01 00:00 UTC. The
// history never reads the wall clock; callers hand the moments in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace beacons::history {

struct UtcTime {
    std::int64_t unix_ms = 0;
    auto operator<=>(const UtcTime&) const = default;
};

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

CivilTime toCivil(UtcTime t);
UtcTime fromCivil(const CivilTime& c);

// "2026-12-24T04:56:00.123Z"
std::string formatIso(UtcTime t);
// "2026-12-24 04:56"
std::string formatMinute(UtcTime t);

// "2026-12-24", "2026-12-24T04:56", "2026-12-24 04:56:07"; nothing for
// anything else (or a date that does not exist).
std::optional<UtcTime> parseUtcDate(std::string_view text);

}  // namespace beacons::history
