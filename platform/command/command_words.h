#pragma once
// Splitting a command line into words: blanks separate, nothing quotes.

#include <string>
#include <string_view>
#include <vector>

namespace beacons {

inline constexpr std::string_view kBlanks = " \t";

std::string_view trimBlanks(std::string_view text);
std::vector<std::string> splitWords(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace beacons
