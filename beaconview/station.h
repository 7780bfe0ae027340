#pragma once
// The station's place, from BEACONS_LOCATOR, and each beacon's path from it.

#include <optional>
#include <string>
#include <string_view>

#include "geo/great_circle.h"
#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons::view {

struct Station {
    std::string locator;
    geo::Position position;
};

// None when BEACONS_LOCATOR is unset or empty; a failure for a bad locator.
Result<std::optional<Station>> stationFromEnvironment(const Environment& environment);

// The path to a beacon by its callsign; none for a callsign without a known site.
std::optional<geo::Path> pathToBeacon(const Station& station, std::string_view callsign);

// " 297°  5866 km" (UTF-8, 14 columns), or blanks of that width.
inline constexpr std::size_t pathColumns = 14;
std::string pathText(const std::optional<geo::Path>& path);

}  // namespace beacons::view
