#pragma once
// The scan's timetable, every figure from the slot: the 18 beacons of a band
// take one cycle of 10 s slots (180 s, which the scan starts on), one slot
// more passes while the next band is tuned (190 s a band), and the scan ends
// with the last slot of band 5 (940 s).

#include "params/parameter_set.h"

namespace beacons {

inline constexpr int slot_s = 10;
inline constexpr int cycle_s = static_cast<int>(beaconCount) * slot_s;
inline constexpr int bandPause_s = slot_s;
inline constexpr int band_s = cycle_s + bandPause_s;
inline constexpr int scan_s = static_cast<int>(bandCount) * band_s - bandPause_s;
// The whole scan in minutes, rounded up, as the start message tells it.
inline constexpr int scan_min = (scan_s + 59) / 60;

static_assert(cycle_s == 180 && band_s == 190 && scan_s == 940 && scan_min == 16);

}  // namespace beacons
