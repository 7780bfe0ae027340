/*
 * Turns a text table of stations into records and looks up positions by callsign. The built-in
 * table is parsed on first use and kept for the life of the program; lookups walk it in order and
 * return the first match. Callsigns are normalised by the same function on both sides, which makes
 * a plain comparison enough.
 */
#include "geo/beacon_positions.h"

#include <cctype>
#include <sstream>

namespace beacons::geo {

// A const at namespace scope has internal linkage unless it is declared extern.
extern const std::string_view beaconPositionsText;

namespace {

std::string upperTrimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    std::string out(text);
    for (char& c : out) {
        // toupper is undefined for negative char values, hence the cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

Result<std::vector<BeaconSite>> parseBeaconPositions(std::string_view text) {
    std::vector<BeaconSite> sites;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        BeaconSite site;
        if (!(fields >> site.callsign >> site.position.latitude_deg >>
              site.position.longitude_deg) ||
            site.position.latitude_deg < -90 || site.position.latitude_deg > 90 ||
            site.position.longitude_deg < -180 || site.position.longitude_deg > 180) {
            // One bad line rejects the whole table.
            return Status::failure("beacon positions, line " + std::to_string(number) +
                                   ": expected CALLSIGN LATITUDE LONGITUDE");
        }
        // A missing locator leaves the field empty and is no error; later words are ignored.
        fields >> site.locator;
        site.callsign = upperTrimmed(site.callsign);
        sites.push_back(site);
    }
    return sites;
}

const std::vector<BeaconSite>& beaconSites() {
    static const std::vector<BeaconSite> sites = [] {
        Result<std::vector<BeaconSite>> parsed = parseBeaconPositions(beaconPositionsText);
        // If parsing fails the list is empty, and lookups then find nothing.
        return parsed ? *parsed : std::vector<BeaconSite>{};
    }();
    return sites;
}

std::optional<Position> beaconPosition(std::string_view callsign) {
    const std::string wanted = upperTrimmed(callsign);
    for (const BeaconSite& site : beaconSites()) {
        if (site.callsign == wanted) {
            return site.position;
        }
    }
    return std::nullopt;
}

}  // namespace beacons::geo
