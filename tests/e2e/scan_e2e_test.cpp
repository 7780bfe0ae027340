// The whole run, parameter file to result file and printout, of the real
// beacons against rigsim, at twenty times the speed under libfaketime. Every
// line is checked against what rigsim's log says it answered.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/rigsim_log.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// Real time shrinks by this factor, so lateness_s must be judged with it: at 20, half a faked
// second is 25 ms of real time. A higher factor tightens that allowance unless lateness_s grows
// too.
constexpr int speedUp = 20;
// Three seconds before noon. Noon is 43200 s into the day, exactly 240 cycles of 180 s, so a cycle
// boundary follows shortly after the start.
constexpr const char* fakedStart = "2026-12-22 11:59:57";
// Faked seconds a command may land after its ideal moment: 25 ms of real
// time, room for a sanitizer build on a busy machine. Precision is the
// benchmark's business; this checks that every command keeps its place.
constexpr double lateness_s = 0.5;
// Five bands of 18 beacons. Throughout, slot / 18 picks the band and slot % 18 the beacon, so slot
// 19 is the second beacon on the second band.
constexpr int slotCount = 90;
// Eight digits in Hz, in scan order. The same text is quoted into the parameter file, follows
// "FA000" in the tuning command, and is cut to "14.100" for the entry.
const char* const frequencies[] = {"14100000", "18110000", "21150000", "24930000", "28200000"};

using beacons::testing::DriveFolders;
using LogLine = beacons::testing::RigsimLogLine;
using beacons::testing::readBytes;
using beacons::testing::readRigsimLog;
using beacons::testing::splitLines;
using beacons::testing::writeBytes;

// The padding is cut so that one- and two-digit numbers both give six characters: "DL1AB " and
// "DL18AB". The entry and grid comparisons count on this width.
std::string callsign(int k) {
    return ("DL" + std::to_string(k) + "AB    ").substr(0, 6);
}
std::string location(int k) {
    std::string text = "Town " + std::to_string(k);
    text.resize(14, ' ');
    return text;
}

