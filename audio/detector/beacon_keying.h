#pragma once
// What a beacon of the network sends in its ten-second slot: its callsign in
// Morse at 22 words per minute at 100 W, then four dashes of one second at
// 100 W, 10 W, 1 W and 0.1 W. Times count from the slot's ideal start.

#include <string_view>
#include <vector>

namespace beacons::audio {

// One key-down stretch of the transmitter.
struct KeyDown {
    double start_s = 0.0;
    double length_s = 0.0;
    double power_w = 0.0;
    // 0 for the callsign, 1 to 4 for the power steps.
    int step = 0;
};

inline constexpr double morseWordsPerMinute = 22.0;
// PARIS timing: a word is 50 dot units.
inline constexpr double morseUnit_s = 60.0 / (50.0 * morseWordsPerMinute);
inline constexpr double stepLength_s = 1.0;
inline constexpr int stepTotal = 4;
inline constexpr double stepPowers_w[stepTotal] = {100.0, 10.0, 1.0, 0.1};
// Gap between the callsign and the first dash (a word space), and between
// the dashes (a letter space).
inline constexpr double callsignToSteps_s = 7 * morseUnit_s;
inline constexpr double betweenSteps_s = 3 * morseUnit_s;

// The key-down stretches of a beacon with this callsign, in time order.
// Blanks around the callsign (the parameter file fills it to six
// characters) are ignored; a character without a Morse code is skipped.
std::vector<KeyDown> beaconKeying(std::string_view callsign);

// The Morse code of one character as dots and dashes, empty when it has none.
std::string_view morseCode(char character);

}  // namespace beacons::audio
