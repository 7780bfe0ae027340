#pragma once
// beaconview over the history database: the heat strips, one beacon's chart,
// the map and the exports, from arguments to exit status.

#include <string>
#include <vector>

#include "beaconview/beaconview_program.h"

namespace beacons::view {

ProgramOutcome runHistoryView(const std::vector<std::string>& args, ViewPlatform& platform);

}  // namespace beacons::view
