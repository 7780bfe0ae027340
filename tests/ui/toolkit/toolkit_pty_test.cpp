// The toolkit on a real pseudo-terminal: a small dialog program driven
// through libvterm, its screen read back as text.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "tests/support/pty_session.h"

namespace beacons {
namespace {

using testing::PtyOptions;
using testing::PtySession;

constexpr int replyTimeout_ms = 5000;

std::unique_ptr<PtySession> startDemo(int rows = 25, int cols = 80, std::string mode = "",
                                      std::map<std::string, std::string> env = {}) {
    PtyOptions options;
    options.env = std::move(env);
    options.argv = {DIALOG_DEMO_PATH};
    if (!mode.empty()) {
        options.argv.push_back(mode);
    }
    options.rows = rows;
    options.cols = cols;
    std::string error;
    auto session = PtySession::spawn(options, &error);
    EXPECT_NE(session, nullptr) << error;
    return session;
}

// The dialog is 10 x 50, centred: corner at row 8, column 16.
constexpr int dialogTop = 8;
constexpr int dialogLeft = 16;

TEST(ToolkitOnAPty, FormIsFilledAndTheTerminalRestored) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms)) << demo->screen();
    EXPECT_EQ(demo->row(dialogTop).substr(0, dialogLeft - 1), std::string(dialogLeft - 1, ' '));
    EXPECT_NE(demo->row(dialogTop).find("╔═"), std::string::npos);
    EXPECT_NE(demo->row(dialogTop).find(" Demo "), std::string::npos);
    EXPECT_NE(demo->row(dialogTop + 2).find("Name:    ABC"), std::string::npos) << demo->screen();

    demo->sendText("Hello");
    demo->sendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(demo->waitForText("Hello", replyTimeout_ms));
    demo->sendKey(VTERM_KEY_DOWN);
    demo->sendKey(VTERM_KEY_ENTER);  // High chosen; the focus goes to OK
    ASSERT_TRUE(demo->waitForText("(•) High", replyTimeout_ms)) << demo->screen();
    ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
    // The waiting button has a background of its own.
    EXPECT_NE(demo->backgroundIndex(dialogTop + 7, dialogLeft + 22),
              demo->backgroundIndex(dialogTop + 5, dialogLeft + 5));
    demo->sendKey(VTERM_KEY_ENTER);

    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=Hello band=2 at 8,16"), std::string::npos)
        << demo->screen();
    EXPECT_EQ(demo->screen().find("Demo"), std::string::npos) << "the window is closed";
    EXPECT_EQ(demo->output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
    const std::size_t mouseOff = demo->output().rfind("\x1b[?1002l");
    ASSERT_NE(mouseOff, std::string::npos);
    EXPECT_NE(demo->output().find("\x1b[?25h", mouseOff), std::string::npos);
    EXPECT_TRUE(demo->cursorVisible());
}

TEST(ToolkitOnAPty, LoneEscLeavesWithTheEditKept) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    demo->sendKey(VTERM_KEY_BACKSPACE);
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=AB band=0"), std::string::npos) << demo->screen();
}

TEST(ToolkitOnAPty, MouseClickPressesTheButton) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    const std::string at = std::to_string(dialogLeft + 22) + ";" + std::to_string(dialogTop + 7);
    demo->sendBytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=ABC band=0"), std::string::npos) << demo->screen();
}

TEST(ToolkitOnAPty, DraggedWindowReportsItsNewCorner) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    demo->sendBytes("\x1b[<0;20;8M\x1b[<32;14;3M\x1b[<0;14;3m");
    ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
    EXPECT_NE(demo->row(3).find("Demo"), std::string::npos) << demo->screen();
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("at 3,10"), std::string::npos) << demo->screen();
}

TEST(ToolkitOnAPty, ResizeKeepsTheDialogWorking) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    demo->resize(30, 100);
    ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
    EXPECT_NE(demo->screen().find("Esc leaves"), std::string::npos) << demo->screen();
    demo->sendText("Z");
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=Z band=0"), std::string::npos) << demo->screen();
}

// A paste of 500 characters into the 10-character name field: 490 are
// refused, and the terminal hears one bell for the whole burst. A key typed
// on its own later rings again.
TEST(ToolkitOnAPty, BurstOfRefusedKeysBeepsOnce) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    const auto bells = [&] {
        const std::string& out = demo->output();
        return std::count(out.begin(), out.end(), '\a');
    };
    ASSERT_EQ(bells(), 0);
    demo->sendBytes(std::string(500, 'x'));
    ASSERT_TRUE(demo->waitForText("Name:    xxxxxxxxxx", replyTimeout_ms)) << demo->screen();
    ASSERT_TRUE(demo->waitForQuiet(200, replyTimeout_ms));
    EXPECT_EQ(bells(), 1);
    demo->sendBytes("y");
    ASSERT_TRUE(demo->waitForQuiet(200, replyTimeout_ms));
    EXPECT_EQ(bells(), 2);
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=xxxxxxxxxx band=0"), std::string::npos) << demo->screen();
}

