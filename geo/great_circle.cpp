/*
 * Computes the distance between two positions by the haversine formula and the initial bearing
 * from atan2.
 */
#include "geo/great_circle.h"

#include <cmath>
#include <numbers>

namespace beacons::geo {

namespace {
double radians(double deg) {
    return deg * std::numbers::pi / 180.0;
}
}  // namespace

Path greatCircle(const Position& from, const Position& to) {
    const double lat1 = radians(from.latitude_deg), lat2 = radians(to.latitude_deg);
    // No wrapping at the date line is needed: the terms below repeat every 360 degrees.
    const double dLon = radians(to.longitude_deg - from.longitude_deg);
    // Haversine for the distance: well-conditioned for short paths too.
    const double h = std::pow(std::sin((lat2 - lat1) / 2), 2) +
                     std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLon / 2), 2);
    // Rounding can lift h just above 1 for opposite points, where asin would give NaN.
    const double angle = 2 * std::asin(std::sqrt(std::min(1.0, h)));
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x =
        std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    double bearing = std::atan2(y, x) * 180.0 / std::numbers::pi;
    if (bearing < 0) {
        bearing += 360.0;
    }
    // A tiny negative bearing plus 360 can round to exactly 360.
    if (bearing >= 360.0) {
        bearing -= 360.0;
    }
    return Path{bearing, angle * earthRadius_km};
}

}  // namespace beacons::geo
