#pragma once
// The grid as an SVG heat map: the same cells as the terminal grid, filled by
// strength, with beacon and band labels, the scan's time and a legend.

#include <string>
#include <string_view>

#include "beaconview/result_file.h"

namespace beacons::view {

// Text for XML content and attribute values: & < > " ' escaped.
std::string escapeXml(std::string_view utf8);

// A whole SVG document. Each cell is a <rect class="cell"> carrying
// data-band, data-beacon (1-based) and, when read, data-s and data-n, followed
// by its <text class="figures">.
std::string renderGridSvg(const ResultGrid& grid, std::string_view sourceName);

}  // namespace beacons::view
