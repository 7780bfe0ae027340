// install with a target directory whose name holds shell syntax the
// installer's own end-to-end test does not type: && and ||, a pipe, a
// redirection, single quotes, a glob. Nothing runs, and the programs land
// whole in the directory of that strange name and nowhere else.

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

class StrangeTarget : public ::testing::TestWithParam<const char*> {};

TEST_P(StrangeTarget, RunsNothingAndCopiesUnderThatName) {
    const std::string dirName = GetParam();
    WorkDir work("install-path");
    for (const char* name : floppy)
        fs::copy_file(fs::path(BEACONS_REL_DIST_DIR) / name, work.a() / name);
    fs::create_directories(work.c() / dirName);

    PtyOptions options;
    options.argv = {std::string(BEACONS_REL_BIN_DIR) + "/install"};
    options.env = {{"BEACONS_A", work.a().string()}, {"BEACONS_C", work.c().string()}};
    options.workDir = work.root().string();
    std::string error;
    std::unique_ptr<PtySession> s = PtySession::spawn(options, &error);
    ASSERT_TRUE(s) << error;
    ASSERT_TRUE(s->waitForText("your choice:", wait_ms)) << s->screen();
    s->sendText("C:\\" + dirName);
    s->sendKey(VTERM_KEY_ENTER);
    s->sendKey(VTERM_KEY_ENTER);
    const std::optional<int> status = s->waitForExit(wait_ms);
    if (!status)
        ::kill(-s->pid(), SIGKILL);
    ASSERT_TRUE(status) << s->screen();
    EXPECT_EQ(*status, 0) << s->screen();

    // Exactly the floppy, the parameter file on C:\ and the two programs in
    // the strange directory: no PWNED, nothing else made.
    std::set<fs::path> expected = {work.a(),
                                   work.c(),
                                   work.c() / dirName,
                                   work.c() / "BEACON.PAR",
                                   work.c() / dirName / "rigset",
                                   work.c() / dirName / "beacons"};
    for (const char* name : floppy)
        expected.insert(work.a() / name);
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(work.root()))
        found.insert(entry.path());
    EXPECT_EQ(found, expected) << s->screen();
    for (const char* program : {"rigset", "beacons"})
        EXPECT_EQ(readBytes(work.c() / dirName / program), readBytes(work.a() / program))
            << program;
}

INSTANTIATE_TEST_SUITE_P(Shell, StrangeTarget,
                         ::testing::Values("x && touch PWNED", "x || touch PWNED",
                                           "x | touch PWNED", "x > PWNED", "it's 'quoted'", "* ?"));

}  // namespace
}  // namespace beacons::reliability
