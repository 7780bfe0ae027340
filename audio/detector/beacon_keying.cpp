/*
 * Lays out a beacon's transmission as key-down stretches by moving one running time through the
 * callsign's Morse elements and then the power dashes, adding each gap just before the element it
 * precedes.
 */
#include "audio/detector/beacon_keying.h"

#include <array>
#include <cctype>
#include <utility>

#include "common/text_rules.h"

namespace beacons::audio {
namespace {

// Upper case only, so a lookup must fold case first. The codes are string literals, so views of
// them stay valid after morseCode() returns.
constexpr std::array<std::pair<char, std::string_view>, 37> morseTable{{
    {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},
    {'G', "--."},   {'H', "...."},  {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},
    {'M', "--"},    {'N', "-."},    {'O', "---"},   {'P', ".--."},  {'Q', "--.-"},  {'R', ".-."},
    {'S', "..."},   {'T', "-"},     {'U', "..-"},   {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},
    {'Y', "-.--"},  {'Z', "--.."},  {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
    {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
    {'/', "-..-."},
}};

}  // namespace

std::string_view morseCode(char character) {
    // The cast matters: toupper is undefined for a negative char other than EOF.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    for (const auto& [letter, code] : morseTable) {
        if (letter == upper) {
            return code;
        }
    }
    return {};
}

std::vector<KeyDown> beaconKeying(std::string_view callsign) {
    callsign = trimBlanks(callsign);

    std::vector<KeyDown> keying;
    double time_s = 0.0;
    bool first = true;
    for (char character : callsign) {
        const std::string_view code = morseCode(character);
        if (code.empty()) {
            continue;
        }
        // Skipped characters never reach this, so they leave no extra gap.
        if (!first) {
            time_s += 3 * morseUnit_s;
        }
        first = false;
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (i > 0) {
                time_s += morseUnit_s;
            }
            // A unit is 60/1100 s, about 54.5 ms, so a dash lasts about 164 ms.
            const double length_s = (code[i] == '-' ? 3 : 1) * morseUnit_s;
            keying.push_back({time_s, length_s, stepPowers_w[0], 0});
            time_s += length_s;
        }
    }
    // With nothing keyed, the dashes start at 0. "EE" ends at 5 units, so its first dash starts at
    // 12, about 0.655 s.
    time_s += first ? 0.0 : callsignToSteps_s;
    for (int step = 0; step < stepTotal; ++step) {
        if (step > 0) {
            time_s += betweenSteps_s;
        }
        keying.push_back({time_s, stepLength_s, stepPowers_w[step], step + 1});
        time_s += stepLength_s;
    }
    return keying;
}

}  // namespace beacons::audio
