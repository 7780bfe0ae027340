// Every fault rigsim can play, against the real beacons on a pty under
// libfaketime, with what the user must see in one table: the readings, the
// message, the exit status, a terminal left in its normal modes, and an end
// within a hard timeout.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/reliability_support.h"
#include "tests/support/process_tree.h"
#include "tests/support/pty_session.h"
#include "tests/support/rigsim_log.h"

namespace beacons::reliability {
namespace {

using beacons::testing::PtyOptions;
using beacons::testing::PtySession;

constexpr const char* fakedStart = "2026-12-22 11:59:57";
// Twenty times real time keeps the 0.1 s sample spacing at 5 ms real; much
// faster and a busy machine shifts queries past their replies.
constexpr int speedUp = 20;
constexpr int slotCount = 90;
constexpr int identifyCommands = 7;  // PS1; AI0; ID; FR0; MD3; AN1; FW0020;
constexpr double refusedWait_s = 20.0;
// Real seconds: a full scan takes about 50 s, more under a sanitizer; past
// this the program counts as hung.
constexpr int hangLimit_ms = 150000;

enum class Message {
    Refused,    // "wrong or missing transceiver" / "program aborted" at rows 8-9
    ErrorLine,  // one "beacons: ..." line
    None,       // the scan ran to its end
};

enum class Readings {
    NoFile,        // no A:\BEACON.TXT at all
    Answered,      // every entry holds what the transceiver answered
    Shifted,       // 90 entries, read from the wrong places of prefixed replies
    SilentFrom,    // answered up to silentSlot, then "00/--"
    MeasuredSoFar  // only the silentSlot slots finished before the fault
};

struct FaultRow {
    const char* name;
    std::vector<std::string> rigsimOptions;
    Readings readings = Readings::NoFile;
    int silentSlot = 0;
    Message message = Message::None;
    int exitStatus = 0;
    std::size_t commandsLogged = 0;  // 0: not checked
};

// Commands up to and including slot k's noise query: the tuning at each band
// start, ten signal queries and one noise query per slot.
constexpr std::size_t commandsThroughSlot(int k) {
    return static_cast<std::size_t>(identifyCommands + (k + 1) * 11 + k / 18 + 1);
}

// clang-format off
const FaultRow faultTable[] = {
    // name                         rigsim options                   readings         from  message              exit  commands
    {"NoFault",                    {},                               Readings::Answered,   0, Message::None,      0, commandsThroughSlot(89)},
    {"WrongIdentity",              {"--identity", "ID019;"},         Readings::NoFile,     0, Message::Refused,   2, 7},
    // "?;ID015;" still ends in the identity, so the scan runs; its fixed reply
    // positions then read the prefixed S-meter replies off by the prefix.
    {"PrefixError",                {"--prefix-error"},               Readings::Shifted,    0, Message::None,      0, commandsThroughSlot(89)},
    {"NoReply",                    {"--no-reply"},                   Readings::NoFile,     0, Message::Refused,   2, 7},
    // Later than the longest identification pause (1.3 s).
    {"LateBeyondPause",            {"--late-ms", "1500"},            Readings::NoFile,     0, Message::Refused,   2, 7},
    // The tenth signal reply must still beat the read 0.1 s after its query:
    // 30 ms late leaves 70 faked ms, several real ms at the test's speed-up.
    {"LateButInTime",              {"--late-ms", "30"},              Readings::Answered,   0, Message::None,      0, commandsThroughSlot(89)},
    {"Garbage",                    {"--garbage"},                    Readings::NoFile,     0, Message::Refused,   2, 7},
    {"SilentDuringIdentification", {"--silent-after", "2"},          Readings::NoFile,     0, Message::Refused,   2, 7},
    // Silent from slot 3's first signal query on.
    {"SilentMidScan",              {"--silent-after", std::to_string(commandsThroughSlot(2))},
                                                                     Readings::SilentFrom, 3, Message::None,      0, commandsThroughSlot(89)},
    // Gone after the identity query: the next command finds no device.
    {"VanishDuringIdentification", {"--exit-after", "3"},            Readings::NoFile,     0, Message::ErrorLine, 1, 3},
    // Gone after slot 1's noise query.
    {"VanishMidScan",              {"--exit-after", "30"},           Readings::MeasuredSoFar, 1, Message::ErrorLine, 1, 30},
};
// clang-format on

using LogLine = testing::RigsimLogLine;

// "ss/nn" of every slot as the transceiver's plain answers make it; empty
// when a reply was withheld.
std::vector<std::string> answeredReadings(const std::vector<LogLine>& log) {
    std::vector<std::string> readings;
    std::size_t i = identifyCommands;
    // What the reply meant, without an error mark in front.
    auto plain = [](const std::string& reply) {
        return reply.rfind("?;", 0) == 0 ? reply.substr(2) : reply;
    };
    auto value = [&](const std::string& reply) -> int {
        return plain(reply).size() == 7 ? std::atoi(plain(reply).substr(4, 2).c_str()) : -1;
    };
    for (int slot = 0; slot < slotCount && i < log.size(); ++slot) {
        if (slot % 18 == 0) {
            ++i;  // the tuning
        }
        int signal = 0;
        bool withheld = false;
        for (int q = 0; q < 10 && i < log.size(); ++q, ++i) {
            withheld = withheld || log[i].reply == "SILENT";
            signal = std::max(signal, value(log[i].reply));
        }
        if (i >= log.size()) {
            break;
        }
        const std::string noise = plain(log[i++].reply);
        char text[8];
        std::snprintf(text, sizeof text, "%02d/", signal);
        readings.push_back(withheld || noise == "SILENT" ? "" : text + noise.substr(4, 2));
    }
    return readings;
}

// The readings "S/N" of each entry of A:\BEACON.TXT, as the entry writes
// them; a line that is no entry stands as it is.
std::vector<std::string> fileReadings(const fs::path& path) {
    std::vector<std::string> readings;
    for (const std::string& line : splitLines(readBytes(path), "\r\n")) {
        const std::optional<std::string_view> quoted = quotedEntry(line);
        const std::optional<ResultEntry> entry =
            quoted ? parseResultEntry(*quoted) : std::optional<ResultEntry>();
        readings.push_back(entry && entry->signal ? twoDigits(*entry->signal) + "/" + entry->noise
                                                  : line);
    }
    return readings;
}

bool terminalInNormalModes(const std::string& sttyText) {
    std::istringstream words(sttyText);
    bool icanon = false, echo = false;
    for (std::string w; words >> w;) {
        if (w.back() == ';') {
            w.pop_back();
        }
        icanon = icanon || w == "icanon";
        echo = echo || w == "echo";
        if (w == "-icanon" || w == "-echo") {
            return false;
        }
    }
    return icanon && echo;
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {
  protected:
    void run() {
        PtyOptions options;
        options.argv = {BEACONS_REL_PTY_RUNNER, "--on-terminal", BEACONS_REL_BIN_DIR,
                        work_.root().string(),  fakedStart,      std::to_string(speedUp)};
        for (const std::string& o : GetParam().rigsimOptions) {
            options.argv.push_back(o);
        }
        writeBytes(work_.c() / "BEACON.PAR", parameterBytes(plainBeacons()));
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        session_ = PtySession::spawn(options, &error);
        ASSERT_TRUE(session_) << error;
        status_ = session_->waitForExit(hangLimit_ms);
        elapsed_s_ =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!status_) {
            ::kill(-session_->pid(), SIGKILL);  // the runner, rigsim and beacons
        }
        session_->waitForQuiet(100, 2000);
    }

    WorkDir work_{std::string("fault-") + GetParam().name};
    std::unique_ptr<PtySession> session_;
    std::optional<int> status_;
    double elapsed_s_ = 0;
};

TEST_P(FaultTable, OutcomeAsTheTableSays) {
    const FaultRow& row = GetParam();
    run();
    ASSERT_TRUE(status_) << "no end within " << hangLimit_ms << " ms:\n" << session_->screen();
    ASSERT_NE(*status_, 99) << "rigsim did not start";
    EXPECT_EQ(*status_, row.exitStatus) << session_->screen();

    // The message.
    const std::string screen = session_->screen();
    const std::size_t errorLines = [&] {
        std::size_t n = 0;
        for (int r = 1; r <= 25; ++r) {
            n += session_->row(r).rfind("beacons: ", 0) == 0;
        }
        return n;
    }();
    switch (row.message) {
        case Message::Refused:
            EXPECT_EQ(session_->row(8), " wrong or missing transceiver") << screen;
            EXPECT_EQ(session_->row(9), "program aborted") << screen;
            // What came back, naming the port and its device.
            if (std::string(row.name) == "WrongIdentity") {
                EXPECT_EQ(session_->row(10).rfind("received \"ID019;\" from COM1 (/dev/pts/", 0),
                          0u)
                    << screen;
            } else if (std::string(row.name) == "NoReply" ||
                       std::string(row.name) == "SilentDuringIdentification") {
                EXPECT_EQ(session_->row(10).rfind("no reply from COM1 (/dev/pts/", 0), 0u)
                    << screen;
            } else {
                EXPECT_NE(session_->row(10).find(" from COM1 (/dev/pts/"), std::string::npos)
                    << screen;
            }
            EXPECT_GE(elapsed_s_ * speedUp, refusedWait_s * 0.9) << "the 20 s wait was cut short";
            EXPECT_EQ(errorLines, 0u) << screen;
            break;
        case Message::ErrorLine:
            EXPECT_EQ(errorLines, 1u) << screen;
            EXPECT_NE(screen.find("has gone away"), std::string::npos) << screen;
            break;
        case Message::None:
            EXPECT_EQ(errorLines, 0u) << screen;
            EXPECT_EQ(screen.find("wrong or missing transceiver"), std::string::npos) << screen;
            break;
    }

    // The terminal as it was: cursor shown, line discipline cooked.
    EXPECT_TRUE(session_->cursorVisible());
    const std::string stty = readBytes(work_.root() / "stty.txt");
    EXPECT_TRUE(terminalInNormalModes(stty)) << stty;

    // What the transceiver was asked, and the readings.
    const std::vector<LogLine> log = testing::readRigsimLog(work_.root() / "rigsim.log");
    if (row.commandsLogged != 0) {
        EXPECT_EQ(log.size(), row.commandsLogged);
    }
    const fs::path resultFile = work_.a() / "BEACON.TXT";
    if (row.readings == Readings::NoFile) {
        EXPECT_FALSE(fs::exists(resultFile));
        return;
    }
    const std::vector<std::string> got = fileReadings(resultFile);
    if (row.readings == Readings::MeasuredSoFar) {
        EXPECT_EQ(got.size(), static_cast<std::size_t>(row.silentSlot));
        return;
    }
    ASSERT_EQ(got.size(), static_cast<std::size_t>(slotCount));
    const std::vector<std::string> answered = answeredReadings(log);
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(slotCount));
    int differing = 0;
    for (std::size_t slot = 0; slot < got.size(); ++slot) {
        switch (row.readings) {
            case Readings::Answered:
                EXPECT_EQ(got[slot], answered[slot]) << "slot " << slot;
                break;
            case Readings::SilentFrom:
                EXPECT_EQ(got[slot],
                          static_cast<int>(slot) < row.silentSlot ? answered[slot] : "00/--")
                    << "slot " << slot;
                break;
            case Readings::Shifted:
                differing += got[slot] != answered[slot];
                break;
            case Readings::NoFile:
            case Readings::MeasuredSoFar:
                break;
        }
    }
    if (row.readings == Readings::Shifted) {
        EXPECT_GT(differing, slotCount / 2) << "the prefix did not shift the readings";
    }
}

INSTANTIATE_TEST_SUITE_P(Rigsim, FaultTable, ::testing::ValuesIn(faultTable),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             return std::string(info.param.name);
                         });

