#pragma once
// The pure pieces of one slot: cutting the S-meter replies into readings and
// building the result entry. No clock, no port, no screen.

#include <array>
#include <string>
#include <string_view>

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

// Decimal digits, with a "0" in front of a single digit ("00" to "99").
std::string twoDigits(int value);

// Characters 5 and 6 of the reply, blanks removed at both ends, "0" put in
// front of a single character left.
std::string noiseText(std::string_view noiseReply);

// Characters 6 to 10 of the tuning command (fewer when it is short): their
// first two, ".", their last three, then " " and "MHz ".
std::string frequencyField(std::string_view tuneCommand);

// The entry up to and including "/": the noise text is appended later.
std::string entryFirstPart(std::string_view callsign, std::string_view location,
                           std::string_view frequency, std::string_view timeStamp, int signal);

}  // namespace beacons
