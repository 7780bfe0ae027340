// rigsim as a program, driven over its pseudo-terminal through the real
// serial port code, the way the scanner talks to it.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "platform/serial/pseudo_terminal.h"
#include "tests/tools/rigsim_process.h"

namespace beacons {
namespace {

using testing::eventually;
using testing::fields;
using testing::fileLines;
using testing::Rigsim;
using testing::rigsimPath;

// Sends one command and collects the answer of the given length.
std::string ask(SerialChannel& channel, const std::string& command, std::size_t replyLength) {
    // The carriage return is added here, so callers pass the bare command, and the log shows it
    // without one.
    EXPECT_TRUE(channel.send(command + "\r").ok());
    std::string got;
    // An answer may arrive in pieces, so the parts are joined until the length is reached. When
    // time runs out, the caller gets what there is and its own comparison fails.
    eventually([&] {
        auto part = channel.readWaiting();
        if (part) {
            got += *part;
        }
        return got.size() >= replyLength;
    });
    return got;
}

TEST(RigsimProcess, AnswersTheScannersCommandsAndLogsEachOne) {
    Rigsim rig({});
    ASSERT_FALSE(rig.devicePath.empty());
    // The path file holds one line, the same device name that was printed on standard output.
    EXPECT_EQ(fileLines(rig.pathFile), std::vector<std::string>{rig.devicePath});
    auto channel = rig.connect();
    ASSERT_TRUE(channel);
    const struct {
        const char* command;
        const char* reply;  // a pattern
    } exchanges[] = {
        {"PS1;", ""},
        {"AI0;", ""},
        {"ID;", "ID015;"},
        {"FR0;", ""},
        {"MD3;", ""},
        {"AN2;", ""},
        {"FW0010;", ""},
        {"FA00021150000;", ""},
        {"FA;", "FA00021150000;"},
        {"SM;", "SM00[0-3][0-9];"},
        {"TX1;", "\\?;"},
        {"ZZ;", "\\?;"},
    };
    for (const auto& e : exchanges) {
        // A command without an answer is followed by "ID;" so its silence shows.
        const bool answered = e.reply[0] != '\0';
        std::string got = ask(*channel, e.command, answered ? 1 : 0);
        if (answered) {
            EXPECT_TRUE(std::regex_match(got, std::regex(e.reply))) << e.command << " -> " << got;
        } else {
            // An answer still on its way from the silent command would stand in front of "ID015;"
            // and spoil the comparison.
            EXPECT_EQ(ask(*channel, "ID;", 6), "ID015;") << e.command;
        }
    }

    // The time of day with six decimals is the first of four fields; the command, the reply and
    // the notes follow, with "-" where there is nothing to tell.
    const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{6}");
    const auto lines = rig.log();
    ASSERT_EQ(lines.size(), 19u);  // twelve commands and seven "ID;" after the silent ones
    std::map<std::string, std::vector<std::string>> byCommand;
    for (const auto& line : lines) {
        const auto f = fields(line);
        ASSERT_EQ(f.size(), 4u) << line;
        EXPECT_TRUE(std::regex_match(f[0], stamp)) << line;
        // emplace() keeps the first entry of a repeated command, so of the eight "ID;" lines the
        // earliest is the one compared below.
        byCommand.emplace(f[1], f);
    }
    EXPECT_EQ(fields(lines[0])[1], "PS1;");
    const std::vector<std::string> replyAndNotes[] = {
        {"PS1;", "-", "-"},       {"FA00021150000;", "-", "-"},
        {"ID;", "ID015;", "-"},   {"TX1;", "?;", "REFUSED TRANSMIT"},
        {"ZZ;", "?;", "UNKNOWN"},
    };
    for (const auto& expected : replyAndNotes) {
        const auto& f = byCommand[expected[0]];
        // Looking up a command that was not logged creates an empty entry; this check stops the
        // test before its fields are read.
        ASSERT_EQ(f.size(), 4u) << expected[0];
        EXPECT_EQ(f[2], expected[1]) << expected[0];
        EXPECT_EQ(f[3], expected[2]) << expected[0];
    }
    EXPECT_TRUE(std::regex_match(byCommand["SM;"].at(2), std::regex("SM00[0-3][0-9];")));
    // A refused transmit command is reported on standard error as well as in the log.
    EXPECT_NE(rig.stderrText().find("REFUSED TRANSMIT"), std::string::npos);
}

// The reply is a regular expression and the log fields are plain text, so a question mark is
// escaped in the first and bare in the others.
struct FaultCase {
    std::vector<std::string> options;
    const char* reply;     // to "ID;" sent twice; a pattern
    const char* logReply;  // the reply field of the first "ID;"
    const char* logReplySecond;
};

// GoogleTest finds this by its name and parameter type, and prints the options of a failing case
// with it.
void PrintTo(const FaultCase& c, std::ostream* os) {
    for (const auto& o : c.options) {
        *os << o << ' ';
    }
}

class RigsimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RigsimFaults, ShapeTheAnswers) {
    Rigsim rig(GetParam().options);
    auto channel = rig.connect();
    ASSERT_TRUE(channel);
    // Both commands go out in one write, so the rig has to separate them itself and answer them in
    // order.
    ASSERT_TRUE(channel->send("ID;\rID;\r").ok());
    ASSERT_TRUE(rig.waitForLogLines(2));
    std::string got;
    const std::regex wanted(GetParam().reply);
    // The log lines may be there before the answers have crossed the pseudo-terminal, so reading
    // goes on until the whole text matches.
    eventually([&] {
        if (auto part = channel->readWaiting()) {
            got += *part;
        }
        return std::regex_match(got, wanted);
    });
    EXPECT_TRUE(std::regex_match(got, wanted)) << got;
    EXPECT_EQ(fields(rig.log().at(0)).at(2), GetParam().logReply);
    EXPECT_EQ(fields(rig.log().at(1)).at(2), GetParam().logReplySecond);
}

// With "--silent-after 1" the first "ID;" is answered and the second is logged as SILENT, so a
// single "ID015;" comes back. With "--prefix-error" both answers carry "?;" in front, and the log
// shows it too.
INSTANTIATE_TEST_SUITE_P(
    Table, RigsimFaults,
    ::testing::Values(FaultCase{{"--identity", "ID019;"}, "ID019;ID019;", "ID019;", "ID019;"},
                      FaultCase{{"--prefix-error"}, "\\?;ID015;\\?;ID015;", "?;ID015;", "?;ID015;"},
                      FaultCase{{"--silent-after", "1"}, "ID015;", "ID015;", "SILENT"},
                      FaultCase{{"--late-ms", "50"}, "ID015;ID015;", "ID015;", "ID015;"}));

TEST(RigsimProcess, NoReplyStaysSilentAndSaysSo) {
    Rigsim rig({"--no-reply"});
    auto channel = rig.connect();
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->send("ID;\rSM;\r").ok());
    ASSERT_TRUE(rig.waitForLogLines(2));
    // Gives an unwanted answer time to arrive; without the pause, an empty input could just mean
    // that it was read too early.
    poll(nullptr, 0, 50);
    EXPECT_EQ(*channel->countWaiting(), 0u);
    EXPECT_EQ(fields(rig.log()[0])[2], "SILENT");
    EXPECT_EQ(fields(rig.log()[1])[2], "SILENT");
}

