// The detector on generated slots (rigsim's audio, written apart from it).
#include "audio/detector/detector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/rigsim/slot_audio.h"

namespace beacons::audio {
namespace {

const std::vector<std::string> network = {
    "4U1UN ", "VE8AT ", "W6WX  ", "KH6RS ", "ZL6B  ", "VK6RBP", "JA2IGY", "RR9O  ", "VR2B  ",
    "4S7B  ", "ZS6DN ", "5Z4B  ", "4X6TU ", "OH2B  ", "CS3B  ", "LU4AA ", "OA4B  ", "YV5B  "};

enum class Expect { Heard, NotHeard, WrongStation };

struct SlotCase {
    const char* name;
    int scheduled;  // index into the network
    std::vector<rigsim::AudioStation> stations;
    Expect expect;
    int steps = -1;        // -1: not checked
    int otherBeacon = -1;  // the wrong station recognised
    double gain = 1.0;     // above 1 clips the 16-bit samples
    double start_s = 0.0;
    int sampleRate_hz = 8000;
};

rigsim::AudioStation station(int beacon, double snr_db, double tone_hz, double offset_ms = 0.0,
                             double drift_hz = 0.0, bool fading = false) {
    return {
        network[static_cast<std::size_t>(beacon)], snr_db, tone_hz, drift_hz, offset_ms, fading};
}

rigsim::AudioStation sending(rigsim::AudioStation s, std::array<bool, 4> dashes) {
    s.dashesSent = dashes;
    return s;
}

class DetectorSlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(DetectorSlotTest, Slot) {
    const SlotCase& c = GetParam();
    rigsim::SlotAudioSettings settings;
    settings.sampleRate_hz = c.sampleRate_hz;
    settings.start_s = c.start_s;
    settings.stations = c.stations;
    settings.seed = 7;
    const auto audio = rigsim::makeSlotAudio(settings);
    const auto pcm = rigsim::toPcm16(audio.samples, c.gain);
    Detector detector(network, c.sampleRate_hz);
    const SlotMeasurement m =
        detector.analyse(std::span<const std::int16_t>(pcm), c.start_s, c.scheduled);

