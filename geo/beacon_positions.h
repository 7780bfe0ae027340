#pragma once
// The beacon stations' sites, from data/beacon_positions.txt, by callsign.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/locator.h"
#include "platform/common/status.h"

namespace beacons::geo {

struct BeaconSite {
    std::string callsign;
    Position position;
    std::string locator;  // as the table gives it, may be empty
};

// Lines "CALL LAT LON [LOCATOR [PLACE...]]"; '#' starts a comment line.
Result<std::vector<BeaconSite>> parseBeaconPositions(std::string_view text);

// The built-in table.
const std::vector<BeaconSite>& beaconSites();

// By callsign, any case, trailing blanks ignored.
std::optional<Position> beaconPosition(std::string_view callsign);

}  // namespace beacons::geo
