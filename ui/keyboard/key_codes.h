#pragma once
// 16-bit PC keyboard codes: scan code in the high byte, character in the low
// byte (0 for keys without a character).

#include <cstdint>

namespace beacons {

using KeyCode = std::uint16_t;

namespace keys {
inline constexpr KeyCode none = 0x0000;
inline constexpr KeyCode esc = 0x011B;
inline constexpr KeyCode enter = 0x1C0D;
inline constexpr KeyCode keypadEnter = 0xE00D;  // reported as enter
inline constexpr KeyCode tab = 0x0F09;
inline constexpr KeyCode shiftTab = 0x0F00;
inline constexpr KeyCode backspace = 0x0E08;
inline constexpr KeyCode space = 0x3920;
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
inline constexpr KeyCode ctrlLeft = 0x7300;
inline constexpr KeyCode ctrlRight = 0x7400;
inline constexpr KeyCode ctrlHome = 0x7700;
inline constexpr KeyCode ctrlEnd = 0x7500;
inline constexpr KeyCode ctrlPageUp = 0x8400;
inline constexpr KeyCode ctrlPageDown = 0x7600;
}  // namespace keys

inline constexpr std::uint8_t keyChar(KeyCode k) {
    return static_cast<std::uint8_t>(k & 0xFF);
}
inline constexpr std::uint8_t keyScan(KeyCode k) {
    return static_cast<std::uint8_t>(k >> 8);
}

}  // namespace beacons
