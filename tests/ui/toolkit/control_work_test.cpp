// One control worked on its own, without a toolkit around it: the keys and
// clicks it takes, what reaches its bound variable, and how the work ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keyboard/key_decoder.h"
#include "ui/toolkit/control_kinds.h"
#include "ui/toolkit/control_work.h"
#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

// A dialog at (5, 10), 10 x 40, framed, with the controls a test gives it.
class OneControl : public ::testing::Test {
  protected:
    // Control positions count from the window's corner: a control at (8, 20) lands on screen cell
    // (5 + 8, 10 + 20) = (13, 30). Offset 0 is the frame itself. The presses in the tests below
    // rely on these numbers.
    OneControl() {
        dialog.window = Rect{5, 10, 10, 40};
        dialog.framed = true;
    }

    // A ^ in the label marks the letter that follows as the control's hot key, so "^OK" answers to
    // Alt+O. The row and column are those of the label; the field's place is set separately by the
    // helpers below.
    Control labelled(ControlKind kind, int row, int col, const std::string& label) const {
        Control c;
        c.kind = kind;
        c.row = row;
        c.col = col;
        c.label = parseLabel(label);
        return c;
    }
    // The control points at the fixture's text, so a test sets that before the work and reads the
    // result from it afterwards. length limits how many characters fit, visible how many columns
    // show.
    Control textField(int length, int visible) {
        Control c = labelled(ControlKind::Input, 1, 2, "Name");
        c.fieldRow = 1;
        c.fieldCol = 10;
        c.length = length;
        c.visibleWidth = visible;
        c.text = &text;
        return c;
    }
    // Items are separated by colons and stand one to a row from fieldRow down, so the three items
    // of a group are on screen rows 8, 9 and 10.
    Control group(ControlKind kind, const std::string& items) {
        Control c = labelled(kind, 3, 2, "Group");
        c.fieldRow = 3;
        c.fieldCol = 10;
        c.items = parseItems(items, maxGroupItems);
        c.value = &value;
        return c;
    }
    Control listBox() {
        Control c = labelled(ControlKind::List, 3, 2, "List");
        c.fieldRow = 3;
        c.fieldCol = 10;
        c.length = 12;
        c.list = &list;
        c.value = &value;
        return c;
    }

    // Events are appended, so mixed calls of keys() and press() play back in the order they were
    // made. A script has to end with something that ends the work.
    void keys(const std::vector<KeyCode>& ks) {
        for (const KeyCode k : ks) {
            device.queue.push_back(InputEvent::ofKey(k));
        }
    }
    // Takes screen positions, not positions inside the dialog.
    void press(int row, int col) {
        device.queue.push_back(
            InputEvent::ofMouse(MouseEvent{MouseAction::Press, MouseButton::Left, row, col}));
    }
    // self counts from 1, so context(1) works dialog.controls[0]. The same numbering comes back in
    // WorkEnd::moveTo, where 0 names no control.
    WorkContext context(int self) {
        return WorkContext{dialog, self, input, screen, colours, cursor, insertState};
    }
    // Works control 1 with the scripted input; all of it must be taken.
    WorkEnd work(const ControlHit& entry = {}) {
        const WorkEnd end = workControl(context(1), entry);
        // An event left in the queue would also be played into the next case of a table, which
        // shares this device.
        EXPECT_TRUE(device.queue.empty()) << device.queue.size() << " events left";
        return end;
    }

    // The order of these members matters: input is built from device and screen, and cursor from
    // screen, so both must be declared first.
    ScriptedDevice device{25};
    CellScreen screen{25};
    InputQueue input{device, screen};
    TextCursor cursor{screen};
    ColourScheme colours = *builtInColourScheme(1);
    bool insertState = true;
    Dialog dialog;
    std::string text;
    std::string list = "first:second:third";
    std::int16_t value = 0;
};

// One row of a table for a group or list: the bound variable before the work, the keys played,
// then the variable and the key that ended the work.
struct ItemCase {
    const char* name;
    std::int16_t start;
    std::vector<KeyCode> keys;
    std::int16_t want;
    KeyCode endKey;
};

TEST_F(OneControl, CheckGroupTogglesBitsAndLeavesOnAKeyWithoutCharacter) {
    // Item n owns bit n - 1. In the last case the highlight goes from item 1 to 2 to 3 and stays
    // there on the third Down, so Space sets 0b100.
    const ItemCase cases[] = {
        {"space toggles the first", 0, {keys::space, keys::esc}, 0b001, keys::esc},
        {"down then space", 0, {keys::down, keys::space, keys::tab}, 0b010, keys::tab},
        {"a letter toggles its item", 0b100, {asciiKeyCode('t'), keys::esc}, 0b000, keys::esc},
        {"twice is none", 0, {keys::space, keys::space, keys::esc}, 0, keys::esc},
        {"Enter leaves, picks nothing", 0b010, {keys::enter}, 0b010, keys::enter},
        {"down stops at the last",
         0,
         {keys::down, keys::down, keys::down, keys::space, keys::esc},
         0b100,
         keys::esc},
    };
    for (const ItemCase& c : cases) {
        // The control is rebuilt for each case, so the highlight starts afresh on the first item
        // and doesn't carry over.
        dialog.controls = {group(ControlKind::Check, "one:two:^three")};
        value = c.start;
        keys(c.keys);
        const WorkEnd end = work();
        EXPECT_EQ(value, c.want) << c.name;
        EXPECT_EQ(end.key, c.endKey) << c.name;
        EXPECT_EQ(end.moveTo, 0) << c.name;
    }
}

