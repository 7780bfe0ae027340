// install on a pseudo-terminal: the distribution floppy in a temporary A:,
// an empty C:, and the field left in each way a user would leave it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/editor/editor_fixture.h"
#include "tests/support/pty_session.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtySession;
using testing::readBytes;
using testing::TempDrives;

constexpr int wait_ms = 10000;

// googletest builds a new fixture for each test, so every test starts with its own temporary
// drives. SetUp fills A:, install() runs the program against both drives, and same() compares what
// arrived on C: with the floppy.
class InstallerEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The floppy: what the build lays out as the distribution folder.
        for (const char* name : {"BEACON.PAR", "rigset", "beacons"}) {
            const fs::path from = fs::path(BEACONS_E2E_DIST_DIR) / name;
            // A fatal failure here also keeps the test body from running, so a missing build
            // product shows up as itself and not as a failed copy.
            ASSERT_TRUE(fs::exists(from)) << from;
            fs::copy_file(from, temp_.a() / name);
        }
    }

    // Runs install, types into the path field, then leaves the dialog.
    std::optional<int> install(const std::function<void(PtySession&)>& work) {
        PtyOptions options;
        options.argv = {std::string(BEACONS_E2E_BIN_DIR) + "/install"};
        // These variables stand in for the drive letters: a path such as C:\PROGS ends up under
        // temp_.c().
        options.env = {{"BEACONS_A", temp_.a().string()}, {"BEACONS_C", temp_.c().string()}};
        options.workDir = temp_.root().string();
        std::string error;
        // Kept in a member because the tests read the screen after install() has returned. A
        // second call replaces the former session.
        session_ = PtySession::spawn(options, &error);
        if (!session_) {
            // ADD_FAILURE, since the ASSERT_ macros return without a value and cannot be used in a
            // function that has a result.
            ADD_FAILURE() << error;
            return std::nullopt;
        }
        // No key is sent before the prompt is on the screen.
        if (!session_->waitForText("your choice:", wait_ms)) {
            ADD_FAILURE() << session_->screen();
            return std::nullopt;
        }
        work(*session_);
        std::optional<int> status = session_->waitForExit(wait_ms);
        // Output can still be on its way through the terminal when the program has ended; the
        // tests search the screen next.
        session_->waitForQuiet(100, 1000);
        return status;
    }
    bool same(const fs::path& copy, const char* original) const {
        // Existence is checked first, so a copy that was never made counts as different and is not
        // opened.
        return fs::exists(copy) && readBytes(copy) == readBytes(temp_.a() / original);
    }

    // Declared before session_ and therefore destroyed after it: the directories outlast the
    // session that uses them.
    TempDrives temp_;
    std::unique_ptr<PtySession> session_;
};

// The first Enter leaves the field with its proposed path, the second presses the OK button.
TEST_F(InstallerEndToEnd, ProposedPathCopiesEverythingToC) {
    const auto status = install([](PtySession& s) {
        s.sendKey(VTERM_KEY_ENTER);
        s.sendKey(VTERM_KEY_ENTER);
    });
    ASSERT_EQ(status, 0) << session_->screen();
    EXPECT_TRUE(same(temp_.c() / "BEACON.PAR", "BEACON.PAR"));
    EXPECT_TRUE(same(temp_.c() / "rigset", "rigset"));
    EXPECT_TRUE(same(temp_.c() / "beacons", "beacons"));
    // The dialog stays, with the copy messages under it.
    const std::string screen = session_->screen();
    EXPECT_NE(screen.find("INSTALL"), std::string::npos) << screen;
    EXPECT_NE(screen.find("The parameterfile BEACON.PAR will be copied to drive C:\\"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("1 file(s) copied"), std::string::npos) << screen;
}

// The typed text replaces the proposed path without any backspace. PROGS is created beforehand so
// that the path names a directory and the programs land inside it.
TEST_F(InstallerEndToEnd, TypedPathWithoutBackslashIsUsedAsTyped) {
    fs::create_directories(temp_.c() / "PROGS");
    const auto status = install([](PtySession& s) {
        s.sendText("C:\\PROGS");
        s.sendKey(VTERM_KEY_ENTER);
        s.sendKey(VTERM_KEY_ENTER);
    });
    ASSERT_EQ(status, 0) << session_->screen();
    EXPECT_TRUE(same(temp_.c() / "BEACON.PAR", "BEACON.PAR"));
    EXPECT_TRUE(same(temp_.c() / "PROGS" / "rigset", "rigset"));
    EXPECT_TRUE(same(temp_.c() / "PROGS" / "beacons", "beacons"));
}

// Three backspaces remove the three characters of the proposed C:\. The parameter file has a fixed
// target and still arrives; the programs are left without one, yet the exit status stays 0.
TEST_F(InstallerEndToEnd, EmptiedFieldCopiesOnlyTheParameterFile) {
    const auto status = install([](PtySession& s) {
        for (int i = 0; i < 3; ++i) {
            s.sendKey(VTERM_KEY_BACKSPACE);
        }
        s.sendKey(VTERM_KEY_ENTER);
        s.sendKey(VTERM_KEY_ENTER);
    });
    ASSERT_EQ(status, 0) << session_->screen();
    EXPECT_TRUE(same(temp_.c() / "BEACON.PAR", "BEACON.PAR"));
    EXPECT_FALSE(fs::exists(temp_.c() / "rigset"));
    EXPECT_FALSE(fs::exists(temp_.c() / "beacons"));
}

TEST_F(InstallerEndToEnd, EscCopiesAsOkDoes) {
    const auto status = install([](PtySession& s) { s.sendKey(VTERM_KEY_ESCAPE); });
    ASSERT_EQ(status, 0) << session_->screen();
    EXPECT_TRUE(same(temp_.c() / "rigset", "rigset"));
}

TEST_F(InstallerEndToEnd, ShellSyntaxInThePathRunsNothing) {
    for (const char* path : {"x;touch PWNED", "$(touch PWNED)", "C:\\x;touch PWNED",
                             "C:\\$(touch PWNED)", "C:\\`touch PWNED`", "\"C:\\\" & touch PWNED"}) {
        const auto status = install([path](PtySession& s) {
            s.sendText(path);
            s.sendKey(VTERM_KEY_ENTER);
            s.sendKey(VTERM_KEY_ENTER);
        });
        // All paths share one pair of drives, so files from earlier rounds are still there in
        // later ones.
        ASSERT_EQ(status, 0) << session_->screen();
        // At most a file with a strange name; no command ran.
        for (const auto& entry : fs::recursive_directory_iterator(temp_.root())) {
            // Compares the whole file name: a file called "x;touch PWNED" is allowed. The search
            // starts at the program's working directory, where a relative touch would leave its
            // file.
            EXPECT_NE(entry.path().filename(), "PWNED") << path;
        }
        const std::string_view typed = path;
        if (typed.starts_with("C:\\") && fs::exists(temp_.c() / typed.substr(3))) {
            EXPECT_TRUE(same(temp_.c() / typed.substr(3), "beacons")) << path;
        }
    }
}

}  // namespace
}  // namespace beacons
