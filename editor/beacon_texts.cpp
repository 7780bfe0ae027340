/*
 * Appends blanks in place to texts that are too short. Padding a second time changes nothing, so
 * it can be repeated freely.
 */
#include "editor/beacon_texts.h"

namespace beacons {

void padTo(std::string& text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
}

void padBeaconTexts(ParameterSet& params) {
    for (std::string& callsign : params.callsign) {
        padTo(callsign, callsignWidth);
    }
    for (std::string& location : params.location) {
        padTo(location, locationWidth);
    }
}

}  // namespace beacons
