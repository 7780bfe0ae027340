/*
 * Turns terminal input into the first key, mouse report or refused character it holds, and tells
 * how many bytes that took. decodeInput chooses by the first byte: ESC goes to decodeEscape, which
 * hands ESC [ to decodeCsi and ESC O to decodeSs3; other ASCII goes to asciiKeyCode and the rest
 * to decodeUtf8. Nothing is remembered between calls, so the caller removes the consumed bytes and
 * passes the remainder again, keeping everything after NeedMore. Input that yields no key comes
 * back as Dropped with a length of at least one byte, so decoding moves on.
 */
#include "ui/keyboard/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/text/cp437.h"

namespace beacons {
namespace {

constexpr unsigned char escByte = 0x1B;
// Longer escape sequences are not ours: they are dropped whole, and one
// that has not ended after maxSequenceRead bytes is given up.
constexpr std::size_t maxSequence = 32;
constexpr std::size_t maxSequenceRead = 256;

// Scan codes of the US keyboard for the printable ASCII characters 0x20..0x7E.
constexpr std::array<std::uint8_t, 95> printableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// Modifier bits of an xterm "1;m" parameter (m - 1).
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The parameter is one more than a sum of 1 for Shift, 2 for Alt and 4 for Ctrl: 5 gives 4, Ctrl
// alone, and 6 gives 5, Shift with Ctrl. 0 and 1 both mean no modifier, and higher bits are
// ignored.
Modifiers modifiersFrom(int param) {
    const int bits = param > 1 ? param - 1 : 0;
    return Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The cursor-block and function keys, each with its plain, Ctrl and Alt code
// (Shift gives the plain code, except for the function keys).
enum class NamedKey { Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown };

struct NamedCodes {
    KeyCode plain;
    KeyCode ctrl;
    KeyCode alt;
};

constexpr NamedCodes namedCodes(NamedKey key) {
    switch (key) {
        case NamedKey::Up:
            return {keys::up, keys::ctrlUp, keys::altUp};
        case NamedKey::Down:
            return {keys::down, keys::ctrlDown, keys::altDown};
        case NamedKey::Left:
            return {keys::left, keys::ctrlLeft, keys::altLeft};
        case NamedKey::Right:
            return {keys::right, keys::ctrlRight, keys::altRight};
        case NamedKey::Home:
            return {keys::home, keys::ctrlHome, keys::altHome};
        case NamedKey::End:
            return {keys::end, keys::ctrlEnd, keys::altEnd};
        case NamedKey::Insert:
            return {keys::insert, keys::ctrlInsert, keys::altInsert};
        case NamedKey::Delete:
            return {keys::del, keys::ctrlDel, keys::altDel};
        case NamedKey::PageUp:
            return {keys::pageUp, keys::ctrlPageUp, keys::altPageUp};
        case NamedKey::PageDown:
            return {keys::pageDown, keys::ctrlPageDown, keys::altPageDown};
    }
    // Reached only by a value outside the enumerators; keyEvent reports none as a dropped
    // sequence.
    return {keys::none, keys::none, keys::none};
}

// A PC code carries one modifier at most, so Ctrl wins over Alt: Ctrl+Alt+Up comes out as ctrlUp,
// 0x8D00.
KeyCode namedKeyCode(NamedKey key, Modifiers mods) {
    const NamedCodes codes = namedCodes(key);
    if (mods.ctrl) {
        return codes.ctrl;
    }
    if (mods.alt) {
        return codes.alt;
    }
    return codes.plain;
}

// F1..F12 with the strongest modifier held: Ctrl, then Alt, then Shift.
KeyCode functionKeyCode(int number, Modifiers mods) {
    const KeyModifier mod = mods.ctrl    ? KeyModifier::Ctrl
                            : mods.alt   ? KeyModifier::Alt
                            : mods.shift ? KeyModifier::Shift
                                         : KeyModifier::None;
    return functionKey(number, mod);
}

// The final letter of a CSI or SS3 cursor sequence.
std::optional<NamedKey> cursorLetter(char c) {
    switch (c) {
        case 'A':
            return NamedKey::Up;
        case 'B':
            return NamedKey::Down;
        case 'C':
            return NamedKey::Right;
        case 'D':
            return NamedKey::Left;
        case 'H':
            return NamedKey::Home;
        case 'F':
            return NamedKey::End;
        default:
            return std::nullopt;
    }
}

// The number of a "CSI n ~" key.
KeyCode tildeKeyCode(int number, Modifiers mods) {
    switch (number) {
        case 1:
        case 7:
            return namedKeyCode(NamedKey::Home, mods);
        case 2:
            return namedKeyCode(NamedKey::Insert, mods);
        case 3:
            return namedKeyCode(NamedKey::Delete, mods);
        case 4:
        case 8:
            return namedKeyCode(NamedKey::End, mods);
        case 5:
            return namedKeyCode(NamedKey::PageUp, mods);
        case 6:
            return namedKeyCode(NamedKey::PageDown, mods);
        // The numbering skips 16 and 22, so the offset grows by one at each gap: 15 is F5 (15 -
        // 10), 17 is F6 (17 - 11) and 23 is F11 (23 - 12).
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return functionKeyCode(number - 10, mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKeyCode(number - 11, mods);
        case 23:
        case 24:
            return functionKeyCode(number - 12, mods);
        default:
            return keys::none;
    }
}

// A code of none becomes Dropped with the same length. The lookups can therefore answer none for a
// key they lack, and the whole sequence still leaves the input.
DecodeResult keyEvent(std::size_t consumed, KeyCode key) {
    if (key == keys::none) {
        return DecodeResult{DecodeStatus::Dropped, consumed, {}};
    }
    return DecodeResult{DecodeStatus::Event, consumed, InputEvent::ofKey(key)};
}

DecodeResult dropped(std::size_t consumed) {
    return DecodeResult{DecodeStatus::Dropped, consumed, {}};
}

// A default DecodeResult is NeedMore with nothing consumed. Except for empty input, return it only
// while noMoreInput is false, or the header's promise breaks.
DecodeResult needMore() {
    return DecodeResult{};
}

// Up to four numeric parameters of a CSI sequence ("1;5", "<0;12;3").
struct CsiParams {
    std::array<int, 4> values{};
    int count = 0;
    bool overflow = false;
    // The fallback serves only for a parameter past the end. One left empty before a semicolon is
    // stored as 0, so ";5" holds 0 and 5.
    int at(int i, int fallback) const { return i < count ? values[i] : fallback; }
};

// Empty text gives a count of 0, "5" one value and "1;5" two. Characters other than digits and
// semicolons are passed over. A fifth parameter or a value above 99999 sets overflow, on which
// decodeCsiFinal drops the sequence.
CsiParams parseParams(std::string_view text) {
    CsiParams params;
    int current = 0;
    bool any = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            current = current * 10 + (c - '0');
            any = true;
            if (current > 99999) {
                params.overflow = true;
                // Holding the value at the cap keeps the multiplication by ten within int, however
                // many digits follow.
                current = 99999;
            }
        } else if (c == ';') {
            if (params.count < 4) {
                params.values[params.count++] = current;
            } else {
                params.overflow = true;
            }
            current = 0;
            any = false;
        }
    }
    // The last number has no semicolon behind it and is stored here. The test of count lets "1;"
    // end in a 0 while empty text still yields no parameter.
    if (any || params.count > 0) {
        if (params.count < 4) {
            params.values[params.count++] = current;
        } else {
            params.overflow = true;
        }
    }
    return params;
}

// Both mouse formats end here with the same button bits: the low two give the button, 32 marks
// motion and 64 the wheel. So 0 is a left press and 32 a left drag; the remaining bits are not
// looked at.
DecodeResult mouseEvent(std::size_t consumed, int buttonBits, int col, int row, bool release) {
    if ((buttonBits & 64) != 0 || col < 1 || row < 1) {
        return dropped(consumed);  // wheel, or no position
    }
    MouseEvent mouse;
    // The cast relies on the order of MouseButton: 0 Left, 1 Middle, 2 Right, 3 None.
    mouse.button = static_cast<MouseButton>(buttonBits & 3);
    mouse.col = col;
    mouse.row = row;
    if (release) {
        mouse.action = MouseAction::Release;
    } else if ((buttonBits & 32) != 0) {
        mouse.action = MouseAction::Drag;
    } else {
        mouse.action = MouseAction::Press;
    }
    // A release may carry None, because the old report does not tell which button went up.
    if (mouse.action != MouseAction::Release && mouse.button == MouseButton::None) {
        return dropped(consumed);  // motion with no button held
    }
    return DecodeResult{DecodeStatus::Event, consumed, InputEvent::ofMouse(mouse)};
}

// ESC [ M b x y: the old mouse report, three raw bytes offset by 32.
DecodeResult decodeLegacyMouse(std::string_view bytes, bool noMoreInput) {
    if (bytes.size() < 6) {
        return noMoreInput ? dropped(bytes.size()) : needMore();
    }
    // Going through unsigned char keeps bytes above 0x7F positive: 0xFF is position 223. The bytes
    // 0x20 0x21 0x21 are a left press at column 1, row 1.
    const int b = static_cast<unsigned char>(bytes[3]) - 32;
    const int x = static_cast<unsigned char>(bytes[4]) - 32;
    const int y = static_cast<unsigned char>(bytes[5]) - 32;
    if (b < 0) {
        return dropped(6);
    }
    // Low bits of 3 mean a release unless the motion bit is set: 3 is a release, while 35 is
    // motion without a button, which mouseEvent drops.
    return mouseEvent(6, b, x, y, (b & 3) == 3 && (b & 32) == 0);
}

// Interprets a complete CSI sequence: body is what stands between ESC [ and the final character,
// and consumed is the length of the whole. With body "3;5" and final ~ the result is Ctrl+Delete,
// 0x9300.
DecodeResult decodeCsiFinal(std::string_view body, char final, std::size_t consumed) {
    const bool privateMarker =
        !body.empty() && (body[0] == '<' || body[0] == '?' || body[0] == '>' || body[0] == '=');
    const CsiParams params = parseParams(privateMarker ? body.substr(1) : body);
    if (params.overflow) {
        return dropped(consumed);
    }
    if (!body.empty() && body[0] == '<') {
        // The report must have exactly button, column and row: "<0;12;3" with M is a left press at
        // column 12, row 3, and with m the release of that button.
        if ((final != 'M' && final != 'm') || params.count != 3) {
            return dropped(consumed);
        }
        return mouseEvent(consumed, params.values[0], params.values[1], params.values[2],
                          final == 'm');
    }
    if (privateMarker) {
        return dropped(consumed);  // answers to queries, not keys
    }
    // The modifier is the second parameter of the cursor, tilde and function key forms. When it is
    // missing, the fallback of 1 means none, so ESC [ A is plain Up.
    const Modifiers mods = modifiersFrom(params.at(1, 1));
    if (const auto named = cursorLetter(final)) {
        return keyEvent(consumed, namedKeyCode(*named, mods));
    }
    switch (final) {
        case '~':
            return keyEvent(consumed, tildeKeyCode(params.at(0, 0), mods));
        case 'Z':
            return keyEvent(consumed, keys::shiftTab);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // P to S are F1 to F4: "1;5" with Q is number 2 with Ctrl, 0x5F00.
            return keyEvent(consumed, functionKeyCode(final - 'P' + 1, mods));
        case 'E':  // keypad 5 without Num Lock
            return keyEvent(consumed, keys::keypadCentre);
        default:
            return dropped(consumed);
    }
}

// Finds where a CSI sequence ends. The two irregular forms are taken first, because the scan below
// would accept their M or [ as the final byte and leave the bytes after it to be decoded as typed
// keys.
DecodeResult decodeCsi(std::string_view bytes, bool noMoreInput) {
    // bytes starts with ESC [
    if (bytes.size() >= 3 && bytes[2] == 'M') {
        return decodeLegacyMouse(bytes, noMoreInput);
    }
    if (bytes.size() >= 3 && bytes[2] == '[') {
        // The Linux console's F1..F5: ESC [ [ A .. E
        if (bytes.size() < 4) {
            return noMoreInput ? dropped(3) : needMore();
        }
        const char c = bytes[3];
        if (c >= 'A' && c <= 'E') {
            return keyEvent(4, functionKeyCode(c - 'A' + 1, {}));
        }
        return dropped(4);
    }
    // A byte from 0x40 to 0x7E ends the sequence, and one from 0x20 to 0x3F continues it.
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) {
            // The length includes the ESC: a sequence of 32 bytes is still interpreted, one of 33
            // is removed unread.
            if (i + 1 > maxSequence) {
                return dropped(i + 1);
            }
            return decodeCsiFinal(bytes.substr(2, i - 2), static_cast<char>(c), i + 1);
        }
        // In ESC [ 1 ESC the first three bytes go, and the second ESC can start a sequence in the
        // next call. Since i is at least 2 here, something is consumed even then.
        if (c < 0x20 || c > 0x7E || i + 1 >= maxSequenceRead) {
            return dropped(i);  // broken: the stray byte is decoded on its own
        }
    }
    // ESC [ with nothing after it is taken as Alt+[; anything longer is a sequence cut short.
    if (noMoreInput) {
        return bytes.size() == 2 ? keyEvent(2, altKeyCode('[')) : dropped(bytes.size());
    }
    return needMore();
}

