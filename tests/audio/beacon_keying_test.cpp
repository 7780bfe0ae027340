// The detector's own keying of a beacon: Morse at 22 WPM, then the four steps.
#include "audio/detector/beacon_keying.h"

#include <gtest/gtest.h>

namespace beacons::audio {
namespace {

struct KeyingCase {
    const char* callsign;
    // Key-down lengths of the callsign in dot units.
    std::vector<int> elements_units;
    // The callsign's length up to its last element, in dot units.
    int length_units;
};

class KeyingTest : public ::testing::TestWithParam<KeyingCase> {};

TEST_P(KeyingTest, CallsignThenFourSteps) {
    const KeyingCase& c = GetParam();
    const std::vector<KeyDown> keying = beaconKeying(c.callsign);
    ASSERT_EQ(keying.size(), c.elements_units.size() + 4);
    for (std::size_t i = 0; i < c.elements_units.size(); ++i) {
        EXPECT_NEAR(keying[i].length_s, c.elements_units[i] * morseUnit_s, 1e-9) << i;
        EXPECT_EQ(keying[i].step, 0);
        EXPECT_EQ(keying[i].power_w, 100.0);
    }
    EXPECT_DOUBLE_EQ(keying.front().start_s, 0.0);
    const KeyDown& last = keying[c.elements_units.size() - 1];
    EXPECT_NEAR(last.start_s + last.length_s, c.length_units * morseUnit_s, 1e-9);
    const double powers[4] = {100.0, 10.0, 1.0, 0.1};
    double expectedStart = (c.length_units + 7) * morseUnit_s;
    for (int s = 0; s < 4; ++s) {
        const KeyDown& step = keying[c.elements_units.size() + static_cast<std::size_t>(s)];
        EXPECT_EQ(step.step, s + 1);
        EXPECT_DOUBLE_EQ(step.power_w, powers[s]);
        EXPECT_DOUBLE_EQ(step.length_s, 1.0);
        EXPECT_NEAR(step.start_s, expectedStart, 1e-9);
        expectedStart += 1.0 + 3 * morseUnit_s;
    }
    // Every beacon's transmission fits its ten-second slot.
    EXPECT_LT(keying.back().start_s + keying.back().length_s, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Callsigns, KeyingTest,
                         ::testing::Values(
                             // E: one dot.
                             KeyingCase{"E", {1}, 1},
                             // W6WX: .-- -.... .-- -..-
                             KeyingCase{"W6WX  ",
                                        {1, 3, 3, 3, 1, 1, 1, 1, 1, 3, 3, 3, 1, 1, 3},
                                        (1 + 1 + 3 + 1 + 3) + 3 +
                                            (3 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1) + 3 +
                                            (1 + 1 + 3 + 1 + 3) + 3 + (3 + 1 + 1 + 1 + 1 + 1 + 3)},
                             // Lower case and the blanks of the parameter file do not matter:
                             // 5z4b is ..... --.. ....- -...
                             KeyingCase{" 5z4b ",
                                        {1, 1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1, 1},
                                        9 + 3 + 11 + 3 + 11 + 3 + 9}));

TEST(Keying, LongestCallsignOfTheNetworkFitsItsSlot) {
    const auto keying = beaconKeying("VK6RBP");
    EXPECT_LT(keying.back().start_s + keying.back().length_s, 9.5);
}

TEST(Keying, UnknownCharactersAreSkipped) {
    EXPECT_EQ(beaconKeying("K#1").size(), beaconKeying("K1").size());
    EXPECT_TRUE(morseCode('#').empty());
    EXPECT_EQ(morseCode('/'), "-..-.");
}

}  // namespace
}  // namespace beacons::audio
