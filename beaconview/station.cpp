/*
 * Turns a configured locator into a position, a position and callsign into a great-circle path,
 * and a path into a table cell of fixed width. A missing locator or site is an empty optional,
 * kept apart from a bad locator, which is a failure.
 */
#include "beaconview/station.h"

#include <cmath>
#include <cstdio>

#include "geo/beacon_positions.h"

namespace beacons::view {

Result<std::optional<Station>> stationFromEnvironment(const Environment& environment) {
    const std::optional<std::string> locator = environment.get("BEACONS_LOCATOR");
    if (!locator || locator->empty()) {
        return std::optional<Station>{};
    }
    Result<geo::Position> position = geo::parseLocator(*locator);
    if (!position) {
        return Status::failure("BEACONS_LOCATOR: " + position.message());
    }
    return std::optional<Station>{Station{*locator, *position}};
}

std::optional<geo::Path> pathToBeacon(const Station& station, std::string_view callsign) {
    const std::optional<geo::Position> site = geo::beaconPosition(callsign);
    if (!site) {
        return std::nullopt;
    }
    return geo::greatCircle(station.position, *site);
}

std::string pathText(const std::optional<geo::Path>& path) {
    if (!path) {
        return std::string(pathColumns, ' ');
    }
    long bearing = std::lround(path->bearing_deg);
    // A bearing of 359.5 or more rounds to 360, which is the same direction as 0.
    if (bearing == 360) {
        bearing = 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, " %3ld\xC2\xB0 %5ld km", bearing,
                  std::lround(path->distance_km));
    return text;
}

}  // namespace beacons::view
