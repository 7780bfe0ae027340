#pragma once
// The history views as SVG pictures: the heat strips, one beacon's S and N
// line chart, and the azimuthal-equidistant map around the station.
//
// Elements tests and scripts can find: <rect class="cell" data-band
// data-beacon data-bucket data-s> in the strips; <polyline class="signal"|
// "noise" data-band> in the chart; <g class="beacon" data-callsign
// data-bearing data-distance> with <rect class="reading" data-band data-s>
// on the map.

#include <string>

#include "beaconview/history_chart.h"

namespace beacons::view {

std::string renderHeatSvg(const HeatChart& chart);
std::string renderBeaconSvg(const BeaconChart& chart);
std::string renderMapSvg(const MapChart& chart);

// Where a path lands on the map: centre (0, 0), the antipode at radius 1,
// north up, east right.
struct MapPoint {
    double x = 0;
    double y = 0;
};
MapPoint azimuthalEquidistant(const geo::Path& path);

}  // namespace beacons::view
