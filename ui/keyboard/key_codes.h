#pragma once
// 16-bit PC keyboard codes: scan code in the high byte, character in the low
// byte (0 for keys without a character).

#include <cstdint>

namespace beacons {

using KeyCode = std::uint16_t;

// A code from its scan code and its character.
constexpr KeyCode keyCode(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<KeyCode>((scan << 8) | ch);
}

namespace keys {
inline constexpr KeyCode none = 0x0000;
inline constexpr KeyCode esc = 0x011B;
inline constexpr KeyCode enter = 0x1C0D;
inline constexpr KeyCode keypadEnter = 0xE00D;  // reported as enter
inline constexpr KeyCode tab = 0x0F09;
inline constexpr KeyCode shiftTab = 0x0F00;
inline constexpr KeyCode backspace = 0x0E08;
inline constexpr KeyCode space = 0x3920;

// The cursor block, plain and with Ctrl or Alt (Shift gives the plain code).
inline constexpr KeyCode up = 0x4800;
inline constexpr KeyCode down = 0x5000;
inline constexpr KeyCode left = 0x4B00;
inline constexpr KeyCode right = 0x4D00;
inline constexpr KeyCode home = 0x4700;
inline constexpr KeyCode end = 0x4F00;
inline constexpr KeyCode pageUp = 0x4900;
inline constexpr KeyCode pageDown = 0x5100;
inline constexpr KeyCode insert = 0x5200;
inline constexpr KeyCode del = 0x5300;
inline constexpr KeyCode ctrlUp = 0x8D00;
inline constexpr KeyCode ctrlDown = 0x9100;
inline constexpr KeyCode ctrlLeft = 0x7300;
inline constexpr KeyCode ctrlRight = 0x7400;
inline constexpr KeyCode ctrlHome = 0x7700;
inline constexpr KeyCode ctrlEnd = 0x7500;
inline constexpr KeyCode ctrlPageUp = 0x8400;
inline constexpr KeyCode ctrlPageDown = 0x7600;
inline constexpr KeyCode ctrlInsert = 0x9200;
inline constexpr KeyCode ctrlDel = 0x9300;
inline constexpr KeyCode altUp = 0x9800;
inline constexpr KeyCode altDown = 0xA000;
inline constexpr KeyCode altLeft = 0x9B00;
inline constexpr KeyCode altRight = 0x9D00;
inline constexpr KeyCode altHome = 0x9700;
inline constexpr KeyCode altEnd = 0x9F00;
inline constexpr KeyCode altPageUp = 0x9900;
inline constexpr KeyCode altPageDown = 0xA100;
inline constexpr KeyCode altInsert = 0xA200;
inline constexpr KeyCode altDel = 0xA300;

// The function keys without a modifier (functionKey() gives the others).
inline constexpr KeyCode f1 = 0x3B00;
inline constexpr KeyCode f2 = 0x3C00;
inline constexpr KeyCode f3 = 0x3D00;
inline constexpr KeyCode f4 = 0x3E00;
inline constexpr KeyCode f5 = 0x3F00;
inline constexpr KeyCode f6 = 0x4000;
inline constexpr KeyCode f7 = 0x4100;
inline constexpr KeyCode f8 = 0x4200;
inline constexpr KeyCode f9 = 0x4300;
inline constexpr KeyCode f10 = 0x4400;
inline constexpr KeyCode f11 = 0x8500;
inline constexpr KeyCode f12 = 0x8600;

// Alt with a key that has no letter scan code of its own; Alt+2..Alt+9
// follow alt1 in order.
inline constexpr KeyCode alt1 = 0x7800;
inline constexpr KeyCode alt0 = 0x8100;
inline constexpr KeyCode altMinus = 0x8200;
inline constexpr KeyCode altEquals = 0x8300;
inline constexpr KeyCode altBackspace = 0x0E00;
inline constexpr KeyCode altEnter = 0x1C00;

// Control characters without a letter: Ctrl+@ (NUL), Ctrl+\, Ctrl+], Ctrl+^, Ctrl+_.
inline constexpr KeyCode ctrlAt = 0x0300;
inline constexpr KeyCode ctrlBackslash = 0x2B1C;
inline constexpr KeyCode ctrlRightBracket = 0x1B1D;
inline constexpr KeyCode ctrlCaret = 0x071E;
inline constexpr KeyCode ctrlUnderscore = 0x0C1F;

// The keypad's own keys (application mode), and its centre key without Num Lock.
inline constexpr KeyCode keypadStar = 0x372A;
inline constexpr KeyCode keypadPlus = 0x4E2B;
inline constexpr KeyCode keypadMinus = 0x4A2D;
inline constexpr KeyCode keypadDot = 0x532E;
inline constexpr KeyCode keypadSlash = 0x352F;
inline constexpr KeyCode keypadComma = 0x332C;
inline constexpr KeyCode keypadCentre = 0x4C00;
}  // namespace keys

enum class KeyModifier { None, Shift, Ctrl, Alt };

// F1..F12 with one modifier (none outside 1..12). Each modifier has its own
// run of scan codes, F11 and F12 apart from F1..F10.
constexpr KeyCode functionKey(int number, KeyModifier mod = KeyModifier::None) {
    constexpr std::uint8_t firstTen[] = {0x3B, 0x54, 0x5E, 0x68};  // F1 plain, Shift, Ctrl, Alt
    constexpr std::uint8_t lastTwo[] = {0x85, 0x87, 0x89, 0x8B};   // F11 likewise
    const auto m = static_cast<int>(mod);
    if (number >= 1 && number <= 10) {
        return keyCode(static_cast<std::uint8_t>(firstTen[m] + number - 1), 0);
    }
    if (number == 11 || number == 12) {
        return keyCode(static_cast<std::uint8_t>(lastTwo[m] + number - 11), 0);
    }
    return keys::none;
}
static_assert(functionKey(1) == keys::f1 && functionKey(10) == keys::f10 &&
              functionKey(12) == keys::f12);

inline constexpr std::uint8_t keyChar(KeyCode k) {
    return static_cast<std::uint8_t>(k & 0xFF);
}
inline constexpr std::uint8_t keyScan(KeyCode k) {
    return static_cast<std::uint8_t>(k >> 8);
}

}  // namespace beacons
