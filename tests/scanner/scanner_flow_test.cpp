// The scanner's steps end to end on a fake machine: which steps run, in
// which order, and the exit status each way out gives.

#include <gtest/gtest.h>

#include <optional>

#include "params/parameter_file.h"
#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/scan.h"
#include "scanner/scanner_program.h"
#include "tests/scanner/scanner_fakes.h"
#include "tests/support/fake_serial.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::readBytes;

enum class ParameterFile { Default, Missing, Short };

// The defaults make a run that needs no hardware and ends normally: port 3 is the simulation,
// which opens no port, and clock choice 0 runs no command. A case names only what differs, and its
// designated initialisers must keep the order of these members.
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
    // Zero also means that the result file must not exist at all, not even empty.
    int fileLines = 0;
    int printedLines = 0;
};

// Counts line ends, so text after the last CR LF does not count as a line; the search resumes past
// the pair just found.
int countLines(const std::string& bytes) {
    int lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

// Keeps what the screen held when each command ran, to check the order of steps.
class WatchingCommandProcessor : public testing::FakeCommandProcessor {
  public:
    explicit WatchingCommandProcessor(const MemoryTextScreen& screen) : screen_(screen) {}
    Status run(std::string_view commandLine) override {
        // Taken before the base class records the command, so the snapshot shows what had been
        // done by the time the command was started.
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
        // Starts from the default parameter file, changes the three settings of the case and
        // writes them back in the file's own format, so the scanner reads its parameters from disk
        // as usual.
        std::string bytes = readBytes(BEACONS_DEFAULT_PARAMETER_FILE);
        ParameterParse parse = parseParameterBytes(bytes);
        ASSERT_TRUE(parse.complete());
        ParameterSet& p = parse.params;
        p.setting(Setting::SerialPort) = c.serialPort;
        p.setting(Setting::OutputChoice) = c.outputChoice;
        p.setting(Setting::ClockSync) = c.clockSync;
        bytes = formatParameterBytes(p);
        if (c.file == ParameterFile::Short) {
            bytes.resize(bytes.size() - 5);  // the last setting line
        }
        if (c.file != ParameterFile::Missing) {
            testing::writeBytes(driveC.path() / "BEACON.PAR", bytes);
        }
        ports.openFailure = c.portFailure;
        printer.failAtPrint = c.printerFailAt;
    }

    // The members depend on each other in this order: drives takes the directories' paths, ports
    // the clock, commands the screen, and platform takes most of them. Initialisation follows
    // declaration, so moving a user above what it uses would hand over an object that does not
    // exist yet.
    testing::TempDir driveA;
    testing::TempDir driveC;
    Drives drives{{{'A', driveA.path()}, {'C', driveC.path()}}};
    MemoryTextScreen screen;
    // 11:58:00 is two minutes before the next three-minute boundary at 12:00:00, so a scan begins
    // after a 120 s countdown.
    VirtualClock clock{11 * 3600.0 + 58 * 60};
    testing::FakeSerialPorts ports{clock};
    WatchingCommandProcessor commands{screen};
    testing::FakePrinter printer;
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};
};

TEST_P(ScannerFlow, RunsTheStepsInOrderAndEndsAsExpected) {
    const FlowCase& c = GetParam();
    const ProgramOutcome outcome = runScanner(platform);

    EXPECT_EQ(outcome.exitStatus, exitStatusOf(c.exit));
    // A refused transceiver and the own clock method have exit statuses of their own but no error
    // line; a text is expected with Failure alone.
    if (c.exit == ScannerExit::Failure) {
        EXPECT_NE(outcome.errorLine.find(c.errorPart), std::string::npos) << outcome.errorLine;
    } else {
        EXPECT_EQ(outcome.errorLine, "");
    }
    EXPECT_EQ(commands.lines, c.commandLines);
    // A command must find the transceiver already identified and no entry on the screen yet, which
    // fixes the order: identify, set the clock, scan. Cases without commands skip the loop.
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

// Set as the port's failure and also sought in the error line, so the port's own message has to
// come through whole.
const std::string portGone = "COM1 (/dev/ttyS0): no such device";

// In the output choice 2 adds the printer and 4 the file: 5 gives the file, 3 the printer, 6 and 7
// both, with 5 bands of 18 beacons = 90 lines. A blank before the digit matches no choice, so " 6"
// leaves the screen alone and clock choice " 1" runs nothing. A missing or short file, a silent
// transceiver and a failing port are paired with clock choice 1 yet expect no command, which shows
// that they end before the clock is set. A printer failing at its third print leaves 2 printed
// lines and the full file.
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
        FlowCase{.name = "PrinterFaultKeepsTheFile",
                 .outputChoice = "7",
                 .printerFailAt = 3,
                 .exit = ScannerExit::Failure,
                 .errorPart = "printer",
                 .fileLines = 90,
                 .printedLines = 2},
        // "screen only" unticked: each box gives its output.
        FlowCase{.name = "HardcopyBox", .outputChoice = "2", .printedLines = 90},
        FlowCase{.name = "FileBox", .outputChoice = "4", .fileLines = 90},
        FlowCase{.name = "HardcopyAndFileBoxes",
                 .outputChoice = "6",
                 .fileLines = 90,
                 .printedLines = 90},
        FlowCase{.name = "BlanksAroundTheDigit", .outputChoice = " 6"}),
    [](const auto& info) { return std::string(info.param.name); });

