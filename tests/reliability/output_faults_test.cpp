// The end of a simulated scan when its outputs fail: a full drive A:, one
// that cannot take the file at all, a print command that fails, a printer
// device that is not there. Each ends with one clear line and exit status 1;
// one failing output never costs the other, and a result file is whole or
// not there at all.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/pty_session.h"

namespace beacons::reliability {
namespace {

using beacons::testing::PtyOptions;
using beacons::testing::PtySession;

constexpr const char* fakedStart = "2026-12-22 11:59:57";
// The simulation only sleeps between its lines: it can go fast.
constexpr int speedUp = 100;
constexpr int hangLimit_ms = 90000;
constexpr int slotCount = 90;
const std::size_t printedLine_bytes = printedLine(std::string(resultEntry_chars, ' ')).size();
const std::size_t fileLine_bytes = resultFileLine(std::string(resultEntry_chars, ' ')).size();

enum class Drive { Normal, DevFull, UnderProc };
enum class Lpt1 { File, FailingCommand, MissingDevice, Discard };  // Discard: /dev/null

struct OutputFault {
    const char* name;
    Drive drive = Drive::Normal;
    Lpt1 printer = Lpt1::File;
    int fileSizeLimit_kb = 0;  // 0: none
    const char* errorText;     // in the one error line
    // Whole lines expected in each output; -1: not checked.
    int printedLines = -1;
    int fileLines = -1;
};

// clang-format off
const OutputFault outputFaults[] = {
    // A link to a device is written directly; the printout is whole all the same.
    {"ResultFileOnDevFull",   Drive::DevFull,   Lpt1::File,           0, "No space left on device", 90, -1},
    // A file-size limit (2 KiB) leaves no file cut short, only none.
    {"ResultFileSizeLimit",   Drive::Normal,    Lpt1::Discard,        2, "File too large", -1, 0},
    {"DriveAUnderProc",       Drive::UnderProc, Lpt1::File,           0, "a:\\BEACON.TXT", 90, -1},
    {"PrintCommandFails",     Drive::Normal,    Lpt1::FailingCommand, 0, "printer (LPT1)", -1, 90},
    {"PrinterDeviceMissing",  Drive::Normal,    Lpt1::MissingDevice,  0, "/nonexistent-printer/lp0", -1, 90},
};
// clang-format on

std::size_t countRowsStarting(const PtySession& s, const std::string& prefix) {
    std::size_t n = 0;
    for (int r = 1; r <= 25; ++r) {
        n += s.row(r).rfind(prefix, 0) == 0;
    }
    return n;
}

// Every line of the text that ends in CR LF looks like an entry (quoted for
// the file); returns how many there are.
int wholeEntries(const std::string& text, bool quoted) {
    const std::vector<std::string> lines = splitLines(text, "\r\n");
    int whole = 0;
    for (const std::string& line : lines) {
        if (line.find("<no line end>") != std::string::npos) {
            break;
        }
        EXPECT_EQ(line.size(), (quoted ? fileLine_bytes : printedLine_bytes) - 2) << line;
        EXPECT_EQ(line.rfind(quoted ? "\" DL" : " DL", 0), 0u) << line;
        EXPECT_NE(line.find("S-Meter S/N: 15/05"), std::string::npos) << line;
        const std::optional<std::string_view> entry =
            quoted ? quotedEntry(line) : std::optional<std::string_view>(line);
        const std::optional<ResultEntry> fields =
            entry ? parseResultEntry(*entry) : std::optional<ResultEntry>();
        EXPECT_TRUE(fields && fields->signal == 15 && fields->noise == "05") << line;
        ++whole;
    }
    return whole;
}

class OutputFaults : public ::testing::TestWithParam<OutputFault> {};

TEST_P(OutputFaults, OneLineExitOneAndNothingElseLost) {
    const OutputFault& fault = GetParam();
    WorkDir work(std::string("output-") + fault.name);
    ParFile par = plainBeacons();
    par.serialPort = "3";
    const std::string parameterFile = parameterBytes(par);
    writeBytes(work.c() / "BEACON.PAR", parameterFile);

    PtyOptions options;
    const std::vector<std::string> runner = {
        BEACONS_REL_PTY_RUNNER, "--on-terminal", BEACONS_REL_BIN_DIR,
        work.root().string(),   fakedStart,      std::to_string(speedUp)};
    if (fault.fileSizeLimit_kb > 0) {
        options.argv = {
            "/bin/bash", "-c",
            "ulimit -f " + std::to_string(fault.fileSizeLimit_kb) + " && exec \"$0\" \"$@\""};
    }
    options.argv.insert(options.argv.end(), runner.begin(), runner.end());
    const fs::path printout = work.root() / "printout.txt";
    switch (fault.drive) {
        case Drive::DevFull:
            fs::create_symlink("/dev/full", work.a() / "BEACON.TXT");
            break;
        case Drive::UnderProc:
            // Not writable even for root, unlike a read-only directory.
            options.env["REL_A"] = "/proc/self";
            break;
        case Drive::Normal:
            break;
    }
    switch (fault.printer) {
        case Lpt1::FailingCommand:
            options.env["REL_LPT1"] = "|false";
            break;
        case Lpt1::MissingDevice:
            options.env["REL_LPT1"] = "/nonexistent-printer/lp0";
            break;
        case Lpt1::Discard:
            options.env["REL_LPT1"] = "/dev/null";
            break;
        case Lpt1::File:
            break;
    }

    std::string error;
    std::unique_ptr<PtySession> session = PtySession::spawn(options, &error);
    ASSERT_TRUE(session) << error;
    const std::optional<int> status = session->waitForExit(hangLimit_ms);
    if (!status) {
        ::kill(-session->pid(), SIGKILL);
    }
    session->waitForQuiet(100, 2000);
    ASSERT_TRUE(status) << "no end:\n" << session->screen();

    EXPECT_EQ(*status, 1) << session->screen();
    EXPECT_EQ(countRowsStarting(*session, "beacons: "), 1u) << session->screen();
    // A long error line wraps: search the rows joined.
    std::string joined;
    for (int r = 1; r <= 25; ++r) {
        joined += session->row(r);
    }
    EXPECT_NE(joined.find(fault.errorText), std::string::npos) << session->screen();
    // Every slot was measured and shown before the output.
    EXPECT_EQ(countRowsStarting(*session, " DL18AB Town 18        28.200 MHz"), 1u)
        << session->screen();
    EXPECT_TRUE(session->cursorVisible());

    // What reached each output is whole entries, as many as the row says.
    const int printed = wholeEntries(readBytes(printout), false);
    if (fault.printedLines >= 0) {
        EXPECT_EQ(printed, fault.printedLines);
    }
    if (fault.drive == Drive::Normal) {
        const int filed = wholeEntries(readBytes(work.a() / "BEACON.TXT"), true);
        if (fault.fileLines >= 0) {
            EXPECT_EQ(filed, fault.fileLines);
        }
    }
    EXPECT_EQ(readBytes(work.c() / "BEACON.PAR"), parameterFile);
}

INSTANTIATE_TEST_SUITE_P(Scan, OutputFaults, ::testing::ValuesIn(outputFaults),
                         [](const ::testing::TestParamInfo<OutputFault>& info) {
                             return std::string(info.param.name);
                         });

// A printer that cannot work, with standard output no terminal (a log, a
// pipe): the warning goes to standard error before the scan, never into the
// screen text, and the scan and the file go on as usual.
struct PrinterWarning {
    const char* name;
    const char* lpt1;
    const char* warning;  // the warning line as it starts
};

void PrintTo(const PrinterWarning& c, std::ostream* os) {
    *os << c.name;
}

class PlainPrinterWarning : public ::testing::TestWithParam<PrinterWarning> {};

TEST_P(PlainPrinterWarning, GoesToStandardErrorBeforeTheScan) {
    WorkDir work(std::string("warning-") + GetParam().name);
    ParFile par = plainBeacons();
    par.serialPort = "3";
    writeBytes(work.c() / "BEACON.PAR", parameterBytes(par));
    const std::string command = std::string("REL_LPT1='") + GetParam().lpt1 + "' '" +
                                BEACONS_REL_PTY_RUNNER + "' --to-files '" + BEACONS_REL_BIN_DIR +
                                "' '" + work.root().string() + "' '" + fakedStart + "' " +
                                std::to_string(speedUp);
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readBytes(work.root() / "status"), "1\n");

    const std::vector<std::string> errors = splitLines(readBytes(work.root() / "err.txt"), "\n");
    ASSERT_EQ(errors.size(), 2u) << readBytes(work.root() / "err.txt");
    EXPECT_EQ(errors[0].rfind(GetParam().warning, 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("The printout will fail."), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1].rfind("beacons: ", 0), 0u) << errors[1];

    const std::string screen = readBytes(work.root() / "screen.txt");
    EXPECT_EQ(screen.find("Warning"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" DL18AB Town 18        28.200 MHz"), std::string::npos) << screen;
    EXPECT_EQ(wholeEntries(readBytes(work.a() / "BEACON.TXT"), true), slotCount);
}

INSTANTIATE_TEST_SUITE_P(
    Scan, PlainPrinterWarning,
    ::testing::Values(
        PrinterWarning{"CommandNotFound", "|no-such-print-command",
                       "Warning: Printer command no-such-print-command cannot be found"},
        PrinterWarning{"DeviceMissing", "/nonexistent-printer/lp0",
                       "Warning: Cannot open printer /nonexistent-printer/lp0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace beacons::reliability
