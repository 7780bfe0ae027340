#pragma once
// The colour scale of a cell, shared by the terminal grid and the picture:
// the transceiver's S figure (0 to 30 on the usual S-meter readout) in six
// steps, from the noise floor to a strong, open path.

#include <array>
#include <optional>
#include <string_view>

namespace beacons::view {

inline constexpr int strengthLevels = 6;

// 0 for S 0-4, 1 for 5-9, ... 5 for 25 and above; -1 for a missing figure.
int strengthLevel(std::optional<int> signal);

struct LevelStyle {
    std::string_view legend;      // "0-4", "25+"
    std::string_view sgr;         // background and foreground, without CSI and 'm'
    std::string_view fill;        // picture: cell colour
    std::string_view textColour;  // picture: figure colour
};

const LevelStyle& levelStyle(int level);

}  // namespace beacons::view