// A keypad digit keeps its character: 'p' is 0 with scan code 0x52, giving 0x5230, and 'u' is 5
// with 0x4C, giving 0x4C35. An answer of none tells decodeSs3 that the letter is unknown.
KeyCode keypadApplicationKey(char c) {
    switch (c) {
        case 'M':
            return keys::enter;
        case 'j':
            return keys::keypadStar;
        case 'k':
            return keys::keypadPlus;
        case 'm':
            return keys::keypadMinus;
        case 'n':
            return keys::keypadDot;
        case 'o':
            return keys::keypadSlash;
        case 'l':
            return keys::keypadComma;
        default:
            break;
    }
    if (c >= 'p' && c <= 'y') {
        // keypad 0..9: the scan codes of the keys they share with the cursor block
        static constexpr std::array<std::uint8_t, 10> scans = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                               0x4C, 0x4D, 0x47, 0x48, 0x49};
        return keyCode(scans[static_cast<std::size_t>(c - 'p')],
                       static_cast<std::uint8_t>('0' + c - 'p'));
    }
    return keys::none;
}

// Accepts at most two digits before the letter, then tries the letter as a cursor key, as F1 to F4
// and as a keypad key. ESC O 5 D consumes four bytes and gives Ctrl+Left, 0x7300.
DecodeResult decodeSs3(std::string_view bytes, bool noMoreInput) {
    // bytes starts with ESC O
    std::size_t i = 2;
    // xterm may put a modifier digit between O and the letter: ESC O 5 D
    while (i < bytes.size() && i < 4 && bytes[i] >= '0' && bytes[i] <= '9') {
        ++i;
    }
    if (i >= bytes.size()) {
        if (!noMoreInput) {
            return needMore();
        }
        // As with ESC [, the two bytes alone are an Alt key, here Alt+O; if digits followed but no
        // letter, all of it is dropped.
        return bytes.size() == 2 ? keyEvent(2, altKeyCode('O')) : dropped(bytes.size());
    }
    const char final = bytes[i];
    const Modifiers mods =
        i > 2 ? modifiersFrom(parseParams(bytes.substr(2, i - 2)).at(0, 1)) : Modifiers{};
    if (const auto named = cursorLetter(final)) {
        return keyEvent(i + 1, namedKeyCode(*named, mods));
    }
    if (final >= 'P' && final <= 'S') {
        return keyEvent(i + 1, functionKeyCode(final - 'P' + 1, mods));
    }
    const KeyCode keypad = keypadApplicationKey(final);
    if (keypad != keys::none) {
        return keyEvent(i + 1, keypad);
    }
    // A control byte stays in the input, since it may be the ESC of the next key; any other
    // unknown final byte goes with its sequence.
    return dropped(static_cast<unsigned char>(final) < 0x20 ? i : i + 1);
}

