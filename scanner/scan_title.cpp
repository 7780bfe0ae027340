/*
 * Builds the window title from the timetable alone, by subtracting the bands and slots already
 * passed from the whole scan.
 */
#include "scanner/scan_title.h"

#include "common/text_rules.h"
#include "params/parameter_set.h"
#include "scanner/timetable.h"

namespace beacons {

std::string scanProgressTitle(std::size_t band, std::size_t beacon, std::string_view callsign) {
    const int left_s = scan_s - band_s * static_cast<int>(band) - slot_s * static_cast<int>(beacon);
    // Band 1, beacon 6 leaves 940 - 190 - 60 = 690 s, shown as 12; the last slot's 10 s still show
    // as 1.
    const int left_min = (left_s + 59) / 60;
    std::string title = "beacons: band " + std::to_string(band + 1) + "/" +
                        std::to_string(bandCount) + " beacon " + std::to_string(beacon + 1) + "/" +
                        std::to_string(beaconCount);
    const std::string_view call = trimBlanks(callsign);
    if (!call.empty()) {
        title += " (" + std::string(call) + ")";
    }
    return title + " - " + std::to_string(left_min) + " min left";
}

}  // namespace beacons
