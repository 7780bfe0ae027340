/*
 * Checks the way from raw terminal bytes to PC key codes and mouse reports. The key, sequence and
 * mouse tables go through decodeAll(), which calls decodeInput() on the bytes left, asks again
 * with noMoreInput when told to wait, and removes what was consumed. The tests for partial and
 * endless input call decodeInput() themselves, because decodeAll() would hide the first answer
 * they are about. The last two tests need no bytes and check functionKey() and normaliseKey() on
 * codes alone.
 */
#include "ui/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace beacons {
namespace {

// The US keyboard's codes of the letters the sequences type.
constexpr KeyCode keyA = keyCode(0x1E, 'a');
// The scan code comes first and the character second: this key is 0x30 and types 'b'.
constexpr KeyCode keyB = keyCode(0x30, 'b');
constexpr KeyCode keyQ = keyCode(0x10, 'q');
constexpr KeyCode keyX = keyCode(0x2D, 'x');
constexpr KeyCode keyZ = keyCode(0x2C, 'z');

// A key as the cursor block reports it: 0xE0 in the low byte.
constexpr KeyCode fromCursorBlock(KeyCode key) {
    // The scan code is kept and the low byte replaced, which is the form normaliseKey() has to
    // turn back.
    return keyCode(keyScan(key), 0xE0);
}

// Test names from the case names: letters and digits kept, the rest '_'.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // GoogleTest takes letters, digits and underscores in these names, so "Home 1~" becomes
        // "Home_1_". Names in one table must still differ after that. The cast is needed because
        // isalnum() is undefined for negative values.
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
        if (r.status == DecodeStatus::NeedMore) {
            // The same bytes are offered again as final. A lone Esc is settled here: the first
            // call has to wait, since a sequence might follow, and the second gives the key.
            r = decodeInput(bytes, true);
        }
        // Without this check an answer that consumes nothing would repeat the loop for ever.
        if (r.consumed == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        // Dropped input leaves no event, but its bytes are removed below; a refused character is
        // an event and is kept.
        if (r.status == DecodeStatus::Event) {
            events.push_back(r.event);
        }
        bytes.remove_prefix(r.consumed);
    }
    return events;
}

struct KeyCase {
    const char* name;
    // Built from a literal, the string ends at the first zero byte, so a case with such a byte
    // would need an explicit length.
    std::string bytes;
    KeyCode expected;
};

class SingleKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SingleKey, DecodesToItsPcCode) {
    const KeyCase& c = GetParam();
    const std::vector<InputEvent> events = decodeAll(c.bytes);
    // Exactly one event, so a sequence that is recognised but leaves stray characters behind fails
    // too.
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, InputKind::Key) << c.name;
    EXPECT_EQ(events[0].key, c.expected) << c.name << std::hex << " got 0x" << events[0].key;
}

// Shifted characters keep the scan code of their key: '1' and '!' are both 0x02. With Alt the
// character is 0, so Alt-x and Alt-X are the same code. Characters from UTF-8 have scan code 0: C3
// BC is U+00FC, which is 0x81 in CP437. In "1;5D" the 5 stands for Ctrl, as 2 does for Shift and 3
// for Alt. "\x1b" and "1" are separate literals because the hex escape would otherwise take in the
// digit.
const KeyCase keyCases[] = {
    {"lowercase a", "a", keyCode(0x1E, 'a')},
    {"uppercase Z", "Z", keyCode(0x2C, 'Z')},
    {"digit 1", "1", keyCode(0x02, '1')},
    {"digit 0", "0", keyCode(0x0B, '0')},
    {"space", " ", keys::space},
    {"exclamation", "!", keyCode(0x02, '!')},
    {"backslash", "\\", keyCode(0x2B, '\\')},
    {"colon", ":", keyCode(0x27, ':')},
    {"question mark", "?", keyCode(0x35, '?')},
    {"tilde", "~", keyCode(0x29, '~')},
    {"caret", "^", keyCode(0x07, '^')},
    {"Enter CR", "\r", keys::enter},
    {"Enter LF", "\n", keys::enter},
    {"Tab", "\t", keys::tab},
    {"Backspace DEL", "\x7f", keys::backspace},
    {"Backspace BS", "\x08", keys::backspace},
    {"Ctrl-A", "\x01", keyCode(0x1E, 0x01)},
    {"Ctrl-backslash", "\x1c", keys::ctrlBackslash},
    {"Ctrl-underscore", "\x1f", keys::ctrlUnderscore},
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
    {"Alt-Up", "\x1b[1;3A", keys::altUp},
    {"Ctrl-Up", "\x1b[1;5A", keys::ctrlUp},
    {"Alt-Delete", "\x1b[3;3~", keys::altDel},
    {"keypad centre", "\x1b[E", keys::keypadCentre},
    {"keypad star", "\x1bOj", keys::keypadStar},
    {"F1 SS3", "\x1bOP", keys::f1},
    {"F5", "\x1b[15~", keys::f5},
    {"F10", "\x1b[21~", keys::f10},
    {"F12", "\x1b[24~", keys::f12},
    {"Shift-F1", "\x1b[1;2P", functionKey(1, KeyModifier::Shift)},
    {"Ctrl-F11", "\x1b[23;5~", functionKey(11, KeyModifier::Ctrl)},
    {"Linux console F1", "\x1b[[A", keys::f1},
    {"lone Esc", "\x1b", keys::esc},
    {"Alt-x", "\x1bx", keyCode(0x2D, 0)},
    {"Alt-X", "\x1bX", keyCode(0x2D, 0)},
    {"Alt-1",
     "\x1b"
     "1",
     keys::alt1},
    {"Alt-0",
     "\x1b"
     "0",
     keys::alt0},
    {"UTF-8 u umlaut to CP437", "\xc3\xbc", keyCode(0, 0x81)},
    {"UTF-8 sharp s to CP437", "\xc3\x9f", keyCode(0, 0xE1)},
    {"UTF-8 box double corner", "\xe2\x95\x94", keyCode(0, 0xC9)},
};

