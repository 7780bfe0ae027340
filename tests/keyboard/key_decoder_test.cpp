/*
 * Feeds raw terminal bytes to decodeInput and compares the resulting keys and mouse events with
 * tables of expected ones. The suites for keys, sequences and mouse reports go through decodeAll,
 * which decodes what is left until the string is used up. The tests for cut-off and endless input
 * call decodeInput directly, because there the status and the number of consumed bytes matter. The
 * last test covers normaliseKey, which maps one key code to another and sees no bytes.
 */
#include "ui/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace beacons {
namespace {

// Test names from the case names: letters and digits kept, the rest '_'.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // googletest wants parameter names that are unique within a suite, so two cases must still
    // differ after the replacement: "Alt-x" and "Alt-X" become Alt_x and Alt_X.
    std::string name = info.param.name;
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// Decodes a whole byte string the way the terminal loop does, a timeout
// (noMoreInput) standing in for the quiet after the last byte.
std::vector<InputEvent> decodeAll(std::string_view bytes) {
    std::vector<InputEvent> events;
    while (!bytes.empty()) {
        DecodeResult r = decodeInput(bytes, false);
        // A lone "\x1b" could begin a longer sequence, so the first call asks for more; the second
        // call, told that nothing follows, yields Esc.
        if (r.status == DecodeStatus::NeedMore) {
            r = decodeInput(bytes, true);
        }
        // Without this check a decoder that consumes nothing would keep the loop running for ever.
        if (r.consumed == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        // Dropped input adds no event, but its bytes are still removed below.
        if (r.status == DecodeStatus::Event) {
            events.push_back(r.event);
        }
        bytes.remove_prefix(r.consumed);
    }
    return events;
}

// In the expected codes the low byte is the character and the high byte the key: 0x1E61 is 'a'
// (0x61), and Ctrl-A on the same key is 0x1E01. Keys without a character have a low byte of 0, and
// characters decoded from UTF-8 have a high byte of 0.
struct KeyCase {
    const char* name;
    std::string bytes;
    KeyCode expected;
};

class SingleKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SingleKey, DecodesToItsPcCode) {
    const KeyCase& c = GetParam();
    const std::vector<InputEvent> events = decodeAll(c.bytes);
    // Exactly one event: a sequence that leaked its tail as extra keys would fail here.
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, InputKind::Key) << c.name;
    EXPECT_EQ(events[0].key, c.expected) << c.name << std::hex << " got 0x" << events[0].key;
}

// The number after the semicolon is the modifier: 2 Shift, 3 Alt, 5 Ctrl. Shift is ignored on Up
// but gives F1 a code of its own. Alt-1 and Alt-0 are written as two literals because a hex escape
// takes in every hex digit that follows, so "\x1b1" would not be ESC and '1'.
const KeyCase kKeyCases[] = {
    {"lowercase a", "a", 0x1E61},
    {"uppercase Z", "Z", 0x2C5A},
    {"digit 1", "1", 0x0231},
    {"digit 0", "0", 0x0B30},
    {"space", " ", keys::space},
    {"exclamation", "!", 0x0221},
    {"backslash", "\\", 0x2B5C},
    {"colon", ":", 0x273A},
    {"question mark", "?", 0x353F},
    {"tilde", "~", 0x297E},
    {"caret", "^", 0x075E},
    {"Enter CR", "\r", keys::enter},
    {"Enter LF", "\n", keys::enter},
    {"Tab", "\t", keys::tab},
    {"Backspace DEL", "\x7f", keys::backspace},
    {"Backspace BS", "\x08", keys::backspace},
    {"Ctrl-A", "\x01", 0x1E01},
    {"Shift-Tab", "\x1b[Z", keys::shiftTab},
    {"keypad Enter SS3", "\x1bOM", keys::enter},
    {"Up CSI", "\x1b[A", keys::up},
    {"Down SS3", "\x1bOB", keys::down},
    {"Right CSI", "\x1b[C", keys::right},
    {"Left SS3", "\x1bOD", keys::left},
    {"Home CSI H", "\x1b[H", keys::home},
    {"Home SS3 H", "\x1bOH", keys::home},
    {"Home 1~", "\x1b[1~", keys::home},
    {"Home 7~", "\x1b[7~", keys::home},
    {"End CSI F", "\x1b[F", keys::end},
    {"End SS3 F", "\x1bOF", keys::end},
    {"End 4~", "\x1b[4~", keys::end},
    {"Insert", "\x1b[2~", keys::insert},
    {"Delete", "\x1b[3~", keys::del},
    {"Page Up", "\x1b[5~", keys::pageUp},
    {"Page Down", "\x1b[6~", keys::pageDown},
    {"Ctrl-Left", "\x1b[1;5D", keys::ctrlLeft},
    {"Ctrl-Right", "\x1b[1;5C", keys::ctrlRight},
    {"Ctrl-Home", "\x1b[1;5H", keys::ctrlHome},
    {"Ctrl-End", "\x1b[1;5F", keys::ctrlEnd},
    {"Ctrl-Page Up", "\x1b[5;5~", keys::ctrlPageUp},
    {"Ctrl-Page Down", "\x1b[6;5~", keys::ctrlPageDown},
    {"Shift-Up is Up", "\x1b[1;2A", keys::up},
    {"Alt-Up", "\x1b[1;3A", 0x9800},
    {"F1 SS3", "\x1bOP", 0x3B00},
    {"F5", "\x1b[15~", 0x3F00},
    {"F10", "\x1b[21~", 0x4400},
    {"F12", "\x1b[24~", 0x8600},
    {"Shift-F1", "\x1b[1;2P", 0x5400},
    {"Linux console F1", "\x1b[[A", 0x3B00},
    {"lone Esc", "\x1b", keys::esc},
    {"Alt-x", "\x1bx", 0x2D00},
    {"Alt-X", "\x1bX", 0x2D00},
    {"Alt-1",
     "\x1b"
     "1",
     0x7800},
    {"Alt-0",
     "\x1b"
     "0",
     0x8100},
    {"UTF-8 u umlaut to CP437", "\xc3\xbc", 0x0081},
    {"UTF-8 sharp s to CP437", "\xc3\x9f", 0x00E1},
    {"UTF-8 box double corner", "\xe2\x95\x94", 0x00C9},
};