TEST_F(OneControl, RadioGroupChoosesWithEnterOnlyOnceAnItemIsMarked) {
    // Here the variable holds the item's number from 1. A 0 is turned into 1 even when Esc ends
    // the work. With 7 no item is marked and Enter alone keeps it, but one Down moves the
    // highlight from item 1 to 2, and Enter then stores 2.
    const ItemCase cases[] = {
        {"0 becomes the first", 0, {keys::esc}, 1, keys::esc},
        {"down, Enter", 1, {keys::down, keys::enter}, 2, keys::enter},
        {"a letter chooses", 1, {asciiKeyCode('g'), keys::tab}, 3, keys::tab},
        {"up stays on the first", 2, {keys::up, keys::up, keys::enter}, 1, keys::enter},
        // A value that marks no item survives a plain Enter ...
        {"unmarked value kept", 7, {keys::enter}, 7, keys::enter},
        // ... but not a moved highlight.
        {"unmarked, moved", 7, {keys::down, keys::enter}, 2, keys::enter},
    };
    for (const ItemCase& c : cases) {
        dialog.controls = {group(ControlKind::Radio, "^Alpha:^Beta:^Gamma")};
        value = c.start;
        keys(c.keys);
        const WorkEnd end = work();
        EXPECT_EQ(value, c.want) << c.name;
        EXPECT_EQ(end.key, c.endKey) << c.name;
    }
}

TEST_F(OneControl, ListBoxHighlightStaysWithinItsEntries) {
    // The highlight starts on the entry the variable names, with 9 pulled back to 3, the last. The
    // variable changes on Enter and not while moving: from 2, Down and Esc leave it at 2 although
    // the highlight was on 3.
    const ItemCase cases[] = {
        {"down twice, Enter", 1, {keys::down, keys::down, keys::enter}, 3, keys::enter},
        {"past the end", 2, {keys::down, keys::down, keys::down, keys::enter}, 3, keys::enter},
        {"out of range starts at the last", 9, {keys::enter}, 3, keys::enter},
        {"Esc keeps the value", 2, {keys::down, keys::esc}, 2, keys::esc},
        {"letters do not choose", 1, {asciiKeyCode('t'), keys::enter}, 1, keys::enter},
    };
    for (const ItemCase& c : cases) {
        dialog.controls = {listBox()};
        value = c.start;
        keys(c.keys);
        const WorkEnd end = work();
        EXPECT_EQ(value, c.want) << c.name;
        EXPECT_EQ(end.key, c.endKey) << c.name;
    }
}

TEST_F(OneControl, TextFieldStoresTheTrimmedTextAndRefusesWhatItDoesNotAccept) {
    struct {
        const char* name;
        std::string start;
        std::string accepted;
        std::string typed;
        std::string want;
        // The field holds six characters, so in the last case the seventh letter is refused with a
        // beep. In "1x2" only the x is refused, and typing goes on after it.
        int beeps;
    } const cases[] = {
        {"typing replaces the marked text", "old", "", "new", "new", 0},
        {"blanks trimmed", "", "", "  ab ", "ab", 0},
        {"digits only", "", "0123456789", "1x2", "12", 1},
        {"no room beeps", "", "", "abcdefg", "abcdef", 1},
    };
    for (const auto& c : cases) {
        dialog.controls = {textField(6, 6)};
        // An empty set puts no limit on the characters, as the cases without one show.
        dialog.controls[0].accepted = c.accepted;
        text = c.start;
        // The device lives through the whole table, so its count has to start from zero for each
        // case.
        device.beeps = 0;
        for (const char ch : c.typed) {
            keys({asciiKeyCode(static_cast<unsigned char>(ch))});
        }
        keys({keys::enter});
        const WorkEnd end = work();
        EXPECT_EQ(text, c.want) << c.name;
        EXPECT_EQ(device.beeps, c.beeps) << c.name;
        EXPECT_EQ(end.key, keys::enter) << c.name;
    }
}

TEST_F(OneControl, AnAltLetterEndsTheWorkOnTheControlItNames) {
    dialog.controls = {textField(6, 6), labelled(ControlKind::Button, 8, 20, "^OK")};
    keys({altKeyCode('o')});
    const WorkEnd end = work();
    // The button is second in the dialog, hence 2. The key is handed back as well, so the caller
    // can tell an Alt letter from a mouse press, which gives keys::none.
    EXPECT_EQ(end.moveTo, 2);
    EXPECT_EQ(end.key, altKeyCode('o'));
}

