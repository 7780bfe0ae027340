// The emulator's command set and the cutting of the line into commands.
#include <gtest/gtest.h>

#include "tools/rigsim/cat_commands.h"
#include "tools/rigsim/cat_lines.h"
#include "tools/rigsim/rig_log.h"

namespace beacons::rigsim {
namespace {

// A null reply means that the emulator stays silent, unlike "?;", which is an answer that refuses
// the command.
struct CommandCase {
    const char* command;
    CommandKind kind;
    const char* reply;  // nullptr: no answer
};

// Each row runs on a fresh RigState, so the queries show its starting values, such as 14100000 Hz
// and FW0050, and no Set row affects a later one. The Unknown rows fix the exact form: FA123; and
// FW10; have too few digits, ID lacks its semicolon, and ID;SM; is two commands at once.
const CommandCase commandCases[] = {
    {"PS1;", CommandKind::Set, nullptr},
    {"AI0;", CommandKind::Set, nullptr},
    {"FR0;", CommandKind::Set, nullptr},
    {"MD3;", CommandKind::Set, nullptr},
    {"AN2;", CommandKind::Set, nullptr},
    {"FW0010;", CommandKind::Set, nullptr},
    {"FA00021150000;", CommandKind::Set, nullptr},
    {"ID;", CommandKind::Query, "ID015;"},
    {"SM;", CommandKind::Query, "SM0012;"},
    {"SM0;", CommandKind::Query, "SM0012;"},
    {"PS;", CommandKind::Query, "PS1;"},
    {"FA;", CommandKind::Query, "FA00014100000;"},
    {"FB;", CommandKind::Query, "FB00014100000;"},
    {"FB00007000000;", CommandKind::Set, nullptr},
    {"IF;", CommandKind::Query,
     "IF00014100000"
     "00000+0000"
     "00"
     "000"
     "0"
     "3"
     "0"
     "000000;"},
    {"IF0;", CommandKind::Unknown, "?;"},
    {"FW;", CommandKind::Query, "FW0050;"},
    {"MD;", CommandKind::Query, "MD3;"},
    {"AN;", CommandKind::Query, "AN1;"},
    {"TX;", CommandKind::Transmit, "?;"},
    {"TX0;", CommandKind::Transmit, "?;"},
    {"TX1;", CommandKind::Transmit, "?;"},
    {"TX2;", CommandKind::Transmit, "?;"},
    {"KYTEST;", CommandKind::Transmit, "?;"},
    {"VX1;", CommandKind::Transmit, "?;"},
    {"AN3;", CommandKind::Unknown, "?;"},
    {"FA0001410000 ;", CommandKind::Unknown, "?;"},
    {"FA123;", CommandKind::Unknown, "?;"},
    {"FW10;", CommandKind::Unknown, "?;"},
    {"ID", CommandKind::Unknown, "?;"},
    {"id;", CommandKind::Unknown, "?;"},
    {"ID;SM;", CommandKind::Unknown, "?;"},
    {"", CommandKind::Unknown, "?;"},
    {"XY;", CommandKind::Unknown, "?;"},
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class RigCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RigCommands, AnswerAndKind) {
    RigState rig;
    const CatAnswer answer = answerCommand(GetParam().command, rig, [](long) { return 12; });
    EXPECT_EQ(answer.kind, GetParam().kind);
    // Both sides become text, so that a missing reply matches a null in the table and no pointers
    // are compared.
    EXPECT_EQ(answer.reply.value_or("(none)"),
              GetParam().reply == nullptr ? "(none)" : GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Table, RigCommands, ::testing::ValuesIn(commandCases));

TEST(RigCommands, SettingsStickAndTheMeterReadsTheTunedFrequency) {
    RigState rig;
    // Zero until the meter is asked, so the last check fails unless SM; passes on the frequency
    // that FA set.
    long meteredAt_hz = 0;
    const SMeterSource meter = [&](long f) {
        meteredAt_hz = f;
        return 7;
    };
    answerCommand("FA00028200000;", rig, meter);
    answerCommand("FW0060;", rig, meter);
    EXPECT_EQ(answerCommand("FA;", rig, meter).reply.value_or(""), "FA00028200000;");
    EXPECT_EQ(answerCommand("FW;", rig, meter).reply.value_or(""), "FW0060;");
    EXPECT_EQ(answerCommand("SM;", rig, meter).reply.value_or(""), "SM0007;");
    EXPECT_EQ(meteredAt_hz, 28200000);
}

// The splitter keeps state between feeds: the unfinished ID is held back until the next feed
// brings its semicolon.
TEST(CatLineSplitter, CutsAtCrOrLfAndSkipsTheLfOfCrLf) {
    CatLineSplitter splitter;
    auto lines = splitter.feed("PS1;\rAI0;\r\nID");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "PS1;");
    EXPECT_EQ(lines[0].end, LineEnd::Cr);
    EXPECT_EQ(lines[1].text, "AI0;");
    // ID; is completed from the earlier piece and SM; ends at the first CR. The second CR gives an
    // empty line, since a CR after a CR, unlike an LF, is not skipped.
    lines = splitter.feed(";\nSM;\r\r");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "ID;");
    EXPECT_EQ(lines[0].end, LineEnd::Lf);
    EXPECT_EQ(lines[1].text, "SM;");
    EXPECT_EQ(lines[2].text, "");
}

// Hamlib's backend sends no CR: the command is taken at its ";", and a CR or
// LF that comes after it later is no empty command.
TEST(CatLineSplitter, CutsAtTheSemicolonWithTheLineEndOptional) {
    CatLineSplitter splitter;
    auto lines = splitter.feed("FA;IF;SM0;");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "FA;");
    EXPECT_EQ(lines[1].text, "IF;");
    EXPECT_EQ(lines[2].text, "SM0;");
    for (const CatLine& line : lines) {
        EXPECT_EQ(line.end, LineEnd::Semicolon);
    }
    // The leading CR and LF follow SM0;, already cut at its semicolon, so they give no line. SM;
    // has its LF in the same feed and is reported with that end, while PS waits for its rest.
    lines = splitter.feed("\r\nSM;\nPS");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "SM;");
    EXPECT_EQ(lines[0].end, LineEnd::Lf);
    lines = splitter.feed("1;\r");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "PS1;");
    EXPECT_EQ(lines[0].end, LineEnd::Cr);
    lines = splitter.feed("ID\r");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "ID");
}

TEST(CatLineSplitter, EndlessLineIsCutIntoPieces) {
    CatLineSplitter splitter;
    // Two full pieces come out, marked as having no line end; the 5 characters left over are not
    // handed out yet.
    const auto lines = splitter.feed(std::string(CatLineSplitter::maxLine * 2 + 5, 'x'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].end, LineEnd::None);
    EXPECT_EQ(lines[1].text.size(), CatLineSplitter::maxLine);
}

TEST(RigLog, FieldsAndEscapes) {
    // A backslash is doubled, and tab, 0x1A and 0xFF become \x with two hex digits, so a tab
    // inside a command cannot pass for a field separator. Empty notes are written as "-", several
    // are joined by commas.
    EXPECT_EQ(logLine("12:00:00.000001", std::string("A\\\t\x1A\xFF;", 6), "-", {}),
              "12:00:00.000001\tA\\\\\\x09\\x1A\\xFF;\t-\t-\n");
    EXPECT_EQ(logLine("12:00:00.000001", "TX;", "?;", {"REFUSED TRANSMIT", "LF"}),
              "12:00:00.000001\tTX;\t?;\tREFUSED TRANSMIT,LF\n");
}

}  // namespace
}  // namespace beacons::rigsim
