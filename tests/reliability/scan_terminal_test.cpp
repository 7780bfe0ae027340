// The scanner on a terminal: the keyboard cannot steer the scan, every way
// out puts the terminal back, a child program gets it in its normal modes,
// and a terminal that stops reading holds back the screen only, never the
// transceiver's timetable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/pty_session.h"
#include "tests/support/rigsim_log.h"

namespace beacons::reliability {
namespace {

using testing::PtyOptions;
using testing::PtySession;

constexpr const char* popTitle = "\x1b[23;0t";
constexpr const char* titleStart = "\x1b]0;";

// C:\BEACON.PAR with the port and the clock step given, screen output only.
std::string parameters(const std::string& serialPort, const std::string& clockSync) {
    ParFile par = plainBeacons();
    par.serialPort = serialPort;
    par.outputChoice = "1";
    std::string text = parameterBytes(par);
    // The fifth setting, after the five frequencies, is the clock step.
    const std::string settings = "\"" + serialPort + "\"\r\n\"1\"\r\n\"200\"\r\n\"1\"\r\n\"0\"";
    const std::size_t at = text.find(settings);
    if (at != std::string::npos) {
        text.replace(at + settings.size() - 2, 1, clockSync);
    }
    return text;
}

bool echoes(const termios& t) {
    return (t.c_lflag & ECHO) != 0;
}
bool flowControl(const termios& t) {
    return (t.c_iflag & IXON) != 0;
}

class ScanTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    }

    // The simulated transceiver (no rigsim), sped up. libfaketime is preloaded
    // into beacons itself: a faketime wrapper would be the terminal's session
    // leader, and a signal to the group would end it and hang the terminal up
    // before beacons had put the title and the modes back.
    std::unique_ptr<PtySession> startSimulated(const std::string& clockSync, int speed) {
        writeBytes(work_.c() / "BEACON.PAR", parameters("3", clockSync));
        PtyOptions options;
        options.argv = {std::string(BEACONS_REL_BIN_DIR) + "/beacons"};
        options.env = {{"TZ", "UTC"},
                       {"LD_PRELOAD", BEACONS_REL_LIBFAKETIME},
                       {"FAKETIME", "@2026-12-22 11:59:58 x" + std::to_string(speed)},
                       {"FAKETIME_DONT_RESET", "1"},
                       {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                       {"BEACONS_A", work_.a().string()},
                       {"BEACONS_C", work_.c().string()}};
        std::string error;
        auto session = PtySession::spawn(options, &error);
        EXPECT_TRUE(session) << error;
        return session;
    }

    WorkDir work_{"terminal"};
};

// Typed text stays out of the result lines and neither Ctrl-S nor Ctrl-Z
// stops the scan; Ctrl-C still ends it; the terminal's modes come back at the end.
TEST_F(ScanTerminal, KeysDoNothingButCtrlC) {
    auto session = startSimulated("0", 20);
    ASSERT_TRUE(session);
    const termios before = session->modes();
    ASSERT_TRUE(echoes(before) && flowControl(before));
    ASSERT_TRUE(session->waitForText("DL2AB", 60000)) << session->screen();
    EXPECT_FALSE(echoes(session->modes()));
    EXPECT_FALSE(flowControl(session->modes()));
    EXPECT_NE(session->modes().c_lflag & ISIG, 0u);

    session->sendBytes("\x13\x1atyped\r");  // Ctrl-S, Ctrl-Z, then text
    ASSERT_TRUE(session->waitForText("DL5AB", 20000)) << "Ctrl-S froze the scan:\n"
                                                      << session->screen();
    EXPECT_EQ(session->screen().find("typed"), std::string::npos) << session->screen();

    session->sendBytes("\x03");
    ASSERT_EQ(session->waitForExit(20000), 128 + SIGINT);
    EXPECT_TRUE(echoes(session->modes()));
    EXPECT_TRUE(flowControl(session->modes()));
}

// Every signal whose default ends the program puts the user's title and the
// terminal's modes back.
TEST_F(ScanTerminal, EverySignalPutsTheTitleAndTheModesBack) {
    for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        auto session = startSimulated("0", 20);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->waitForText("DL2AB", 60000)) << session->screen();
        ::kill(-session->pid(), sig);
        ASSERT_EQ(session->waitForExit(20000), 128 + sig);
        const std::string& out = session->output();
        const std::size_t pop = out.rfind(popTitle);
        ASSERT_NE(pop, std::string::npos);
        EXPECT_GT(pop, out.rfind(titleStart));
        EXPECT_TRUE(echoes(session->modes()));
        EXPECT_TRUE(flowControl(session->modes()));
    }
}

