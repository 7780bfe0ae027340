// The output stage: printout and a:\BEACON.TXT, byte for byte.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "scanner/result_output.h"
#include "tests/scanner/scanner_fakes.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::readBytes;
using testing::writeBytes;

// The 63-character entry of callsign XX1XX and location TOWN.
const std::string exampleEntry = " XX1XX  TOWN           12.345 MHz  12:03:04  S-Meter S/N: 15/05";

// Every entry is the example with its own band and beacon in the callsign,
// so order mistakes show.
ResultTable exampleTable() {
    // The replacement text, such as B2K01, is as long as XX1XX, so each entry keeps its 63
    // characters and the fixed line lengths used below hold. Band 1 beacon 1 stays the unchanged
    // example.
    ResultTable table;
    for (std::size_t b = 0; b < bandCount; ++b) {
        for (std::size_t k = 0; k < beaconCount; ++k) {
            std::string entry = exampleEntry;
            if (b != 0 || k != 0) {
                entry.replace(
                    1, 5,
                    "B" + std::to_string(b + 1) + "K" + (k < 9 ? "0" : "") + std::to_string(k + 1));
            }
            table[b][k] = entry;
        }
    }
    return table;
}

// A printed line is 63 + 2 = 65 bytes; tests that cut the printout by position rely on this.
std::string printedLine(const std::string& entry) {
    return entry + "\r\n";
}
std::string fileLine(const std::string& entry) {
    return "\"" + entry + "\"\r\n";
}

// Lines in output order: band 1 beacons 1..18, then band 2, ...
template <typename LineOf>
std::string allLines(const ResultTable& table, LineOf lineOf) {
    std::string out;
    for (const auto& band : table) {
        for (const auto& entry : band) {
            out += lineOf(entry);
        }
    }
    return out;
}

// Gives each test a fresh table, an empty temporary directory standing in for drive A: and a
// printer that records what it is given.
class ResultOutput : public ::testing::Test {
  protected:
    std::filesystem::path resultFile() const { return driveA.path() / "BEACON.TXT"; }
    bool resultFileExists() const { return std::filesystem::exists(resultFile()); }

    const ResultTable table = exampleTable();
    testing::TempDir driveA;
    // Built from driveA's path, so it must stay declared after driveA: members are initialized in
    // declaration order.
    Drives drives{{{'A', driveA.path()}}};
    testing::FakePrinter printer;
};

TEST_F(ResultOutput, WorkedExampleLines) {
    ASSERT_EQ(exampleEntry.size(), 63u);
    ASSERT_TRUE(outputResults(table, decodeOutputs("7"), printer, drives));
    EXPECT_EQ(printer.printed.substr(0, 65), exampleEntry + "\r\n");
    const std::string file = readBytes(resultFile());
    EXPECT_EQ(file.substr(0, 67), "\"" + exampleEntry + "\"\r\n");
    // Line 19 is band 2, beacon 1.
    EXPECT_EQ(file.substr(18 * 67, 8), "\" B2K01 ");
}

TEST_F(ResultOutput, PrintoutIsNinetyLinesBandByBand) {
    ASSERT_TRUE(outputResults(table, decodeOutputs("3"), printer, drives));
    EXPECT_EQ(printer.printed, allLines(table, printedLine));
    // One print call for each of the 5 * 18 entries, then a single finish for the whole job.
    EXPECT_EQ(printer.printCount, 90);
    EXPECT_EQ(printer.finishCount, 1);
    EXPECT_FALSE(resultFileExists());
}

TEST_F(ResultOutput, FileReplacesAnOlderLongerOne) {
    // The new file is 90 * 67 = 6030 bytes, so a write that failed to drop the old content would
    // leave a tail of the 20000 bytes and fail the comparison.
    writeBytes(resultFile(), std::string(20000, 'o'));
    ASSERT_TRUE(outputResults(table, decodeOutputs("5"), printer, drives));
    EXPECT_EQ(readBytes(resultFile()), allLines(table, fileLine));
    EXPECT_EQ(printer.printCount, 0);
    EXPECT_EQ(printer.finishCount, 0);
}