DecodeResult decodeEscape(std::string_view bytes, bool noMoreInput) {
    if (bytes.size() == 1) {
        return noMoreInput ? keyEvent(1, keys::esc) : needMore();
    }
    const auto next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') {
        return decodeCsi(bytes, noMoreInput);
    }
    if (next == 'O') {
        return decodeSs3(bytes, noMoreInput);
    }
    if (next == escByte) {
        // ESC ESC: Alt+Esc, or an Esc pressed before another sequence
        if (bytes.size() >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
            // Only the first ESC is consumed. ESC ESC [ A thus gives Esc, and the next call reads
            // ESC [ A as Up.
            return keyEvent(1, keys::esc);
        }
        if (bytes.size() == 2 && !noMoreInput) {
            return needMore();
        }
        return keyEvent(1, keys::esc);
    }
    // Terminals send Alt with a character as ESC and that character: ESC a consumes both bytes and
    // gives 0x1E00.
    const KeyCode alt = altKeyCode(next);
    if (alt != keys::none) {
        return keyEvent(2, alt);
    }
    // ESC before a control byte or a non-ASCII byte: an Esc of its own.
    return keyEvent(1, keys::esc);
}

// The length of a UTF-8 sequence from its lead byte; 0 for a byte that
// cannot start one.
std::size_t utf8Length(unsigned char lead) {
    // 0xC0 and 0xC1 could begin only overlong two-byte forms, which is why decodeUtf8 tests just
    // the longer lengths for overlong values. Leads above 0xF4 would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Joins the low bits of the lead with six bits from each following byte: C3 A9 starts as 3 and
// becomes 3 * 64 + 0x29 = 0xE9.
DecodeResult decodeUtf8(std::string_view bytes, bool noMoreInput) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = utf8Length(lead);
    if (length == 0) {
        return dropped(1);
    }
    char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return noMoreInput ? dropped(bytes.size()) : needMore();
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) {
            // Only the bytes before the misfit go: in C3 41 one byte is dropped, and the next call
            // reads 41 as the letter A.
            return dropped(i);
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return dropped(length);
    }
    const std::optional<std::uint8_t> byte = unicodeToCp437(cp);
    if (!byte || *byte < 0x20) {
        // No CP437 character, or one that would read as a control key.
        return DecodeResult{DecodeStatus::Event, length, InputEvent::refused()};
    }
    if (*byte < 0x80) {
        return keyEvent(length, asciiKeyCode(*byte));
    }
    // These characters are reported without a scan code. The byte is at least 0x80, so the code
    // cannot be mistaken for none.
    return keyEvent(length, keyCode(0, *byte));
}

}  // namespace