INSTANTIATE_TEST_SUITE_P(Keys, SingleKey, ::testing::ValuesIn(keyCases), caseName<KeyCase>);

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
        // A refused character has no key code to compare, so keys::none takes its place in the
        // list.
        got.push_back(e.kind == InputKind::Refused ? keys::none : e.key);
    }
    EXPECT_EQ(got, c.expected) << c.name;
}

// The key after the junk shows where decoding resumes. "\x1b[1\r" gives up the sequence but still
// reads the carriage return as Enter, and "\xe2\x82z" loses two bytes and keeps the z. Valid
// characters that CP437 lacks, such as the euro sign, are refused, while malformed UTF-8 is
// dropped silently. At the end of input an unfinished "\x1bO" is Alt-O, but an unfinished CSI
// gives nothing.
const SequenceCase sequenceCases[] = {
    {"typed word", "ab", {keyA, keyB}},
    {"Esc then arrow", "\x1b\x1b[A", {keys::esc, keys::up}},
    {"two Esc", "\x1b\x1b", {keys::esc, keys::esc}},
    {"Esc before Enter is Alt-Enter", "\x1b\r", {keys::altEnter}},
    {"unknown CSI final dropped", "\x1b[99zq", {keyQ}},
    {"unknown tilde number dropped", "\x1b[99~q", {keyQ}},
    {"focus report dropped", "\x1b[Ia", {keyA}},
    {"cursor report dropped", "\x1b[?1;2ca", {keyA}},
    {"CSI broken by a control byte", "\x1b[1\r", {keys::enter}},
    {"overlong CSI dropped whole", "\x1b[" + std::string(40, '1') + "~x", {keyX}},
    {"stray continuation byte", "\x80z", {keyZ}},
    {"invalid UTF-8 lead", "\xffz", {keyZ}},
    {"truncated UTF-8 at the end", "a\xc3", {keyA}},
    {"UTF-8 broken by ASCII", "\xe2\x82z", {keyZ}},
    {"surrogate code point dropped", "\xed\xa0\x80z", {keyZ}},
    {"overlong encoding dropped", "\xe0\x80\xafz", {keyZ}},
    {"euro sign refused", "\xe2\x82\xac", {keys::none}},
    {"emoji refused", "\xf0\x9f\x98\x80", {keys::none}},
    {"unfinished SS3 at the end", "\x1bO", {keyCode(0x18, 0)}},
    {"unfinished CSI at the end", "\x1b[1;", {}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, KeySequence, ::testing::ValuesIn(sequenceCases),
                         caseName<SequenceCase>);

// Row comes before column here, while the reports send the column first: "12;3" is row 3, column
// 12.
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

// A final M is a press and a final m a release, and 32 added to the button number marks a drag.
// Positions beyond the screen are passed on unclipped. The legacy form adds 32 to each value:
// space is button 0, '!' (33) is column 1 and '&' (38) is row 6.
const MouseCase mouseCases[] = {
    {"SGR left press", "\x1b[<0;12;3M", MouseAction::Press, MouseButton::Left, 3, 12},
    {"SGR left release", "\x1b[<0;12;3m", MouseAction::Release, MouseButton::Left, 3, 12},
    {"SGR right press", "\x1b[<2;80;25M", MouseAction::Press, MouseButton::Right, 25, 80},
    {"SGR drag", "\x1b[<32;40;7M", MouseAction::Drag, MouseButton::Left, 7, 40},
    {"SGR far outside the screen", "\x1b[<0;500;300M", MouseAction::Press, MouseButton::Left, 300,
     500},
    {"legacy press", "\x1b[M !&", MouseAction::Press, MouseButton::Left, 6, 1},
};

INSTANTIATE_TEST_SUITE_P(Mouse, MouseReport, ::testing::ValuesIn(mouseCases), caseName<MouseCase>);

struct IgnoredCase {
    const char* name;
    std::string bytes;
};

class IgnoredMouse : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredMouse, GivesNoEvent) {
    // No event of whatever kind may come out, so the parameters of an ignored report must not turn
    // up as typed digits either.
    EXPECT_TRUE(decodeAll(GetParam().bytes).empty()) << GetParam().name;
}

