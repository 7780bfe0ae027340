/*
 * Maps a signal figure to one of six levels and a level to its colours, clamping at both ends so
 * that the table lookup stays in range.
 */
#include "beaconview/strength_scale.h"

namespace beacons::view {

namespace {

constexpr int stepWidth = 5;

// Dark to bright: quiet cells recede, open paths stand out.
constexpr std::array<LevelStyle, strengthLevels> styles = {{
    {"0-4", "100;37", "#2b2b2b", "#bbbbbb"},
    {"5-9", "44;97", "#1f3a93", "#ffffff"},
    {"10-14", "46;30", "#1e9bb0", "#000000"},
    {"15-19", "42;30", "#2fb344", "#000000"},
    {"20-24", "43;30", "#f2c40f", "#000000"},
    {"25+", "41;97", "#d62828", "#ffffff"},
}};

}  // namespace

int strengthLevel(std::optional<int> signal) {
    if (!signal) {
        return -1;
    }
    // Integer division: 17 gives level 3, while 30 gives 6 and is held at 5.
    const int level = *signal / stepWidth;
    return level >= strengthLevels ? strengthLevels - 1 : (level < 0 ? 0 : level);
}

const LevelStyle& levelStyle(int level) {
    // The -1 of a missing figure takes the darkest style.
    if (level < 0) {
        return styles[0];
    }
    return styles[static_cast<std::size_t>(level >= strengthLevels ? strengthLevels - 1 : level)];
}

}  // namespace beacons::view
