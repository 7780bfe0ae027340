// The distribution default data/BEACON.PAR, as the build lays it out.

#include <gtest/gtest.h>

#include <cstdlib>

#include "params/parameter_file.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

class DefaultParameterFile : public ::testing::Test {
  protected:
    // Declared before parse because members are initialised in declaration order and parse reads
    // these bytes. The fixture is rebuilt for each test, so the file is read anew each time.
    const std::string bytes = testing::readBytes(BEACONS_DEFAULT_PARAMETER_FILE);
    const ParameterParse parse = parseParameterBytes(bytes);
};

TEST_F(DefaultParameterFile, HoldsTheBeaconScheduleInSlotOrder) {
    ASSERT_TRUE(parse.complete()) << parse.itemCount;
    const ParameterSet& p = parse.params;
    // Values keep their filling blanks: "4U1UN " is 6 characters long and "New York      " is 14,
    // and the loop below holds every slot to those widths.
    EXPECT_EQ(p.callsign[0], "4U1UN ");
    EXPECT_EQ(p.location[0], "New York      ");
    EXPECT_EQ(p.callsign[5], "VK6RBP");
    EXPECT_EQ(p.location[10], "South Africa  ");
    EXPECT_EQ(p.callsign[17], "YV5B  ");
    EXPECT_EQ(p.location[17], "Venezuela     ");
    for (std::size_t i = 0; i < beaconCount; ++i) {
        EXPECT_EQ(p.callsign[i].size(), callsignWidth) << i;
        EXPECT_EQ(p.location[i].size(), locationWidth) << i;
    }
    EXPECT_EQ(p.frequency[0], "14100000");
    EXPECT_EQ(p.frequency[4], "28200000");
}

TEST_F(DefaultParameterFile, StartsInSimulationWithScreenAndFileAndNoClockStep) {
    const ParameterSet& p = parse.params;
    EXPECT_EQ(p.setting(Setting::SerialPort), "3");
    EXPECT_EQ(p.setting(Setting::FilterWidth), "200");
    EXPECT_EQ(p.setting(Setting::OutputChoice), "5");
    // Not "0": the settings dialog would turn that into "1" (DCF77-Time).
    EXPECT_EQ(p.setting(Setting::ClockSync), "4");
    EXPECT_EQ(p.settings[9], "0");
}

// Parsing alone would accept looser forms, such as lines ended by LF only. Comparing the bytes
// also pins quoting, line ends and the absence of anything after the last item.
TEST_F(DefaultParameterFile, IsExactlyWhatTheWriterWouldWrite) {
    EXPECT_EQ(formatParameterBytes(parse.params), bytes);
}

TEST_F(DefaultParameterFile, BuildCopiedItIntoTheDistributionFolder) {
    const char* buildDir = std::getenv("BEACONS_BUILD_DIR");
    // Must stop the test here, since building a path from a null pointer is undefined.
    ASSERT_NE(buildDir, nullptr);
    EXPECT_EQ(testing::readBytes(std::filesystem::path(buildDir) / "share/beacons/BEACON.PAR"),
              bytes);
}

}  // namespace
}  // namespace beacons