TEST_F(OneControl, MousePressesRouteToTheItemAnotherControlOrTheFrame) {
    // Items on screen rows 8..10 at column 20; a button at (13, 30).
    const auto setUp = [&] {
        dialog.controls = {group(ControlKind::Check, "one:two:three"),
                           labelled(ControlKind::Button, 8, 20, "^OK")};
        value = 0;
    };

    setUp();
    press(9, 22);  // its own second item: toggled, the work goes on
    keys({keys::esc});
    WorkEnd end = work();
    EXPECT_EQ(value, 0b010);
    EXPECT_EQ(end.key, keys::esc);

    setUp();
    press(13, 31);  // the button
    end = work();
    EXPECT_EQ(end.moveTo, 2);
    EXPECT_TRUE(end.hit.hit);
    EXPECT_EQ(end.key, keys::none);

    setUp();
    press(5, 25);  // the top frame
    end = work();
    EXPECT_TRUE(end.windowGrabbed);
    // The grab is given in screen columns: counted from the window's left edge it would be 15.
    EXPECT_EQ(end.grab.col, 25);

    setUp();
    // The window covers rows 5 to 14 and columns 10 to 49, so this press misses it. The right
    // button is pressed on the second item, where the left one would toggle it, so the value of 0
    // shows that the button is checked.
    press(20, 5);  // outside everything: nothing happens
    device.queue.push_back(InputEvent::ofMouse(
        MouseEvent{MouseAction::Press, MouseButton::Right, 9, 22}));  // not the left button
    keys({keys::esc});
    end = work();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(end.key, keys::esc);
}

TEST_F(OneControl, AClickIntoATextFieldPutsTheCursorThere) {
    dialog.controls = {textField(10, 10)};
    text = "abcdef";
    // Column 2 is counted from 0 inside the field, so the X goes in between b and c. Entering by a
    // click must also leave the text unmarked, or the X would replace all of it, as typing does
    // after a plain entry.
    ControlHit entry;
    entry.hit = true;
    entry.onField = true;
    entry.column = 2;
    keys({asciiKeyCode('X'), keys::enter});
    work(entry);
    EXPECT_EQ(text, "abXcdef");
}

TEST_F(OneControl, AButtonWaitsForAKeyAndChangesNothing) {
    dialog.controls = {labelled(ControlKind::Button, 8, 20, "^OK"),
                       labelled(ControlKind::Button, 8, 26, "^Cancel")};
    press(20, 5);  // nothing there
    keys({altKeyCode('c')});
    // Called directly instead of through work(), so the check for an empty queue is made by hand
    // at the end.
    WorkEnd end = waitOnButton(context(1));
    EXPECT_EQ(end.moveTo, 2);
    // The cursor rests on the button's first cell, (5 + 8, 10 + 20), and the focused colour is
    // still there when the wait has ended.
    EXPECT_EQ(screen.cursor.row, 13);
    EXPECT_EQ(screen.cursor.col, 30);
    EXPECT_EQ(screen.at(13, 30).attr, colours.buttonFocused);

    press(13, 31);  // itself
    end = waitOnButton(context(1));
    // A press on the button itself comes back as its own number, not 0, so the caller can tell it
    // from a wait that named no control.
    EXPECT_EQ(end.moveTo, 1);
    EXPECT_TRUE(device.queue.empty());
}

TEST_F(OneControl, KindsThatAreNotWorkedEndAtOnce) {
    for (const ControlKind kind : {ControlKind::Button, ControlKind::Switch}) {
        dialog.controls = {labelled(kind, 1, 1, "x")};
        // No events are queued, so the work has to return without reading input, with neither a
        // key nor a control to move to.
        const WorkEnd end = work();
        EXPECT_EQ(end.key, keys::none);
        EXPECT_EQ(end.moveTo, 0);
    }
}

// A row of the kind table that misses a function would fail only when a
// dialog first meets that kind.
TEST(ControlKindTable, EveryKindHasItsRowComplete) {
    // The kinds are listed by hand, so a new one is checked only once it is added here.
    for (const ControlKind kind :
         {ControlKind::Input, ControlKind::Formatted, ControlKind::History, ControlKind::Button,
          ControlKind::Switch, ControlKind::Radio, ControlKind::Check, ControlKind::List}) {
        const ControlKindInfo& info = kindInfo(kind);
        // A row put in the wrong place of the table would otherwise go unnoticed, with one kind
        // drawn and worked as another.
        EXPECT_EQ(info.kind, kind);
        EXPECT_NE(info.draw, nullptr);
        EXPECT_NE(info.hit, nullptr);
        // The comparison holds in both directions: a missing loop fails for a worked kind, and so
        // does a loop given to a kind with another focus role.
        EXPECT_EQ(info.work != nullptr, info.focus == FocusRole::Work)
            << static_cast<int>(kind) << ": a worked kind needs its work loop, no other has one";
    }
}

}  // namespace
}  // namespace beacons
