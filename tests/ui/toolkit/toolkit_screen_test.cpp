// Golden screens: dialogs drawn into the cell screen, compared as text, and
// the attributes that carry meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/text/cp437.h"
#include "ui/toolkit/colour_scheme.h"
#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

// Drives dialogs through a TestToolkit with scripted keys and checks what lands in the cell
// screen: text as rows, meaning as attributes compared with a colour scheme. A test opens a
// dialog, adds controls, pushes keys and runs until the script is empty; the exception thrown
// there leaves the dialog open, so its state can be read or further keys run. row and col start at
// 0 and serve as the dialog's corner after openDialog, which must therefore have stored the chosen
// position in them. Screen rows and columns count from 1, string indexes from 0.
class ToolkitScreen : public ::testing::Test {
  protected:
    ToolkitScreen() {
        kit.initToolkit();
        // EXPECT works here where ASSERT would not: ASSERT returns from the function in a way a
        // constructor does not allow.
        EXPECT_TRUE(kit.reserveScreenMemory().ok());
        // Must be the same number as for colours below, or the attribute checks compare with
        // another scheme.
        kit.selectColourScheme(1);
    }

    // Rows first..last of the screen in UTF-8, trailing blanks removed.
    std::string rows(int first, int last) const {
        std::string text;
        for (int r = first; r <= last; ++r) {
            std::string row = kit.rowText(r);
            // For an all-blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole
            // row goes. Trimming comes before the conversion, while one byte is still one cell.
            row.erase(row.find_last_not_of(' ') + 1);
            text += cp437ToUtf8(row) + "\n";
        }
        return text;
    }

    // Runs until the script is used up, leaving the screen as the user sees
    // it while the toolkit waits.
    void runUntilWaiting() { EXPECT_THROW(kit.runDialog(), ScriptExhausted); }

    const ColourScheme& colours = *builtInColourScheme(1);
    TestToolkit kit;
    std::int16_t row = 0;
    std::int16_t col = 0;
};

TEST_F(ToolkitScreen, FormWithFieldGroupsAndButton) {
    std::string name = "ABC";
    std::int16_t port = 2;
    // One bit for each item, lowest first: 5 is 1 + 4, so screen and file are marked and print is
    // not.
    std::int16_t output = 5;
    // With row and col at 0 the dialog comes out centred: 8 by 40 on a screen of 25 by 80 has its
    // corner at row 9, column 21.
    kit.openDialog(row, col, 8, 40, "Test", 1);
    kit.addInputField(1, 2, "^Name:", 1, 10, 8, name);
    kit.addRadioGroup(2, 2, "Port", 2, 10, "COM^1:COM^2", port);
    kit.addCheckGroup(4, 2, "Out", 4, 10, "screen:print:file", output);
    kit.addButton(6, 30, "^OK");
    kit.writeDialogText(6, 2, "hint");

    EXPECT_EQ(rows(9, 17),
              "                    ╔════════════════ Test ════════════════╗\n"
              "                    ║ Name:   ABC                          ║\n"
              "                    ║ Port    ( ) COM1                     ║\n"
              "                    ║         (•) COM2                     ║\n"
              "                    ║ Out     [X] screen                   ║\n"
              "                    ║         [ ] print                    ║\n"
              "                    ║ hint    [X] file            OK       ║\n"
              "                    ╚══════════════════════════════════════╝\n"
              "\n");
    // The shadow darkens 2 columns right and 1 row below, not the window.
    EXPECT_NE(kit.attributeAt(10, 61), defaultAttribute);
    EXPECT_NE(kit.attributeAt(10, 62), defaultAttribute);
    EXPECT_NE(kit.attributeAt(17, 25), defaultAttribute);
    // The window covers rows 9 to 16 and columns 21 to 60. These three cells lie just above, right
    // of and below its shadow.
    EXPECT_EQ(kit.attributeAt(9, 61), defaultAttribute);
    EXPECT_EQ(kit.attributeAt(10, 63), defaultAttribute);
    EXPECT_EQ(kit.attributeAt(18, 25), defaultAttribute);
    // Field, selection letter, text colour.
    EXPECT_EQ(kit.attributeAt(10, 31), colours.field);
    // The last of the field's 8 cells, 31 to 38: the blanks after the text have the field colour
    // too.
    EXPECT_EQ(kit.attributeAt(10, 38), colours.field);
    // The ^ takes no cell of its own; it marks the N, at column 21 + 2.
    EXPECT_EQ(kit.attributeAt(10, 23), colours.hotkey);
    EXPECT_EQ(kit.attributeAt(15, 23), colours.text);
}

