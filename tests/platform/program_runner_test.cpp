/*
 * Starts real files through PosixProgramRunner and checks the report it returns. A program that
 * started counts as Ran whatever its exit status, and a file that cannot be started gives
 * CannotStart with a message. The caller's SIGINT handler must be the same after a run as before.
 */
#include "platform/command/program_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeFile;

class PosixRunner : public ::testing::Test {
  protected:
    TempDir tmp_;
    PosixProgramRunner runner_;
};

TEST_F(PosixRunner, RunsTheProgramWithItsArgumentsAndWaits) {
    auto out = tmp_ / "out";
    // The sleep delays the output, so a runner that did not wait would find no finished file.
    // printf repeats its format per argument, so the final "||" proves the empty third one
    // arrived.
    writeFile(tmp_ / "prog", "#!/bin/sh\nsleep 0.1\nprintf '%s|' \"$@\" > '" + out.string() + "'\n",
              0755);
    RunReport report = runner_.run(tmp_ / "prog", {"a;b", "$(touch x)", ""});
    EXPECT_EQ(report.outcome, RunOutcome::Ran) << report.message;
    EXPECT_EQ(readBytes(out), "a;b|$(touch x)||");
}

TEST_F(PosixRunner, ExitStatusIsNoConcernOfTheCaller) {
    writeFile(tmp_ / "fails", "#!/bin/sh\nexit 7\n", 0755);
    EXPECT_EQ(runner_.run(tmp_ / "fails", {}).outcome, RunOutcome::Ran);
}

TEST_F(PosixRunner, FileThatIsNoProgramCannotStart) {
    writeFile(tmp_ / "data", "not a program", 0644);
    RunReport report = runner_.run(tmp_ / "data", {});
    EXPECT_EQ(report.outcome, RunOutcome::CannotStart);
    EXPECT_FALSE(report.message.empty());
}

TEST_F(PosixRunner, InterruptHandlingIsRestoredAfterTheChild) {
    struct sigaction before {};
    // With a null new action, sigaction only reads the current one.
    sigaction(SIGINT, nullptr, &before);
    writeFile(tmp_ / "prog", "#!/bin/sh\n", 0755);
    runner_.run(tmp_ / "prog", {});
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace beacons
