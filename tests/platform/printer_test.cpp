/*
 * Sends print jobs to real files, devices, FIFOs and child commands, then checks what arrived or
 * what the error says. The setting picks the route: a leading "|" starts a command that reads the
 * printout, and other text is a path to write to. A job is any number of print calls closed by one
 * finish, and since an error may show up at either step, the tests judge the status of the whole
 * job. Commands that hang are tried with short time limits, and check is tested apart from
 * printing, as it must leave no trace.
 */
#include "platform/printer/printer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeFile;

// Prints a whole job; the failure of either step is the job's failure.
Status printJob(Printer& printer, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces) {
        // The job is still finished after a failed piece, but that second status is dropped so
        // that the first error, the cause, is the one returned. Later pieces are not sent.
        if (Status printed = printer.print(piece); !printed) {
            (void)printer.finish();
            return printed;
        }
    }
    // Some failures only show here, such as the exit status of a command that took all its input.
    return printer.finish();
}

// Uses the printer's own time limits, unlike quickLpt1.
std::unique_ptr<Printer> lpt1(const std::string& setting) {
    return makeLpt1(Environment::fromMap({{"BEACONS_LPT1", setting}}));
}

class PrinterTest : public ::testing::Test {
  protected:
    TempDir tmp_;
};

TEST_F(PrinterTest, FileIsAppendedToByEveryJob) {
    std::string path = (tmp_ / "printout").string();
    writeFile(path, "earlier\r\n");
    auto printer = lpt1(path);
    ASSERT_TRUE(printJob(*printer, {"DK0WCY Kiel\r\n", "OH2B Lohja\r\n"}));
    // The same printer object takes a second job, which must add to the file and not start it
    // over.
    ASSERT_TRUE(printJob(*printer, {"second job\r\n"}));
    EXPECT_EQ(readBytes(path), "earlier\r\nDK0WCY Kiel\r\nOH2B Lohja\r\nsecond job\r\n");
}

TEST_F(PrinterTest, PipedCommandGetsThePrintout) {
    fs::path out = tmp_ / "piped";
    auto printer = lpt1("|tee " + out.string());
    // 200000 bytes are more than a Linux pipe holds by default, so printing has to go on while tee
    // reads.
    ASSERT_TRUE(printJob(*printer, {"4U1UN New York\r\n", std::string(200000, 'x')}));
    // Reading the file at once relies on finish having waited for tee to end.
    EXPECT_EQ(readBytes(out), "4U1UN New York\r\n" + std::string(200000, 'x'));
}

TEST_F(PrinterTest, NothingIsStartedForAnEmptyJob) {
    auto printer = lpt1("|no-such-print-command");
    // The command does not exist, so success shows that it is started by the first print and not
    // by makeLpt1 or finish.
    EXPECT_TRUE(printer->finish());
}

struct FailingPrinter {
    const char* name;
    std::string setting;    // "@" stands for the test directory
    // Decides where a command's failure is met: 100 bytes fit into the pipe, so a bad exit status
    // may be the only sign, while 1000000 do not fit and the writer runs into a closed pipe.
    std::size_t bytes;      // the size of the printout
    std::string mentioned;  // the message names the device or command
};

class PrinterFailure : public PrinterTest, public ::testing::WithParamInterface<FailingPrinter> {};

TEST_P(PrinterFailure, IsReportedWithTheDeviceOrCommand) {
    std::string setting = GetParam().setting;
    if (auto at = setting.find('@'); at != std::string::npos) {
        setting.replace(at, 1, tmp_.path().string());
    }
    auto printer = lpt1(setting);
    Status job = printJob(*printer, {std::string(GetParam().bytes, 'x')});
    ASSERT_FALSE(job.ok());
    EXPECT_NE(job.message().find(GetParam().mentioned), std::string::npos) << job.message();
}

