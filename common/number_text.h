#pragma once
// One reader for the decimal number a text begins with. The programs read
// numbers by slightly different rules (which characters come before the
// number, how a fraction rounds, what a number beyond the range becomes);
// those differences are the options, and each reader names its own set.

#include <cstdint>
#include <limits>
#include <string_view>

#include "common/text_rules.h"

namespace beacons {

enum class Rounding {
    HalfAwayFromZero,  // by the first digit after the point: 2.5 is 3, -2.5 is -3
    HalfToEven,        // by the whole fraction: 2.5 is 2, 3.5 is 4, 2.51 is 3
};

enum class BeyondRange {
    Clamp,   // held at the nearer end of the range
    Refuse,  // a fault
};

struct NumberRules {
    // Passed over before the sign or the first digit.
    std::string_view skipped = spaceOnly;
    Rounding rounding = Rounding::HalfAwayFromZero;
    long lowest = std::numeric_limits<std::int16_t>::min();
    long highest = std::numeric_limits<std::int16_t>::max();
    BeyondRange beyondRange = BeyondRange::Clamp;
};

enum class NumberFault {
    None,
    Empty,       // nothing but skipped characters: the value is 0
    NoNumber,    // something else than a number: the value is 0
    OutOfRange,  // refused by BeyondRange::Refuse: the value is 0
};

struct LeadingNumber {
    long value = 0;
    NumberFault fault = NumberFault::None;
};

// An optional sign, digits, and an optional point with more digits; what
// follows the number is never looked at. A digit before or right after the
// point makes a number (".5" is one, "." and "-" are not).
LeadingNumber readLeadingNumber(std::string_view text, const NumberRules& rules);

// The three sets in use, side by side.
// The figures of the transceiver's replies, two characters at a time.
inline constexpr NumberRules replyFigureRules{.skipped = spaceOnly,
                                              .rounding = Rounding::HalfToEven,
                                              .lowest = std::numeric_limits<int>::min(),
                                              .highest = std::numeric_limits<int>::max(),
                                              .beyondRange = BeyondRange::Clamp};
// The editor's values of the setting texts, for its radio and check groups.
inline constexpr NumberRules settingValueRules{.skipped = " \t\n",
                                               .rounding = Rounding::HalfAwayFromZero,
                                               .lowest = std::numeric_limits<std::int16_t>::min(),
                                               .highest = std::numeric_limits<std::int16_t>::max(),
                                               .beyondRange = BeyondRange::Clamp};
// The numbers of the dialog descriptions, where a damaged one must be told.
inline constexpr NumberRules descriptionNumberRules{
    .skipped = blanksAndTabs,
    .rounding = Rounding::HalfAwayFromZero,
    .lowest = std::numeric_limits<std::int16_t>::min(),
    .highest = std::numeric_limits<std::int16_t>::max(),
    .beyondRange = BeyondRange::Refuse};

}  // namespace beacons