TEST(RigsimProcess, GarbageIsMixedIntoTheAnswers) {
    Rigsim rig({"--garbage", "--seed", "7"});
    auto channel = rig.connect();
    ASSERT_TRUE(channel);
    // Seven is one more than the length of "ID015;", so reading does not stop at a bare answer.
    const std::string got = ask(*channel, "ID;", 7);
    ASSERT_TRUE(rig.waitForLogLines(1));
    EXPECT_GT(got.size(), 6u);
    EXPECT_NE(got, "ID015;");
    EXPECT_EQ(fields(rig.log()[0])[3], "GARBAGE");
}

TEST(RigsimProcess, ExitAfterMakesTheDeviceVanish) {
    Rigsim rig({"--exit-after", "2"});
    auto channel = rig.connect();
    ASSERT_TRUE(channel);
    // Three commands are sent but the rig ends after two, so "SM;" does not reach the log.
    ASSERT_TRUE(channel->send("PS1;\rID;\rSM;\r").ok());
    // The exit is awaited before the log is read, so the line count below is final.
    EXPECT_EQ(rig.waitExit(), 0);
    ASSERT_EQ(rig.log().size(), 2u);
    // What was still on its way is lost with the device; the loss is reported.
    Status lost = Status::success();
    // Bytes that are still readable may come first, so reading is repeated until it fails, and
    // that failure's text is kept.
    eventually([&] {
        auto part = channel->readWaiting();
        lost = part.status();
        return !part.ok();
    });
    EXPECT_NE(lost.message().find("has gone away"), std::string::npos);
}

TEST(RigsimProcess, ServesAGivenDevice) {
    // Here the test owns the pseudo-terminal: the rig is given the slave side as its device and
    // the test plays the scanner on the master side.
    auto pty = PseudoTerminal::open();
    ASSERT_TRUE(pty.ok()) << pty.message();
    Rigsim rig({"--device", pty->slavePath()});
    EXPECT_EQ(rig.devicePath, pty->slavePath());
    const std::string query = "ID;\r";
    ASSERT_EQ(::write(pty->masterFd(), query.data(), query.size()), 4);
    std::string got;
    eventually([&] {
        char buf[64];
        const ssize_t n = ::read(pty->masterFd(), buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.size() >= 6;
    });
    EXPECT_EQ(got, "ID015;");
}

TEST(RigsimProcess, BadOptionIsRefused) {
    // The command goes through a shell, which throws the error line away. A program that is not
    // found would give 127, so 2 shows that rigsim itself refused "soon".
    const std::string command = rigsimPath() + " --late-ms soon 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace beacons
