#pragma once

#include <array>
#include <string>

#include "params/parameter_set.h"

namespace beacons {

// Five rows (bands 1 to 5) of eighteen entries (beacons 1 to 18), each one
// line of text without a line end. entry[b - 1][k - 1] is band b, beacon k.
using ResultTable = std::array<std::array<std::string, beaconCount>, bandCount>;

}  // namespace beacons
