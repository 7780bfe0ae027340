// The scan's progress in the terminal title, seen in the raw bytes beacons
// writes to a pseudo-terminal: the user's title saved before the first slot,
// one title per slot, and the saved one put back at the end or on a signal.
// A simulated transceiver under libfaketime keeps the run short.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace {

using beacons::testing::DriveFolders;
using beacons::testing::PtyOptions;
using beacons::testing::PtySession;
using beacons::testing::writeBytes;

constexpr const char* pushTitle = "\x1b[22;0t";
constexpr const char* popTitle = "\x1b[23;0t";
constexpr const char* titleStart = "\x1b]0;";

// Simulated transceiver (port "3"), screen output only, no clock step.
std::string simulationParameters() {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        std::string call = "DL" + std::to_string(k) + "AB    ";
        text += "\"" + call.substr(0, 6) + "\",\"Town          \"\r\n";
    }
    for (const char* f : {"14100000", "18110000", "21150000", "24930000", "28200000"}) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {"3", "1", "200", "1", "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

// The texts of all OSC 0 titles in the bytes, in order.
std::vector<std::string> titlesIn(const std::string& bytes) {
    std::vector<std::string> titles;
    for (std::size_t at = bytes.find(titleStart); at != std::string::npos;
         at = bytes.find(titleStart, at + 1)) {
        const std::size_t end = bytes.find('\a', at);
        if (end == std::string::npos) {
            break;
        }
        titles.push_back(bytes.substr(at + 4, end - at - 4));
    }
    return titles;
}

class ScanTitle : public ::testing::Test {
  protected:
    void SetUp() override { writeBytes(work_.c() / "BEACON.PAR", simulationParameters()); }

    std::unique_ptr<PtySession> start(int speed) {
        PtyOptions options;
        options.argv = {std::string(BEACONS_E2E_BIN_DIR) + "/beacons"};
        options.env = {{"TZ", "UTC"},
                       {"LD_PRELOAD", BEACONS_E2E_LIBFAKETIME},
                       {"FAKETIME", "@2026-12-22 11:59:58 x" + std::to_string(speed)},
                       {"FAKETIME_DONT_RESET", "1"},
                       {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                       {"BEACONS_A", work_.a().string()},
                       {"BEACONS_C", work_.c().string()},
                       {"BEACONS_HISTORY", ""}};
        std::string error;
        std::unique_ptr<PtySession> session = PtySession::spawn(options, &error);
        EXPECT_TRUE(session) << error;
        return session;
    }

    DriveFolders work_{"beacons-title"};
};

TEST_F(ScanTitle, EverySlotInTheTitleAndTheUsersTitleBackAtTheEnd) {
    std::unique_ptr<PtySession> session = start(100);
    ASSERT_TRUE(session);
    const std::optional<int> status = session->waitForExit(120000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    const std::string& out = session->output();
    const std::vector<std::string> titles = titlesIn(out);
    ASSERT_EQ(titles.size(), 90u);
    EXPECT_EQ(titles.front(), "beacons: band 1/5 beacon 1/18 (DL1AB) - 16 min left");
    EXPECT_EQ(titles[24], "beacons: band 2/5 beacon 7/18 (DL7AB) - 12 min left");
    EXPECT_EQ(titles.back(), "beacons: band 5/5 beacon 18/18 (DL18AB) - 1 min left");
    // Saved once before the first title, put back once after the last.
    const std::size_t push = out.find(pushTitle);
    ASSERT_NE(push, std::string::npos);
    EXPECT_EQ(out.find(pushTitle, push + 1), std::string::npos);
    EXPECT_LT(push, out.find(titleStart));
    const std::size_t pop = out.find(popTitle);
    ASSERT_NE(pop, std::string::npos);
    EXPECT_EQ(out.find(popTitle, pop + 1), std::string::npos);
    EXPECT_GT(pop, out.rfind(titleStart));
    // The screen is the scan's as ever: the last entry stands on it.
    EXPECT_NE(session->screen().find("DL18AB Town           28.200 MHz"), std::string::npos);
}

TEST_F(ScanTitle, ASignalDuringTheScanPutsTheUsersTitleBack) {
    // Ctrl-C typed at the terminal, and SIGTERM to the whole process group.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        std::unique_ptr<PtySession> session = start(20);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->waitForText("DL2AB", 60000)) << session->screen();
        ASSERT_NE(session->output().find(pushTitle), std::string::npos);
        if (sig == SIGINT) {
            session->sendBytes("\x03");
        } else {
            ::kill(-session->pid(), sig);
        }
        const std::optional<int> status = session->waitForExit(20000);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, 128 + sig);
        const std::string& out = session->output();
        const std::size_t pop = out.rfind(popTitle);
        ASSERT_NE(pop, std::string::npos);
        EXPECT_GT(pop, out.rfind(titleStart));
    }
}

}  // namespace
