#include "platform/text/cp437.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cctype>
#include <unordered_map>

namespace beacons {
namespace {

// The glyph of every byte as the PC's character generator draws it. 0x00 is
// drawn blank; the other control bytes have their own graphic glyphs.
constexpr std::array<char32_t, 256> cp437Glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The nearest ASCII form of every glyph above, for terminals whose locale
// is not UTF-8: the one table all ASCII output takes its characters from.
constexpr std::string_view asciiForms =
    " oo******oo*****"   // 00
    "><|!PS_|^v><L-^v"   // 10
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"   // 30
    "@ABCDEFGHIJKLMNO"   // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"   // 60
    "pqrstuvwxyz{|}~^"   // 70
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFTOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
// Lookups use the byte as an index without a range check, so a row with a character too few or too
// many must not compile.
static_assert(asciiForms.size() == 256);

// The bytes are not zero-terminated; length says how many count.
struct Utf8Glyph {
    std::array<char, 4> bytes{};
    std::size_t length = 0;
};

// Three bytes are the longest form needed, as the glyph table has nothing above U+FFFF. U+00E9
// becomes C3 A9, and U+263A becomes E2 98 BA: 2 goes into the lead byte, 0x18 and 0x3A into the
// two that follow.
Utf8Glyph encodeUtf8(char32_t c) {
    Utf8Glyph g;
    auto put = [&g](unsigned value) { g.bytes[g.length++] = static_cast<char>(value); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return g;
}

// Built once, on the first call, and kept in static storage, so views into it stay valid after the
// call returns.
const std::array<Utf8Glyph, 256>& utf8Glyphs() {
    static const std::array<Utf8Glyph, 256> table = [] {
        std::array<Utf8Glyph, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = encodeUtf8(cp437Glyphs[i]);
        }
        return t;
    }();
    return table;
}

// The glyph table turned round, for example U+00E9 to 0x82.
const std::unordered_map<char32_t, std::uint8_t>& reverseGlyphs() {
    static const std::unordered_map<char32_t, std::uint8_t> table = [] {
        std::unordered_map<char32_t, std::uint8_t> t;
        // 0x00 shares the blank with 0x20: the blank belongs to 0x20, so the
        // loop starts at 1 and goes on in byte order.
        for (std::size_t i = 1; i < cp437Glyphs.size(); ++i) {
            t.emplace(cp437Glyphs[i], static_cast<std::uint8_t>(i));
        }
        return t;
    }();
    return table;
}

}  // namespace

std::string_view cp437GlyphUtf8(std::uint8_t byte) {
    const Utf8Glyph& g = utf8Glyphs()[byte];
    return {g.bytes.data(), g.length};
}

std::string cp437ToUtf8(std::string_view text) {
    std::string out;
    // No glyph takes more than three bytes, so the string never has to grow.
    out.reserve(text.size() * 3);
    for (char c : text) {
        out += cp437GlyphUtf8(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
    // Control characters are the same bytes on the PC keyboard (Ctrl+letter).
    if (codePoint < 0x80) {
        return static_cast<std::uint8_t>(codePoint);
    }
    // Two characters can give the same byte: U+001B returns above as 0x1B, and the left arrow
    // U+2190 is found here as 0x1B too. A character without a glyph, such as the euro sign U+20AC,
    // gives nullopt.
    const auto& table = reverseGlyphs();
    auto it = table.find(codePoint);
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::string_view cp437Glyph(std::uint8_t byte, TextEncoding encoding) {
    if (encoding == TextEncoding::Ascii) {
        // A view of one character in the constant table, so nothing is copied: 0xC9, a double
        // frame corner, gives "+", and 0x82 gives "e".
        return asciiForms.substr(byte, 1);
    }
    return cp437GlyphUtf8(byte);
}

std::string cp437ToText(std::string_view text, TextEncoding encoding) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += cp437Glyph(static_cast<std::uint8_t>(c), encoding);
    }
    return out;
}

// Systems spell the name differently, so case, hyphens and underscores are ignored: "UTF-8" and
// "utf8" both compare as "utf8", while "ISO-8859-1" becomes "iso88591" and means ASCII. An empty
// name means ASCII as well.
TextEncoding encodingOfCodeset(std::string_view codeset) {
    std::string name;
    for (const char c : codeset) {
        if (c != '-' && c != '_') {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return name == "utf8" ? TextEncoding::Utf8 : TextEncoding::Ascii;
}

TextEncoding localeTextEncoding() {
    // A locale object of its own: the program's global locale stays "C", so
    // number formatting and the like do not change with the user's settings.
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) {
        return TextEncoding::Ascii;  // a locale that is not installed: the C locale's ASCII
    }
    // The name may live inside the locale object, so it is evaluated before the object is freed.
    const TextEncoding encoding = encodingOfCodeset(::nl_langinfo_l(CODESET, user));
    ::freelocale(user);
    return encoding;
}

namespace {

// The length of the well-formed UTF-8 character at the start of text that
// is no control character, or 0.
std::size_t printableUtf8Length(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the range
    // tests below would miss them. The text must not be empty, as byte 0 is read at once.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    if (lead >= 0x20 && lead < 0x7F) {
        return 1;
    }
    std::size_t length = 0;
    char32_t c = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
    } else {
        // Control bytes, DEL, stray continuation bytes and leads above 0xF4 end here.
        return 0;
    }
    // A character cut off by the end of the text is not read past it.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (b(i) & 0x3Fu);
    }
    // Indexed by length, the least value that needs that many bytes; entries 0 and 1 only fill the
    // places. E0 80 AF decodes to 0x2F, below 0x800, and is refused as an overlong slash. ED A0 80
    // gives 0xD800, a surrogate.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;  // overlong or no character
    }
    // C2 9B is well-formed but decodes to 0x9B, which a terminal may take as the start of a
    // control sequence.
    if (c >= 0x80 && c <= 0x9F) {
        return 0;  // C1 controls: CSI, OSC and the like as single characters
    }
    return length;
}

}  // namespace

// Each round removes at least one byte, so the loop ends. After a refused lead only that one byte
// is replaced, and checking resumes at the next: C2 9B comes out as the glyphs of 0xC2 and 0x9B. A
// line feed is replaced too, so the result stays on one line.
std::string terminalSafeText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::size_t length = printableUtf8Length(text);
        if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            out.append(cp437GlyphUtf8(static_cast<std::uint8_t>(text.front())));
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace beacons