// /dev/full opens normally but refuses every write for lack of space. In CommandStopsReading the
// command ends with success, so only the unread printout makes the job fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailure,
    ::testing::Values(FailingPrinter{"FullDevice", "/dev/full", 100, "/dev/full"},
                      FailingPrinter{"MissingDirectory", "@/none/lp0", 100, "/none/lp0"},
                      FailingPrinter{"CommandFails", "|false", 100, "false"},
                      FailingPrinter{"CommandFailsOnALongPrintout", "|false", 1000000, "false"},
                      FailingPrinter{"CommandStopsReading", "|true", 1000000, "true"},
                      FailingPrinter{"CommandMissing", "|no-such-print-command -P x", 100,
                                     "no-such-print-command"},
                      FailingPrinter{"NoCommand", "|  ", 100, "command"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterTest, CommandLineIsNeverGivenToAShell) {
    fs::path marker = tmp_ / "PWNED";
    // Split at blanks, all of this becomes file names for cat, which fails because they do not
    // exist. A shell would run touch and create the marker.
    auto printer = lpt1("|cat $(touch " + marker.string() + ") ;touch " + marker.string());
    EXPECT_FALSE(printJob(*printer, {"x"}).ok()) << "cat got no such files";
    EXPECT_FALSE(fs::exists(marker));
}

// Without BEACONS_LPT1 the printout goes to "lp"; a stand-in earlier on PATH
// takes it here.
TEST_F(PrinterTest, DefaultIsTheLpCommand) {
    fs::path out = tmp_ / "lp-got";
    writeFile(tmp_ / "bin/lp", "#!/bin/sh\ncat > '" + out.string() + "'\n", 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((tmp_ / "bin").string() + ":" + oldPath).c_str(), 1);
    auto printer = makeLpt1(Environment::fromMap({}));
    Status job = printJob(*printer, {"G3GNY\r\n"});
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(job) << job.message();
    EXPECT_EQ(readBytes(out), "G3GNY\r\n");
}

// A printer that takes nothing fails within its time limit and never hangs
// the program; short limits stand in for the real 30 s.
constexpr PrinterLimits quickLimits{.noProgress_ms = 300, .commandEnd_ms = 300};

std::unique_ptr<Printer> quickLpt1(const std::string& setting) {
    return makeLpt1(Environment::fromMap({{"BEACONS_LPT1", setting}}), quickLimits);
}

TEST_F(PrinterTest, PrinterThatTakesNothingFailsInTime) {
    const fs::path fifo = tmp_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The sizes choose the limit that is hit: 1000000 bytes fill the pipe and writing stalls,
    // while 10 bytes fit and only the wait for the command's end runs out. A FIFO without a reader
    // would block a plain open for writing.
    struct Case {
        const char* name;
        std::string setting;
        std::size_t bytes;
        const char* mentioned;
    };
    for (const Case& c : {Case{"FifoWithoutReader", fifo.string(), 100, "nothing reads"},
                          Case{"CommandThatNeverReads", "|sleep 100000", 1000000, "took nothing"},
                          Case{"CommandThatNeverEnds", "|sleep 100000", 10, "did not end"}}) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        auto printer = quickLpt1(c.setting);
        const Status job = printJob(*printer, {std::string(c.bytes, 'x')});
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(job.ok());
        EXPECT_NE(job.message().find(c.mentioned), std::string::npos) << job.message();
        // Far above the 300 ms limits to allow for a slow machine, yet below the real 30 s, so it
        // also shows that the short limits are in force.
        EXPECT_LT(took, std::chrono::seconds(10));
    }
    // The failed job must not have replaced the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(PrinterTest, CheckTellsAPrinterThatCannotWorkAndPrintsNothing) {
    const fs::path fifo = tmp_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile(tmp_ / "printout", "earlier\r\n");
    // A file that does not exist yet passes if its directory is there, as with new-printout;
    // none/lp0 fails because its directory is missing.
    struct Case {
        std::string setting;  // "@" stands for the test directory
        bool works;
    };
    for (const Case& c :
         {Case{"|no-such-print-command -P x", false}, Case{"|  ", false},
          Case{"|@/not-there", false}, Case{"|sh -c true", true}, Case{"@/none/lp0", false},
          Case{"@/fifo", false}, Case{"@/printout", true}, Case{"@/new-printout", true},
          Case{"/dev/null", true}}) {
        std::string setting = c.setting;
        if (auto at = setting.find('@'); at != std::string::npos) {
            setting.replace(at, 1, tmp_.path().string());
        }
        SCOPED_TRACE(setting);
        // Only check is called, with no print or finish, so an existing printout must keep its
        // bytes.
        const Status checked = quickLpt1(setting)->check();
        EXPECT_EQ(checked.ok(), c.works) << checked.message();
    }
    EXPECT_EQ(readBytes(tmp_ / "printout"), "earlier\r\n");
    EXPECT_FALSE(fs::exists(tmp_ / "new-printout")) << "a check creates nothing";
}

}  // namespace
}  // namespace beacons