// The full test names join prefix, suite, test and case, e.g.
// Keys/SingleKey.DecodesToItsPcCode/Ctrl_A.
INSTANTIATE_TEST_SUITE_P(Keys, SingleKey, ::testing::ValuesIn(kKeyCases), caseName<KeyCase>);

struct SequenceCase {
    const char* name;
    std::string bytes;
    std::vector<KeyCode> expected;  // none stands for a refused character
};

class KeySequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, DecodesInOrderAndDropsJunk) {
    const SequenceCase& c = GetParam();
    std::vector<KeyCode> got;
    for (const InputEvent& e : decodeAll(c.bytes)) {
        ASSERT_NE(e.kind, InputKind::Mouse) << c.name;
        // Refused characters stay in the list as none, which tells them from dropped bytes: the
        // euro sign gives one entry, an encoded surrogate gives nothing.
        got.push_back(e.kind == InputKind::Refused ? keys::none : e.key);
    }
    EXPECT_EQ(got, c.expected) << c.name;
}

// Broken input must not swallow the key after it: "\x1b[1\r" loses the CSI but keeps Enter, and
// "\xe2\x82z" loses two bytes but keeps z. At the end of input an unfinished "\x1bO" is read as
// Alt with O, while an unfinished CSI gives nothing.
const SequenceCase kSequenceCases[] = {
    {"typed word", "ab", {0x1E61, 0x3062}},
    {"Esc then arrow", "\x1b\x1b[A", {keys::esc, keys::up}},
    {"two Esc", "\x1b\x1b", {keys::esc, keys::esc}},
    {"Esc before a control byte", "\x1b\r", {0x1C00}},
    {"unknown CSI final dropped", "\x1b[99zq", {0x1071}},
    {"unknown tilde number dropped", "\x1b[99~q", {0x1071}},
    {"focus report dropped", "\x1b[Ia", {0x1E61}},
    {"cursor report dropped", "\x1b[?1;2ca", {0x1E61}},
    {"CSI broken by a control byte", "\x1b[1\r", {keys::enter}},
    {"overlong CSI dropped whole", "\x1b[" + std::string(40, '1') + "~x", {0x2D78}},
    {"stray continuation byte", "\x80z", {0x2C7A}},
    {"invalid UTF-8 lead", "\xffz", {0x2C7A}},
    {"truncated UTF-8 at the end", "a\xc3", {0x1E61}},
    {"UTF-8 broken by ASCII", "\xe2\x82z", {0x2C7A}},
    {"surrogate code point dropped", "\xed\xa0\x80z", {0x2C7A}},
    {"overlong encoding dropped", "\xe0\x80\xafz", {0x2C7A}},
    {"euro sign refused", "\xe2\x82\xac", {keys::none}},
    {"emoji refused", "\xf0\x9f\x98\x80", {keys::none}},
    {"unfinished SS3 at the end", "\x1bO", {0x1800}},
    {"unfinished CSI at the end", "\x1b[1;", {}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeySequence, ::testing::ValuesIn(kSequenceCases),
                         caseName<SequenceCase>);

// Row comes before column here, the reverse of the SGR report: "<0;12;3M" is row 3, column 12.
struct MouseCase {
    const char* name;
    std::string bytes;
    MouseAction action;
    MouseButton button;
    int row;
    int col;
};

class MouseReport : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseReport, DecodesPositionAndAction) {
    const MouseCase& c = GetParam();
    const std::vector<InputEvent> events = decodeAll(c.bytes);
    ASSERT_EQ(events.size(), 1u) << c.name;
    ASSERT_EQ(events[0].kind, InputKind::Mouse) << c.name;
    EXPECT_EQ(events[0].mouse.action, c.action) << c.name;
    EXPECT_EQ(events[0].mouse.button, c.button) << c.name;
    EXPECT_EQ(events[0].mouse.row, c.row) << c.name;
    EXPECT_EQ(events[0].mouse.col, c.col) << c.name;
}

