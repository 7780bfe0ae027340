// install with a target directory whose name holds shell syntax the
// installer's own end-to-end test does not type: && and ||, a pipe, a
// redirection, single quotes, a glob. Nothing runs, and the programs land
// whole in the directory of that strange name and nowhere else. And a target
// that a symbolic link leads off the drive.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tests/reliability/reliability_support.h"
#include "tests/support/pty_session.h"

namespace beacons::reliability {
namespace {

using beacons::testing::PtyOptions;
using beacons::testing::PtySession;

constexpr int wait_ms = 10000;
const char* const floppy[] = {"BEACON.PAR", "rigset", "beacons"};

// The floppy on A:, then install run on a pty with `typed` as the target.
struct InstallRun {
    std::optional<int> status;
    std::string screen;
};

InstallRun runInstall(const WorkDir& work, const std::string& typed) {
    for (const char* name : floppy) {
        fs::copy_file(fs::path(BEACONS_REL_DIST_DIR) / name, work.a() / name);
    }
    PtyOptions options;
    options.argv = {std::string(BEACONS_REL_BIN_DIR) + "/install"};
    options.env = {{"BEACONS_A", work.a().string()}, {"BEACONS_C", work.c().string()}};
    options.workDir = work.root().string();
    std::string error;
    std::unique_ptr<PtySession> s = PtySession::spawn(options, &error);
    if (!s) {
        ADD_FAILURE() << error;
        return {};
    }
    if (!s->waitForText("your choice:", wait_ms)) {
        ADD_FAILURE() << s->screen();
    }
    s->sendText(typed);
    s->sendKey(VTERM_KEY_ENTER);
    s->sendKey(VTERM_KEY_ENTER);
    InstallRun run;
    run.status = s->waitForExit(wait_ms);
    if (!run.status) {
        ::kill(-s->pid(), SIGKILL);
    }
    run.screen = s->screen();
    return run;
}

class StrangeTarget : public ::testing::TestWithParam<const char*> {};

TEST_P(StrangeTarget, RunsNothingAndCopiesUnderThatName) {
    const std::string dirName = GetParam();
    WorkDir work("install-path");
    fs::create_directories(work.c() / dirName);
    const InstallRun run = runInstall(work, "C:\\" + dirName);
    ASSERT_TRUE(run.status) << run.screen;
    EXPECT_EQ(*run.status, 0) << run.screen;

    // Exactly the floppy, the parameter file on C:\ and the two programs in
    // the strange directory: no PWNED, nothing else made.
    std::set<fs::path> expected = {work.a(),
                                   work.c(),
                                   work.c() / dirName,
                                   work.c() / "BEACON.PAR",
                                   work.c() / dirName / "rigset",
                                   work.c() / dirName / "beacons"};
    for (const char* name : floppy) {
        expected.insert(work.a() / name);
    }
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(work.root())) {
        found.insert(entry.path());
    }
    EXPECT_EQ(found, expected) << run.screen;
    for (const char* program : {"rigset", "beacons"}) {
        EXPECT_EQ(readBytes(work.c() / dirName / program), readBytes(work.a() / program))
            << program;
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, StrangeTarget,
                         ::testing::Values("x && touch PWNED", "x || touch PWNED",
                                           "x | touch PWNED", "x > PWNED", "it's 'quoted'", "* ?"));

// A target directory on C: that is a link to a directory off the drive (as
// root, /usr/local/bin): the programs are refused there, with a message, and
// the parameter file still goes to C:\.
TEST(LinkedTarget, ProgramsStayOffADirectoryOutsideTheDrive) {
    WorkDir work("install-link");
    const fs::path outside = work.root() / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, work.c() / "progs");
    const InstallRun run = runInstall(work, "C:\\PROGS");
    ASSERT_TRUE(run.status) << run.screen;
    EXPECT_TRUE(fs::is_empty(outside)) << run.screen;
    EXPECT_EQ(readBytes(work.c() / "BEACON.PAR"), readBytes(work.a() / "BEACON.PAR"));
    const std::string refusal = "C:\\PROGS leads outside drive C:";
    const std::size_t first = run.screen.find(refusal);
    EXPECT_NE(first, std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find(refusal, first + 1), std::string::npos) << "both programs refused:\n"
                                                                      << run.screen;
    EXPECT_TRUE(fs::is_symlink(work.c() / "progs"));
}

}  // namespace
}  // namespace beacons::reliability