// SIGTERM to beacons alone (not its wrappers, not rigsim) once slot 18 is on
// the screen: both outputs hold exactly the entries finished by then, as the
// transceiver answered them, the error line says how many, and the program
// ends by the signal.
TEST(StopSignal, SigtermMidScanKeepsTheEntriesMeasuredSoFar) {
    WorkDir work("stop-sigterm");
    writeBytes(work.c() / "BEACON.PAR", parameterBytes(plainBeacons()));  // screen, printer, file
    PtyOptions options;
    options.argv = {BEACONS_REL_PTY_RUNNER, "--on-terminal", BEACONS_REL_BIN_DIR,
                    work.root().string(),   fakedStart,      std::to_string(speedUp)};
    std::string error;
    std::unique_ptr<PtySession> session = PtySession::spawn(options, &error);
    ASSERT_TRUE(session) << error;
    // Slot 18: the first beacon on the second band.
    ASSERT_TRUE(session->waitForText(" DL1AB  Town 1         18.110 MHz", hangLimit_ms))
        << session->screen();
    const std::vector<pid_t> scanner =
        testing::descendantsRunning(session->pid(), fs::path(BEACONS_REL_BIN_DIR) / "beacons");
    ASSERT_EQ(scanner.size(), 1u);
    ASSERT_EQ(::kill(scanner.front(), SIGTERM), 0);
    const std::optional<int> status = session->waitForExit(hangLimit_ms);
    if (!status) {
        ::kill(-session->pid(), SIGKILL);
    }
    session->waitForQuiet(100, 2000);
    ASSERT_TRUE(status) << session->screen();
    EXPECT_EQ(*status, 128 + SIGTERM) << session->screen();

    // The one error line, after the entries: the signal and the count.
    std::string line;
    for (int r = 1; r <= 25; ++r) {
        if (session->row(r).rfind("beacons: ", 0) == 0) {
            line += session->row(r) + (r < 25 ? session->row(r + 1) : "");
        }
    }
    EXPECT_NE(line.find("SIGTERM"), std::string::npos) << session->screen();
    const std::size_t count = line.find(" of 90 entries measured)");
    ASSERT_NE(count, std::string::npos) << session->screen();
    const int measured = std::atoi(line.c_str() + line.rfind('(', count) + 1);
    EXPECT_GE(measured, 18);  // slot 18 may be the one cut short
    EXPECT_LT(measured, slotCount);

    // Exactly those entries, in both outputs, with what rigsim answered. The
    // slot the signal cut short may have asked its queries, but is not kept.
    const std::vector<std::string> filed = fileReadings(work.a() / "BEACON.TXT");
    const std::vector<std::string> answered =
        answeredReadings(testing::readRigsimLog(work.root() / "rigsim.log"));
    ASSERT_EQ(filed.size(), static_cast<std::size_t>(measured));
    EXPECT_EQ(filed, std::vector<std::string>(answered.begin(), answered.begin() + measured));
    EXPECT_LE(answered.size(), filed.size() + 1);
    const std::vector<std::string> printed =
        splitLines(readBytes(work.root() / "printout.txt"), "\r\n");
    ASSERT_EQ(printed.size(), filed.size());
    for (std::size_t slot = 0; slot < printed.size(); ++slot) {
        EXPECT_EQ(printed[slot].substr(printed[slot].size() - 5), filed[slot]) << slot;
    }

    EXPECT_TRUE(session->cursorVisible());
    const std::string stty = readBytes(work.root() / "stty.txt");
    EXPECT_TRUE(terminalInNormalModes(stty)) << stty;
}

}  // namespace
}  // namespace beacons::reliability
