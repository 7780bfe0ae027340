// The scanner's steps end to end on a fake machine: which steps run, in
// which order, and the exit status each way out gives.

#include <gtest/gtest.h>

#include <optional>

#include "params/parameter_file.h"
#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/scanner_program.h"
#include "tests/scanner/scanner_fakes.h"
#include "tests/support/fake_serial.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::readBytes;

enum class ParameterFile { Default, Missing, Short };

struct FlowCase {
    const char* name = "";
    ParameterFile file = ParameterFile::Default;
    std::string serialPort = "3";
    std::string outputChoice = "5";
    std::string clockSync = "0";
    std::string portFailure{};  // the serial ports refuse to open with this
    int printerFailAt = 0;

    ScannerExit exit = ScannerExit::Normal;
    std::string errorPart{};  // expected inside the error line
    std::vector<std::string> commandLines{};
    bool scanned = true;
    int fileLines = 0;
    int printedLines = 0;
};

int countLines(const std::string& bytes) {
    int lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// Keeps what the screen held when each command ran, to check the order of steps.
class WatchingCommandProcessor : public testing::FakeCommandProcessor {
  public:
    explicit WatchingCommandProcessor(const MemoryTextScreen& screen) : screen_(screen) {}
    Status run(std::string_view commandLine) override {
        screenAtRun.push_back(screen_.transcript());
        return FakeCommandProcessor::run(commandLine);
    }
    std::vector<std::string> screenAtRun;

  private:
    const MemoryTextScreen& screen_;
};

class ScannerFlow : public ::testing::TestWithParam<FlowCase> {
  protected:
    void SetUp() override {
        const FlowCase& c = GetParam();
        std::string bytes = readBytes(BEACONS_DEFAULT_PARAMETER_FILE);
        ParameterParse parse = parseParameterBytes(bytes);
        ASSERT_TRUE(parse.complete());
        ParameterSet& p = parse.params;
        p.setting(Setting::serialPort) = c.serialPort;
        p.setting(Setting::outputChoice) = c.outputChoice;
        p.setting(Setting::clockSync) = c.clockSync;
        bytes = formatParameterBytes(p);
        if (c.file == ParameterFile::Short)
            bytes.resize(bytes.size() - 5);  // the last setting line
        if (c.file != ParameterFile::Missing)
            testing::writeBytes(driveC.path() / "BEACON.PAR", bytes);
        ports.openFailure = c.portFailure;
        printer.failAtPrint = c.printerFailAt;
    }

    testing::TempDir driveA;
    testing::TempDir driveC;
    Drives drives{{{'A', driveA.path()}, {'C', driveC.path()}}};
    MemoryTextScreen screen;
    VirtualClock clock{11 * 3600.0 + 58 * 60};
    testing::FakeSerialPorts ports{clock};
    WatchingCommandProcessor commands{screen};
    testing::FakePrinter printer;
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};
};

TEST_P(ScannerFlow, RunsTheStepsInOrderAndEndsAsExpected) {
    const FlowCase& c = GetParam();
    const ScannerOutcome outcome = runScanner(platform);

    EXPECT_EQ(outcome.exit, c.exit);
    if (c.exit == ScannerExit::Failure) {
        EXPECT_NE(outcome.errorLine.find(c.errorPart), std::string::npos) << outcome.errorLine;
    } else {
        EXPECT_EQ(outcome.errorLine, "");
    }
    EXPECT_EQ(commands.lines, c.commandLines);
    for (const std::string& shown : commands.screenAtRun) {
        EXPECT_NE(shown.find("transceiver identified"), std::string::npos);
        EXPECT_EQ(shown.find("S-Meter"), std::string::npos) << "the scan ran before the clock";
    }
    EXPECT_EQ(screen.transcript().find("S-Meter") != std::string::npos, c.scanned);

    const std::filesystem::path resultFile = driveA.path() / "BEACON.TXT";
    EXPECT_EQ(countLines(readBytes(resultFile)), c.fileLines);
    EXPECT_EQ(std::filesystem::exists(resultFile), c.fileLines > 0);
    EXPECT_EQ(countLines(printer.printed), c.printedLines);
}

const std::string portGone = "COM1 (/dev/ttyS0): no such device";

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerFlow,
    ::testing::Values(
        FlowCase{.name = "DefaultFileScreenAndResultFile", .fileLines = 90},
        FlowCase{.name = "ScreenOnly", .outputChoice = "1"},
        FlowCase{
            .name = "PrinterAndFile", .outputChoice = "7", .fileLines = 90, .printedLines = 90},
        FlowCase{.name = "Dcf77BeforeTheScan",
                 .clockSync = "1",
                 .commandLines = {"C:\\DCF.EXE"},
                 .fileLines = 90},
        FlowCase{.name = "TimeByHand",
                 .outputChoice = "3",
                 .clockSync = "3",
                 .commandLines = {"TIME"},
                 .printedLines = 90},
        FlowCase{.name = "BlankClockTextSetsNoClock", .clockSync = " 1", .fileLines = 90},
        FlowCase{.name = "OwnMethodEndsBeforeTheScan",
                 .clockSync = "2",
                 .exit = ScannerExit::OwnClockMethod,
                 .scanned = false},
        FlowCase{.name = "MissingFileEndsFirst",
                 .file = ParameterFile::Missing,
                 .clockSync = "1",
                 .exit = ScannerExit::Failure,
                 .errorPart = "C:\\BEACON.PAR",
                 .scanned = false},
        FlowCase{.name = "ShortFileEndsFirst",
                 .file = ParameterFile::Short,
                 .clockSync = "1",
                 .exit = ScannerExit::Failure,
                 .errorPart = "too short",
                 .scanned = false},
        FlowCase{.name = "SilentTransceiverRefused",
                 .serialPort = "1",
                 .clockSync = "1",
                 .exit = ScannerExit::TransceiverRefused,
                 .scanned = false},
        FlowCase{.name = "PortFailure",
                 .serialPort = "1",
                 .clockSync = "1",
                 .portFailure = portGone,
                 .exit = ScannerExit::Failure,
                 .errorPart = portGone,
                 .scanned = false},
        FlowCase{.name = "PrinterFault",
                 .outputChoice = "7",
                 .printerFailAt = 3,
                 .exit = ScannerExit::Failure,
                 .errorPart = "printer",
                 .fileLines = 2,
                 .printedLines = 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScannerFlowStart, MissingFileTouchesNeitherScreenNorPort) {
    testing::TempDir driveC;
    Drives drives{{{'C', driveC.path()}}};
    MemoryTextScreen screen;
    VirtualClock clock{0};
    testing::FakeSerialPorts ports{clock};
    testing::FakeCommandProcessor commands;
    testing::FakePrinter printer;
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};

    const ScannerOutcome outcome = runScanner(platform);
    EXPECT_EQ(outcome.exit, ScannerExit::Failure);
    EXPECT_EQ(screen.transcript(), "");
    EXPECT_EQ(ports.openCount, 0);
    EXPECT_EQ(clock.monotonic_s(), 0.0);
}

}  // namespace
}  // namespace beacons
