// The setting texts as the programs decode them: exact texts only, with the
// blanks removed only where a command text is built.

#include "params/settings.h"

#include <gtest/gtest.h>

namespace beacons {
namespace {

// Two rules meet here: simulation needs the text to be exactly "3", while the port name is built
// with the blanks removed. So " 3" gives COM3 without simulation, and an empty text gives a bare
// COM.
TEST(Settings, PortIsSimulationOnlyForExactlyThree) {
    const struct {
        const char* text;
        bool simulation;
        const char* comName;
    } cases[] = {
        {"1", false, "COM1"},  {"2", false, "COM2"},   {"3", true, "COM3"}, {" 3", false, "COM3"},
        {"3 ", false, "COM3"}, {"33", false, "COM33"}, {"", false, "COM"},  {" 1 ", false, "COM1"},
    };
    for (const auto& c : cases) {
        const PortChoice port = decodePort(c.text);
        EXPECT_EQ(port.simulation, c.simulation) << '"' << c.text << '"';
        EXPECT_EQ(port.comName, c.comName) << '"' << c.text << '"';
    }
}

// The text is a sum in which 2 sets the first flag and 4 the second, while 1 changes neither: "5"
// is 4 + 1 and gives only the second. Texts other than "1" to "7" set nothing, even "07" or " 3".
TEST(Settings, OutputsAreTheBoxesOfTheExactSum) {
    const struct {
        const char* text;
        OutputDestinations to;
    } cases[] = {
        {"1", {false, false}},  {"2", {true, false}},    {"3", {true, false}},
        {"4", {false, true}},   {"5", {false, true}},    {"6", {true, true}},
        {"7", {true, true}},    {"0", {false, false}},   {"8", {false, false}},
        {" 3", {false, false}}, {"7 ", {false, false}},  {"", {false, false}},
        {"07", {false, false}}, {"3.0", {false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeOutputs(c.text), c.to) << '"' << c.text << '"';
    }
}

// Blanks are not trimmed, and any text but "1", "2" or "3" means None, as "4" does.
TEST(Settings, ClockMethodByExactText) {
    const std::pair<const char*, ClockMethod> cases[] = {
        {"1", ClockMethod::Dcf77}, {"2", ClockMethod::OwnMethod}, {"3", ClockMethod::ByHand},
        {"4", ClockMethod::None},  {"0", ClockMethod::None},      {"", ClockMethod::None},
        {" 1", ClockMethod::None}, {"2 ", ClockMethod::None},
    };
    for (const auto& [text, method] : cases) {
        EXPECT_EQ(decodeClockMethod(text), method) << '"' << text << '"';
    }
}

TEST(Settings, CommandValuesLoseTheirBlanks) {
    EXPECT_EQ(antennaNumber(" 2 "), "2");
    EXPECT_EQ(antennaNumber("1"), "1");
    // The results fit taking the first two characters and then dropping blanks: " 60" is cut to "
    // 6" and gives "6". Dropping blanks first would give "60".
    const std::pair<const char*, const char*> filters[] = {
        {"050", "05"}, {"100", "10"}, {"200", "20"}, {"600", "60"},
        {" 60", "6"},  {"7", "7"},    {"", ""},      {"1 0", "1"},
    };
    for (const auto& [text, tens] : filters) {
        EXPECT_EQ(filterTens(text), tens) << '"' << text << '"';
    }
}

// Items count from 1, which leaves 0 free to mean that no width matches. Numbers outside 1 to 4
// give an empty text, and a width must match exactly, so "50" is not "050".
TEST(Settings, FilterItemsAreTheFourWidthsInOrder) {
    const char* widths[] = {"050", "100", "200", "600"};
    ASSERT_EQ(filterWidthCount, 4u);
    for (std::size_t item = 1; item <= filterWidthCount; ++item) {
        EXPECT_EQ(filterWidthText(item), widths[item - 1]);
        EXPECT_EQ(filterWidthItem(widths[item - 1]), static_cast<int>(item));
    }
    EXPECT_EQ(filterWidthText(0), "");
    EXPECT_EQ(filterWidthText(5), "");
    EXPECT_EQ(filterWidthItem("50"), 0);
    EXPECT_EQ(filterWidthItem(" 050"), 0);
}

TEST(Settings, TheWholeSetDecodesAtOnce) {
    ParameterSet params;
    // In order: port, antenna, filter width, outputs and clock method. The two "3" texts are
    // decoded apart, as simulation and as setting by hand.
    params.settings = {"3", " 2", "200", "6", "3", "x", "", "", "", ""};
    const DecodedSettings d = decodeSettings(params);
    EXPECT_TRUE(d.port.simulation);
    EXPECT_TRUE(isSimulation(params));
    EXPECT_EQ(d.port.comName, "COM3");
    EXPECT_EQ(d.antenna, "2");
    EXPECT_EQ(d.filterTens, "20");
    EXPECT_EQ(d.outputs, (OutputDestinations{true, true}));
    EXPECT_EQ(d.clock, ClockMethod::ByHand);
}

}  // namespace
}  // namespace beacons