// A scan that cannot go on: the entries measured so far go to the outputs,
// whole, and the run still fails.
class ScanCutShort : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string bytes = readBytes(BEACONS_DEFAULT_PARAMETER_FILE);
        ParameterParse parse = parseParameterBytes(bytes);
        ASSERT_TRUE(parse.complete());
        parse.params.setting(Setting::OutputChoice) = "7";
        parse.params.setting(Setting::ClockSync) = "0";
        params = parse.params;
        // The older content shows whether a run replaced the result file or left it alone.
        testing::writeBytes(driveA.path() / "BEACON.TXT", "older\r\n");
    }
    void writeParameters(const std::string& serialPort) {
        params.setting(Setting::SerialPort) = serialPort;
        testing::writeBytes(driveC.path() / "BEACON.PAR", formatParameterBytes(params));
    }
    // Every output line is a whole entry of a finished slot.
    void expectWholeEntries(const std::string& bytes, int lines, bool quoted) {
        // An entry is 63 characters, and its quotes make it 65 in the file; the CR LF is not part
        // of the measured line. An entry cut in the middle would fail on its length.
        EXPECT_EQ(countLines(bytes), lines);
        std::size_t start = 0;
        for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
             start = end + 2, end = bytes.find("\r\n", start)) {
            const std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.size(), quoted ? 65u : 63u) << line;
            EXPECT_NE(line.find("S-Meter S/N: "), std::string::npos) << line;
        }
    }

    ParameterSet params;
    testing::TempDir driveA;
    testing::TempDir driveC;
    Drives drives{{{'A', driveA.path()}, {'C', driveC.path()}}};
    MemoryTextScreen screen;
    VirtualClock clock{11 * 3600.0 + 58 * 60};
    testing::FakeCommandProcessor commands;
    testing::FakePrinter printer;
};

// Stops once the clock has passed a moment; it must be listened to.
class StopAt : public StopRequest {
  public:
    // The moment is in monotonic time, which starts at 0 with the virtual clock, not in time of
    // day.
    StopAt(Clock& clock, double at_s) : clock_(clock), at_s_(at_s) {}
    void listen(bool on) override { listening = on; }
    // An empty text means go on; any other names the signal, which the tests look for in the error
    // line.
    std::string requested() const override {
        return clock_.monotonic_s() >= at_s_ ? "SIGTERM" : "";
    }
    bool listening = false;

  private:
    Clock& clock_;
    double at_s_;
};

// The stop comes at 120 + 250 + 5 = 375 s, which is 255 s into the scan. Band 1 and the pause
// after it take 190 s, so band 2 has been running for 65 s by then.
TEST_F(ScanCutShort, AStopSignalKeepsTheEntriesMeasuredSoFar) {
    writeParameters("3");
    testing::FakeSerialPorts ports{clock};
    // The countdown is 120 s; 25 slots later is inside band 2.
    StopAt stop(clock, 120.0 + 25 * 10.0 + 5.0);
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer, &stop};
    const ProgramOutcome outcome = runScanner(platform);

    EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
    EXPECT_NE(outcome.errorLine.find("SIGTERM"), std::string::npos) << outcome.errorLine;
    const std::string file = readBytes(driveA.path() / "BEACON.TXT");
    const int lines = countLines(file);
    // More than the 18 entries of band 1 and fewer than 30: the bounds place the stop inside band
    // 2 without tying the test to one slot.
    EXPECT_GT(lines, 18);
    EXPECT_LT(lines, 30);
    EXPECT_NE(outcome.errorLine.find(std::to_string(lines) + " of 90"), std::string::npos)
        << outcome.errorLine;
    expectWholeEntries(file, lines, true);
    expectWholeEntries(printer.printed, lines, false);
    EXPECT_FALSE(stop.listening) << "the scan stops listening when it ends";
}