TEST_F(ResultOutput, BothGetTheSameEntriesAndTheFileAppearsWhole) {
    writeBytes(resultFile(), "older\r\n");
    std::vector<std::string> fileAtPrint;
    // Samples the file while the printout is under way. The loop at the end wants the older
    // content in every sample, so the new file may take its place only after the printing.
    printer.beforePrint = [&](int) { fileAtPrint.push_back(readBytes(resultFile())); };
    ASSERT_TRUE(outputResults(table, decodeOutputs("7"), printer, drives));
    EXPECT_EQ(printer.printed, allLines(table, printedLine));
    EXPECT_EQ(readBytes(resultFile()), allLines(table, fileLine));
    EXPECT_EQ(printer.finishCount, 1);
    for (const std::string& seen : fileAtPrint) {
        EXPECT_EQ(seen, "older\r\n") << "never a file cut short";
    }
}

// The sum of the editor's boxes: screen only 1, hardcopy 2, ASCII-file 4.
TEST_F(ResultOutput, EveryBoxSumDoesWhatItsBoxesSay) {
    struct Case {
        const char* choice;
        bool prints;
        bool files;
    };
    for (const Case& c : {Case{"2", true, false}, Case{"3", true, false}, Case{"4", false, true},
                          Case{"5", false, true}, Case{"6", true, true}, Case{"7", true, true}}) {
        SCOPED_TRACE(c.choice);
        // Without this, the file from the previous case would still be there when a printer-only
        // case checks that none was made.
        std::filesystem::remove(resultFile());
        printer = testing::FakePrinter{};
        ASSERT_TRUE(outputResults(table, decodeOutputs(c.choice), printer, drives));
        EXPECT_EQ(printer.printed, c.prints ? allLines(table, printedLine) : "");
        EXPECT_EQ(readBytes(resultFile()), c.files ? allLines(table, fileLine) : "");
        // Needed besides the content check, because an empty file and a missing one both read as
        // an empty string here.
        EXPECT_EQ(resultFileExists(), c.files);
        EXPECT_EQ(decodeOutputs(c.choice).printer, c.prints);
    }
}

class ResultOutputNothing : public ResultOutput,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(ResultOutputNothing, NeitherPrinterNorDriveA) {
    // With the file output chosen, a missing drive gives a failed status, so success here shows
    // that the drive was never looked for.
    const Drives noDriveA{{}};  // would fail if anything touched A:
    EXPECT_TRUE(outputResults(table, decodeOutputs(GetParam()), printer, noDriveA));
    EXPECT_TRUE(outputResults(table, decodeOutputs(GetParam()), printer, drives));
    EXPECT_EQ(printer.printCount, 0);
    EXPECT_EQ(printer.finishCount, 0);
    EXPECT_TRUE(std::filesystem::is_empty(driveA.path()));
}

// Only the exact single digits 2 to 7 select an output. Padding is not trimmed, "07" is not read
// as 7, and 8 is not reduced to its lower bits.
INSTANTIATE_TEST_SUITE_P(Choices, ResultOutputNothing,
                         ::testing::Values("1", "", "0", " 2", "4 ", " 6 ", " 3", "3 ", "5 ", "07",
                                           "37", "8"));

TEST_F(ResultOutput, MissingDriveAStillGetsThePrintout) {
    const Drives noDriveA{{}};
    const Status s = outputResults(table, decodeOutputs("7"), printer, noDriveA);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("a:\\BEACON.TXT"), std::string::npos) << s.message();
    EXPECT_EQ(printer.printed, allLines(table, printedLine));
}

TEST_F(ResultOutput, PrinterFaultNeverCostsTheFile) {
    for (const char* fault : {"print", "finish"}) {
        SCOPED_TRACE(fault);
        // Written anew in each round, so the good file left by the first fault cannot satisfy the
        // check for the second.
        writeBytes(resultFile(), std::string(20000, 'o'));
        printer = testing::FakePrinter{};
        if (std::string(fault) == "print") {
            printer.failAtPrint = 10;
        } else {
            printer.finishFailure = "lp: not found";
        }
        const Status s = outputResults(table, decodeOutputs("7"), printer, drives);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.message().find("printer"), std::string::npos) << s.message();
        // The message names only the output that failed; the file was written, so it must not be
        // mentioned.
        EXPECT_EQ(s.message().find("BEACON.TXT"), std::string::npos) << s.message();
        EXPECT_EQ(readBytes(resultFile()), allLines(table, fileLine));
        // The job is finished even when a print call failed partway.
        EXPECT_EQ(printer.finishCount, 1);
    }
    // This printer belongs to the last round, the finish fault, where all ninety lines had been
    // accepted before the failure.
    EXPECT_EQ(printer.printed, allLines(table, printedLine));
}

