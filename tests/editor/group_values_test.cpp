// The transceiver dialog's conversions between setting texts and group
// values, and the padding of callsigns and locations.

#include <gtest/gtest.h>

#include <string>

#include "editor/beacon_texts.h"
#include "editor/group_values.h"

namespace beacons {
namespace {

// Table-driven checks of the path a setting takes: text is read into a group value, and the value
// is later written back over the parameter set. The number and filter conversions are checked
// alone first, then together through groupValuesOf and storeGroupValues, which handle the first
// five settings and must leave the other five alone. Zero stands for a text that gives no usable
// choice, and for the filter it also means that the old text is kept. The padding test at the end
// is independent of the rest.
struct NumericCase {
    const char* text;
    int value;
};

TEST(NumericValue, ReadsTheNumberAtTheStart) {
    // Reading stops at the first character that does not fit, so "7x" gives 7 and "COM1" gives 0.
    // Leading blanks, tabs and newlines are skipped, but a carriage return is not. Halves round
    // away from zero (2.5 to 3, -2.5 to -3), and values beyond 16 bits stop at the limits.
    const NumericCase cases[] = {
        {"1", 1},         {"3", 3},           {"", 0},     {"COM1", 0}, {" 2", 2},
        {"\t\n 5", 5},    {"7x", 7},          {"-1", -1},  {"+2", 2},   {"2.5", 3},
        {"2.4", 2},       {"-2.5", -3},       {"050", 50}, {"1 2", 1},  {"\r1", 0},
        {"99999", 32767}, {"-99999", -32768}, {"-", 0},    {".", 0},
    };
    for (const NumericCase& c : cases) {
        EXPECT_EQ(numericValue(c.text), c.value) << "'" << c.text << "'";
    }
}

TEST(DecimalText, WritesDigitsWithoutBlanks) {
    const std::pair<int, const char*> cases[] = {{1, "1"},   {3, "3"},         {0, "0"},
                                                 {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(decimalText(static_cast<std::int16_t>(value)), text);
    }
}

TEST(FilterValue, OnlyTheFourTextsCount) {
    // The match is exact, with no trimming or number reading: "050" is item 1, while "50" and "
    // 050" give 0.
    const std::pair<const char*, int> cases[] = {{"050", 1},  {"100", 2}, {"200", 3},
                                                 {"600", 4},  {"50", 0},  {" 050", 0},
                                                 {"050 ", 0}, {"", 0},    {"1", 0}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(filterValue(text), value) << "'" << text << "'";
    }
}

TEST(FilterText, FourValuesHaveTextsAnyOtherKeepsTheCurrentOne) {
    // The second argument is the current text, returned for values outside 1 to 4.
    const std::pair<int, const char*> cases[] = {{1, "050"},  {2, "100"},  {3, "200"},  {4, "600"},
                                                 {0, " 50x"}, {5, " 50x"}, {-1, " 50x"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(filterText(static_cast<std::int16_t>(value), " 50x"), text) << value;
    }
}

ParameterSet withSettings(std::array<std::string, settingCount> settings) {
    ParameterSet p;
    p.settings = std::move(settings);
    return p;
}

TEST(GroupValues, SettingsGoInAndComeBackUnchanged) {
    // The first five texts are already in the form the store writes, so the round trip can be
    // exact. The rest hold blanks, an empty text, a quote and a comma, which must survive
    // untouched.
    ParameterSet p = withSettings({"2", "1", "100", "5", "3", "a", " b ", "", "\"", "x,y"});
    const GroupValues v = groupValuesOf(p);
    EXPECT_EQ(v, (GroupValues{.port = 2, .antenna = 1, .filter = 2, .output = 5, .clock = 3}));
    const ParameterSet before = p;
    storeGroupValues(v, p);
    EXPECT_EQ(p, before);
}

TEST(GroupValues, ChoicesBecomeSettingTexts) {
    struct Case {
        GroupValues values;
        std::array<const char*, 5> settings;
    };
    const Case cases[] = {
        {{.port = 1, .antenna = 2, .filter = 4, .output = 6, .clock = 1},
         {"1", "2", "600", "6", "1"}},
        {{.port = 3, .antenna = 1, .filter = 1, .output = 0, .clock = 2},
         {"3", "1", "050", "0", "2"}},
        // A filter group never reached keeps the file's text.
        {{.port = 1, .antenna = 1, .filter = 0, .output = 7, .clock = 7},
         {"1", "1", " 50", "7", "7"}},
    };
    for (const Case& c : cases) {
        // Every start text differs from the expected result except the filter's " 50", so a
        // setting that was not stored shows up.
        ParameterSet p = withSettings({"9", "9", " 50", "9", "9", "s6", "s7", "s8", "s9", "s10"});
        storeGroupValues(c.values, p);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(p.settings[k], c.settings[k]) << "setting " << k + 1;
        }
        for (std::size_t k = 5; k < settingCount; ++k) {
            EXPECT_EQ(p.settings[k], "s" + std::to_string(k + 1));
        }
    }
}

TEST(GroupValues, UnreadableTextsGiveZero) {
    // "50" would read as a number, but the filter accepts only its exact texts.
    const GroupValues v = groupValuesOf(withSettings({"", "x", "50", "", "seven"}));
    EXPECT_EQ(v, GroupValues{});
}

TEST(BeaconTexts, ShortTextsAreFilledLongerOnesKept) {
    ParameterSet p;
    p.callsign[0] = "DK0WC";
    p.callsign[1] = "";
    p.callsign[2] = "TOOLONGCALL";
    p.location[0] = "Ruegen";
    p.location[1] = "exactly 14 chr";
    p.location[2] = "a location longer than 14";
    padBeaconTexts(p);
    EXPECT_EQ(p.callsign[0], "DK0WC ");
    EXPECT_EQ(p.callsign[1], "      ");
    EXPECT_EQ(p.callsign[2], "TOOLONGCALL");
    EXPECT_EQ(p.location[0], "Ruegen        ");
    EXPECT_EQ(p.location[1], "exactly 14 chr");
    EXPECT_EQ(p.location[2], "a location longer than 14");
    // Entries never assigned are padded too, to 6 and 14 blanks.
    for (std::size_t i = 3; i < beaconCount; ++i) {
        EXPECT_EQ(p.callsign[i], std::string(6, ' '));
        EXPECT_EQ(p.location[i], std::string(14, ' '));
    }
}

}  // namespace
}  // namespace beacons
