/*
 * Drives the text screens through the TextScreen calls and compares what comes out.
 * TerminalTextScreen writes into a byte sink, as escape sequences on a Terminal stream and as
 * simple lines on a Plain one, while MemoryTextScreen is asked for its rows, cursor and
 * transcript. Rows and columns count from 1. Bytes given as text must come out as CP437 glyphs in
 * UTF-8, never as control codes, and output is held back until a line end or a flush.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/text/memory_text_screen.h"
#include "platform/text/terminal_text_screen.h"

namespace beacons {
namespace {

using Steps = std::function<void(TextScreen&)>;

// Returns the bytes of a screen's whole life. The inner block destroys the screen before the sink
// is read, because the end of a plain screen adds the newline of an unfinished line ("last" gives
// "last\n"); flush() does not add it.
std::string run(ScreenStream stream, const Steps& steps) {
    StringByteSink sink;
    {
        TerminalTextScreen screen(sink, stream);
        steps(screen);
        screen.flush();
    }
    return sink.bytes();
}

// The counter is an int because a char could not reach 256 and the loop would not end.
std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

struct StreamCase {
    const char* name;
    ScreenStream stream;
    Steps steps;
    std::string expected;
};

class TerminalScreenOutput : public ::testing::TestWithParam<StreamCase> {};

TEST_P(TerminalScreenOutput, WritesExactlyTheseBytes) {
    EXPECT_EQ(run(GetParam().stream, GetParam().steps), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TerminalScreenOutput,
    ::testing::Values(StreamCase{"AnsiClearMoveWrite", ScreenStream::Terminal,
                                 [](TextScreen& s) {
                                     // On a terminal this is two sequences, cursor home and then
                                     // erase.
                                     s.clear();
                                     s.moveCursor(8, 2);
                                     s.write("ID015;");
                                     // A terminal line ends with CR LF, a plain one with LF alone.
                                     s.endLine();
                                 },
                                 "\x1b[H\x1b[2J\x1b[8;2HID015;\r\n"},
                      StreamCase{"AnsiBeepAndCursor", ScreenStream::Terminal,
                                 [](TextScreen& s) {
                                     s.setCursorVisible(false);
                                     s.beep();
                                     s.setCursorVisible(true);
                                 },
                                 "\x1b[?25l\a\x1b[?25h"},
                      StreamCase{"AnsiControlByteAsGlyph", ScreenStream::Terminal,
                                 [](TextScreen& s) { s.write("\x1b"); }, "\u2190"},
                      StreamCase{"PlainMoveOnNewLinePads", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     // Nothing has been written yet, so there is no line to end
                                     // and the plain output stays empty.
                                     s.clear();
                                     // Column 3 becomes two blanks. The row leaves no trace: no
                                     // empty lines are written to get down to row 8.
                                     s.moveCursor(8, 3);
                                     s.write("abc");
                                     s.endLine();
                                 },
                                 "  abc\n"},
                      StreamCase{"PlainMoveToAnotherRowEndsTheLine", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     s.moveCursor(1, 1);
                                     s.write("abc");
                                     // Row 2 is not the row of "abc", so that line is ended first;
                                     // column 2 then gives one blank.
                                     s.moveCursor(2, 2);
                                     s.write("d");
                                 },
                                 "abc\n d\n"},
                      StreamCase{"PlainMoveRightOnTheSameRowPads", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     s.moveCursor(3, 1);
                                     s.write("Time:");
                                     // "Time:" leaves the cursor in column 6, so column 9 is
                                     // reached with three blanks.
                                     s.moveCursor(3, 9);
                                     s.write("12");
                                 },
                                 "Time:   12\n"},
                      StreamCase{"PlainMoveBackOnTheSameRowEndsTheLine", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     s.moveCursor(3, 1);
                                     s.write("10");
                                     // "10" has moved the cursor to column 3. Plain output cannot
                                     // go back to column 1, so the new text gets a line of its
                                     // own.
                                     s.moveCursor(3, 1);
                                     s.write("9");
                                 },
                                 "10\n9\n"},
                      StreamCase{"PlainClearEndsAStartedLine", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     s.write("old");
                                     // Ends the started line, where the clear at the start of an
                                     // empty output writes nothing.
                                     s.clear();
                                     s.write("new");
                                 },
                                 "old\nnew\n"},
                      StreamCase{"PlainLastLineIsEndedAtTheEnd", ScreenStream::Plain,
                                 [](TextScreen& s) { s.write("last"); }, "last\n"},
                      StreamCase{"PlainHasNoBeepOrCursorControl", ScreenStream::Plain,
                                 [](TextScreen& s) {
                                     s.setCursorVisible(false);
                                     s.beep();
                                     s.write("x");
                                     s.setCursorVisible(true);
                                     s.endLine();
                                 },
                                 "x\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class TerminalScreenBytes : public ::testing::TestWithParam<ScreenStream> {};

TEST_P(TerminalScreenBytes, TextNeverReachesTheDeviceAsControlCodes) {
    StringByteSink sink;
    TerminalTextScreen screen(sink, GetParam());
    // LF and CR are among these bytes and become glyphs too; a line is ended through endLine(),
    // not through the text.
    screen.write(allBytes());
    screen.flush();
    const std::string& out = sink.bytes();
    // Equality also rules out added bytes: 256 glyphs pass column 80 without a line break, and the
    // flush adds no newline.
    EXPECT_EQ(out, cp437ToUtf8(allBytes()));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // char may be signed, and bytes from 0x80 on would then be negative and pass for values
        // below 0x20.
        auto byte = static_cast<unsigned char>(out[i]);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "raw control byte at " << i;
        // A C1 control in UTF-8 is C2 80..C2 9F.
        if (byte == 0xC2 && i + 1 < out.size()) {
            EXPECT_GE(static_cast<unsigned char>(out[i + 1]), 0xA0) << "C1 control at " << i;
        }
    }
}

TEST_P(TerminalScreenBytes, OutputWaitsForTheLineEndOrAFlush) {
    StringByteSink sink;
    TerminalTextScreen screen(sink, GetParam());
    screen.write("pending");
    // Nothing may reach the sink yet; the two steps below release the text in the two permitted
    // ways.
    EXPECT_EQ(sink.bytes(), "");
    screen.endLine();
    EXPECT_NE(sink.bytes().find("pending"), std::string::npos);
    screen.write("more");
    screen.flush();
    EXPECT_NE(sink.bytes().find("more"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothFaces, TerminalScreenBytes,
                         ::testing::Values(ScreenStream::Terminal, ScreenStream::Plain));

// The window title: saved on the title stack, set by OSC 0 ... BEL, put back;
// on a plain stream nothing at all.
TEST_P(TerminalScreenBytes, TitleIsSavedSetAndPutBackOnATerminalOnly) {
    StringByteSink sink;
    {
        TerminalTextScreen screen(sink, GetParam());
        screen.popTitle();  // nothing saved yet: someone else's title stays
        screen.pushTitle();
        // The title holds an escape sequence and a BEL of its own. They must come out as glyphs,
        // or the BEL would end the title early and leave the rest as screen text.
        screen.setTitle("band 1 (DL0\x1b]2;x\x07\x9c)");
        screen.popTitle();
        // The one saved title is already back, so this writes nothing.
        screen.popTitle();
        screen.pushTitle();  // left saved: the screen's end puts it back
    }
    // One save, title and restore, then the second save with the restore from the screen's end;
    // the first and third popTitle() leave no bytes.
    const std::string expected = GetParam() == ScreenStream::Terminal
                                     ? "\x1b[22;0t\x1b]0;" +
                                           cp437ToUtf8("band 1 (DL0\x1b]2;x\x07\x9c)") +
                                           "\a\x1b[23;0t\x1b[22;0t\x1b[23;0t"
                                     : "";
    EXPECT_EQ(sink.bytes(), expected);
}

TEST(TitleSequence, CarriesNoControlByteAndEndsOnce) {
    const std::string title = titleSequence(allBytes() + std::string(300, 'x'));
    ASSERT_EQ(title.rfind("\x1b]0;", 0), 0u);
    ASSERT_EQ(title.back(), '\a');
    // Cuts off the four bytes of the opening and the closing BEL, five in all, so that only the
    // title text is checked.
    const std::string text = title.substr(4, title.size() - 5);
    for (char c : text) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << int(c);
    }
    // The 128 bytes from 0x80 on need at least two bytes each in UTF-8, so an uncut text would
    // have at least 556 + 128 = 684.
    EXPECT_LT(text.size(), 600u);  // cut, not the whole 556 bytes as glyphs
}

TEST(MemoryTextScreen, WritesAtTheCursorAndKeepsTheTranscript) {
    MemoryTextScreen screen;
    screen.moveCursor(8, 2);
    screen.write("Transceiver ok");
    screen.endLine();
    screen.write("next");
    // The skipped column 1 reads as a blank in the row, but the transcript below holds only what
    // was written.
    EXPECT_EQ(screen.rowText(8), " Transceiver ok");
    EXPECT_EQ(screen.rowText(9), "next");
    EXPECT_EQ(screen.cursorRow(), 9);
    // endLine() went to column 1 of row 9, and four letters lead to column 5.
    EXPECT_EQ(screen.cursorCol(), 5);
    EXPECT_EQ(screen.transcript(), "Transceiver ok\nnext");
}

TEST(MemoryTextScreen, ScrollsAtTheBottom) {
    // With three rows, ending "three" scrolls "one" off and ending "four" scrolls "two" off. The
    // cursor stays on the emptied row 3, which screenText() does not show.
    MemoryTextScreen screen(3);
    for (const char* line : {"one", "two", "three", "four"}) {
        screen.write(line);
        screen.endLine();
    }
    EXPECT_EQ(screen.screenText(), "three\nfour");
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.transcript(), "one\ntwo\nthree\nfour\n");
}

TEST(MemoryTextScreen, WrapsAfterColumn80) {
    MemoryTextScreen screen;
    screen.write(std::string(80, 'a'));
    // A full row does not wrap by itself; the cursor moves on only when the 81st character comes.
    EXPECT_EQ(screen.cursorRow(), 1);
    screen.write("bcd");
    EXPECT_EQ(screen.rowText(1), std::string(80, 'a'));
    EXPECT_EQ(screen.rowText(2), "bcd");
    EXPECT_EQ(screen.cursorCol(), 4);
}

TEST(MemoryTextScreen, ClearBlanksAndHomesAndMovesAreClamped) {
    MemoryTextScreen screen;
    screen.write("x");
    screen.clear();
    EXPECT_EQ(screen.screenText(), "");
    EXPECT_EQ(screen.cursorRow(), 1);
    // Both values lie outside the default 25 by 80 screen and are pulled back to its last row and
    // column.
    screen.moveCursor(40, 100);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorCol(), 80);
    screen.beep();
    screen.setCursorVisible(false);
    EXPECT_EQ(screen.beepCount(), 1);
    EXPECT_FALSE(screen.cursorVisible());
}

}  // namespace
}  // namespace beacons