// C:\BEACON.PAR for COM1, antenna 1, 200 Hz, screen + hardcopy + file, no
// clock step.
std::string parameterFile() {
    // The order is fixed: 18 beacon lines, five frequencies, then ten settings, each line quoted
    // and ended with CR LF.
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        text += "\"" + callsign(k) + "\",\"" + location(k) + "\"\r\n";
    }
    for (const char* f : frequencies) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {"1", "1", "200", "7", "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

std::string hhmmss(long seconds) {
    char text[16];
    // Whole days drop out, so a stamp past midnight starts again at 00:00:00; 43204 becomes
    // "12:00:04".
    seconds %= 86400;
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// What one run leaves behind. A status still at -1 means that the runner itself failed, in which
// case the log and errors stay empty.
struct ScanOutcome {
    std::unique_ptr<DriveFolders> folders;  // removed with the outcome
    fs::path work;
    int status = -1;
    std::vector<LogLine> log;
    std::string errors;
};

// Writes the parameter file into a fresh drive C, lets the runner script play the scan, then
// collects the files it left in the work folder.
ScanOutcome runFakedScan(const std::string& name, const std::string& rigsimOptions) {
    ScanOutcome run;
    run.folders = std::make_unique<DriveFolders>("beacons-e2e-" + name);
    run.work = run.folders->root();
    writeBytes(run.folders->c() / "BEACON.PAR", parameterFile());
    // The paths are quoted for the shell, but rigsimOptions is not, so that "--exit-after 11"
    // arrives as two arguments and an empty string as none.
    const std::string command = std::string(BEACONS_E2E_RUNNER) + " --to-files '" +
                                BEACONS_E2E_BIN_DIR + "' '" + run.work.string() + "' '" +
                                fakedStart + "' " + std::to_string(speedUp) + " " + rigsimOptions;
    if (std::system(command.c_str()) != 0) {
        return run;
    }
    // The status of beacons comes through a file, apart from the runner's own exit code, so a scan
    // that fails as expected still has its log read.
    run.status = std::atoi(readBytes(run.work / "status").c_str());
    run.log = readRigsimLog(run.work / "rigsim.log");
    run.errors = readBytes(run.work / "err.txt");
    return run;
}

// One scan serves every test of the suite, since its 16 faked minutes cost about 48 real seconds.
// Tests must leave the log and the scan's output files as they found them.
class FakedTimeScan : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { run_ = new ScanOutcome(runFakedScan("scan", "")); }
    static void TearDownTestSuite() { delete run_; }

    // The slots' commands after the identification: for every slot its ten
    // signal queries and its noise query, and the tuning at band start.
    struct Slot {
        // These pointers reach into run_->log and hold only while that vector is unchanged. The
        // tuning stays null except at the start of a band.
        const LogLine* tune = nullptr;
        std::vector<const LogLine*> samples;
        const LogLine* noise = nullptr;
    };
    static std::vector<Slot> slots() {
        // Commands are assigned by position, not by time; CommandsKeepTheTimetable then checks the
        // times. A log that ends early gives fewer slots or a last slot with gaps.
        std::vector<Slot> result;
        const std::vector<LogLine>& log = run_->log;
        std::size_t i = 7;  // PS1; AI0; ID; FR0; MD3; AN1; FW0020;
        for (int slot = 0; slot < slotCount && i < log.size(); ++slot) {
            Slot s;
            if (slot % 18 == 0 && log[i].command.rfind("FA", 0) == 0) {
                s.tune = &log[i++];
            }
            for (int q = 0; q < 10 && i < log.size(); ++q) {
                s.samples.push_back(&log[i++]);
            }
            if (i < log.size()) {
                s.noise = &log[i++];
            }
            result.push_back(s);
        }
        return result;
    }

    // The entry as the transceiver's answers make it.
    static std::string expectedEntry(int slot, const Slot& s) {
        // The signal figure is the highest of the ten samples: readings of 07, 15 and 12 give
        // "15/". The noise digits are copied from the reply as text. The slot needs at least one
        // sample and its noise query.
        int signal = 0;
        for (const LogLine* q : s.samples) {
            signal = std::max(signal, std::atoi(q->reply.substr(4, 2).c_str()));
        }
        char readings[8];
        std::snprintf(readings, sizeof readings, "%02d/", signal);
        const std::string f = frequencies[slot / 18];
        // The entry carries the next whole second after the first sample: a query at 43203.02 is
        // stamped 43204, or 12:00:04.
        const long stamp = static_cast<long>(std::floor(s.samples.front()->time_s)) + 1;
        return " " + callsign(slot % 18 + 1) + " " + location(slot % 18 + 1) + " " +
               f.substr(0, 2) + "." + f.substr(2, 3) + " MHz  " + hhmmss(stamp) +
               "  S-Meter S/N: " + readings + s.noise->reply.substr(4, 2);
    }

    static ScanOutcome* run_;
};

ScanOutcome* FakedTimeScan::run_ = nullptr;

TEST_F(FakedTimeScan, EndsWellAfterSendingOnlyTheNamedCommands) {
    ASSERT_EQ(run_->status, 0) << run_->errors;
    EXPECT_EQ(run_->errors, "");
    // Seven identification commands, one tuning per band, and eleven queries per slot: 1002 lines.
    ASSERT_EQ(run_->log.size(), 7u + 5u + 90u * 11u);
    std::set<std::string> named = {"PS1;", "AI0;", "ID;", "FR0;", "MD3;", "AN1;", "FW0020;", "SM;"};
    for (const char* f : frequencies) {
        named.insert("FA000" + std::string(f) + ";");
    }
    for (const LogLine& line : run_->log) {
        EXPECT_TRUE(named.count(line.command)) << line.command;
        EXPECT_EQ(line.notes, "-") << line.command;
    }
}

TEST_F(FakedTimeScan, CommandsKeepTheTimetable) {
    const std::vector<Slot> all = slots();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(slotCount));
    ASSERT_NE(all[0].tune, nullptr);
    // Rounds the first tuning down to its 180 s cycle, so 43200.1 gives 43200. All ideal times
    // count from there.
    const double cycleStart_s = std::floor(all[0].tune->time_s / 180) * 180;
    for (int slot = 0; slot < slotCount; ++slot) {
        const Slot& s = all[static_cast<std::size_t>(slot)];
        // A band takes 180 s, but the next one starts after 190, because each beacon moves to the
        // next band ten seconds later. Slot 18 is thus due at 190 s and slot 89 at 930 s.
        const double t = cycleStart_s + 190.0 * (slot / 18) + 10.0 * (slot % 18);
        // The window is one-sided: a command may be late by less than lateness_s but never early.
        // Sample windows overlap, being only 0.1 s apart, so their sequence rests on the log
        // order.
        auto expectAt = [&](const LogLine* line, double ideal_s, const char* what) {
            ASSERT_NE(line, nullptr) << what << " of slot " << slot;
            EXPECT_GE(line->time_s, ideal_s) << what << " of slot " << slot;
            EXPECT_LT(line->time_s, ideal_s + lateness_s) << what << " of slot " << slot;
        };
        if (slot % 18 == 0) {
            expectAt(s.tune, t, "tuning");
            EXPECT_EQ(s.tune->command, "FA000" + std::string(frequencies[slot / 18]) + ";");
        }
        ASSERT_EQ(s.samples.size(), 10u);
        for (int q = 0; q < 10; ++q) {
            expectAt(s.samples[static_cast<std::size_t>(q)], t + 3.0 + 0.1 * q, "sample");
        }
        expectAt(s.noise, t + 8.0, "noise query");
    }
}

