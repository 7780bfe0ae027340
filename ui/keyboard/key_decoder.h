#pragma once
// Terminal input bytes to keyboard and mouse events: a pure function, so the
// caller owns the buffering and the timing. A lone Esc is only an Esc once
// nothing has followed it for about 25 ms: until then the decoder asks for
// more bytes, and the caller, on its timeout, decodes again with
// noMoreInput set.

#include <cstddef>
#include <string_view>

#include "ui/keyboard/input_event.h"
#include "ui/keyboard/key_codes.h"

namespace beacons {

inline constexpr int loneEscapeWait_ms = 25;

enum class DecodeStatus {
    Event,     // event holds what the first `consumed` bytes meant
    Dropped,   // the first `consumed` bytes meant nothing usable
    NeedMore,  // the bytes so far begin a sequence; nothing consumed
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::NeedMore;
    std::size_t consumed = 0;
    InputEvent event{};
};

// Decodes the first event in bytes. With noMoreInput set the answer is never
// NeedMore: an unfinished sequence is read as far as it goes (a lone ESC is
// the Esc key) or dropped. Empty input is always NeedMore.
DecodeResult decodeInput(std::string_view bytes, bool noMoreInput);

// The PC code of a key typed as this ASCII byte (US layout: letters, digits,
// punctuation with their scan codes, control characters as Ctrl+letter);
// none for bytes of 0x80 and above.
KeyCode asciiKeyCode(unsigned char byte);

// The code of Alt with this ASCII character: the character's scan code with
// 0 in the low byte (Alt+digits as the PC reports them); none if there is none.
KeyCode altKeyCode(unsigned char byte);

// Keypad Enter becomes Enter, and cursor-block keys with 0xE0 in the low byte
// get 0, like the same keys on the numeric keypad.
KeyCode normaliseKey(KeyCode key);

}  // namespace beacons
