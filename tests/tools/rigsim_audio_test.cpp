// rigsim's receiver audio, in-process: the stream is continuous at its rate,
// each slot holds what its log line says, and the scanner's detector hears
// the scheduled beacon in it.
#include "tools/rigsim/audio_stream.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/detector/detector.h"
#include "tools/rigsim/propagation.h"
#include "tools/rigsim/slot_audio.h"

namespace beacons::rigsim {
namespace {

constexpr double noon_s = 12 * 3600.0;

std::vector<std::string> network() {
    return std::vector<std::string>(std::begin(networkCallsigns), std::end(networkCallsigns));
}

struct Streamed {
    std::vector<std::int16_t> samples;
    std::vector<AudioSlotRecord> records;
};

// Streams length_s of audio in blocks of block_s with one tuning.
Streamed stream(const AudioOptions& options, double start_s, double length_s, AudioTuning tuning,
                double block_s = 0.1) {
    AudioStream audio(options, start_s);
    Streamed run;
    for (double t = block_s; t <= length_s + 1e-9; t += block_s) {
        const auto part = audio.samplesUntil(t, tuning, run.records);
        run.samples.insert(run.samples.end(), part.begin(), part.end());
    }
    return run;
}

TEST(RigsimAudio, TheStreamKeepsItsRateWhateverTheBlocks) {
    const struct {
        int rate_hz;
        double block_s;
    } cases[] = {{8000, 0.1}, {8000, 0.037}, {11025, 0.25}, {48000, 1.3}};
    for (const auto& c : cases) {
        AudioOptions options;
        options.sampleRate_hz = c.rate_hz;
        const Streamed run = stream(options, noon_s - 3.3, 26.0, {14100000, true}, c.block_s);
        const double covered_s = std::floor(26.0 / c.block_s + 1e-9) * c.block_s;
        EXPECT_NEAR(static_cast<double>(run.samples.size()), covered_s * c.rate_hz, 1.0)
            << c.rate_hz << " Hz in blocks of " << c.block_s << " s";
        // A new stretch begins at each slot boundary, never in between.
        ASSERT_EQ(run.records.size(), 4u);
        for (std::size_t i = 1; i < run.records.size(); ++i) {
            EXPECT_LT(run.records[i].from_s, 1.0 / c.rate_hz);
            EXPECT_NEAR(static_cast<double>(run.records[i].firstSample),
                        (3.3 + 10.0 * static_cast<double>(i - 1)) * c.rate_hz, 1.0);
        }
    }
}

// Over a whole cycle on every band: the slot's beacon is the one the S-meter
// model has on the air, at the strength its readings come from, and where it
// is strong the detector hears it, with the steps and the clock error sent.
struct HearingCase {
    const char* name;
    int band;
    int clockError_ms;
    bool interference;
    bool fading;
};

class RigsimAudioHearing : public ::testing::TestWithParam<HearingCase> {};

TEST_P(RigsimAudioHearing, TheDetectorHearsWhatTheLogSays) {
    const HearingCase& c = GetParam();
    AudioOptions options;
    options.clockError_ms = c.clockError_ms;
    options.interference = c.interference;
    options.fading = c.fading;
    const long frequency_hz = bandFrequency_hz(c.band);
    const Streamed run = stream(options, noon_s - 0.5, 180.5, {frequency_hz, true});
    audio::Detector detector(network(), options.sampleRate_hz);
    int strongSlots = 0;
    int fadedHeard = 0;
    for (const AudioSlotRecord& r : run.records) {
        if (r.from_s >= 0.001) {
            continue;
        }
        ASSERT_EQ(r.band, c.band);
        ASSERT_TRUE(r.beacon.has_value());
        EXPECT_EQ(r.beacon, beaconOnAir(c.band, r.slotStart_s));
        EXPECT_NEAR(r.strength_steps, beaconStrength(*r.beacon, c.band, r.slotStart_s), 0.01);
        EXPECT_NEAR(r.snr2500_db, beaconSnr2500_db(*r.beacon, c.band, r.slotStart_s), 0.01);
        // The S-meter shows the same beacon where it stands above the floor.
        const int reading = sMeterReading(frequency_hz, r.slotStart_s + 3.0, 0.0);
        EXPECT_EQ(reading, std::lround(std::max(noiseFloor(c.band), r.strength_steps)));
        if (c.interference) {
            ASSERT_TRUE(r.interferer.has_value());
            EXPECT_NE(r.interferer, r.beacon);
        }

        // From a second before the slot, as the scanner captures it, so an
        // early keying is there whole.
        if (r.firstSample < 8000) {
            continue;
        }
        const std::span<const std::int16_t> slot(run.samples.data() + r.firstSample - 8000,
                                                 static_cast<std::size_t>(11 * 8000));
        const audio::SlotMeasurement m = detector.analyse(slot, -1.0, *r.beacon - 1);
        EXPECT_FALSE(m.wrongStation) << networkCallsigns[*r.beacon - 1];
        // Fading takes a slot down by more than 10 dB at times: a faded slot
        // must not name another beacon, and most strong ones are heard.
        if (c.fading) {
            if (r.snr2500_db >= 5.0) {
                ++strongSlots;
                fadedHeard += m.heard ? 1 : 0;
            }
            continue;
        }
        if (r.snr2500_db < -8.0) {
            continue;
        }
        ++strongSlots;
        SCOPED_TRACE(std::string(networkCallsigns[*r.beacon - 1]) + " at " +
                     std::to_string(r.snr2500_db) + " dB");
        EXPECT_TRUE(m.heard);
        EXPECT_EQ(m.identifiedBeacon, *r.beacon - 1);
        EXPECT_NEAR(m.offset_ms, r.clockError_ms, 20.0);
        EXPECT_NEAR(m.tone_hz, r.tone_hz, 30.0);
        if (m.snr2500_db && r.snr2500_db < 20.0) {
            EXPECT_NEAR(*m.snr2500_db, r.snr2500_db, 2.0);
        }
        // A step within 5 dB of the edge may go either way (the detector draws it
        // from one second of noise).
        int low = 0, high = 0;
        while (low < 4 && r.stepSnr2500_db[static_cast<std::size_t>(low)] >= stepAudible_db + 5) {
            ++low;
        }
        while (high < 4 && r.stepSnr2500_db[static_cast<std::size_t>(high)] >= stepAudible_db - 5) {
            ++high;
        }
        EXPECT_GE(r.stepsAboveNoise, low);
        EXPECT_LE(r.stepsAboveNoise, high);
        EXPECT_GE(m.stepsAboveNoise, low);
        EXPECT_LE(m.stepsAboveNoise, high);
    }
    EXPECT_GE(strongSlots, 3) << "too few strong slots to show anything";
    if (c.fading) {
        EXPECT_GE(fadedHeard * 2, strongSlots);
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, RigsimAudioHearing,
                         ::testing::Values(HearingCase{"band1", 1, 0, false, false},
                                           HearingCase{"band3_clock_ahead", 3, 180, false, false},
                                           HearingCase{"band5_clock_behind", 5, -240, false, false},
                                           HearingCase{"band2_interference", 2, 0, true, false},
                                           HearingCase{"band4_fading", 4, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A station clock behind: the beacons key before the slot's ideal start, and
// the slot begins with the keying's first part cut off. What is left keeps
// its place: every key-down stretch, moved by the error, sounds where it
// falls in the slot and nowhere else.
TEST(RigsimAudio, KeyingBeforeTheSlotIsCutAtItsStart) {
    for (const double offset_ms : {-300.0, -1000.0, -2000.0}) {
        SCOPED_TRACE(std::to_string(offset_ms) + " ms");
        SlotAudioSettings settings;
        settings.addNoise = false;
        settings.stations = {{"VK6RBP", 10.0, 1000.0, 0.0, offset_ms, false}};
        const SlotAudio audio = makeSlotAudio(settings);
        ASSERT_EQ(audio.samples.size(), 80000u);
        const double shift_s = offset_ms / 1000.0;
        // Mean square over [from, to) of the slot, in seconds.
        auto power = [&](double from_s, double to_s) {
            const auto a = static_cast<std::size_t>(std::clamp(from_s, 0.0, 10.0) * 8000);
            const auto b = static_cast<std::size_t>(std::clamp(to_s, 0.0, 10.0) * 8000);
            double sum = 0;
            for (std::size_t n = a; n < b; ++n) {
                sum += audio.samples[n] * audio.samples[n];
            }
            return b > a ? sum / static_cast<double>(b - a) : 0.0;
        };
        const auto keyed = beaconTransmission("VK6RBP");
        // The level of 100 W, from the first stretch wholly in the slot.
        const auto whole = std::find_if(keyed.begin(), keyed.end(), [&](const KeyedStretch& k) {
            return k.from_s + shift_s >= 0.0;
        });
        ASSERT_NE(whole, keyed.end());
        ASSERT_EQ(whole->watts, 100.0);
        const double fullPower =
            power(whole->from_s + shift_s + 0.01, whole->to_s + shift_s - 0.01);
        ASSERT_GT(fullPower, 0.0);
        int cut = 0, kept = 0;
        double previousEnd_s = 0.0;
        for (const KeyedStretch& k : keyed) {
            const double from_s = k.from_s + shift_s, to_s = k.to_s + shift_s;
            // Key up between stretches: silence.
            if (from_s - previousEnd_s > 0.02 && from_s > 0.01) {
                EXPECT_EQ(power(previousEnd_s + 0.005, from_s - 0.005), 0.0)
                    << "gap before " << k.from_s;
            }
            previousEnd_s = std::max(0.0, to_s);
            if (to_s <= 0.0) {
                ++cut;
                continue;
            }
            ++kept;
            if (to_s - std::max(0.0, from_s) < 0.03) {
                continue;
            }
            const double p = power(from_s + 0.01, to_s - 0.01);
            EXPECT_NEAR(p / (k.watts / 100.0), fullPower, fullPower * 0.2)
                << "stretch at " << k.from_s;
        }
        if (offset_ms <= -1000.0) {
            EXPECT_GT(cut, 0);
        }
        EXPECT_GT(kept, 4);
        // The four dashes are still all there, their S/N as sent.
        ASSERT_EQ(audio.stepSnr2500_db.size(), 1u);
        EXPECT_NEAR(audio.stepSnr2500_db[0][0], 10.0, 1e-9);
        EXPECT_NEAR(audio.stepSnr2500_db[0][3], -20.0, 1e-9);
    }
}

// The same in the stream, with fading and interference on: the most a
// clock may be behind runs through a whole cycle, and the detector, given
// the half second before the slot as the scanner captures it, finds the
// keying that early.
TEST(RigsimAudio, ClockFarBehindStreamsWholeSlots) {
    AudioOptions options;
    options.clockError_ms = -2000;
    options.fading = true;
    options.interference = true;
    const Streamed run = stream(options, noon_s - 0.5, 180.5, {bandFrequency_hz(2), true});
    EXPECT_NEAR(static_cast<double>(run.samples.size()), 180.5 * 8000, 1.0);
    ASSERT_EQ(run.records.size(), 19u);
    for (const AudioSlotRecord& r : run.records) {
        EXPECT_EQ(r.clockError_ms, -2000);
    }
    const std::string line = audioLogLine("12:00:00.000000", run.records[1]);
    EXPECT_NE(line.find("\t-2000\t"), std::string::npos) << line;

    AudioOptions plain;
    plain.clockError_ms = -400;
    const Streamed steady = stream(plain, noon_s - 0.5, 60.5, {bandFrequency_hz(1), true});
    audio::Detector detector(network(), 8000);
    int heard = 0;
    for (const AudioSlotRecord& r : steady.records) {
        if (r.from_s >= 0.001 || r.firstSample < 4000 || r.snr2500_db < -5.0) {
            continue;
        }
        const std::span<const std::int16_t> slot(steady.samples.data() + r.firstSample - 4000,
                                                 static_cast<std::size_t>(10.5 * 8000));
        const audio::SlotMeasurement m = detector.analyse(slot, -0.5, *r.beacon - 1);
        if (!m.heard) {
            continue;
        }
        ++heard;
        EXPECT_NEAR(m.offset_ms, -400.0, 20.0) << networkCallsigns[*r.beacon - 1];
    }
    EXPECT_GE(heard, 2);
}

TEST(RigsimAudio, OffOrUntunedIsNoiseOnly) {
    const AudioTuning cases[] = {{7030000, true}, {14100000, false}};
    for (const AudioTuning& tuning : cases) {
        const Streamed run = stream({}, noon_s, 30.0, tuning);
        audio::Detector detector(network(), 8000);
        ASSERT_EQ(run.records.size(), 3u);
        for (const AudioSlotRecord& r : run.records) {
            EXPECT_FALSE(r.beacon.has_value());
            EXPECT_EQ(r.stepsAboveNoise, 0);
            EXPECT_EQ(r.poweredOff, !tuning.powerOn);
            const std::span<const std::int16_t> slot(run.samples.data() + r.firstSample, 80000);
            // The beacon scheduled on 14.100 MHz is not in it.
            const auto beacon = beaconOnAir(1, r.slotStart_s);
            ASSERT_TRUE(beacon.has_value());
            EXPECT_FALSE(detector.analyse(slot, 0.0, *beacon - 1).heard);
        }
        const std::string line = audioLogLine("12:00:00.000000", run.records.front());
        EXPECT_NE(line.find(tuning.powerOn ? "UNTUNED" : "OFF"), std::string::npos) << line;
    }
}

TEST(RigsimAudio, RetuningMidSlotStartsTheNewBandsBeacon) {
    AudioStream audio({}, noon_s);
    std::vector<AudioSlotRecord> records;
    audio.samplesUntil(4.0, {14100000, true}, records);
    audio.samplesUntil(10.0, {18110000, true}, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].band, 1);
    EXPECT_EQ(records[1].band, 2);
    EXPECT_DOUBLE_EQ(records[1].from_s, 4.0);
    EXPECT_EQ(records[1].firstSample, 32000u);
    EXPECT_EQ(records[1].beacon, beaconOnAir(2, noon_s));
    EXPECT_NE(records[0].beacon, records[1].beacon);
}

TEST(RigsimAudio, LogLineFields) {
    AudioSlotRecord r;
    r.slotStart_s = noon_s + 70.0;
    r.from_s = 0.0;
    r.firstSample = 80000;
    r.band = 3;
    r.beacon = 14;
    r.strength_steps = 12.34;
    r.snr2500_db = 7.68;
    r.stepSnr2500_db = {7.68, -2.32, -12.32, -22.32};
    r.stepsAboveNoise = 4;
    r.clockError_ms = -120;
    r.tone_hz = 713.4;
    r.interferer = 2;
    r.interfererSnr2500_db = -4.25;
    EXPECT_EQ(audioLogLine("12:01:10.000100", r),
              "12:01:10.000100\t12:01:10\t0.000\t80000\t3\t14\tOH2B\t12.3\t7.7\t4\t"
              "7.7,-2.3,-12.3,-22.3\t-120\t713\tINTERFERENCE VE8AT -4.2\n");
}

}  // namespace
}  // namespace beacons::rigsim
