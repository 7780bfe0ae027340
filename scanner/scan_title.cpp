#include "scanner/scan_title.h"

#include "common/text_rules.h"
#include "params/parameter_set.h"

namespace beacons {

namespace {

// The timetable: 18 slots of 10 s per band, 10 s more between bands.
constexpr int scanLength_s = 940;
constexpr int bandLength_s = 190;
constexpr int slotLength_s = 10;


}  // namespace

std::string scanProgressTitle(std::size_t band, std::size_t beacon, std::string_view callsign) {
    const int left_s = scanLength_s - bandLength_s * static_cast<int>(band) -
                       slotLength_s * static_cast<int>(beacon);
    const int left_min = (left_s + 59) / 60;
    std::string title = "beacons: band " + std::to_string(band + 1) + "/" +
                        std::to_string(bandCount) + " beacon " + std::to_string(beacon + 1) + "/" +
                        std::to_string(beaconCount);
    const std::string_view call = trimBlanks(callsign);
    if (!call.empty())
        title += " (" + std::string(call) + ")";
    return title + " - " + std::to_string(left_min) + " min left";
}

}  // namespace beacons