TEST_F(FakedTimeScan, PrintoutAndResultFileHoldWhatTheTransceiverAnswered) {
    const std::vector<Slot> all = slots();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(slotCount));
    const std::string printout = readBytes(run_->work / "printout.txt");
    const std::string file = readBytes(run_->work / "A" / "BEACON.TXT");
    ASSERT_EQ(printout.substr(printout.size() - 2), "\r\n");
    ASSERT_EQ(file.substr(file.size() - 2), "\r\n");
    const std::vector<std::string> printed = splitLines(printout, "\r\n");
    const std::vector<std::string> filed = splitLines(file, "\r\n");
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(slotCount));
    ASSERT_EQ(filed.size(), static_cast<std::size_t>(slotCount));
    for (int slot = 0; slot < slotCount; ++slot) {
        // The expected text is built from rigsim's replies alone. The printout must match it
        // exactly, while the result file wraps the same text in quotes.
        const std::string entry = expectedEntry(slot, all[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(printed[static_cast<std::size_t>(slot)], entry) << "line " << slot + 1;
        EXPECT_EQ(filed[static_cast<std::size_t>(slot)], "\"" + entry + "\"")
            << "line " << slot + 1;
    }
}

TEST_F(FakedTimeScan, ScreenShowsEveryEntryAsItIsMeasured) {
    // The screen ends its lines with LF and the printout with CR LF; splitting each by its own
    // ending lets the entries compare equal.
    const std::vector<std::string> screen = splitLines(readBytes(run_->work / "screen.txt"), "\n");
    const std::vector<std::string> printed =
        splitLines(readBytes(run_->work / "printout.txt"), "\r\n");
    ASSERT_GE(screen.size(), static_cast<std::size_t>(slotCount));
    // The scan's lines close the screen output, after the success message
    // and its empty line.
    const std::size_t first = screen.size() - slotCount;
    EXPECT_EQ(screen[first - 1], "");
    EXPECT_EQ(screen[first - 2],
              " synchronization successful. Scan will take 16 minutes from now ");
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(screen[first + i], printed[i]);
    }
}

TEST_F(FakedTimeScan, PlainOutputCarriesNoControlSequenceAndNoTitle) {
    const std::string screen = readBytes(run_->work / "screen.txt");
    // Without this, an empty screen file would pass both searches below.
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(screen.find('\a'), std::string::npos);
}

// beaconview on the scan's own result file: every cell shows the figures of
// its line, and the picture renders.
TEST_F(FakedTimeScan, BeaconviewShowsTheResultFileAsAGrid) {
    const fs::path result = run_->work / "A" / "BEACON.TXT";
    const std::string beaconview = std::string(BEACONS_E2E_BIN_DIR) + "/beaconview";
    const fs::path grid = run_->work / "grid.txt";
    const fs::path svg = run_->work / "grid.svg";
    ASSERT_EQ(
        std::system(
            ("'" + beaconview + "' '" + result.string() + "' >'" + grid.string() + "'").c_str()),
        0);
    const std::vector<std::string> rows = splitLines(readBytes(grid), "\n");
    const std::vector<std::string> filed = splitLines(readBytes(result), "\r\n");
    ASSERT_GE(rows.size(), 21u);
    ASSERT_EQ(filed.size(), static_cast<std::size_t>(slotCount));
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string& line = filed[static_cast<std::size_t>(slot)];
        // The last ": " is the one after "S/N", as the colons in the time have no space behind
        // them. Five characters leave out the closing quote.
        const std::string figures = line.substr(line.rfind(": ") + 2, 5);  // "15/05"
        // Three lines stand above the 18 beacon rows, and each band's column is eight characters
        // wide from column 26. Slot 19 is therefore read in row 4 at column 34.
        const std::string& row = rows[static_cast<std::size_t>(3 + slot % 18)];
        EXPECT_EQ(row.substr(static_cast<std::size_t>(26 + 8 * (slot / 18)), 5), figures)
            << "line " << slot + 1;
        EXPECT_EQ(row.substr(0, 8), " " + callsign(slot % 18 + 1) + " ");
    }
    EXPECT_NE(rows.back().find("90 of 90 entries read"), std::string::npos);
    // The second command runs only if beaconview succeeded, and rsvg-convert must be on the path.
    // Its success shows that the SVG can be rendered.
    ASSERT_EQ(std::system(("'" + beaconview + "' --svg '" + svg.string() + "' '" + result.string() +
                           "' && rsvg-convert -o '" + (run_->work / "grid.png").string() + "' '" +
                           svg.string() + "'")
                              .c_str()),
              0);
    EXPECT_EQ(readBytes(run_->work / "grid.png").substr(0, 4), "\x89PNG");
}

TEST(FakedTimeScanFailure, AVanishingTransceiverEndsTheRunWithOneErrorLine) {
    // Seven identification commands, the tuning and three signal queries.
    ScanOutcome run = runFakedScan("vanish", "--exit-after 11");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, 99) << "rigsim did not start";
    const std::vector<std::string> errorLines = splitLines(run.errors, "\n");
    ASSERT_EQ(errorLines.size(), 1u) << run.errors;
    EXPECT_EQ(errorLines[0].rfind("beacons: ", 0), 0u) << errorLines[0];
    // The transceiver goes during the first slot, before any entry is complete, so no result file
    // may exist.
    EXPECT_FALSE(fs::exists(run.work / "A" / "BEACON.TXT"));
    EXPECT_EQ(run.log.size(), 11u);
}

}  // namespace
