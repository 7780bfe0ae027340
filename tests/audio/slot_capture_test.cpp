// The per-slot capture over a scripted source and the virtual clock.
#include "audio/capture/slot_capture.h"

#include <gtest/gtest.h>

#include "platform/audio/fake_audio_source.h"
#include "platform/clock/virtual_clock.h"
#include "tools/rigsim/slot_audio.h"

namespace beacons::audio {
namespace {

const std::vector<std::string> network = {
    "4U1UN ", "VE8AT ", "W6WX  ", "KH6RS ", "ZL6B  ", "VK6RBP", "JA2IGY", "RR9O  ", "VR2B  ",
    "4S7B  ", "ZS6DN ", "5Z4B  ", "4X6TU ", "OH2B  ", "CS3B  ", "LU4AA ", "OA4B  ", "YV5B  "};

constexpr int rate_hz = 8000;
// The scan's clock: 10:00:00 local at monotonic 0; the slot starts 10:00:30.
constexpr double scanStart_s = 36000.0;
constexpr double slotStart_s = 36030.0;

struct CaptureCase {
    const char* name;
    // When capture began, against the slot's ideal start, and how long it runs.
    double captureFrom_s = -3.0;
    double captureLength_s = 20.0;
    double keyingOffset_ms = 0.0;
    std::size_t blockSamples = 800;
    // A stretch of samples lost (an overrun) from here, this long.
    double gapAt_s = 0.0;
    double gap_s = 0.0;
    bool expectMeasured = true;
};

// The slot's audio, cut into blocks stamped on the clock's monotonic scale.
void feed(FakeAudioSource& source, const CaptureCase& c) {
    rigsim::SlotAudioSettings settings;
    settings.sampleRate_hz = rate_hz;
    settings.start_s = c.captureFrom_s;
    settings.length_s = c.captureLength_s;
    settings.stations = {{network[4], 5.0, 700.0, 0.0, c.keyingOffset_ms, false}};
    settings.seed = 3;
    const auto pcm = rigsim::toPcm16(rigsim::makeSlotAudio(settings).samples);
    const double idealMonotonic_s = slotStart_s - scanStart_s;
    for (std::size_t at = 0; at < pcm.size(); at += c.blockSamples) {
        const double t_s = c.captureFrom_s + static_cast<double>(at) / rate_hz;
        if (c.gap_s > 0 && t_s >= c.gapAt_s && t_s < c.gapAt_s + c.gap_s) {
            continue;
        }
        AudioBlock block;
        block.firstSample_s = idealMonotonic_s + t_s;
        const std::size_t end = std::min(pcm.size(), at + c.blockSamples);
        block.samples.assign(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                             pcm.begin() + static_cast<std::ptrdiff_t>(end));
        source.push(std::move(block));
    }
}

class SlotCaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(SlotCaptureTest, Slot) {
    const CaptureCase& c = GetParam();
    FakeAudioSource source(rate_hz);
    feed(source, c);
    source.endWith("Audio from fake ended");
    VirtualClock clock(scanStart_s);
    SlotCapture capture(source, clock, network);
    clock.advance(slotStart_s - scanStart_s + 10.0);  // the slot is over
    const auto m = capture.measure(slotStart_s, 4);
    if (!c.expectMeasured) {
        EXPECT_FALSE(m.has_value());
        return;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->heard) << m->scheduledCorrelation;
    EXPECT_NEAR(m->offset_ms, c.keyingOffset_ms, 10.0);
    EXPECT_EQ(m->stepsAboveNoise, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SlotCaptureTest,
    ::testing::Values(CaptureCase{"on_time"}, CaptureCase{"station_clock_late", -3.0, 20.0, 120.0},
                      CaptureCase{"station_clock_early", -3.0, 20.0, -80.0},
                      // Odd block lengths: the cut falls inside blocks.
                      CaptureCase{"odd_blocks", -2.71, 15.0, 40.0, 333},
                      // Capture begins exactly at the window.
                      CaptureCase{"window_only", -0.5, 10.5, 0.0},
                      // A lost tenth of a second in the callsign is silence, not a shift.
                      CaptureCase{"overrun_gap", -3.0, 20.0, 30.0, 800, 2.0, 0.1},
                      // The stream ended in the middle of the slot.
                      CaptureCase{"ended_mid_slot", -3.0, 8.0, 0.0, 800, 0.0, 0.0, false},
                      // Capture started after the slot had begun.
                      CaptureCase{"started_late", 3.0, 20.0, 0.0, 800, 0.0, 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlotCapture, StreamEndReportedOnceAndLaterSlotsUnmeasured) {
    FakeAudioSource source(rate_hz);
    feed(source, CaptureCase{"first", -3.0, 14.0});
    source.endWith("Audio from fake ended after 14.0 s");
    VirtualClock clock(scanStart_s);
    SlotCapture capture(source, clock, network);
    clock.advance(40.0);
    EXPECT_TRUE(capture.measure(slotStart_s, 4).has_value());
    EXPECT_EQ(capture.takeProblem(), "Audio from fake ended after 14.0 s");
    EXPECT_FALSE(capture.measure(slotStart_s + 10.0, 5).has_value());
    EXPECT_EQ(capture.takeProblem(), "");
}

TEST(SlotCapture, SlotAcrossMidnight) {
    // The scan clock reads 23:59:55 at monotonic 0; the slot starts 00:00:00.
    FakeAudioSource source(rate_hz);
    rigsim::SlotAudioSettings settings;
    settings.start_s = -1.0;
    settings.length_s = 12.0;
    settings.stations = {{network[0], 5.0, 900.0, 0.0, 0.0, false}};
    const auto pcm = rigsim::toPcm16(rigsim::makeSlotAudio(settings).samples);
    source.push(AudioBlock{pcm, 5.0 - 1.0});
    source.endWith("end");
    VirtualClock clock(86395.0);
    SlotCapture capture(source, clock, network);
    clock.advance(15.0);
    const auto m = capture.measure(0.0, 0);
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->heard);
    EXPECT_NEAR(m->offset_ms, 0.0, 10.0);
}

}  // namespace
}  // namespace beacons::audio
