#pragma once
// A small propagation model for the emulated S-meter. Eighteen beacons share
// five frequencies in ten-second slots of a 180-second cycle that starts at
// every whole third minute of the day; on band b, beacon k is on the air in
// slot ((k-1) + (b-1)) mod 18. Each beacon reaches us on each band with a
// strength that follows the time of day slowly; the rest is the noise floor.

#include <optional>

namespace beacons::rigsim {

inline constexpr int beaconTotal = 18;
inline constexpr int bandTotal = 5;
inline constexpr double slotLength_s = 10.0;
inline constexpr double cycleLength_s = 180.0;
// The part of its slot in which a beacon is heard.
inline constexpr double onAirLength_s = 7.0;
inline constexpr int sMeterMax = 30;

// The band (1 to 5) whose beacon frequency is within a kilohertz, if any.
std::optional<int> bandOf(long frequency_hz);

// The beacon (1 to 18) heard on band b at this time of day, if any.
std::optional<int> beaconOnAir(int band, double timeOfDay_s);

// How the paths behave. With clear paths every beacon and band pair is either
// open all day, at least clearOpenMargin_steps over the band's noise floor,
// or closed all day, clearClosedDepth_steps under it (about a third of the
// pairs): each slot is plainly heard or plainly not, for tests that compare
// what a listener heard with what was sent.
struct PathModel {
    bool clear = false;
};
inline constexpr double clearOpenMargin_steps = 4.0;
inline constexpr double clearClosedDepth_steps = 15.0;

// Whether the path of beacon k on band b is closed (clear paths only).
bool pathClosed(int beacon, int band, PathModel paths);

// The beacon's strength in S-meter steps, 0 to 30, without noise; a closed
// path's is under the floor, below 0 on the lower bands (off the meter's
// scale, which shows the floor).
double beaconStrength(int beacon, int band, double timeOfDay_s, PathModel paths = {});

// The receiver's noise floor on the band (or off the beacon bands).
double noiseFloor(std::optional<int> band);

// The beacon frequency of band b (1 to 5).
long bandFrequency_hz(int band);

// The S-meter scale: 2 dB a step, measured in the receiver's 500 Hz CW
// filter. A beacon whose strength equals the noise floor is at 0 dB S/N in
// that filter, 7 dB less in 2.5 kHz; one below the floor is still there,
// only the meter no longer shows it.
inline constexpr double sMeterStep_db = 2.0;
inline constexpr double sMeterBandwidth_hz = 500.0;

// The S/N in 2.5 kHz, of the 100 W part, that the beacon reaches on band b:
// the strength the S-meter answers come from, against the band's noise floor.
double beaconSnr2500_db(int beacon, int band, double timeOfDay_s, PathModel paths = {});

// The S-meter reading, 0 to 30, with noise_steps added (the caller's dice).
int sMeterReading(long frequency_hz, double timeOfDay_s, double noise_steps, PathModel paths = {});

}  // namespace beacons::rigsim
