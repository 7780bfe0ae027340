// The text after the slot's entry on the screen.
#include "audio/capture/slot_audio_text.h"

#include <gtest/gtest.h>

namespace beacons::audio {
namespace {

// Pairs measurements of one slot with the exact text expected after its entry: heard() and other()
// build the measurements, and the table runs slotAudioText over them with this list of callsigns.
// S/N is rounded and held to two digits, so 123.0 gives +99, and -0.04 gives +0 without a minus.
const std::vector<std::string> calls = {"4U1UN ", "VE8AT ", "W6WX  "};

SlotMeasurement heard(double confidence, double snr_db, int steps, double offset_ms) {
    SlotMeasurement m;
    m.heard = true;
    m.confidence = confidence;
    m.identifiedBeacon = 0;
    m.snr2500_db = snr_db;
    m.stepsAboveNoise = steps;
    m.offset_ms = offset_ms;
    return m;
}

// A beacon is named only when wrong is set and the index is inside calls: 1 gives VE8AT, 7 gives
// no name.
SlotMeasurement other(std::optional<int> beacon, bool wrong) {
    SlotMeasurement m;
    m.identifiedBeacon = beacon;
    m.wrongStation = wrong;
    return m;
}

TEST(SlotAudioText, Table) {
    struct Case {
        std::optional<SlotMeasurement> m;
        std::string text;
    } cases[] = {
        {heard(0.934, 4.14, 3, 12.4), " heard +4dB 3/4"},
        {heard(1.0, -17.6, 1, -7.6), " heard -18dB 1/4"},
        {heard(0.5, -0.04, 0, -0.4), " heard +0dB 0/4"},
        {heard(0.999, 123.0, 4, 1234.0), " heard +99dB 4/4"},
        {other(std::nullopt, false), " not heard"},
        {other(2, false), " not heard"},
        {other(1, true), " not heard:VE8AT"},
        {other(7, true), " not heard"},  // an index past the list
        {std::nullopt, " no audio"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slotAudioText(c.m, calls), c.text);
        EXPECT_LE(slotAudioText(c.m, calls).size(), 17u) << "beyond an 80-column line";
    }
}

}  // namespace
}  // namespace beacons::audio
