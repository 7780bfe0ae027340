#pragma once
// The time of day as the TIME command reads and shows it.

#include <optional>
#include <string>
#include <string_view>

namespace beacons {

// "h[:m[:s[.cc]]]" to seconds since midnight; nothing when it is not a time.
std::optional<double> parseTimeEntry(std::string_view text);

// "hh:mm:ss.cc", hundredths cut off, not rounded (DOS shows it so).
std::string formatTimeEntry(double secondsSinceMidnight);

}  // namespace beacons
