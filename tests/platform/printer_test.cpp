#include "platform/printer/printer.h"

#include <gtest/gtest.h>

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
        if (Status printed = printer.print(piece); !printed) {
            (void)printer.finish();
            return printed;
        }
    }
    return printer.finish();
}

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
    ASSERT_TRUE(printJob(*printer, {"second job\r\n"}));
    EXPECT_EQ(readBytes(path), "earlier\r\nDK0WCY Kiel\r\nOH2B Lohja\r\nsecond job\r\n");
}

TEST_F(PrinterTest, PipedCommandGetsThePrintout) {
    fs::path out = tmp_ / "piped";
    auto printer = lpt1("|tee " + out.string());
    ASSERT_TRUE(printJob(*printer, {"4U1UN New York\r\n", std::string(200000, 'x')}));
    EXPECT_EQ(readBytes(out), "4U1UN New York\r\n" + std::string(200000, 'x'));
}

TEST_F(PrinterTest, NothingIsStartedForAnEmptyJob) {
    auto printer = lpt1("|no-such-print-command");
    EXPECT_TRUE(printer->finish());
}

struct FailingPrinter {
    const char* name;
    std::string setting;    // "@" stands for the test directory
    std::size_t bytes;      // the size of the printout
    std::string mentioned;  // the message names the device or command
};

class PrinterFailure : public PrinterTest, public ::testing::WithParamInterface<FailingPrinter> {};

TEST_P(PrinterFailure, IsReportedWithTheDeviceOrCommand) {
    std::string setting = GetParam().setting;
    if (auto at = setting.find('@'); at != std::string::npos)
        setting.replace(at, 1, tmp_.path().string());
    auto printer = lpt1(setting);
    Status job = printJob(*printer, {std::string(GetParam().bytes, 'x')});
    ASSERT_FALSE(job.ok());
    EXPECT_NE(job.message().find(GetParam().mentioned), std::string::npos) << job.message();
}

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

}  // namespace
}  // namespace beacons
