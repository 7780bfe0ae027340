#pragma once
// The history on a terminal: per band an 18-row heat strip of beacon by
// time, on the grid's colour scale, with a UTC time axis; and one beacon's S
// and N over time, band by band. Plain text works without colour: each
// strength step has its own character.

#include <string>
#include <string_view>

#include "beaconview/grid_text.h"
#include "beaconview/history_chart.h"

namespace beacons::view {

// The columns in front of the strip: callsign, and the path when there is one.
std::size_t heatLabelColumns(bool withPaths);

// A character per strength step: ' ' for no reading, then . : - = + #.
char levelCharacter(int level);

std::string renderHeatText(const HeatChart& chart, Colour colour);
std::string renderBeaconText(const BeaconChart& chart, Colour colour);

// UTF-8 text with control characters shown as '?', cut or filled to a width
// in characters.
std::string fitColumns(std::string_view utf8, std::size_t width);

}  // namespace beacons::view
