// The renderer writes only what changed, and never a raw control byte.
#include "ui/window/ansi_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/cp437.h"

namespace beacons {
namespace {

// ESC is skipped and the rest of its sequence is printable anyway. Bytes from 0x80 up pass as
// parts of UTF-8, while a newline or carriage return counts as raw.
bool hasRawControlBytes(const std::string& out) {
    // Everything but ESC-introduced sequences must be printable or UTF-8.
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

TEST(AnsiRenderer, WritesOnlyChangedCells) {
    CellScreen screen(25);
    AnsiRenderer renderer;
    renderer.assumeBlank(screen);
    screen.putText(3, 10, "AB", 0x1F);
    const std::string first = renderer.render(screen);
    EXPECT_NE(first.find("\x1b[3;10H"), std::string::npos);
    EXPECT_NE(first.find("AB"), std::string::npos);
    EXPECT_NE(first.find(AnsiRenderer::attributeSequence(0x1F)), std::string::npos);

    // Only column 11 changes, so the second output has to start there and leave out the A in
    // column 10, which the terminal already shows.
    screen.put(3, 11, Cell{'C', 0x1F});
    const std::string second = renderer.render(screen);
    EXPECT_NE(second.find("\x1b[3;11H"), std::string::npos);
    EXPECT_EQ(second.find('A'), std::string::npos);
    EXPECT_NE(second.find('C'), std::string::npos);

    // Each render also updates the renderer's record of the terminal, so with neither cells nor
    // cursor changed there is nothing left to send.
    EXPECT_EQ(renderer.render(screen), "");
}

TEST(AnsiRenderer, ControlBytesGoOutAsGlyphs) {
    CellScreen screen(25);
    AnsiRenderer renderer;
    renderer.assumeBlank(screen);
    std::string all;
    // Bytes 0x01 to 0x1F and then DEL make 32 cells, which fit on the first row.
    for (int b = 1; b < 0x20; ++b) {
        all.push_back(static_cast<char>(b));
    }
    all.push_back('\x7f');
    screen.putText(1, 1, all, 0x07);
    const std::string out = renderer.render(screen);
    EXPECT_FALSE(hasRawControlBytes(out));
    EXPECT_NE(out.find(std::string(cp437GlyphUtf8(0x07))), std::string::npos);
    // hasRawControlBytes() lets ESC through, so the glyph for 0x1B needs this check of its own.
    EXPECT_NE(out.find(std::string(cp437GlyphUtf8(0x1B))), std::string::npos);
}

// A terminal whose locale is not UTF-8 gets ASCII alone: the double frame,
// the bullet and the shadow's blocks in their nearest forms.
TEST(AnsiRenderer, AsciiTerminalGetsNoByteAboveAscii) {
    CellScreen screen(25);
    AnsiRenderer renderer(TextEncoding::Ascii);
    renderer.assumeBlank(screen);
    screen.putText(1, 1, "\xC9\xCD\xCD\xBB\xBA(\x07)\xDB\xB0\xC4\xB3\x82", 0x1F);
    const std::string out = renderer.render(screen);
    EXPECT_FALSE(hasRawControlBytes(out));
    for (const char c : out) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << out;
    }
    // Each of the 13 bytes becomes exactly one ASCII character, which keeps the columns aligned:
    // C9 gives +, CD gives =, BA gives |, 07 gives *, DB and B0 both give #, and 82 gives e.
    EXPECT_NE(out.find("+==+|(*)##-|e"), std::string::npos) << out;

    // The second renderer has its own record of a blank terminal, so the earlier ASCII render
    // doesn't keep it from sending the same cells again.
    AnsiRenderer utf8;
    utf8.assumeBlank(screen);
    EXPECT_NE(utf8.render(screen).find("╔══╗║(•)█░─│é"), std::string::npos);
}

TEST(AnsiRenderer, InvalidateRepaintsEverything) {
    CellScreen screen(25);
    AnsiRenderer renderer;
    renderer.assumeBlank(screen);
    screen.putText(25, 79, "xy", 0x70);
    (void)renderer.render(screen);
    // The render before this has already sent the text, so without invalidating the next one would
    // be empty. Now it must start at the top left and reach the text in the last two columns of
    // the bottom row.
    renderer.invalidate();
    const std::string out = renderer.render(screen);
    EXPECT_NE(out.find("\x1b[1;1H"), std::string::npos);
    EXPECT_NE(out.find("xy"), std::string::npos);
}

// The low four bits choose the foreground and the high four the background, with red and blue
// swapped between the two colour orders. 0x4E has foreground 14, giving 93, and background 4,
// giving 41. Every sequence starts with 0, so the result doesn't depend on the attribute before
// it.
TEST(AnsiRenderer, ColoursFromTheAttributeByte) {
    struct {
        std::uint8_t attr;
        const char* sequence;
    } const cases[] = {
        {0x07, "\x1b[0m"},         // the terminal's own colours
        {0x1F, "\x1b[0;97;44m"},   // bright white on blue
        {0x4E, "\x1b[0;93;41m"},   // yellow on red
        {0xF0, "\x1b[0;30;107m"},  // bit 7: bright background, not blinking
        {0x08, "\x1b[0;90;40m"},   // dark grey on black
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiRenderer::attributeSequence(c.attr), c.sequence) << int(c.attr);
    }
}

TEST(AnsiRenderer, CursorShownWherePlaced) {
    CellScreen screen(25);
    AnsiRenderer renderer;
    renderer.assumeBlank(screen);
    screen.cursor = CursorState{7, 12, true};
    const std::string out = renderer.render(screen);
    // The cursor is moved before it is shown, so it doesn't flash up where the last cell was
    // written.
    EXPECT_NE(out.find("\x1b[7;12H\x1b[?25h"), std::string::npos);
    screen.cursor.visible = false;
    // With no cell changed, hiding takes the one sequence alone, without a move.
    EXPECT_EQ(renderer.render(screen), "\x1b[?25l");
}

}  // namespace
}  // namespace beacons
