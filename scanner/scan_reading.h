#pragma once
// The pure pieces of one slot: cutting the S-meter replies into readings and
// building the result entry. No clock, no port, no screen.

#include <array>
#include <string>
#include <string_view>

#include "results/result_line.h"

namespace beacons {

inline constexpr int sampleCount = 10;
inline constexpr std::size_t replyLength = 7;         // "SM0015;"
inline constexpr std::size_t replyValuePosition = 5;  // 1-based, two characters

using Samples = std::array<int, sampleCount>;

// The number a text begins with: leading blanks skipped, an optional sign,
// digits with an optional decimal point, rounded; 0 when there is none.
int leadingNumber(std::string_view text);

// Sample i is the number in the two characters at (i - 1) * 7 + 5 (1-based);
// characters missing at the end of the text count as no number.
Samples cutSamples(std::string_view replyText);

// The largest sample when it is above 0, otherwise 0.
int signalValue(const Samples& samples);

// Characters 5 and 6 of the reply, blanks removed at both ends, "0" put in
// front of a single character left.
std::string noiseText(std::string_view noiseReply);

// Characters 6 to 10 of the tuning command (fewer when it is short): their
// first two, ".", their last three, then " " and "MHz ".
std::string frequencyField(std::string_view tuneCommand);

}  // namespace beacons
