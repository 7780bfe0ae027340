/*
 * Reads the number at the front of a text in one pass: skipped characters, sign, digits, fraction,
 * then range. The magnitude is rounded before the sign is applied, and the range is checked last,
 * so the limits hold for the rounded value.
 */
#include "common/number_text.h"

namespace beacons {

LeadingNumber readLeadingNumber(std::string_view text, const NumberRules& rules) {
    std::size_t at = text.find_first_not_of(rules.skipped);
    if (at == std::string_view::npos) {
        return {0, NumberFault::Empty};
    }

    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    // Far beyond any range the rules may set; a flood of digits stops growing here.
    constexpr long long cap = 1'000'000'000'000LL;
    long long whole = 0;
    bool anyDigit = false;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        anyDigit = true;
        if (whole < cap) {
            whole = whole * 10 + (text[at] - '0');
        }
    }
    bool roundUp = false;
    // The point counts only when a digit follows it: "12." reads as 12, and a lone "." ends as
    // NoNumber.
    if (at + 1 < text.size() && text[at] == '.' && isDigit(text[at + 1])) {
        anyDigit = true;
        const int first = text[at + 1] - '0';
        bool restAboveZero = false;
        for (std::size_t i = at + 2; i < text.size() && isDigit(text[i]); ++i) {
            restAboveZero = restAboveZero || text[i] != '0';
        }
        if (rules.rounding == Rounding::HalfAwayFromZero) {
            roundUp = first >= 5;
        } else {
            // A digit above zero after the 5 breaks the tie, so 2.51 rises, while 2.50 is a true
            // half and stays at the even 2.
            roundUp = first > 5 || (first == 5 && (restAboveZero || whole % 2 == 1));
        }
    }
    if (!anyDigit) {
        return {0, NumberFault::NoNumber};
    }

    const long long value = (negative ? -1 : 1) * (whole + (roundUp ? 1 : 0));
    // With 16-bit limits, 32767.5 has become 32768 by now and is clamped to 32767 or refused.
    if (value < rules.lowest || value > rules.highest) {
        if (rules.beyondRange == BeyondRange::Refuse) {
            return {0, NumberFault::OutOfRange};
        }
        return {value < rules.lowest ? rules.lowest : rules.highest, NumberFault::None};
    }
    return {static_cast<long>(value), NumberFault::None};
}

}  // namespace beacons
