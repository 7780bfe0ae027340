#pragma once
// Splitting a command line into words: blanks separate, nothing quotes.

#include <string>
#include <string_view>
#include <vector>

#include "common/text_rules.h"

namespace beacons {

inline constexpr std::string_view commandBlanks = blanksAndTabs;

std::vector<std::string> splitWords(std::string_view text);

}  // namespace beacons