KeyCode asciiKeyCode(unsigned char byte) {
    switch (byte) {
        case 0x00:
            return keys::ctrlAt;
        case 0x08:
        case 0x7F:
            return keys::backspace;
        case 0x09:
            return keys::tab;
        case 0x0A:
        case 0x0D:
            return keys::enter;
        case 0x1B:
            return keys::esc;
        case 0x1C:
            return keys::ctrlBackslash;
        case 0x1D:
            return keys::ctrlRightBracket;
        case 0x1E:
            return keys::ctrlCaret;
        case 0x1F:
            return keys::ctrlUnderscore;
        default:
            break;
    }
    if (byte >= 0x01 && byte <= 0x1A) {
        // Ctrl+letter: the letter's scan code, the control character
        return keyCode(printableScan['a' + byte - 1 - 0x20], byte);
    }
    if (byte >= 0x20 && byte <= 0x7E) {
        return keyCode(printableScan[byte - 0x20], byte);
    }
    return keys::none;
}

KeyCode altKeyCode(unsigned char byte) {
    // Digits must be handled before the table, which holds their plain scan codes: '3' gives
    // 0x7800 + 0x0200 = 0x7A00, where the table would lead to 0x0400.
    if (byte >= '1' && byte <= '9') {
        return static_cast<KeyCode>(keys::alt1 + keyCode(static_cast<std::uint8_t>(byte - '1'), 0));
    }
    switch (byte) {
        case '0':
            return keys::alt0;
        case '-':
            return keys::altMinus;
        case '=':
            return keys::altEquals;
        case ' ':
            return keys::space;  // the PC gives Alt+Space as a plain space
        default:
            break;
    }
    if (byte > 0x20 && byte <= 0x7E) {
        // Both cases of a letter share a scan code, so Alt+a and Alt+A are the same 0x1E00.
        return keyCode(printableScan[byte - 0x20], 0);
    }
    if (byte == 0x7F || byte == 0x08) {
        return keys::altBackspace;
    }
    if (byte == 0x0D) {
        return keys::altEnter;
    }
    return keys::none;
}

KeyCode normaliseKey(KeyCode key) {
    if (key == keys::keypadEnter) {
        return keys::enter;
    }
    // The scan code test spares the character 0xE0, which decodeUtf8 reports with scan code 0:
    // 0x48E0 becomes 0x4800, while 0x00E0 stays as it is.
    if (keyChar(key) == 0xE0 && keyScan(key) != 0) {
        return keyCode(keyScan(key), 0);
    }
    return key;
}

DecodeResult decodeInput(std::string_view bytes, bool noMoreInput) {
    // Must come first, as the first byte is read right below.
    if (bytes.empty()) {
        return needMore();
    }
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == escByte) {
        return decodeEscape(bytes, noMoreInput);
    }
    if (first < 0x80) {
        return keyEvent(1, asciiKeyCode(first));
    }
    return decodeUtf8(bytes, noMoreInput);
}

}  // namespace beacons