// 0 shows the first item; a value outside the items marks none, also while
// the group is worked.
TEST_F(ToolkitScreen, RadioValueOutsideItsItemsMarksNone) {
    struct Case {
        std::int16_t value;
        const char* marks;  // the mark cell of each item
    };
    for (const Case c : {Case{0, "o  "}, Case{2, " o "}, Case{3, "  o"}, Case{4, "   "},
                         Case{7, "   "}, Case{-1, "   "}}) {
        // Hides the fixture's kit, so that each value starts with an unused screen and a single
        // dialog.
        TestToolkit kit;
        kit.initToolkit();
        std::int16_t r = 0;
        std::int16_t k = 0;
        std::int16_t value = c.value;
        kit.openDialog(r, k, 6, 40, "", 1);
        kit.addRadioGroup(1, 2, "Clock", 2, 3, "DCF:own:phone", value);
        const auto marks = [&] {
            std::string m;
            for (int item = 0; item < 3; ++item) {
                // An item starts at dialog column 3 with its bracket, string index k + 2; the mark
                // is one further on. 0x07 is the bullet in CP437.
                const char cell = kit.rowText(r + 2 + item)[static_cast<std::size_t>(k + 3)];
                m += cell == static_cast<char>(0x07) ? 'o' : cell;
            }
            return m;
        };
        EXPECT_EQ(marks(), c.marks) << c.value;
        EXPECT_THROW(kit.runDialog(), ScriptExhausted);  // the group worked, waiting for a key
        // Working the group must neither take the default mark from 0 nor give one to a value such
        // as 7.
        if (c.value < 1 || c.value > 3) {
            EXPECT_EQ(marks(), c.value == 0 ? "o  " : "   ") << c.value;
        }
    }
}

// A full field keeps the cursor on its last cell, not on the frame beside it.
TEST_F(ToolkitScreen, FullFieldKeepsTheCursorOnItsLastCell) {
    struct Case {
        int length;
        int width;
        const char* start;
        const char* typed;
    };
    // A field typed exactly full, one given 9 characters for 6 cells, one full from the start, and
    // one of 35 characters that shows 30 at a time.
    for (const Case c :
         {Case{6, 30, "", "DL0ABC"}, Case{6, 30, "", "DL0ABCXYZ"}, Case{6, 30, "DL0ABC", ""},
          Case{35, 30, "", "C:\\beacons\\programs\\for\\the\\shack\\x"}}) {
        TestToolkit kit;
        kit.initToolkit();
        kit.setFieldWidthLimit(c.width);
        std::int16_t r = 0;
        std::int16_t k = 0;
        std::string text = c.start;
        kit.openDialog(r, k, 5, 60, "", 1);
        kit.addInputField(1, 1, "f:", 1, 15, c.length, text);
        kit.pushText(c.typed);
        kit.pushKey(keys::end);  // End in a full field: the same cell
        EXPECT_THROW(kit.runDialog(), ScriptExhausted);
        // 35 against 30 gives 30 cells, so the cursor is expected at k + 15 + 29 = k + 44; a field
        // of 6 gives k + 20.
        const int shown = std::min(c.length, c.width);
        EXPECT_EQ(kit.cursor().row, r + 1) << c.typed;
        EXPECT_EQ(kit.cursor().col, k + 15 + shown - 1) << c.typed;
    }
}

TEST_F(ToolkitScreen, EnteredFieldShowsItsTextMarked) {
    std::string name = "ABC";
    kit.openDialog(row, col, 5, 30, "", 1);
    kit.addInputField(1, 1, "Name", 1, 8, 6, name);
    runUntilWaiting();
    const int fieldRow = row + 1;
    const int fieldCol = col + 8;
    // All six cells carry the mark, also the three blanks after ABC.
    for (int c = fieldCol; c < fieldCol + 6; ++c) {
        EXPECT_EQ(kit.attributeAt(fieldRow, c), colours.fieldMarked) << c;
    }
    // The cursor stands just after the last non-blank character.
    EXPECT_EQ(kit.cursor().row, fieldRow);
    EXPECT_EQ(kit.cursor().col, fieldCol + 3);
    EXPECT_TRUE(kit.cursor().visible);
}

TEST_F(ToolkitScreen, MarkGoesWithTheFirstNonCharacterKey) {
    std::string name = "ABC";
    kit.openDialog(row, col, 5, 30, "", 1);
    kit.addInputField(1, 1, "Name", 1, 8, 6, name);
    kit.pushKey(keys::left);
    runUntilWaiting();
    EXPECT_EQ(kit.attributeAt(row + 1, col + 8), colours.fieldEdited);
    // Entering put the cursor at offset 3, after ABC; the left key takes it to 2 and leaves the
    // text as it was.
    EXPECT_EQ(kit.cursor().col, col + 8 + 2);
    EXPECT_EQ(kit.rowText(row + 1).substr(static_cast<std::size_t>(col + 7), 6), "ABC   ");
}

