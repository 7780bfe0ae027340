#pragma once
// Where the scan stands, for the terminal window's title.

#include <cstddef>
#include <string>
#include <string_view>

namespace beacons {

// "beacons: band 2/5 beacon 7/18 (VE8AT) - 12 min left" for the slot of band
// and beacon (0-based) as it starts; the minutes are what the timetable has
// left from the slot's start, rounded up.
std::string scanProgressTitle(std::size_t band, std::size_t beacon, std::string_view callsign);

}  // namespace beacons
