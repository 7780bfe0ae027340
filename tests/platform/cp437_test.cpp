/*
 * Checks the conversion between code page 437 bytes and text, in both its UTF-8 and its ASCII
 * form. A small decoder written here turns a glyph string back into a code point, so the tests can
 * compare numbers. Fixed samples pin single glyphs; loops over the byte values check that glyphs
 * are printable, distinct and reversible. The last test covers host text made fit for a terminal.
 */
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace beacons {
namespace {

// Decodes one UTF-8 character; -1 when the bytes are not exactly one.
long decodeSingle(std::string_view utf8) {
    if (utf8.empty()) {
        return -1;
    }
    // Without the cast a signed char above 0x7F would be negative and pass the b(0) < 0x80 test as
    // ASCII.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    // The lead byte tells the length: 0xE2 is below 0xF0 but not below 0xE0 and so announces three
    // bytes.
    std::size_t length = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
    if (utf8.size() != length) {
        return -1;
    }
    long c = length == 1   ? b(0)
             : length == 2 ? (b(0) & 0x1F)
             : length == 3 ? (b(0) & 0x0F)
                           : (b(0) & 0x07);
    // Each further byte adds six low bits. E2 98 BA starts with 2, becomes 0x98 and then 0x263A,
    // the glyph of byte 0x01.
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return -1;
        }
        c = (c << 6) | (b(i) & 0x3F);
    }
    return c;
}

struct GlyphCase {
    std::uint8_t byte;
    char32_t glyph;
};

class Cp437Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, ShowsTheCodePageGlyph) {
    EXPECT_EQ(decodeSingle(cp437GlyphUtf8(GetParam().byte)), static_cast<long>(GetParam().glyph));
}

INSTANTIATE_TEST_SUITE_P(ControlAndHighBytes, Cp437Glyph,
                         ::testing::Values(GlyphCase{0x00, U' '}, GlyphCase{0x01, U'\u263A'},
                                           GlyphCase{0x07, U'\u2022'}, GlyphCase{0x08, U'\u25D8'},
                                           GlyphCase{0x09, U'\u25CB'}, GlyphCase{0x0A, U'\u25D9'},
                                           GlyphCase{0x0D, U'\u266A'}, GlyphCase{0x1B, U'\u2190'},
                                           GlyphCase{0x1F, U'\u25BC'}, GlyphCase{0x20, U' '},
                                           GlyphCase{0x41, U'A'}, GlyphCase{0x7E, U'~'},
                                           GlyphCase{0x7F, U'\u2302'}, GlyphCase{0x80, U'\u00C7'},
                                           GlyphCase{0x9E, U'\u20A7'}, GlyphCase{0xB3, U'\u2502'},
                                           GlyphCase{0xC9, U'\u2554'}, GlyphCase{0xDB, U'\u2588'},
                                           GlyphCase{0xE1, U'\u00DF'}, GlyphCase{0xFE, U'\u25A0'},
                                           GlyphCase{0xFF, U'\u00A0'}));

TEST(Cp437, EveryByteIsOnePrintableCharacter) {
    std::set<long> seen;
    for (int byte = 0; byte < 256; ++byte) {
        long c = decodeSingle(cp437GlyphUtf8(static_cast<std::uint8_t>(byte)));
        ASSERT_GE(c, 0x20) << "byte " << byte;
        EXPECT_FALSE(c >= 0x7F && c <= 0x9F) << "byte " << byte << " shows a control code";
        // Byte 0 is shown as a blank like 0x20, so it would count as a duplicate.
        if (byte != 0) {
            EXPECT_TRUE(seen.insert(c).second) << "byte " << byte << " shares its glyph";
        }
    }
}

TEST(Cp437, GlyphsMapBackToTheirByte) {
    // Starts at 1 because the blank maps back to 0x20 and not to 0. An empty result of
    // unicodeToCp437 compares unequal and fails too.
    for (int byte = 1; byte < 256; ++byte) {
        long c = decodeSingle(cp437GlyphUtf8(static_cast<std::uint8_t>(byte)));
        EXPECT_EQ(unicodeToCp437(static_cast<char32_t>(c)), static_cast<std::uint8_t>(byte))
            << "byte " << byte;
    }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t c : {U'\u4E00', U'\u20AC', U'\u0100', U'\U0001F600'}) {
        EXPECT_FALSE(unicodeToCp437(c).has_value()) << static_cast<long>(c);
    }
}

