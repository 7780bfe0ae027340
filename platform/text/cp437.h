#pragma once
// Code page 437, the single-byte character set of all program text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace beacons {

// The UTF-8 form of the glyph that code page 437 shows for a byte. Bytes
// below 0x20 and 0x7F map to their graphic glyphs (0x07 is the bullet, 0x1B
// the left arrow), so no byte ever reaches the terminal as a control code.
std::string_view cp437GlyphUtf8(std::uint8_t byte);

// Converts a whole CP437 text to UTF-8, glyph by glyph.
std::string cp437ToUtf8(std::string_view text);

// What the terminal takes: UTF-8, or (for any other codeset of the locale)
// plain ASCII, where every glyph outside it has its nearest ASCII form
// (frames as + - = |, shades and blocks as #, the bullet as *).
enum class TextEncoding { Utf8, Ascii };

// One glyph in the encoding; never a control byte.
std::string_view cp437Glyph(std::uint8_t byte, TextEncoding encoding);
std::string cp437ToText(std::string_view text, TextEncoding encoding);

// The encoding of the user's locale (LC_ALL, LC_CTYPE, LANG) as
// nl_langinfo(CODESET) names it: UTF-8, or ASCII for every other codeset.
TextEncoding localeTextEncoding();
// The same for a codeset name ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-1").
TextEncoding encodingOfCodeset(std::string_view codeset);

// A host text (an error line with a path or a device name in it) made safe
// for a terminal: valid UTF-8 stays as it is, and every control character
// (C0, DEL, C1) and every byte that is not valid UTF-8 is shown as its
// code-page-437 glyph, so no text can start an escape sequence.
std::string terminalSafeText(std::string_view text);

// The CP437 byte that shows a Unicode character, if there is one. Used for
// keyboard input; printable ASCII maps to itself.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

}  // namespace beacons
