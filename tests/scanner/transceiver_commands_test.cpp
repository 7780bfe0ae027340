/*
 * Checks how stored settings become the text sent to the transceiver, and which port setting means
 * simulation. Each row of the table fills a ParameterSet, runs buildTransceiverCommands once and
 * compares the port text and the commands. The simulation test stands apart because it reads the
 * port setting by a stricter rule than the port text does.
 */
#include "scanner/transceiver_commands.h"

#include <gtest/gtest.h>

namespace beacons {
namespace {

// The first four fields are input settings, the last four the expected results.
struct CommandCase {
    const char* serialPort;
    const char* antenna;
    const char* filterWidth;
    const char* frequency;  // band 1
    const char* portSpec;
    const char* antennaCommand;
    const char* filterCommand;
    const char* tuneCommand;
};

// The filter text "100" keeps "10" and gives "FW0010;", while "050" keeps "05" and gives
// "FW0005;". Short values are not padded, so "6" gives "FW006;".
const CommandCase commandCases[] = {
    {"1", "2", "100", "14100000", "COM1:9600,N,8,1,DS,CS,CD", "AN2;", "FW0010;", "FA00014100000;"},
    {"2", "1", "600", "28200000", "COM2:9600,N,8,1,DS,CS,CD", "AN1;", "FW0060;", "FA00028200000;"},
    {"1", "1", "050", "18110000", "COM1:9600,N,8,1,DS,CS,CD", "AN1;", "FW0005;", "FA00018110000;"},
    {"1", "1", "200", "21150000", "COM1:9600,N,8,1,DS,CS,CD", "AN1;", "FW0020;", "FA00021150000;"},
    // The frequency goes out as stored, a trailing blank included.
    {"1", "1", "100", "2493000 ", "COM1:9600,N,8,1,DS,CS,CD", "AN1;", "FW0010;", "FA0002493000 ;"},
    // Blanks around the port and antenna are trimmed; the port text is built
    // in simulation too.
    {" 3", " 2 ", "100", "14100000", "COM3:9600,N,8,1,DS,CS,CD", "AN2;", "FW0010;",
     "FA00014100000;"},
    {"3", "1", "100", "14100000", "COM3:9600,N,8,1,DS,CS,CD", "AN1;", "FW0010;", "FA00014100000;"},
    // The filter keeps its first two characters, then loses its blanks.
    {"1", "1", " 5x", "14100000", "COM1:9600,N,8,1,DS,CS,CD", "AN1;", "FW005;", "FA00014100000;"},
    {"1", "1", "6", "14100000", "COM1:9600,N,8,1,DS,CS,CD", "AN1;", "FW006;", "FA00014100000;"},
    {"1", "", "", "", "COM1:9600,N,8,1,DS,CS,CD", "AN;", "FW00;", "FA000;"},
};

// GoogleTest finds this by its name and argument type, and uses it to show a failing row as
// readable settings.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << "port \"" << c.serialPort << "\" antenna \"" << c.antenna << "\" filter \""
        << c.filterWidth << "\" frequency \"" << c.frequency << '"';
}

class BuildCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(BuildCommands, FromTheSettings) {
    const CommandCase& c = GetParam();
    ParameterSet params;
    params.setting(Setting::SerialPort) = c.serialPort;
    params.setting(Setting::Antenna) = c.antenna;
    params.setting(Setting::FilterWidth) = c.filterWidth;
    // The other bands get texts of different lengths, so a command built from the wrong band
    // cannot match by chance.
    params.frequency = {c.frequency, "1", "22", "333", "4444"};
    const TransceiverCommands commands = buildTransceiverCommands(params);
    EXPECT_EQ(commands.portSpec, c.portSpec);
    EXPECT_EQ(commands.antennaCommand, c.antennaCommand);
    EXPECT_EQ(commands.filterCommand, c.filterCommand);
    EXPECT_EQ(commands.tuneCommand[0], c.tuneCommand);
    EXPECT_EQ(commands.tuneCommand[4], "FA0004444;");  // each band its own frequency
}

INSTANTIATE_TEST_SUITE_P(Table, BuildCommands, ::testing::ValuesIn(commandCases));

// Blanks count here, unlike in the port text: " 3" still builds "COM3" in the table above but is
// not simulation.
TEST(Simulation, OnlyTheExactTextThree) {
    const struct {
        const char* serialPort;
        bool simulation;
    } cases[] = {{"3", true},  {" 3", false}, {"3 ", false},
                 {"1", false}, {"", false},   {"33", false}};
    for (const auto& c : cases) {
        ParameterSet params;
        params.setting(Setting::SerialPort) = c.serialPort;
        EXPECT_EQ(isSimulation(params), c.simulation) << '"' << c.serialPort << '"';
    }
}

}  // namespace
}  // namespace beacons