// 35 is the motion flag 32 plus 3 for no button. Column 0 is ignored since positions count from 1,
// and 99999999999 does not fit in 32 bits.
const IgnoredCase ignoredCases[] = {
    {"wheel up", "\x1b[<64;10;10M"},         {"motion without a button", "\x1b[<35;10;10M"},
    {"column 0", "\x1b[<0;0;10M"},           {"two parameters only", "\x1b[<0;10M"},
    {"five parameters", "\x1b[<0;1;2;3;4M"}, {"huge coordinate", "\x1b[<0;99999999999;5M"},
};

INSTANTIATE_TEST_SUITE_P(Mouse, IgnoredMouse, ::testing::ValuesIn(ignoredCases),
                         caseName<IgnoredCase>);

struct PartialCase {
    const char* name;
    std::string bytes;
};

class PartialInput : public ::testing::TestWithParam<PartialCase> {};

// A sequence cut short waits for more bytes, consuming nothing, so the
// caller can read on and decode the whole.
TEST_P(PartialInput, AsksForMoreBytes) {
    // Called once and without the timeout, since decodeAll() would go on to the final answer.
    const DecodeResult r = decodeInput(GetParam().bytes, false);
    EXPECT_EQ(r.status, DecodeStatus::NeedMore) << GetParam().name;
    EXPECT_EQ(r.consumed, 0u) << GetParam().name;
}

// Two Esc have to wait as well, because the second may start a sequence, as in "Esc then arrow"
// above. The legacy mouse report still lacks the last of its three bytes.
const PartialCase partialCases[] = {
    {"lone ESC", "\x1b"},       {"ESC [", "\x1b["},          {"ESC [ 1 ;", "\x1b[1;"},
    {"ESC O", "\x1bO"},         {"SGR mouse", "\x1b[<0;12"}, {"legacy mouse", "\x1b[M !"},
    {"UTF-8 lead", "\xe2\x95"}, {"ESC ESC", "\x1b\x1b"},
};

INSTANTIATE_TEST_SUITE_P(Partial, PartialInput, ::testing::ValuesIn(partialCases),
                         caseName<PartialCase>);

// A sequence that never ends is given up after a bounded read; what follows
// is read as keys again instead of being held back for ever.
TEST(EndlessSequence, IsGivenUpAfterABoundedRead) {
    const std::string junk = "\x1b[" + std::string(300, '1');
    // Input is not marked as ended, so the decoder has to give up by length alone and not because
    // of a timeout.
    const DecodeResult first = decodeInput(junk, false);
    EXPECT_EQ(first.status, DecodeStatus::Dropped);
    // Part of the 302 bytes must be left over; otherwise the loop below would have nothing to
    // check.
    EXPECT_LT(first.consumed, junk.size());
    for (const InputEvent& e : decodeAll(junk.substr(first.consumed))) {
        EXPECT_EQ(e.key, keyCode(0x02, '1'));
    }
}

// The named function keys against the codes the PC gives them.
TEST(FunctionKeys, EachModifierHasItsOwnRun) {
    // The code is the scan code with a low byte of 0. F1 to F10 run on from one modifier to the
    // next: Shift-F10 is 0x5D and Ctrl-F1 is 0x5E. F11 and F12 have a run of their own from 0x85,
    // two codes for each modifier, so Shift-F12 is 0x88 and Ctrl-F11 is 0x89. Numbers outside 1 to
    // 12 give keys::none.
    struct {
        int number;
        KeyModifier mod;
        KeyCode pc;
    } const cases[] = {
        {1, KeyModifier::None, 0x3B00},     {10, KeyModifier::Shift, 0x5D00},
        {1, KeyModifier::Ctrl, 0x5E00},     {10, KeyModifier::Alt, 0x7100},
        {11, KeyModifier::None, 0x8500},    {12, KeyModifier::Shift, 0x8800},
        {11, KeyModifier::Ctrl, 0x8900},    {12, KeyModifier::Alt, 0x8C00},
        {0, KeyModifier::None, keys::none}, {13, KeyModifier::Alt, keys::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(functionKey(c.number, c.mod), c.pc) << "F" << c.number;
    }
}

TEST(KeyNormalisation, CursorBlockAndKeypadEnter) {
    // A low byte of 0xE0 marks a cursor block key when there is a scan code with it; with scan
    // code 0 it is a character and must not be changed. Codes that are already in the plain form,
    // such as Esc and 'a', come back as they are.
    struct {
        KeyCode in;
        KeyCode out;
    } const cases[] = {
        {keys::keypadEnter, keys::enter},
        {fromCursorBlock(keys::up), keys::up},
        {fromCursorBlock(keys::del), keys::del},
        {fromCursorBlock(keys::ctrlLeft), keys::ctrlLeft},
        {fromCursorBlock(keys::ctrlPageUp), keys::ctrlPageUp},
        {keys::esc, keys::esc},
        {keyA, keyA},
        {keyCode(0, 0xE0), keyCode(0, 0xE0)},  // the character alpha stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normaliseKey(c.in), c.out) << std::hex << c.in;
    }
}

}  // namespace
}  // namespace beacons
