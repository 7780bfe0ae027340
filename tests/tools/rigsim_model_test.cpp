// The emulator's beacon schedule and S-meter model.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/rigsim/propagation.h"

namespace beacons::rigsim {
namespace {

constexpr long bandFrequencies_hz[] = {14100000, 18110000, 21150000, 24930000, 28200000};

// The scanner measures beacon k of band b in the slot that begins
// 190 (b-1) + 10 (k-1) seconds after a cycle start: that beacon must be the
// one on the air there, on every cycle start of the day.
TEST(BeaconSchedule, MatchesTheScannersTimetable) {
    for (const double cycleStart_s : {0.0, 180.0 * 7, 86400.0 - 180.0 * 6}) {
        for (int b = 1; b <= bandTotal; ++b) {
            for (int k = 1; k <= beaconTotal; ++k) {
                const double slotStart = cycleStart_s + 190.0 * (b - 1) + 10.0 * (k - 1);
                const double t = std::fmod(slotStart, 86400.0);
                EXPECT_EQ(beaconOnAir(b, t + 3.5), k) << "band " << b << " beacon " << k;
                EXPECT_EQ(beaconOnAir(b, t + 0.0), k);
                EXPECT_EQ(beaconOnAir(b, t + 8.2), std::nullopt);  // the noise moment
            }
        }
    }
}

TEST(BeaconSchedule, FrequenciesToBands) {
    const struct {
        long frequency_hz;
        std::optional<int> band;
    } cases[] = {{14100000, 1}, {14100900, 1},           {14098000, std::nullopt},
                 {18110000, 2}, {21150000, 3},           {24930000, 4},
                 {28200000, 5}, {7000000, std::nullopt}, {0, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(bandOf(c.frequency_hz), c.band) << c.frequency_hz;
    }
}

TEST(SMeterModel, StrengthStaysInRangeAndDriftsSlowly) {
    for (int b = 1; b <= bandTotal; ++b) {
        for (int k = 1; k <= beaconTotal; ++k) {
            for (double t = 0; t < 86400.0; t += 600.0) {
                const double now = beaconStrength(k, b, t);
                EXPECT_GE(now, 0.0);
                EXPECT_LE(now, sMeterMax);
                EXPECT_LE(std::fabs(beaconStrength(k, b, t + 940.0) - now), 1.0);
            }
        }
    }
}

TEST(SMeterModel, BeaconsDifferAndTheDayChangesThem) {
    double lowest = sMeterMax, highest = 0, widestSwing = 0;
    for (int k = 1; k <= beaconTotal; ++k) {
        const double noon = beaconStrength(k, 1, 43200.0);
        lowest = std::min(lowest, noon);
        highest = std::max(highest, noon);
        widestSwing = std::max(widestSwing, std::fabs(noon - beaconStrength(k, 1, 0.0)));
    }
    EXPECT_GT(highest - lowest, 5.0);
    EXPECT_GT(widestSwing, 5.0);
}

// Clear paths: each beacon and band pair open all day, plainly over the
// floor, or closed all day, plainly under it, where the meter reads the
// floor; the audio's S/N follows the same strength.
TEST(SMeterModel, ClearPathsArePlainlyOpenOrClosed) {
    const PathModel clear{true};
    int closed = 0;
    for (int band = 1; band <= bandTotal; ++band) {
        for (int beacon = 1; beacon <= beaconTotal; ++beacon) {
            const bool isClosed = pathClosed(beacon, band, clear);
            EXPECT_FALSE(pathClosed(beacon, band, {}));
            closed += isClosed ? 1 : 0;
            for (double t = 0; t < 86400; t += 3600) {
                const double strength = beaconStrength(beacon, band, t, clear);
                const double floor = noiseFloor(band);
                if (isClosed) {
                    EXPECT_DOUBLE_EQ(strength, floor - clearClosedDepth_steps);
                    EXPECT_LE(beaconSnr2500_db(beacon, band, t, clear), -30.0);
                } else {
                    EXPECT_GE(strength, floor + clearOpenMargin_steps);
                    EXPECT_GE(strength, beaconStrength(beacon, band, t));
                    EXPECT_GE(beaconSnr2500_db(beacon, band, t, clear), 0.0);
                }
            }
            // The meter: the floor on a closed path, the beacon on an open one.
            const double onAir_s = 43200.0 + 10.0 * ((beacon - 1 + band - 1) % 18) + 3.0;
            ASSERT_EQ(beaconOnAir(band, onAir_s), beacon);
            const int reading = sMeterReading(bandFrequency_hz(band), onAir_s, 0.0, clear);
            EXPECT_EQ(reading, isClosed ? std::lround(noiseFloor(band))
                                        : std::lround(beaconStrength(beacon, band, onAir_s, clear)))
                << beacon << " on band " << band;
        }
    }
    // About a third of the 90 paths.
    EXPECT_GE(closed, 20);
    EXPECT_LE(closed, 40);
}

TEST(SMeterModel, OffScheduleOrOffBandReadsTheNoiseFloor) {
    for (double t = 0; t < 86400.0; t += 997.0) {
        const double inSlot = std::fmod(t, 10.0);
        for (int b = 1; b <= bandTotal; ++b) {
            const long f = bandFrequencies_hz[b - 1];
            const int reading = sMeterReading(f, t, 0.0);
            EXPECT_GE(reading, std::lround(noiseFloor(b)));
            if (inSlot >= onAirLength_s) {
                EXPECT_EQ(reading, std::lround(noiseFloor(b))) << t;
            }
        }
        EXPECT_EQ(sMeterReading(7030000, t, 0.0), std::lround(noiseFloor(std::nullopt)));
    }
    EXPECT_EQ(sMeterReading(14100000, 8.0, -100.0), 0);
    EXPECT_EQ(sMeterReading(14100000, 3.0, +100.0), sMeterMax);
}

}  // namespace
}  // namespace beacons::rigsim
