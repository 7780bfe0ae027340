/*
 * Computes band, beacon, strength and meter reading from the arguments alone, with nothing stored,
 * so equal arguments give equal results. sMeterReading goes the whole way: frequency to band, band
 * and time to beacon, beacon to strength, and the stronger of signal and noise floor to a rounded
 * number. beaconSnr2500_db turns the same strength into decibels.
 */
#include "tools/rigsim/propagation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace beacons::rigsim {

namespace {

constexpr std::array<long, bandTotal> beaconBandFrequencies_hz = {14100000, 18110000, 21150000,
                                                                  24930000, 28200000};
constexpr long bandTolerance_hz = 1000;
constexpr double secondsPerDay = 86400.0;
constexpr double pi = 3.14159265358979323846;

// A fixed, well-mixed number per beacon and band: the path's character.
std::uint32_t pathHash(int beacon, int band) {
    // Unsigned on purpose: these products overflow, and unsigned overflow wraps in a defined way.
    std::uint32_t h = static_cast<std::uint32_t>(beacon) * 2654435761u ^
                      static_cast<std::uint32_t>(band) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

}  // namespace

std::optional<int> bandOf(long frequency_hz) {
    for (int b = 0; b < bandTotal; ++b) {
        // The limit is inclusive: 14101000 is still band 1, 14101001 is no band.
        if (std::labs(frequency_hz - beaconBandFrequencies_hz[static_cast<std::size_t>(b)]) <=
            bandTolerance_hz) {
            return b + 1;
        }
    }
    return std::nullopt;
}

std::optional<int> beaconOnAir(int band, double timeOfDay_s) {
    // On band 2 at 25 s this is slot 2, 5 s in, so beacon 2 is heard; at 28 s the slot is 8 s old
    // and silent.
    const double inCycle = std::fmod(timeOfDay_s, cycleLength_s);
    const int slot = static_cast<int>(inCycle / slotLength_s);
    if (inCycle - slot * slotLength_s >= onAirLength_s) {
        return std::nullopt;
    }
    // The remainder of a negative number is negative in C++, hence the added 18: slot 0 on band 3
    // gives -2, then 16, so beacon 17.
    return ((slot - (band - 1)) % beaconTotal + beaconTotal) % beaconTotal + 1;
}

bool pathClosed(int beacon, int band, PathModel paths) {
    return paths.clear && (pathHash(beacon, band) >> 24) % 3 == 0;
}

double beaconStrength(int beacon, int band, double timeOfDay_s, PathModel paths) {
    if (pathClosed(beacon, band, paths)) {
        return noiseFloor(band) - clearClosedDepth_steps;
    }
    const std::uint32_t h = pathHash(beacon, band);
    const double base = 6.0 + static_cast<double>(h % 16);               // 6 .. 21
    const double swing = 4.0 + static_cast<double>((h >> 8) % 7);        // 4 .. 10
    const double peak_s = static_cast<double>((h >> 16) % 24) * 3600.0;  // hour of best opening
    // The cosine is 1 at peak_s and -1 twelve hours away. The clamp below is needed at both ends:
    // 21 + 10 would pass 30, and 6 - 10 would fall under 0.
    const double phase = 2.0 * pi * (timeOfDay_s - peak_s) / secondsPerDay;
    const double strength =
        std::clamp(base + swing * std::cos(phase), 0.0, static_cast<double>(sMeterMax));
    return paths.clear ? std::max(strength, noiseFloor(band) + clearOpenMargin_steps) : strength;
}

double noiseFloor(std::optional<int> band) {
    // The lower bands are the noisier ones.
    return band ? 6.0 - *band : 3.0;
}

long bandFrequency_hz(int band) {
    return beaconBandFrequencies_hz[static_cast<std::size_t>(std::clamp(band, 1, bandTotal) - 1)];
}

double beaconSnr2500_db(int beacon, int band, double timeOfDay_s, PathModel paths) {
    const double aboveFloor_steps =
        beaconStrength(beacon, band, timeOfDay_s, paths) - noiseFloor(band);
    // The wider bandwidth costs 10 log10(5), about 7 dB: a beacon 4 steps over the floor has 8 - 7
    // = 1 dB.
    return aboveFloor_steps * sMeterStep_db - 10.0 * std::log10(2500.0 / sMeterBandwidth_hz);
}

int sMeterReading(long frequency_hz, double timeOfDay_s, double noise_steps, PathModel paths) {
    const auto band = bandOf(frequency_hz);
    double level = noiseFloor(band);
    if (band) {
        if (const auto beacon = beaconOnAir(*band, timeOfDay_s)) {
            level = std::max(level, beaconStrength(*beacon, *band, timeOfDay_s, paths));
        }
    }
    // Clamped after the noise is added, since the noise can push a level past either end of the
    // scale.
    const long reading = std::lround(level + noise_steps);
    return static_cast<int>(std::clamp(reading, 0L, static_cast<long>(sMeterMax)));
}

}  // namespace beacons::rigsim