    switch (c.expect) {
        case Expect::Heard: {
            ASSERT_TRUE(m.heard) << "correlation " << m.scheduledCorrelation << " against "
                                 << m.bestOtherCorrelation;
            EXPECT_GT(m.confidence, 0.5);
            EXPECT_EQ(m.identifiedBeacon, c.scheduled);
            EXPECT_FALSE(m.wrongStation);
            const rigsim::AudioStation& sent = c.stations.front();
            EXPECT_NEAR(m.offset_ms, sent.keyingOffset_ms, 10.0);
            EXPECT_NEAR(m.tone_hz, sent.tone_hz, 30.0);
            ASSERT_TRUE(m.snr2500_db.has_value());
            // Clipped audio keeps its keying but not its levels.
            if (c.gain == 1.0) {
                EXPECT_NEAR(*m.snr2500_db, sent.snr2500_db, 1.5);
            }
            ASSERT_TRUE(m.snrDetector_db.has_value());
            EXPECT_NEAR(*m.snrDetector_db - *m.snr2500_db,
                        10.0 * std::log10(2500.0 / m.detectorBandwidth_hz), 1e-6);
            if (c.steps >= 0) {
                EXPECT_EQ(m.stepsAboveNoise, c.steps);
            }
            break;
        }
        case Expect::NotHeard:
            EXPECT_FALSE(m.heard);
            EXPECT_LT(m.confidence, 0.5);
            EXPECT_FALSE(m.wrongStation);
            EXPECT_FALSE(m.snr2500_db.has_value());
            EXPECT_EQ(m.stepsAboveNoise, 0);
            break;
        case Expect::WrongStation:
            EXPECT_FALSE(m.heard);
            EXPECT_TRUE(m.wrongStation);
            EXPECT_EQ(m.identifiedBeacon, c.otherBeacon);
            EXPECT_EQ(m.stepsAboveNoise, 0);
            break;
    }
}

// Steps: with the 100 W part at S/N s in 2.5 kHz the steps stand at s, s-10,
// s-20 and s-30 dB; the detector tells steps from noise down to about -26 dB
// (half the dashes there are counted), so the cases keep their steps about
// 5 dB from that edge: -1 dB gives three steps, -11 dB two.
INSTANTIATE_TEST_SUITE_P(
    Slots, DetectorSlotTest,
    ::testing::Values(
        SlotCase{"RightBeaconStrong", 13, {station(13, 12.0, 700.0)}, Expect::Heard, 4},
        SlotCase{"RightBeaconMedium", 5, {station(5, -1.0, 1500.0, 120.0)}, Expect::Heard, 3},
        SlotCase{"RightBeaconWeak", 0, {station(0, -11.0, 900.0, -300.0)}, Expect::Heard, 2},
        // Near the detection edge, and among the callsigns ending in B.
        SlotCase{"RightBeaconFaint", 14, {station(14, -14.0, 1300.0, 210.0)}, Expect::Heard},
        SlotCase{"LateClock", 9, {station(9, 12.0, 1100.0, 850.0)}, Expect::Heard, 4},
        SlotCase{"CaptureStartsEarly",
                 2,
                 {station(2, -1.0, 800.0, 40.0)},
                 Expect::Heard,
                 3,
                 -1,
                 1.0,
                 -0.7},
        SlotCase{"At48kHz",
                 11,
                 {station(11, -1.0, 600.0, -60.0)},
                 Expect::Heard,
                 3,
                 -1,
                 1.0,
                 0.0,
                 48000},
        // A dash not on the air is not counted, however well the dashes
        // before it predict it, and the count stops there.
        SlotCase{"LastTwoDashesMissing",
                 13,
                 {sending(station(13, 12.0, 700.0), {true, true, false, false})},
                 Expect::Heard,
                 2},
        SlotCase{"WeakestDashMissing",
                 3,
                 {sending(station(3, 12.0, 1900.0, -80.0), {true, true, true, false})},
                 Expect::Heard,
                 3},
        SlotCase{"SecondDashMissing",
                 5,
                 {sending(station(5, -1.0, 1500.0, 120.0), {true, false, true, true})},
                 Expect::Heard,
                 1},
        SlotCase{"Silence", 3, {}, Expect::NotHeard},
        // The beacon of another slot on the frequency: recognised, not taken.
        SlotCase{"WrongCallsign", 13, {station(4, 5.0, 800.0)}, Expect::WrongStation, -1, 4},
        SlotCase{"WrongCallsignSameEnding",
                 14,
                 {station(16, 5.0, 800.0, 200.0)},
                 Expect::WrongStation,
                 -1,
                 16},
        // Two stations: a stronger wrong one elsewhere in the passband.
        SlotCase{"TwoStations",
                 6,
                 {station(6, -11.0, 1200.0, 60.0), station(12, 6.0, 700.0, -200.0)},
                 Expect::Heard,
                 2},
        SlotCase{"TwoStationsWrongOneOnly",
                 6,
                 {station(12, 6.0, 700.0, -200.0)},
                 Expect::WrongStation,
                 -1,
                 12},
        SlotCase{"ToneDrifting50Hz", 7, {station(7, -1.0, 1000.0, 100.0, 50.0)}, Expect::Heard, 3},
        SlotCase{
            "ToneDriftingDown50Hz", 8, {station(8, -1.0, 2000.0, -100.0, -50.0)}, Expect::Heard, 3},
        // A receiver turned up until the audio clips hard: still the beacon,
        // the clock offset still right.
        SlotCase{"Clipping", 10, {station(10, 10.0, 800.0, 30.0)}, Expect::Heard, -1, -1, 40.0},
        SlotCase{"ClippingWithFading",
                 15,
                 {station(15, 10.0, 800.0, -30.0, 0.0, true)},
                 Expect::Heard,
                 -1,
                 -1,
                 25.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each power step is read where it must be, however the tone drifts: the
// count is exact for steps kept about 5 dB from the edge either way. (A
// dash 5 dB from the edge is still misjudged about once in fifteen, the
// scatter of one second of signal; the slots are fixed, one per case.)
struct StepCase {
    double snr_db;
    double drift_hz;
    int steps;
};

class DetectorStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(DetectorStepTest, CountsTheStepsAboveTheNoise) {
    const StepCase& c = GetParam();
    Detector detector(network, 8000);
    rigsim::SlotAudioSettings settings;
    settings.seed = 2;
    settings.stations = {station(10, c.snr_db, 1200.0, -150.0, c.drift_hz)};
    const auto audio = rigsim::makeSlotAudio(settings);
    const SlotMeasurement m = detector.analyse(audio.samples, 0.0, 10);
    ASSERT_TRUE(m.heard);
    EXPECT_EQ(m.stepsAboveNoise, c.steps);
}

INSTANTIATE_TEST_SUITE_P(Steps, DetectorStepTest,
                         ::testing::Values(StepCase{9.0, 0.0, 4}, StepCase{9.0, 50.0, 4},
                                           StepCase{9.0, -50.0, 4}, StepCase{-1.0, 0.0, 3},
                                           StepCase{-1.0, 50.0, 3}, StepCase{-1.0, -50.0, 3},
                                           StepCase{-11.0, 0.0, 2}, StepCase{-11.0, 50.0, 2},
                                           StepCase{-11.0, -50.0, 2}));

// Steps only 1.25 dB from the edge, either side: a dash read by itself is
// judged right there only two times in three, but the dashes before it fix
// its level, so every slot gets the count right.
TEST(Detector, CountsStepsCloseToTheEdge) {
    Detector detector(network, 8000);
    const StepCase cases[] = {{5.0, 30.0, 4}, {2.5, -30.0, 3}, {-5.0, 20.0, 3}, {-7.5, 0.0, 2}};
    for (const StepCase& c : cases) {
        for (int seed = 1; seed <= 6; ++seed) {
            rigsim::SlotAudioSettings settings;
            settings.seed = static_cast<std::uint64_t>(100 + seed);
            settings.stations = {
                station(seed, c.snr_db, 600.0 + 200.0 * seed, 40.0 * seed - 150.0, c.drift_hz)};
            const auto audio = rigsim::makeSlotAudio(settings);
            const SlotMeasurement m = detector.analyse(audio.samples, 0.0, seed);
            ASSERT_TRUE(m.heard) << c.snr_db << " dB, seed " << seed;
            EXPECT_EQ(m.stepsAboveNoise, c.steps) << c.snr_db << " dB, seed " << seed;
        }
    }
}

// In fading, the dashes' levels say less about each other; a dash that is
// not sent is still never counted.
TEST(Detector, FadingNeverClaimsADashNotSent) {
    Detector detector(network, 8000);
    int heard = 0;
    for (int seed = 1; seed <= 8; ++seed) {
        rigsim::SlotAudioSettings settings;
        settings.seed = static_cast<std::uint64_t>(200 + seed);
        settings.stations = {
            sending(station(seed, 12.0, 900.0, 0.0, 0.0, true), {true, true, false, true})};
        const auto audio = rigsim::makeSlotAudio(settings);
        const SlotMeasurement m = detector.analyse(audio.samples, 0.0, seed);
        if (!m.heard) {
            continue;
        }
        ++heard;
        EXPECT_LE(m.stepsAboveNoise, 2) << "seed " << seed;
    }
    EXPECT_GE(heard, 4);
}

// In fading, the dashes a second apart say little of each other's level: a
// dash that faded well below the edge is not counted on the strength of the
// dashes before it. The truth is each dash's level as sent, its fade included.
TEST(Detector, FadingNeverCountsADashFadedWellBelowTheEdge) {
    Detector detector(network, 8000);
    const double edge_db = DetectorSettings{}.stepEdge2500_db;
    int heard = 0;
    for (const double snr_db : {-5.0, 0.0}) {
        for (int seed = 41; seed <= 60; ++seed) {
            rigsim::SlotAudioSettings settings;
            settings.seed = static_cast<std::uint64_t>(300 + seed);
            const int beacon = seed % 18;
            settings.stations = {station(beacon, snr_db, 500.0 + 30.0 * seed, 10.0 * seed - 300.0,
                                         seed % 7 * 8.0 - 24.0, true)};
            const auto audio = rigsim::makeSlotAudio(settings);
            const SlotMeasurement m = detector.analyse(audio.samples, 0.0, beacon);
            if (!m.heard) {
                continue;
            }
            ++heard;
            int notFaded = 0;  // the steps from 100 W down not 5 dB below the edge
            const auto& steps = audio.stepSnr2500_db[0];
            while (notFaded < 4 && steps[static_cast<std::size_t>(notFaded)] >= edge_db - 5.0) {
                ++notFaded;
            }
            EXPECT_LE(m.stepsAboveNoise, notFaded) << snr_db << " dB, seed " << seed;
        }
    }
    EXPECT_GE(heard, 25);
}

// A beacon of another slot on the frequency, faint or strong, is never taken
// for the scheduled one: every pair of callsigns comes up in turn.
TEST(Detector, WrongBeaconNeverHeard) {
    Detector detector(network, 8000);
    int heard = 0;
    for (int seed = 1; seed <= 36; ++seed) {
        rigsim::SlotAudioSettings settings;
        settings.seed = static_cast<std::uint64_t>(seed);
        const int scheduled = seed % 18;
        const int sent = (scheduled + 1 + seed % 17) % 18;
        const double snr_db = -15.0 + 10.0 * (seed % 3);
        settings.stations = {station(sent, snr_db, 700.0 + 40.0 * seed, 13.0 * seed - 250.0)};
        const auto audio = rigsim::makeSlotAudio(settings);
        const auto m = detector.analyse(audio.samples, 0.0, scheduled);
        heard += m.heard ? 1 : 0;
        EXPECT_NE(m.identifiedBeacon, scheduled) << "seed " << seed;
    }
    EXPECT_EQ(heard, 0);
}

TEST(Detector, ScheduledBeaconOutsideTheListIsNotHeard) {
    rigsim::SlotAudioSettings settings;
    settings.stations = {station(0, 10.0, 800.0)};
    const auto audio = rigsim::makeSlotAudio(settings);
    Detector detector(network, 8000);
    EXPECT_FALSE(detector.analyse(audio.samples, 0.0, 18).heard);
    EXPECT_FALSE(detector.analyse(audio.samples, 0.0, -1).heard);
}

TEST(Detector, BlockTooShortIsNotHeard) {
    const std::vector<float> samples(100, 0.0f);
    Detector detector(network, 8000);
    EXPECT_FALSE(detector.analyse(samples, 0.0, 0).heard);
}

// In noise alone, no beacon is heard and none is claimed, over many slots.
TEST(Detector, NoiseAloneNeverHeard) {
    Detector detector(network, 8000);
    int heard = 0;
    int claimed = 0;
    for (int seed = 1; seed <= 30; ++seed) {
        rigsim::SlotAudioSettings settings;
        settings.seed = static_cast<std::uint64_t>(seed);
        const auto audio = rigsim::makeSlotAudio(settings);
        const auto m = detector.analyse(audio.samples, 0.0, seed % 18);
        heard += m.heard ? 1 : 0;
        claimed += m.identifiedBeacon.has_value() ? 1 : 0;
    }
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(claimed, 0);
}

}  // namespace
}  // namespace beacons::audio
