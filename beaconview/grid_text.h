#pragma once
// The grid on a terminal: 18 beacons by 5 bands, each cell the S and N
// figures, coloured by strength, with the scan's time and a legend, in 24
// rows of at most 80 columns.

#include <string>
#include <string_view>

#include "beaconview/result_file.h"

namespace beacons::view {

enum class Colour { Plain, Sgr };

// UTF-8 text, one "\n" after each row. Every text from the file goes through
// CP437 to UTF-8, so no byte of it reaches the terminal as a control code.
// beaconPaths: text put after each beacon's row (its bearing and distance).
std::string renderGridText(const ResultGrid& grid, std::string_view sourceName, Colour colour,
                           const std::array<std::string, beaconTotal>& beaconPaths = {});

}  // namespace beacons::view