// Shrunk below 80 x 25 while the dialog is open, the terminal shows the
// size message instead of a clipped dialog; made large enough again, the
// dialog is back whole, with the edit made before.
TEST(ToolkitOnAPty, ShrunkTerminalShowsTheSizeMessageUntilLargeEnough) {
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    demo->sendText("Hi");
    ASSERT_TRUE(demo->waitForText("Name:    Hi", replyTimeout_ms)) << demo->screen();
    for (const auto& [rows, cols] : {std::pair{20, 80}, std::pair{25, 60}}) {
        demo->resize(rows, cols);
        ASSERT_TRUE(demo->waitForText("at least 80 columns and 25 rows", replyTimeout_ms))
            << demo->screen();
        ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
        EXPECT_EQ(demo->screen().find("Demo"), std::string::npos) << demo->screen();
        EXPECT_EQ(demo->screen().find("Esc leaves"), std::string::npos) << demo->screen();
    }
    demo->resize(25, 80);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms)) << demo->screen();
    ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
    EXPECT_EQ(demo->screen().find("at least 80"), std::string::npos) << demo->screen();
    EXPECT_NE(demo->row(dialogTop).find(" Demo "), std::string::npos) << demo->screen();
    EXPECT_NE(demo->row(dialogTop + 2).find("Name:    Hi"), std::string::npos) << demo->screen();
    EXPECT_NE(demo->row(dialogTop + 9).find("╚"), std::string::npos) << demo->screen();
    demo->sendText("!");
    demo->sendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(demo->waitForQuiet(100, replyTimeout_ms));
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("name=Hi! band="), std::string::npos) << demo->screen();
}

// Under a locale that is not UTF-8 the dialog is drawn in ASCII, which any
// terminal shows; nothing above 0x7F is written.
TEST(ToolkitOnAPty, NonUtf8LocaleGetsTheAsciiForms) {
    auto demo = startDemo(25, 80, "", {{"LC_ALL", "C"}, {"LANG", "C"}});
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms)) << demo->screen();
    EXPECT_NE(demo->row(dialogTop).find("+======"), std::string::npos) << demo->screen();
    EXPECT_NE(demo->row(dialogTop + 2).find("|"), std::string::npos) << demo->screen();
    demo->sendKey(VTERM_KEY_ENTER);
    demo->sendKey(VTERM_KEY_ENTER);  // the band group: Low chosen
    ASSERT_TRUE(demo->waitForText("(*) Low", replyTimeout_ms)) << demo->screen();
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    for (const char c : demo->output()) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << demo->screen();
    }
}

// The row just below the lowest one that shows anything, a window's shadow
// included: where a normal end leaves the cursor.
int rowBelowContent(const PtySession& session) {
    int lowest = 0;
    for (int r = 1; r <= 25; ++r) {
        bool shows = !session.row(r).empty();
        for (int c = 1; c <= 80 && !shows; ++c) {
            shows = session.backgroundIndex(r, c) != -1;
        }
        if (shows) {
            lowest = r;
        }
    }
    return lowest + 1;
}

bool cookedModes(const termios& t) {
    return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
}

// Ctrl-C typed, and every signal whose default ends a program: each ends it
// as that signal, with the modes back, mouse reporting off, the cursor on and
// standing below the dialog.
class FatalSignal : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        const rlimit noCore{0, 0};  // SIGQUIT and friends would leave a core file
        ::setrlimit(RLIMIT_CORE, &noCore);
    }
};

TEST_P(FatalSignal, EndsTheProgramWithTheTerminalRestored) {
    const int sig = GetParam();
    auto demo = startDemo();
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    ASSERT_TRUE(demo->waitForQuiet(50, replyTimeout_ms));
    ASSERT_FALSE(cookedModes(demo->modes()));
    if (sig == SIGINT) {
        demo->sendBytes("\x03");
    } else {
        ::kill(demo->pid(), sig);
    }
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 128 + sig);
    const std::size_t mouseOff = demo->output().rfind("\x1b[?1002l");
    ASSERT_NE(mouseOff, std::string::npos);
    EXPECT_EQ(demo->output().find("\x1b[?1002h", mouseOff), std::string::npos);
    EXPECT_NE(demo->output().find("\x1b[?25h", mouseOff), std::string::npos);
    EXPECT_TRUE(demo->cursorVisible());
    EXPECT_TRUE(cookedModes(demo->modes()));
    EXPECT_EQ(demo->cursor().row, rowBelowContent(*demo)) << demo->screen();
    EXPECT_EQ(demo->cursor().col, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGPIPE, SIGVTALRM, SIGRTMIN + 1));