TEST_F(ToolkitScreen, WaitingButtonIsFocusedTheOtherIsNot) {
    kit.openDialog(row, col, 5, 30, "", 1);
    kit.addButton(2, 2, "Yes");
    kit.addButton(2, 10, "No");
    runUntilWaiting();
    EXPECT_EQ(kit.attributeAt(row + 2, col + 2), colours.buttonFocused);
    EXPECT_EQ(kit.attributeAt(row + 2, col + 10), colours.button);
    // The first run ended with the dialog still open, so this Tab acts on the same two buttons.
    kit.pushKey(keys::tab);
    runUntilWaiting();
    EXPECT_EQ(kit.attributeAt(row + 2, col + 2), colours.button);
    EXPECT_EQ(kit.attributeAt(row + 2, col + 10), colours.buttonFocused);
}

TEST_F(ToolkitScreen, VisibleFieldPartFollowsTheCursor) {
    // 36 characters: one more than the field holds, six more than it shows.
    std::string text = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    kit.setFieldWidthLimit(30);
    kit.openDialog(row, col, 5, 60, "", 1);
    kit.addInputField(1, 1, "your choice:", 1, 15, 35, text);
    const std::size_t at = static_cast<std::size_t>(col + 14);  // 0-based string index
    // 31 characters are compared for a window of 30: the blank at the end shows that nothing
    // spills past the field.
    EXPECT_EQ(kit.rowText(row + 1).substr(at, 31), "0123456789ABCDEFGHIJKLMNOPQRST ");
    kit.pushKey(keys::end);
    runUntilWaiting();
    // 35 characters held (the text was cut to the length); the last 30 shown.
    EXPECT_EQ(kit.rowText(row + 1).substr(at, 31), "56789ABCDEFGHIJKLMNOPQRSTUVWXY ");
    kit.pushKey(keys::home);
    runUntilWaiting();
    EXPECT_EQ(kit.rowText(row + 1).substr(at, 30), "0123456789ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(kit.cursor().col, col + 15);
}

TEST_F(ToolkitScreen, HistoryFieldHasItsMarkAfterOneBlank) {
    std::string text = "x";
    std::string list;
    kit.openDialog(row, col, 5, 30, "", 1);
    kit.addHistoryField(1, 1, "Old", 1, 6, 5, text, list);
    const std::string line = kit.rowText(row + 1);
    // Five field cells, x and four blanks, then the separating blank and 0x19, the down arrow in
    // CP437.
    EXPECT_EQ(line.substr(static_cast<std::size_t>(col + 5), 7), "x    \x20\x19");
}

TEST_F(ToolkitScreen, CloseRestoresTheScreenAndTheSetAsideDialog) {
    kit.console().write("underneath");
    const std::string before = kit.screenText();
    std::int16_t r2 = 3;
    std::int16_t c2 = 3;
    kit.openDialog(row, col, 10, 50, "First", 1);
    const std::string first = kit.screenText();
    kit.openDialog(r2, c2, 6, 20, "Second", 1);
    // Guards the next comparison, which would prove nothing if the second dialog had drawn
    // nothing.
    EXPECT_NE(kit.screenText(), first);
    kit.closeDialog();
    EXPECT_EQ(kit.screenText(), first);
    kit.closeDialog();
    EXPECT_EQ(kit.screenText(), before);
    EXPECT_EQ(kit.attributeAt(1, 1), defaultAttribute);
}

TEST_F(ToolkitScreen, ConsoleWritesAtTheCursorAndScrolls) {
    kit.openDialog(row, col, 5, 30, "Box", 1);
    // Row 25 is the last, so ending the line there scrolls: the text moves to row 24, row 25 comes
    // out blank and the cursor stays on it.
    kit.console().moveCursor(25, 1);
    kit.console().write("1 file(s) copied");
    kit.console().endLine();
    EXPECT_EQ(kit.rowText(24).substr(0, 16), "1 file(s) copied");
    EXPECT_EQ(kit.rowText(25), std::string(80, ' '));
    EXPECT_EQ(kit.cursor().row, 25);
    // The dialog moved up with the rest of the screen.
    EXPECT_NE(kit.rowText(row - 1).find("Box"), std::string::npos);
}

}  // namespace
}  // namespace beacons
