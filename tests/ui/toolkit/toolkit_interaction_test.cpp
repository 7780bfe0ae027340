// Scripted keys against a small form: what each runDialog call returns,
// what lastKey says, and what reaches the bound variables.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

// Runs one fixed form of five controls on scripted keys and compares what the toolkit reports and
// stores with a table of cases. A row holds the starting values, the whole key script, the control
// number and last key expected from each runDialog call, and the values at the end. The test
// queues the full script first and then makes one runDialog call per expected entry, so the way
// keys divide among calls is checked too. The toolkit writes through its bindings into one
// FormValues, which is read after the last call.
constexpr KeyCode keyF1 = keys::f1;
// The character half is 0, since the chord types nothing. A text field therefore ends with this
// key as lastKey, and the next call returns the button with Enter; on the button itself the same
// call reports Enter.
constexpr KeyCode keyAltO = keyCode(0x18, 0);  // Alt with the OK button's letter

// The form: 1 name field (length 10), 2 call field (length 10), 3 radio
// group of three, 4 check group of three, 5 the OK button.
struct FormValues {
    // A case that writes {} as its start gets these defaults, so an expected with("ABC", "XY", 1,
    // 0) there means that nothing changed. Altering a default shifts every such row.
    std::string name = "ABC";
    std::string call = "XY";
    // Item number counted from 1. A 0 becomes 1 once the group is entered and left with Tab, while
    // a value with no matching item, such as 7 or -1, stays until an item is picked.
    std::int16_t radio = 1;
    // Bit mask in which item n has the value 2^(n-1): 5 = 1 + 4 marks items one and three, and
    // switching item two on adds 2 and gives 7.
    std::int16_t check = 0;
};

struct Call {
    // The control that was being worked on when the call ended, not the one the focus goes to
    // next: Enter in field 1 returns 1, and only the following call returns 2.
    int control;
    // What lastKey reports, which can differ from the key pushed: Tab, Shift-Tab, Up and Left that
    // merely move the focus come back as Enter, while Esc and F1 come back as themselves.
    KeyCode key;
};

// Rows fill these members by position, so their order here must match the order in the table.
struct InteractionCase {
    // Also becomes the test's name through caseName, so it has to stay unique after the characters
    // there are replaced.
    const char* name;
    FormValues start;
    // Keys for all the calls together. They must be used up exactly, as the test finishes by
    // checking that no input is pending.
    std::vector<KeyCode> keys;
    // Its length decides how many times runDialog is called.
    std::vector<Call> calls;
    FormValues expected;
};

class FormInteraction : public ::testing::TestWithParam<InteractionCase> {};

TEST_P(FormInteraction, ReturnsAndStoresAsExpected) {
    const InteractionCase& c = GetParam();
    TestToolkit kit;
    kit.initToolkit();
    FormValues v = c.start;
    std::int16_t row = 0;
    std::int16_t col = 0;
    kit.openDialog(row, col, 12, 50, "Form", 1);
    // Creation needs a variable for each control, and these two are shared as placeholders. The
    // bindControl calls below replace them, so results reach v only if rebinding works.
    std::string unusedText;
    std::int16_t unusedValue = 1;
    // Stops the test on a wrong number, because the bindings below and the calls in the table
    // refer to the controls as 1 to 5.
    ASSERT_EQ(kit.addInputField(1, 2, "Name", 1, 10, 10, unusedText), 1);
    ASSERT_EQ(kit.addInputField(2, 2, "Call", 2, 10, 10, unusedText), 2);
    ASSERT_EQ(kit.addRadioGroup(3, 2, "Band", 3, 10, "^Alpha:^Beta:^Gamma", unusedValue), 3);
    ASSERT_EQ(kit.addCheckGroup(6, 2, "Out", 6, 10, "one:two:three", unusedValue), 4);
    ASSERT_EQ(kit.addButton(10, 20, "^OK"), 5);
    // Binding has to follow creation: a number beyond the current count is ignored, which would
    // leave the control on its placeholder.
    kit.bindControl(1, v.name);
    kit.bindControl(2, v.call);
    kit.bindControl(3, v.radio);
    kit.bindControl(4, v.check);
    kit.startDialog();
    // The whole script is queued before the first call, so a call that reads one key too many or
    // too few upsets the result of the next one.
    for (const KeyCode k : c.keys) {
        kit.pushKey(k);
    }
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const int returned = kit.runDialog();
        EXPECT_EQ(returned, c.calls[i].control) << c.name << ", call " << i + 1;
        EXPECT_EQ(kit.lastKey(), c.calls[i].key)
            << c.name << ", call " << i + 1 << std::hex << " key 0x" << kit.lastKey();
    }
    // Catches a last call that ended early and left part of the script unread.
    EXPECT_EQ(kit.pendingInput(), 0u) << c.name;
    EXPECT_EQ(v.name, c.expected.name) << c.name;
    EXPECT_EQ(v.call, c.expected.call) << c.name;
    EXPECT_EQ(v.radio, c.expected.radio) << c.name;
    EXPECT_EQ(v.check, c.expected.check) << c.name;
}

