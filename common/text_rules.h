#pragma once
// The small text rules the programs share: which characters are blanks and
// digits, and how texts are compared without regard to case.

#include <string>
#include <string_view>
#include <vector>

namespace beacons {

// Blanks alone: how the parameter file pads its values.
inline constexpr std::string_view spaceOnly = " ";
// Blanks and tabs: what separates the words of a command line.
inline constexpr std::string_view blanksAndTabs = " \t";

// The text without the given characters at either end.
std::string_view trimBlanks(std::string_view text, std::string_view blanks = spaceOnly);
// The text without the given characters at its end.
std::string_view trimTrailingBlanks(std::string_view text, std::string_view blanks = spaceOnly);

// The words of a line: runs of other characters between the blanks. Nothing
// quotes, so a command line's words are exactly what the user typed.
std::vector<std::string> splitWords(std::string_view text, std::string_view blanks = blanksAndTabs);

// '0' to '9' only, whatever the locale.
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// At least one character, and every one a digit.
constexpr bool allDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// Equal letter for letter, ASCII letters compared without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace beacons
