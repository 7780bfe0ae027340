#include "scanner/scan_reading.h"

#include <gtest/gtest.h>

namespace beacons {
namespace {

TEST(ScanReading, LeadingNumberOfTwoCharacters) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"15", 15}, {"05", 5}, {" 5", 5}, {"  ", 0}, {"", 0},   {"-3", -3}, {"+7", 7},
        {"5.", 5},  {".7", 1}, {"1;", 1}, {"M0", 0}, {";S", 0}, {"-", 0},   {"9x", 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ScanReading, SamplesAreCutEverySevenCharacters) {
    const Samples fromAShortReply = cutSamples("SM0015;SM0020;SM00");
    EXPECT_EQ(fromAShortReply, (Samples{15, 20, 0, 0, 0, 0, 0, 0, 0, 0}));
    // An echo of the query shifts every later cut: the reading is taken from
    // wherever the characters fall.
    const Samples shifted = cutSamples("SM;\rSM0015;SM0015;");
    EXPECT_EQ(shifted[0], 0);  // "SM" of the first reply
    EXPECT_EQ(shifted[1], 0);  // ";S"
    EXPECT_EQ(signalValue(shifted), 0);
    EXPECT_EQ(signalValue(Samples{-4, -1, 0, 0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(signalValue(Samples{3, 7, 0, 0, 0, 0, 0, 0, 0, 2}), 7);
}

TEST(ScanReading, TextsOfTheEntry) {
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(99), "99");
    EXPECT_EQ(twoDigits(123), "123");
    EXPECT_EQ(noiseText("SM0005;"), "05");
    EXPECT_EQ(noiseText("SM00 5;"), "05");
    EXPECT_EQ(noiseText("SM005 ;"), "05");
    EXPECT_EQ(noiseText("SM00  ;"), "");
    EXPECT_EQ(noiseText("SM0"), "");
    EXPECT_EQ(noiseText("SM00X"), "0X");
    EXPECT_EQ(frequencyField("FA00020000000;"), "20.000 MHz ");
    EXPECT_EQ(frequencyField("FA0001410000 ;"), "14.100 MHz ");
}

// A short frequency text: the field is the first two of the (up to five)
// characters, ".", and the last three of the same characters.
TEST(ScanReading, FrequencyFieldOfAShortFrequencyText) {
    struct Case {
        const char* tuneCommand;
        const char* field;
    };
    for (const Case& c : {Case{"FA000123;", "12.23; MHz "}, Case{"FA0001234;", "12.34; MHz "},
                          Case{"FA00012;", "12.12; MHz "}, Case{"FA0001;", "1;.1; MHz "},
                          Case{"FA000;", ";.; MHz "}, Case{"FA00", ". MHz "}}) {
        EXPECT_EQ(frequencyField(c.tuneCommand), c.field) << c.tuneCommand;
    }
}

}  // namespace
}  // namespace beacons