// At 30 s the 120 s countdown is still running and no entry exists, so neither output is touched.
// The failing printer check gives just a warning: the error line still names the signal.
TEST_F(ScanCutShort, AStopDuringTheCountdownLeavesTheOlderFile) {
    writeParameters("3");
    testing::FakeSerialPorts ports{clock};
    StopAt stop(clock, 30.0);
    printer.checkFailure = "Printer /dev/usb/lp0: nothing reads from it";
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer, &stop};
    const ProgramOutcome outcome = runScanner(platform);
    // The printer's warning on its free row above the start message.
    EXPECT_EQ(screen.rowText(noticeRow).substr(0, 30), " Warning: Printer /dev/usb/lp0")
        << screen.screenText();
    EXPECT_NE(screen.rowText(8).find("transceiver identified"), std::string::npos);
    EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
    EXPECT_NE(outcome.errorLine.find("SIGTERM"), std::string::npos) << outcome.errorLine;
    EXPECT_EQ(readBytes(driveA.path() / "BEACON.TXT"), "older\r\n");
    EXPECT_EQ(printer.printCount, 0);
    // The stop has to end the countdown within two seconds, not after the remaining 90.
    EXPECT_LT(clock.monotonic_s(), 32.0);
}

// The transceiver's port vanishes after a number of openings.
class VanishingPorts : public SerialPorts {
  public:
    VanishingPorts(SerialPorts& real, int opensBeforeGone) : real_(real), left_(opensBeforeGone) {}
    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override {
        // The old value is compared before the decrement, so exactly opensBeforeGone openings
        // pass: with 43 the 44th fails, and so do those after it.
        if (left_-- <= 0) {
            return Status::failure("COM1 (/dev/ttyUSB0) has gone away");
        }
        return real_.open(comName, direction);
    }

  private:
    SerialPorts& real_;
    int left_;
};

// Of the 43 openings that pass, one identifies, one tunes band 1, 36 serve its 18 slots, one tunes
// band 2 and four serve two more slots: 1 + 1 + 36 + 1 + 4 = 43. The next opening belongs to the
// 21st slot, which leaves 20 whole entries.
TEST_F(ScanCutShort, ATransceiverThatGoesAwayKeepsTheEntriesMeasuredSoFar) {
    writeParameters("1");
    testing::FakeSerialPorts transceiver{
        clock, [](const std::string& bytes, double) {
            // Without this reply the transceiver would count as silent and be refused before any
            // scan.
            if (bytes == "ID;\r") {
                return std::vector<testing::Reply>{{0.05, "ID015;"}};
            }
            if (bytes == "SM;\r") {
                return std::vector<testing::Reply>{{0.01, "SM0012;"}};
            }
            return std::vector<testing::Reply>{};
        }};
    // One opening identifies; then a tuning and two per slot: 20 whole slots.
    VanishingPorts ports(transceiver, 1 + 1 + 2 * 20 + 1);
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};
    const ProgramOutcome outcome = runScanner(platform);

    EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
    EXPECT_NE(outcome.errorLine.find("has gone away"), std::string::npos) << outcome.errorLine;
    EXPECT_NE(outcome.errorLine.find("20 of 90"), std::string::npos) << outcome.errorLine;
    expectWholeEntries(readBytes(driveA.path() / "BEACON.TXT"), 20, true);
    expectWholeEntries(printer.printed, 20, false);
}

TEST_F(ScanCutShort, APrinterThatCannotWorkIsToldBeforeTheCountdown) {
    writeParameters("3");
    testing::FakeSerialPorts ports{clock};
    printer.checkFailure = "Printer command lp cannot be found";
    // The first print fails too, so the printer gets no line and the run ends in Failure, yet the
    // file must hold all 90 entries.
    printer.failAtPrint = 1;
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};
    const ProgramOutcome outcome = runScanner(platform);

    EXPECT_EQ(printer.checkCount, 1);
    const std::string transcript = screen.transcript();
    const std::size_t warning = transcript.find("lp cannot be found");
    ASSERT_NE(warning, std::string::npos) << transcript;
    // The transcript keeps text in the order it was written, so the lower position means that the
    // warning came before the first countdown row.
    EXPECT_LT(warning, transcript.find("seconds until start of scan")) << transcript;
    EXPECT_NE(transcript.find("Warning: Printer command lp"), std::string::npos) << transcript;
    // The scan runs as usual and the file is still written.
    EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
    expectWholeEntries(readBytes(driveA.path() / "BEACON.TXT"), 90, true);
}

// Drive C exists but is empty, so reading the parameters fails. The blank screen, the unopened
// port and a clock still at 0 show that no later step ran and nothing was waited for.
TEST(ScannerFlowStart, MissingFileTouchesNeitherScreenNorPort) {
    testing::TempDir driveC;
    Drives drives{{{'C', driveC.path()}}};
    MemoryTextScreen screen;
    VirtualClock clock{0};
    testing::FakeSerialPorts ports{clock};
    testing::FakeCommandProcessor commands;
    testing::FakePrinter printer;
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};

    const ProgramOutcome outcome = runScanner(platform);
    EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
    EXPECT_EQ(screen.transcript(), "");
    EXPECT_EQ(ports.openCount, 0);
    EXPECT_EQ(clock.monotonic_s(), 0.0);
}

}  // namespace
}  // namespace beacons