// True when every process of the group is stopped (state T in /proc).
bool allStopped(int group) {
    int members = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        std::getline(file, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        char state = '?';
        int parent = 0, pgrp = 0;
        fields >> state >> parent >> pgrp;
        if (pgrp != group) {
            continue;
        }
        ++members;
        if (state != 'T') {
            return false;
        }
    }
    return members > 0;
}

// SIGTSTP (a shell's job control) puts the user's title and modes back and
// stops the scan; fg takes the terminal again, quiet and with the scan's title.
TEST_F(ScanTerminal, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    writeBytes(work_.c() / "BEACON.PAR", parameters("3", "0"));
    PtyOptions options;
    options.argv = {"/bin/bash",
                    "-c",
                    "set -m; \"$@\"; echo \"stopped:$?\"; read; fg >/dev/null",
                    "job",
                    BEACONS_REL_FAKETIME,
                    "-f",
                    "@2026-12-22 11:59:58 x20",
                    std::string(BEACONS_REL_BIN_DIR) + "/beacons"};
    options.env = {{"TZ", "UTC"},
                   {"FAKETIME_DONT_RESET", "1"},
                   {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                   {"BEACONS_A", work_.a().string()},
                   {"BEACONS_C", work_.c().string()}};
    std::string error;
    auto shell = PtySession::spawn(options, &error);
    ASSERT_TRUE(shell) << error;
    ASSERT_TRUE(shell->waitForText("DL2AB", 60000)) << shell->screen();
    EXPECT_FALSE(echoes(shell->modes()));

    const int job = shell->foregroundGroup();  // the job bash made for the scan
    ASSERT_GT(job, 0);
    ASSERT_NE(job, shell->pid());
    ::kill(-job, SIGTSTP);
    ASSERT_TRUE(shell->waitForText("stopped:148", 20000)) << shell->screen();
    const std::size_t stopped = shell->output().find("stopped:148");
    const std::string beforeStop = shell->output().substr(0, stopped);
    const std::size_t pop = beforeStop.rfind(popTitle);
    ASSERT_NE(pop, std::string::npos) << "the user's title back";
    EXPECT_GT(pop, beforeStop.rfind(titleStart));

    // fg once every process of the job has stopped (a continue that came
    // before the stop would be lost on it): quiet again, the scan's title
    // saved and shown again.
    for (int i = 0; i < 200 && !allStopped(job); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(allStopped(job));
    shell->sendBytes("\r");
    auto afterStop = [&] { return shell->output().substr(stopped); };
    // Up to 20 s: a sanitizer build on a busy machine takes its time to
    // come back.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (afterStop().find(titleStart) == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
        shell->waitForQuiet(20, 100);
    }
    EXPECT_NE(afterStop().find("\x1b[22;0t"), std::string::npos);
    EXPECT_NE(afterStop().find(titleStart), std::string::npos);
    EXPECT_FALSE(echoes(shell->modes()));
    shell->sendBytes("\x03");
    ASSERT_TRUE(shell->waitForExit(20000));
    EXPECT_TRUE(echoes(shell->modes()));
}

// TIME (the clock set by hand) gets the terminal with echo on; the scan then
// runs quiet again.
TEST_F(ScanTerminal, ChildProgramGetsTheNormalModes) {
    auto session = startSimulated("3", 20);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->waitForText("Enter new time:", 20000)) << session->screen();
    EXPECT_TRUE(echoes(session->modes()));
    EXPECT_TRUE(flowControl(session->modes()));
    session->sendBytes("\r");
    ASSERT_TRUE(session->waitForText("DL1AB", 60000)) << session->screen();
    EXPECT_FALSE(echoes(session->modes()));
    session->sendBytes("\x03");
    ASSERT_EQ(session->waitForExit(20000), 128 + SIGINT);
    EXPECT_TRUE(echoes(session->modes()));
}