TEST(Cp437, TextIsConvertedGlyphByGlyph) {
    // ESC must come out as the arrow U+2190, whose UTF-8 bytes do not include 0x1B, so the
    // sequence can no longer clear a terminal.
    std::string text = "R\x1b[2J\x84";
    std::string expected;
    for (char c : text) {
        expected += cp437GlyphUtf8(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(cp437ToUtf8(text), expected);
    EXPECT_EQ(cp437ToUtf8(text).find('\x1b'), std::string::npos);
}

// The ASCII forms: printable ASCII keeps itself; every other byte has one
// printable ASCII character, never a control byte.
TEST(Cp437Ascii, EveryGlyphHasOnePrintableAsciiForm) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string_view form =
            cp437Glyph(static_cast<std::uint8_t>(byte), TextEncoding::Ascii);
        ASSERT_EQ(form.size(), 1u) << byte;
        EXPECT_GE(form[0], 0x20) << byte;
        EXPECT_LT(form[0], 0x7F) << byte;
        if (byte >= 0x20 && byte < 0x7F) {
            EXPECT_EQ(form[0], static_cast<char>(byte));
        }
        EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(byte), TextEncoding::Utf8),
                  cp437GlyphUtf8(static_cast<std::uint8_t>(byte)));
    }
    // Double-line corners become + and edges = or |, so a box keeps its shape: C9 CD BB gives +=+.
    EXPECT_EQ(cp437ToText("\xC9\xCD\xBB\xBA\xC8\xCD\xBC\x07\xFE\xB1\x19", TextEncoding::Ascii),
              "+=+|+=+*##v");
}

TEST(Cp437Ascii, CodesetNamesUtf8InAnySpelling) {
    // Case and the hyphen make no difference to UTF-8, but UTF-16 must not match merely because it
    // starts with UTF.
    const std::pair<const char*, TextEncoding> cases[] = {
        {"UTF-8", TextEncoding::Utf8},       {"utf8", TextEncoding::Utf8},
        {"UTF8", TextEncoding::Utf8},        {"ANSI_X3.4-1968", TextEncoding::Ascii},
        {"ISO-8859-1", TextEncoding::Ascii}, {"ISO-8859-15", TextEncoding::Ascii},
        {"", TextEncoding::Ascii},           {"UTF-16", TextEncoding::Ascii},
    };
    for (const auto& [codeset, expected] : cases) {
        EXPECT_EQ(encodingOfCodeset(codeset), expected) << codeset;
    }
}

// Host texts for error lines: UTF-8 stays, every control and stray byte
// becomes its glyph.
TEST(TerminalSafeText, ControlsAndStrayBytesBecomeGlyphs) {
    // Literals are split after escapes such as \x9b because a hex escape takes in all hex digits
    // that follow, here the 2 of 2J. The overlong C0 BB would decode to 0x3B, a semicolon; it is
    // not accepted as UTF-8, and each byte is shown as its own glyph.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"COM1 (/dev/ttyS0) does not exist", "COM1 (/dev/ttyS0) does not exist"},
        {"/home/jörg/Stationsdaten €", "/home/jörg/Stationsdaten €"},
        {"\x1b]0;T\x07", "←]0;T•"},
        {"a\x7f"
         "b",
         "a⌂b"},
        {"\x9b"
         "2J",
         "¢2J"},  // a raw 8-bit CSI
        {"\xc2\x9b"
         "2J",
         "┬¢2J"},            // CSI as a UTF-8 C1 character
        {"\xc0\xbb", "└╗"},  // overlong
        {"\xe2\x82", "Γé"},  // cut short
        {"\r\n\t", "♪◙○"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terminalSafeText(c.in), c.out) << c.in;
    }
}

}  // namespace

}  // namespace beacons