// In SGR reports a final M is a press and m a release; 32 added to the button code marks motion,
// so 32 is a left drag. The legacy form adds 32 to each value: blank, '!' and '&' are button 0,
// column 1 and row 6. Positions outside the screen are passed on unclamped.
const MouseCase kMouseCases[] = {
    {"SGR left press", "\x1b[<0;12;3M", MouseAction::Press, MouseButton::Left, 3, 12},
    {"SGR left release", "\x1b[<0;12;3m", MouseAction::Release, MouseButton::Left, 3, 12},
    {"SGR right press", "\x1b[<2;80;25M", MouseAction::Press, MouseButton::Right, 25, 80},
    {"SGR drag", "\x1b[<32;40;7M", MouseAction::Drag, MouseButton::Left, 7, 40},
    {"SGR far outside the screen", "\x1b[<0;500;300M", MouseAction::Press, MouseButton::Left, 300,
     500},
    {"legacy press", "\x1b[M !&", MouseAction::Press, MouseButton::Left, 6, 1},
};

INSTANTIATE_TEST_SUITE_P(Mouse, MouseReport, ::testing::ValuesIn(kMouseCases), caseName<MouseCase>);

struct IgnoredCase {
    const char* name;
    std::string bytes;
};

class IgnoredMouse : public ::testing::TestWithParam<IgnoredCase> {};

// The whole report has to be consumed, since leftover digits would come out as keys.
TEST_P(IgnoredMouse, GivesNoEvent) {
    EXPECT_TRUE(decodeAll(GetParam().bytes).empty()) << GetParam().name;
}

// Positions count from 1, so column 0 is invalid. Code 35 is motion (32) plus 3 for no button, and
// 99999999999 does not fit in 32 bits.
const IgnoredCase kIgnoredCases[] = {
    {"wheel up", "\x1b[<64;10;10M"},         {"motion without a button", "\x1b[<35;10;10M"},
    {"column 0", "\x1b[<0;0;10M"},           {"two parameters only", "\x1b[<0;10M"},
    {"five parameters", "\x1b[<0;1;2;3;4M"}, {"huge coordinate", "\x1b[<0;99999999999;5M"},
};

INSTANTIATE_TEST_SUITE_P(Mouse, IgnoredMouse, ::testing::ValuesIn(kIgnoredCases),
                         caseName<IgnoredCase>);

struct PartialCase {
    const char* name;
    std::string bytes;
};

class PartialInput : public ::testing::TestWithParam<PartialCase> {};

// A sequence cut short waits for more bytes, consuming nothing, so the
// caller can read on and decode the whole.
TEST_P(PartialInput, AsksForMoreBytes) {
    // Called directly, because decodeAll would answer NeedMore with a second call that forces a
    // decision.
    const DecodeResult r = decodeInput(GetParam().bytes, false);
    EXPECT_EQ(r.status, DecodeStatus::NeedMore) << GetParam().name;
    EXPECT_EQ(r.consumed, 0u) << GetParam().name;
}

const PartialCase kPartialCases[] = {
    {"lone ESC", "\x1b"},       {"ESC [", "\x1b["},          {"ESC [ 1 ;", "\x1b[1;"},
    {"ESC O", "\x1bO"},         {"SGR mouse", "\x1b[<0;12"}, {"legacy mouse", "\x1b[M !"},
    {"UTF-8 lead", "\xe2\x95"}, {"ESC ESC", "\x1b\x1b"},
};

INSTANTIATE_TEST_SUITE_P(Partial, PartialInput, ::testing::ValuesIn(kPartialCases),
                         caseName<PartialCase>);

// A sequence that never ends is given up after a bounded read; what follows
// is read as keys again instead of being held back for ever.
TEST(EndlessSequence, IsGivenUpAfterABoundedRead) {
    const std::string junk = "\x1b[" + std::string(300, '1');
    const DecodeResult first = decodeInput(junk, false);
    EXPECT_EQ(first.status, DecodeStatus::Dropped);
    // The bound has to lie below the 302 bytes of junk. The digits after it decode as ordinary '1'
    // keys, 0x0231.
    EXPECT_LT(first.consumed, junk.size());
    for (const InputEvent& e : decodeAll(junk.substr(first.consumed))) {
        EXPECT_EQ(e.key, 0x0231);
    }
}

// Cursor block codes carry 0xE0 in the low byte, but so does the character 0x00E0. Only a high
// byte other than 0 marks a key, so both bytes have to be looked at. Codes outside the block pass
// unchanged.
TEST(KeyNormalisation, CursorBlockAndKeypadEnter) {
    struct {
        KeyCode in;
        KeyCode out;
    } const cases[] = {
        {keys::keypadEnter, keys::enter},
        {0x48E0, keys::up},
        {0x53E0, keys::del},
        {0x73E0, keys::ctrlLeft},
        {0x84E0, keys::ctrlPageUp},
        {keys::esc, keys::esc},
        {0x1E61, 0x1E61},
        {0x00E0, 0x00E0},  // the character alpha stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normaliseKey(c.in), c.out) << std::hex << c.in;
    }
}

}  // namespace
}  // namespace beacons