// The terminal stops reading in mid-scan, with its buffer full, for 30 real
// seconds (ten minutes of scan time): every command still keeps its moment,
// and the screen catches up afterwards.
TEST_F(ScanTerminal, StalledTerminalDoesNotDelayTheTransceiver) {
    constexpr int speed = 20;
    constexpr double lateness_s = 0.5;
    writeBytes(work_.c() / "BEACON.PAR", parameters("1", "0"));
    PtyOptions options;
    options.argv = {BEACONS_REL_PTY_RUNNER, "--on-terminal",       BEACONS_REL_BIN_DIR,
                    work_.root().string(),  "2026-12-22 11:59:57", std::to_string(speed)};
    std::string error;
    auto session = PtySession::spawn(options, &error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->waitForText("DL3AB", 60000)) << session->screen();

    // A second writer fills what the terminal has not read yet with NULs
    // (a terminal shows nothing for them), so the next write would block.
    const int slave = ::open(session->slavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    const std::string nuls(4096, '\0');
    std::size_t filled = 0;
    for (ssize_t n = 0; (n = ::write(slave, nuls.data(), nuls.size())) > 0;) {
        filled += static_cast<std::size_t>(n);
    }
    ::close(slave);
    EXPECT_GT(filled, 0u);
    std::this_thread::sleep_for(std::chrono::seconds(30));  // the stall itself

    const std::optional<int> status = session->waitForExit(120000);
    ASSERT_TRUE(status) << session->screen();
    EXPECT_EQ(*status, 0) << session->screen();
    EXPECT_NE(session->screen().find("DL18AB Town 18"), std::string::npos) << session->screen();

    const std::vector<testing::RigsimLogLine> log =
        testing::readRigsimLog(work_.root() / "rigsim.log");
    ASSERT_EQ(log.size(), 7u + 5u + 90u * 11u);
    std::size_t i = 7;  // PS1; AI0; ID; FR0; MD3; AN1; FW0020;
    const double cycleStart_s = std::floor(log[i].time_s / 180) * 180;
    for (int slot = 0; slot < 90; ++slot) {
        const double t = cycleStart_s + 190.0 * (slot / 18) + 10.0 * (slot % 18);
        auto expectAt = [&](double ideal_s, const char* what) {
            ASSERT_LT(i, log.size());
            EXPECT_GE(log[i].time_s, ideal_s) << what << " of slot " << slot;
            EXPECT_LT(log[i].time_s, ideal_s + lateness_s) << what << " of slot " << slot;
            ++i;
        };
        if (slot % 18 == 0) {
            expectAt(t, "tuning");
        }
        for (int q = 0; q < 10; ++q) {
            expectAt(t + 3.0 + 0.1 * q, "sample");
        }
        expectAt(t + 8.0, "noise query");
    }
}

// A second scanner started on the port of a running scan is refused at once
// with the "in use" line naming the holder, and the running scan goes on
// untouched: the port is held by its lock file between exchanges too.
TEST(TwoScanners, SecondFindsThePortHeldAndTheFirstIsUntouched) {
    ASSERT_EQ(::access("/run/lock", W_OK), 0) << "the lock directory must be writable";
    WorkDir first("first-scan");
    WorkDir second("second-scan");
    writeBytes(first.c() / "BEACON.PAR", parameters("1", "0"));
    writeBytes(second.c() / "BEACON.PAR", parameters("1", "0"));
    const std::string runner = std::string(BEACONS_REL_PTY_RUNNER) + " --to-files '" +
                               BEACONS_REL_BIN_DIR + "' '" + first.root().string() +
                               "' '2026-12-22 11:59:57' 40";
    std::thread scan([&] { EXPECT_EQ(std::system(runner.c_str()), 0); });

    // Well into the scan: the first slots' queries are in rigsim's log.
    const fs::path log = first.root() / "rigsim.log";
    for (int i = 0; i < 1200 && splitLines(readBytes(log), "\n").size() < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(splitLines(readBytes(log), "\n").size(), 40u);
    std::string device = readBytes(first.root() / "path");
    device.erase(device.find_last_not_of('\n') + 1);

    const fs::path err = second.root() / "err.txt";
    const std::string command = "BEACONS_A='" + second.a().string() + "' BEACONS_C='" +
                                second.c().string() + "' BEACONS_COM1='" + device + "' '" +
                                BEACONS_REL_BIN_DIR + "/beacons' </dev/null >/dev/null 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readBytes(err).rfind(
                  "beacons: COM1 (" + device + ") is in use by another program (process ", 0),
              0u)
        << readBytes(err);

    scan.join();
    EXPECT_EQ(readBytes(first.root() / "status"), "0\n") << readBytes(first.root() / "err.txt");
    EXPECT_EQ(readBytes(first.root() / "err.txt"), "");
    const std::vector<testing::RigsimLogLine> lines = testing::readRigsimLog(log);
    EXPECT_EQ(lines.size(), 7u + 5u + 90u * 11u) << "only the first scan's commands";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const testing::RigsimLogLine& l) { return l.command == "ID;"; }),
              1);
}

}  // namespace
}  // namespace beacons::reliability
