// rigsim's slot audio: its strength and its keying are what they claim.
#include "tools/rigsim/slot_audio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace beacons::rigsim {
namespace {

// Measures the mean power of chosen stretches of generated audio and compares it with the level or
// silence the settings ask for. Signal tests switch the noise off, so silence is exactly zero, and
// they find the dashes as the last four stretches of beaconTransmission(). Times become sample
// indices at 8000 Hz, and a stretch must hold at least one sample because the sum is divided by
// its length.
double meanPower(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return sum / static_cast<double>(to - from);
}

TEST(SlotAudio, StrengthIsTheStatedSnrIn2500Hz) {
    SlotAudioSettings noiseOnly;
    const auto noise = makeSlotAudio(noiseOnly);
    const double noisePower = meanPower(noise.samples, 0, noise.samples.size());
    EXPECT_NEAR(noisePower, noiseOnly.noiseRms * noiseOnly.noiseRms, 0.02 * noisePower);

    SlotAudioSettings signal;
    signal.addNoise = false;
    signal.stations.push_back({"OH2B", 0.0, 1000.0, 0.0, 0.0, false});
    const auto audio = makeSlotAudio(signal);
    const auto keying = beaconTransmission("OH2B");
    // The middle of the first dash (100 W): S/N 0 dB means the tone carries
    // as much power as the noise does in 2.5 kHz of the 4 kHz it covers.
    const KeyedStretch& dash = keying[keying.size() - 4];
    // A tenth of a second, 800 samples, is left off each end so that the dash's rise and fall do
    // not lower the mean.
    const auto from = static_cast<std::size_t>((dash.from_s + 0.1) * 8000);
    const auto to = static_cast<std::size_t>((dash.to_s - 0.1) * 8000);
    // 0.0025 * 0.625 = 0.0015625, so the tolerance is under one percent.
    EXPECT_NEAR(meanPower(audio.samples, from, to), 0.05 * 0.05 * 2500.0 / 4000.0, 1e-5);
    // The last dash is sent with 0.1 W, a thousandth of 100 W, hence 30 dB lower.
    EXPECT_DOUBLE_EQ(audio.stepSnr2500_db[0][3], -30.0);
}

TEST(SlotAudio, KeyingOffsetMovesTheTransmission) {
    SlotAudioSettings s;
    s.addNoise = false;
    s.stations.push_back({"E", 0.0, 1000.0, 0.0, 250.0, false});
    const auto audio = makeSlotAudio(s);
    EXPECT_EQ(meanPower(audio.samples, 0, 2000), 0.0);  // the first 250 ms are silent
    // Starts 40 samples late to let the tone rise, and stops within the single dot of E, about 436
    // samples long at 22 WPM.
    EXPECT_GT(meanPower(audio.samples, 2040, 2400), 0.0);
}

TEST(SlotAudio, DashNotSentIsSilent) {
    SlotAudioSettings s;
    s.addNoise = false;
    AudioStation beacon{"OH2B", 0.0, 1000.0, 0.0, 0.0, false};
    beacon.dashesSent = {true, false, true, false};
    s.stations.push_back(beacon);
    const auto audio = makeSlotAudio(s);
    const auto keying = beaconTransmission("OH2B");
    for (std::size_t d = 0; d < 4; ++d) {
        const KeyedStretch& dash = keying[keying.size() - 4 + d];
        const double power = meanPower(audio.samples, static_cast<std::size_t>(dash.from_s * 8000),
                                       static_cast<std::size_t>(dash.to_s * 8000));
        EXPECT_EQ(power > 0.0, beacon.dashesSent[d]) << "dash " << d;
    }
    // The third dash keeps its own level, 20 dB below the first, although the second is not sent.
    EXPECT_DOUBLE_EQ(audio.stepSnr2500_db[0][2], -20.0);
    // isinf() accepts either sign, so the second test makes sure it is minus infinity, which lies
    // below any threshold.
    EXPECT_TRUE(std::isinf(audio.stepSnr2500_db[0][1]) && audio.stepSnr2500_db[0][1] < 0.0);
}

TEST(SlotAudio, Pcm16ClipsAtFullScale) {
    const std::vector<float> samples = {0.0f, 0.5f, 1.5f, -2.0f};
    // Values beyond full scale stop at the limits of 16 bits, which differ by one between the
    // signs, and do not wrap round.
    EXPECT_EQ(toPcm16(samples), (std::vector<std::int16_t>{0, 16384, 32767, -32768}));
}

}  // namespace
}  // namespace beacons::rigsim
