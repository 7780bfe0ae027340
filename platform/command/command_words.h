#pragma once
// What separates the words of a DOS command line (splitWords, in
// common/text_rules.h, splits them): blanks and tabs, nothing quotes.

#include "common/text_rules.h"

namespace beacons {

inline constexpr std::string_view commandBlanks = blanksAndTabs;

}  // namespace beacons