TEST_F(ResultOutput, BothFailuresAreTold) {
    const Drives noDriveA{{}};
    printer.failAtPrint = 1;
    const Status s = outputResults(table, decodeOutputs("6"), printer, noDriveA);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("out of paper"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("a:\\BEACON.TXT"), std::string::npos) << s.message();
}

TEST_F(ResultOutput, AScanCutShortOutputsWhatItMeasured) {
    ResultTable partial = table;
    // Entry n counts in output order: n = 20 is band index 1, beacon index 2. All of band 1 and
    // two beacons of band 2 remain.
    for (std::size_t n = 20; n < allEntries; ++n) {
        partial[n / beaconCount][n % beaconCount].clear();
    }
    ASSERT_EQ(measuredEntries(partial), 20u);
    ASSERT_EQ(measuredEntries(table), 90u);
    ASSERT_TRUE(
        outputResults(partial, decodeOutputs("7"), printer, drives, measuredEntries(partial)));
    // The output is a plain prefix of the full one, 1300 bytes printed and 1340 in the file, with
    // no blank lines for the cleared entries.
    EXPECT_EQ(printer.printed, allLines(table, printedLine).substr(0, 20 * 65));
    EXPECT_EQ(readBytes(resultFile()), allLines(table, fileLine).substr(0, 20 * 67));
}

TEST_F(ResultOutput, ResultFileReachedThroughALinkStaysALink) {
    testing::TempDir elsewhere;
    writeBytes(elsewhere.path() / "results.txt", "older\r\n");
    // Renaming a new file onto this path would replace the link itself, so the output has to reach
    // the link's target.
    std::filesystem::create_symlink(elsewhere.path() / "results.txt", resultFile());
    ASSERT_TRUE(outputResults(table, decodeOutputs("5"), printer, drives));
    EXPECT_TRUE(std::filesystem::is_symlink(resultFile()));
    EXPECT_EQ(readBytes(elsewhere.path() / "results.txt"), allLines(table, fileLine));
}

TEST_F(ResultOutput, PrinterFailingAtTheEndOfTheJobIsReported) {
    printer.finishFailure = "lp exited with status 1";
    const Status s = outputResults(table, decodeOutputs("3"), printer, drives);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("lp exited with status 1"), std::string::npos) << s.message();
}

// A file-size limit makes drive A: fill up after five lines.
class FullDriveA : public ResultOutput {
  protected:
    void SetUp() override {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before_), 0);
        rlimit small = before_;
        // Only the soft limit is lowered; an unprivileged process may raise it again up to the
        // hard limit, which TearDown depends on.
        small.rlim_cur = limit_bytes;
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error instead, so this comes before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    void TearDown() override {
        // The limit applies to the whole process, so it is lifted for later tests, and before the
        // signal handler returns to its former state.
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    static constexpr rlim_t limit_bytes = 5 * 67;

  private:
    rlimit before_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FullDriveA, FileFailureKeepsTheOlderFileAndThePrintout) {
    writeBytes(resultFile(), "older\r\n");
    for (const char* choice : {"5", "7"}) {
        SCOPED_TRACE(choice);
        printer = testing::FakePrinter{};
        const Status s = outputResults(table, decodeOutputs(choice), printer, drives);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.message().find("a:\\BEACON.TXT"), std::string::npos) << s.message();
        EXPECT_EQ(readBytes(resultFile()), "older\r\n");
        // The one directory entry allowed is BEACON.TXT itself.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(driveA.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file left";
    }
    // Holds for the last round, choice "7": the failed file did not cost any printed line.
    EXPECT_EQ(printer.printed, allLines(table, printedLine));
}

}  // namespace
}  // namespace beacons