// A child program gets an ordinary terminal with the dialog left as it was,
// and what it writes stays: the toolkit moves nothing when it ends.
TEST(ToolkitOnAPty, ReleasedTerminalIsLeftToTheChild) {
    auto demo = startDemo(25, 80, "child");
    ASSERT_TRUE(demo);
    ASSERT_TRUE(demo->waitForText("Esc leaves", replyTimeout_ms));
    demo->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 0);
    EXPECT_NE(demo->screen().find("Demo"), std::string::npos) << demo->screen();
    const std::size_t child = demo->output().find("child output");
    ASSERT_NE(child, std::string::npos);
    EXPECT_EQ(demo->output().find("\x1b[", child), std::string::npos);
    EXPECT_NE(demo->output().rfind("\x1b[?1002l", child), std::string::npos);
    EXPECT_TRUE(demo->cursorVisible());
}

TEST(ToolkitOnAPty, SmallTerminalGetsAMessageInsteadOfADialog) {
    auto demo = startDemo(20, 80);
    ASSERT_TRUE(demo);
    ASSERT_EQ(demo->waitForExit(replyTimeout_ms), 1);
    EXPECT_NE(demo->screen().find("at least 80 columns and 25 rows"), std::string::npos)
        << demo->screen();
}

}  // namespace
}  // namespace beacons

namespace beacons {
namespace {

// The first child of a process, from /proc; -1 when it has none yet.
int childOf(int pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    int child = -1;
    children >> child;
    return child;
}

// SIGTSTP from outside: the program puts the terminal back and stops; on
// SIGCONT it takes the terminal again and draws the dialog anew. A shell with
// job control runs it, so the stop is a real one that the shell reports.
TEST(ToolkitOnAPty, StopPutsTheTerminalBackAndContinueRedraws) {
    PtyOptions options;
    options.argv = {"/bin/bash", "-c",
                    "set -m; \"$0\"; echo \"stopped:$?\"; fg >/dev/null; echo \"ended:$?\"",
                    DIALOG_DEMO_PATH};
    std::string error;
    auto shell = PtySession::spawn(options, &error);
    ASSERT_TRUE(shell) << error;
    ASSERT_TRUE(shell->waitForText("Esc leaves", replyTimeout_ms)) << shell->screen();
    ASSERT_TRUE(shell->waitForQuiet(50, replyTimeout_ms));
    const int demo = childOf(shell->pid());
    ASSERT_GT(demo, 0);
    ASSERT_FALSE(cookedModes(shell->modes()));

    ::kill(demo, SIGTSTP);
    ASSERT_TRUE(shell->waitForText("stopped:148", replyTimeout_ms)) << shell->screen();
    const std::size_t stopped = shell->output().find("stopped:148");
    const std::size_t mouseOff = shell->output().rfind("\x1b[?1002l", stopped);
    ASSERT_NE(mouseOff, std::string::npos);
    EXPECT_EQ(shell->output().substr(mouseOff, stopped - mouseOff).find("\x1b[?1002h"),
              std::string::npos);
    EXPECT_NE(shell->output().find("\x1b[?25h", mouseOff), std::string::npos);

    // fg continues it: raw mode and mouse reporting again, and the dialog
    // drawn over what the shell wrote.
    auto afterStop = [&] { return shell->output().substr(stopped); };
    for (int i = 0; i < 100 && afterStop().find("Esc leaves") == std::string::npos; ++i) {
        shell->waitForQuiet(20, 100);
    }
    EXPECT_NE(afterStop().find("Esc leaves"), std::string::npos) << "the dialog is drawn anew";
    EXPECT_NE(afterStop().find("\x1b[?1002h"), std::string::npos);
    ASSERT_TRUE(shell->waitForQuiet(50, replyTimeout_ms));
    EXPECT_NE(shell->row(dialogTop).find(" Demo "), std::string::npos) << shell->screen();
    EXPECT_FALSE(cookedModes(shell->modes()));
    shell->sendText("Q");
    shell->sendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(shell->waitForText("ended:0", replyTimeout_ms)) << shell->screen();
    EXPECT_NE(shell->screen().find("name=Q band=0"), std::string::npos) << shell->screen();
}

}  // namespace
}  // namespace beacons
