#pragma once
// Bearing and distance along the great circle, on a sphere of the Earth's
// mean radius (within 0.5 % of the ellipsoid: plenty for a beacon map).

#include "geo/locator.h"

namespace beacons::geo {

inline constexpr double earthRadius_km = 6371.0;

struct Path {
    double bearing_deg = 0;  // initial bearing, 0 to < 360, clockwise from true north
    double distance_km = 0;
};

Path greatCircle(const Position& from, const Position& to);

}  // namespace beacons::geo