// The second argument is the character that reaches the text: after Left in "ABC" it goes in
// before the C and gives "ABZC".
constexpr KeyCode keyUpperZ = keyCode(0x2C, 'Z');
constexpr KeyCode keyEnter = keys::enter;

// Arguments follow the control numbers 1 to 4; the strings are taken by value and moved into the
// result.
FormValues with(std::string name, std::string call, std::int16_t radio, std::int16_t check) {
    return FormValues{std::move(name), std::move(call), radio, check};
}

// Read a row by splitting its keys among its calls. In the check group case that starts at 5, two
// Enters and a Tab end calls 1 to 3; three Spaces on item one then give 4, 5 and 4, and Esc ends
// call 4 with 4 stored.
const InteractionCase interactionCases[] = {
    {"first printable key replaces the marked text",
     {},
     {keyUpperZ, keyEnter},
     {{1, keyEnter}},
     with("Z", "XY", 1, 0)},
    {"typing after Left inserts",
     {},
     {keys::left, keyUpperZ, keyEnter},
     {{1, keyEnter}},
     with("ABZC", "XY", 1, 0)},
    {"Esc keeps the edit and reports Esc",
     {},
     {keys::backspace, keys::esc},
     {{1, keys::esc}},
     with("AB", "XY", 1, 0)},
    {"Esc again stays on the same field",
     {},
     {keys::esc, keys::esc},
     {{1, keys::esc}, {1, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"Enter reports Enter and the next call moves on",
     {},
     {keyEnter, keys::esc},
     {{1, keyEnter}, {2, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"keypad Enter is Enter", {}, {keys::keypadEnter}, {{1, keyEnter}}, with("ABC", "XY", 1, 0)},
    {"blanks are trimmed when Enter is the first key",
     with("C:\\      ", "XY", 1, 0),
     {keyEnter},
     {{1, keyEnter}},
     with("C:\\", "XY", 1, 0)},
    {"text longer than the field is cut",
     with("ABCDEFGHIJKLMN", "XY", 1, 0),
     {keyEnter},
     {{1, keyEnter}},
     with("ABCDEFGHIJ", "XY", 1, 0)},
    {"Delete and Backspace edit in place",
     {},
     {keys::home, keys::del, keys::end, keys::backspace, keyEnter},
     {{1, keyEnter}},
     with("B", "XY", 1, 0)},
    {"Insert switches to overwrite",
     {},
     {keys::home, keys::insert, keyUpperZ, keyEnter},
     {{1, keyEnter}},
     with("ZBC", "XY", 1, 0)},
    {"Tab is ignored while overwriting",
     {},
     {keys::insert, keys::tab, keys::home, keyUpperZ, keyEnter},
     {{1, keyEnter}},
     with("ZBC", "XY", 1, 0)},
    {"Tab ends editing while inserting",
     {},
     {keys::tab, keys::esc},
     {{1, keyEnter}, {2, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"Shift-Tab goes back a control",
     {},
     {keyEnter, keys::shiftTab, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {1, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"Up in the first field wraps to the button",
     {},
     {keys::up, keys::esc},
     {{1, keyEnter}, {5, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"other non-character keys end editing unchanged",
     {},
     {keyUpperZ, keyF1},
     {{1, keyF1}},
     with("Z", "XY", 1, 0)},
    {"radio bound to 0 holds 1 once entered and left with Tab",
     with("ABC", "XY", 0, 0),
     {keyEnter, keyEnter, keys::tab},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 1, 0)},
    // A value outside the three items marks none and survives a pass
    // through the group; only picking an item changes it.
    {"radio bound to 7 stays 7 when the focus passes through",
     with("ABC", "XY", 7, 0),
     {keyEnter, keyEnter, keys::tab},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 7, 0)},
    {"radio bound to -1 stays -1 when left with Esc",
     with("ABC", "XY", -1, 0),
     {keyEnter, keyEnter, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keys::esc}},
     with("ABC", "XY", -1, 0)},
    {"radio bound to 4 (one past the items) stays 4 after a plain Enter",
     with("ABC", "XY", 4, 0),
     {keyEnter, keyEnter, keyEnter},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 4, 0)},
    {"radio bound to 7: Space picks the highlighted first item",
     with("ABC", "XY", 7, 0),
     {keyEnter, keyEnter, keys::space, keys::tab},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 1, 0)},
    {"radio bound to 7: Down then Enter picks the second item",
     with("ABC", "XY", 7, 0),
     {keyEnter, keyEnter, keys::down, keyEnter},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 2, 0)},
    {"radio Space chooses and stays, Enter chooses and leaves",
     {},
     {keyEnter, keyEnter, keys::down, keys::space, keys::down, keyEnter},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 3, 0)},
    {"radio Space then Esc keeps the choice",
     {},
     {keyEnter, keyEnter, keys::down, keys::space, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keys::esc}},
     with("ABC", "XY", 2, 0)},
    {"radio Esc after moving the highlight changes nothing",
     with("ABC", "XY", 2, 0),
     {keyEnter, keyEnter, keys::down, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keys::esc}},
     with("ABC", "XY", 2, 0)},
    {"radio selection letter chooses",
     {},
     {keyEnter, keyEnter, keyCode(0x22, 'g'), keys::tab},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}},
     with("ABC", "XY", 3, 0)},
    {"radio Left goes back",
     {},
     {keyEnter, keyEnter, keys::left, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {2, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"check bound to 5: Space on item 2 stores 7",
     with("ABC", "XY", 1, 5),
     {keyEnter, keyEnter, keys::tab, keys::down, keys::space, keys::tab},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}},
     with("ABC", "XY", 1, 7)},
    {"check Space twice toggles back, Esc leaves",
     with("ABC", "XY", 1, 5),
     {keyEnter, keyEnter, keys::tab, keys::space, keys::space, keys::space, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keys::esc}},
     with("ABC", "XY", 1, 4)},
    {"Enter on the button presses it, and the next call waits there again",
     {},
     {keyEnter, keyEnter, keys::tab, keys::tab, keyEnter, keyEnter},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}, {5, keyEnter}, {5, keyEnter}},
     with("ABC", "XY", 1, 0)},
    {"Tab on the button only moves the focus",
     {},
     {keyEnter, keyEnter, keys::tab, keys::tab, keys::tab, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}, {1, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"Shift-Tab on the button moves back into the check group",
     {},
     {keyEnter, keyEnter, keys::tab, keys::tab, keys::shiftTab, keys::esc},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}, {4, keys::esc}},
     with("ABC", "XY", 1, 0)},
    {"any other key on the button ends the call with that key",
     {},
     {keyEnter, keyEnter, keys::tab, keys::tab, keyF1},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}, {5, keyF1}},
     with("ABC", "XY", 1, 0)},
    {"Alt with the button's letter leaves the field and presses the button next",
     {},
     {keyUpperZ, keyAltO},
     {{1, keyAltO}, {5, keyEnter}},
     with("Z", "XY", 1, 0)},
    {"Alt with the button's letter on a button presses it",
     {},
     {keyEnter, keyEnter, keys::tab, keys::tab, keyAltO},
     {{1, keyEnter}, {2, keyEnter}, {3, keyEnter}, {4, keyEnter}, {5, keyEnter}},
     with("ABC", "XY", 1, 0)},
};

// GoogleTest accepts only letters, digits and underscores here and requires unique names. "radio
// bound to -1" turns into "radio_bound_to__1", so two titles that differ only in punctuation would
// clash.
std::string caseName(const ::testing::TestParamInfo<InteractionCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // The cast is needed because isalnum is undefined for a negative char other than EOF.
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, FormInteraction, ::testing::ValuesIn(interactionCases), caseName);

}  // namespace
}  // namespace beacons
