// The creation and set-up operations: placement, limits, binding, the
// cursor hook, the mouse and the window move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

// Checks the toolkit's creation and set-up calls through the numbers they return, the variables
// they bind and the cells they draw. Tests on this fixture share a toolkit initialised in the
// constructor, and they open their first dialog with row and col at 0, so openDialog centres it
// and writes the real corner back. Expected screen places and mouse positions are then worked out
// from that corner. Tests that loop over a table build a new toolkit for each case, so that no
// window or control carries over. Input is queued before the runDialog call that reads it.
class ToolkitOperations : public ::testing::Test {
  protected:
    // Members are constructed before this body runs, so kit is ready although it is declared
    // below.
    ToolkitOperations() { kit.initToolkit(); }
    TestToolkit kit;
    // Zero asks for centring. The toolkit holds on to row and col while the dialog is open and
    // rewrites them when the window is dragged.
    std::int16_t row = 0;
    std::int16_t col = 0;
    std::string text;
    std::int16_t value = 1;
};

// Each zero coordinate is centred on its own with a division that rounds down. For 10 x 68 on 25 x
// 80 the row is 15 / 2 + 1 = 8 and the column 12 / 2 + 1 = 7. A coordinate that is not zero is
// kept.
TEST(OpenDialogPlacement, CentresZeroCoordinatesAndWritesThemBack) {
    struct {
        int screenRows;
        std::int16_t row, col;
        int height, width;
        std::int16_t wantRow, wantCol;
    } const cases[] = {
        {25, 0, 0, 10, 68, 8, 7},    // 68 wide at column 7
        {25, 0, 0, 25, 80, 1, 1},    // the whole screen
        {25, 4, 0, 10, 40, 4, 21},   // a stored row, the column centred
        {25, 0, 9, 11, 20, 8, 9},    // (25 - 11) / 2 + 1
        {50, 0, 0, 10, 40, 21, 21},  // rows as the terminal has
    };
    for (const auto& c : cases) {
        TestToolkit kit(c.screenRows);
        kit.initToolkit();
        std::int16_t row = c.row;
        std::int16_t col = c.col;
        kit.openDialog(row, col, c.height, c.width, "T", 1);
        EXPECT_EQ(row, c.wantRow) << c.height << "x" << c.width;
        EXPECT_EQ(col, c.wantCol) << c.height << "x" << c.width;
        // The frame's corner stands at the origin.
        EXPECT_EQ(kit.cellScreen().at(row, col).ch, 0xC9);
    }
}

TEST_F(ToolkitOperations, SeventySixthControlIsNotCreated) {
    kit.openDialog(row, col, 20, 60, "", 1);
    for (int n = 1; n <= 75; ++n) {
        // The buttons may all share one place; only their count matters here.
        ASSERT_EQ(kit.addButton(1, 1, "b"), n);
    }
    // 0 means that no control was created. The input field below is refused as well, so the limit
    // covers the kinds of control together.
    EXPECT_EQ(kit.addButton(1, 1, "b"), 0);
    EXPECT_EQ(kit.addInputField(1, 1, "f", 1, 3, 4, text), 0);
}

TEST_F(ToolkitOperations, NumbersStartAgainInEveryDialog) {
    kit.openDialog(row, col, 10, 40, "", 1);
    EXPECT_EQ(kit.addButton(1, 1, "a"), 1);
    EXPECT_EQ(kit.addButton(2, 1, "b"), 2);
    kit.closeDialog();
    kit.openDialog(row, col, 10, 40, "", 1);
    // Closing the dialog drops its controls, so numbers kept from an earlier dialog must not be
    // used in a later one.
    EXPECT_EQ(kit.addButton(1, 1, "c"), 1);
}

TEST_F(ToolkitOperations, BindOutsideTheCountIsIgnored) {
    std::string own = "own";
    std::string stranger = "stranger";
    kit.openDialog(row, col, 10, 40, "", 1);
    kit.addInputField(1, 1, "f", 1, 3, 8, own);
    // With one control, 0 and 2 lie just outside the valid numbers on either side, and -1 tries
    // the integer overload.
    kit.bindControl(0, stranger);
    kit.bindControl(2, stranger);
    kit.bindControl(-1, value);
    // The first printable key replaces the marked text, so "own" becomes "Z" only if the field is
    // still bound to its first variable.
    kit.pushKeys({keyCode(0x2C, 'Z'), keys::enter});
    EXPECT_EQ(kit.runDialog(), 1);
    EXPECT_EQ(own, "Z");
    EXPECT_EQ(stranger, "stranger");
}

TEST_F(ToolkitOperations, FieldWidthIsTheSmallerOfLengthAndLimit) {
    struct {
        int limit, length, shown;
    } const cases[] = {{25, 8, 8}, {25, 35, 25}, {30, 35, 30}, {5, 5, 5}};
    for (const auto& c : cases) {
        TestToolkit kit;
        kit.initToolkit();
        // Forty characters exceed every length in the table, so the shown part of the field is
        // filled completely.
        std::string t(40, 'x');
        std::int16_t r = 1;
        std::int16_t cl = 1;
        kit.setFieldWidthLimit(c.limit);
        kit.openDialog(r, cl, 5, 80, "", 0);
        kit.addInputField(1, 0, "", 1, 10, c.length, t);
        const std::string line = kit.rowText(2);
        // The window starts in column 1 and the field at offset 10, which is screen column 11 and
        // index 10 in the string. For limit 25 and length 35 the first cell without an x must be
        // index 35.
        EXPECT_EQ(line.find_first_not_of('x', 10), static_cast<std::size_t>(10 + c.shown))
            << c.limit << "/" << c.length;
    }
}

TEST_F(ToolkitOperations, FormattedFieldLengthFromItsLetter) {
    struct {
        char format;
        int length, held;
    } const cases[] = {{'D', 3, 8}, {'L', 5, 1}, {'N', 6, 6}};
    for (const auto& c : cases) {
        TestToolkit kit;
        kit.initToolkit();
        std::string t;
        std::int16_t r = 0;
        std::int16_t cl = 0;
        kit.openDialog(r, cl, 5, 40, "", 1);
        kit.addFormattedField(1, 1, "F", 1, 5, c.format, c.length, 0, t);
        // Ten digits are more than any case holds, so the field's own capacity decides the result:
        // D keeps 8 although 3 was asked for, L keeps 1 although 5 was asked for, and N keeps the
        // 6 it was given.
        kit.pushText(std::string(10, '7'));
        kit.pushKey(keys::enter);
        kit.runDialog();
        EXPECT_EQ(t, std::string(static_cast<std::size_t>(c.held), '7')) << c.format;
    }
}

TEST_F(ToolkitOperations, LabelsStopAtTwentyNineCharacters) {
    kit.openDialog(row, col, 5, 60, "", 1);
    kit.addButton(1, 1, std::string(29, 'a') + "bcd");
    const std::string line = kit.rowText(row + 1);
    // Column col + 1 on the screen is index col in the string. The thirtieth character must be
    // blank, where the b would stand without the cut.
    EXPECT_EQ(line.substr(static_cast<std::size_t>(col), 30), std::string(29, 'a') + " ");
}

TEST_F(ToolkitOperations, CaretIsNotShownAndGroupsKeepSixteenItems) {
    // Builds seventeen items, one more than a group keeps.
    std::string items = "^one";
    for (int i = 2; i <= 17; ++i) {
        items += ":item" + std::to_string(i);
    }
    kit.openDialog(row, col, 22, 40, "", 1);
    kit.addRadioGroup(1, 1, "Ch^oice", 1, 10, items, value);
    EXPECT_EQ(kit.rowText(row + 1).substr(static_cast<std::size_t>(col), 8), "Choice  ");
    EXPECT_EQ(kit.rowText(row + 1).substr(static_cast<std::size_t>(col + 9), 8), "(\x07) one ");
    // Item n stands on row + n, so the sixteenth is the last one shown, and the row below must be
    // blank although the window is tall enough for it.
    EXPECT_EQ(kit.rowText(row + 16).substr(static_cast<std::size_t>(col + 9), 10), "( ) item16");
    EXPECT_EQ(kit.rowText(row + 17).substr(static_cast<std::size_t>(col + 9), 10),
              std::string(10, ' '));
}

TEST_F(ToolkitOperations, CheckGroupBoundToFiveShowsItemsOneAndThree) {
    std::int16_t bits = 1;
    kit.openDialog(row, col, 8, 40, "", 1);
    kit.addCheckGroup(1, 1, "Out", 1, 10, "a:b:c:d", bits);
    // Replaces the 1 given at creation. As 5 = 1 + 4, the first and third marks must be set once
    // the dialog runs.
    std::int16_t five = 5;
    kit.bindControl(1, five);
    kit.pushKey(keys::esc);
    kit.runDialog();  // step 1 shows every control from its bound variable
    std::string marks;
    for (int i = 1; i <= 4; ++i) {
        // Items begin at col + 10 with the opening bracket, so the mark is one cell further right.
        marks += static_cast<char>(kit.cellScreen().at(row + i, col + 11).ch);
    }
    EXPECT_EQ(marks, "X X ");
}

TEST_F(ToolkitOperations, CursorHookAroundTextEditing) {
    std::vector<int> calls;
    kit.setCursorHook([&calls](std::int16_t& v) { calls.push_back(v); });
    kit.openDialog(row, col, 8, 40, "", 1);
    kit.addInputField(1, 1, "f", 1, 5, 5, text);
    kit.pushKey(keys::esc);
    kit.runDialog();
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_FALSE(kit.cursor().visible);
}

TEST_F(ToolkitOperations, CursorHookGetsTheCursorOnValue) {
    std::vector<int> calls;
    kit.settings().cursorOnValue = 7;
    kit.setCursorHook([&calls](std::int16_t& v) { calls.push_back(v); });
    kit.openDialog(row, col, 8, 40, "", 1);
    kit.addRadioGroup(1, 1, "r", 1, 5, "a:b", value);
    kit.pushKey(keys::esc);
    kit.runDialog();
    // The configured 7 arrives where 1 would by default. A radio group makes two hook calls here,
    // against four for the text field above.
    EXPECT_EQ(calls, (std::vector<int>{0, 7}));
}

TEST_F(ToolkitOperations, ClickOnAButtonPressesIt) {
    kit.openDialog(row, col, 8, 40, "", 1);
    kit.addInputField(1, 1, "f", 1, 5, 5, text);
    kit.addButton(4, 10, "Go");
    kit.addButton(4, 20, "Stop");
    // "Stop" begins at col + 20, so this press lands on its second letter.
    kit.pushMouse(MouseEvent{MouseAction::Press, MouseButton::Left, row + 4, col + 21});
    EXPECT_EQ(kit.runDialog(), 1);  // the field's work ends with the click
    // No key ended the field, hence none. The press itself is reported by the next call, as Enter,
    // so a program that tests for Enter on a button handles mouse and keyboard alike.
    EXPECT_EQ(kit.lastKey(), keys::none);
    EXPECT_EQ(kit.runDialog(), 3);
    EXPECT_EQ(kit.lastKey(), keys::enter);
}

TEST_F(ToolkitOperations, ClickOnARadioItemChoosesIt) {
    kit.openDialog(row, col, 8, 40, "", 1);
    // Created first, so the focus starts on this button and the group is number 2. The click moves
    // into the group within the same call, which is why that call returns 2.
    kit.addButton(5, 1, "OK");
    kit.addRadioGroup(1, 1, "r", 1, 10, "a:b:c", value);
    kit.pushMouse(MouseEvent{MouseAction::Press, MouseButton::Left, row + 3, col + 12});
    kit.pushKey(keys::esc);
    EXPECT_EQ(kit.runDialog(), 2);
    EXPECT_EQ(kit.lastKey(), keys::esc);
    EXPECT_EQ(value, 3);
}

TEST_F(ToolkitOperations, DraggingTheTopFrameMovesTheWindow) {
    kit.openDialog(row, col, 6, 30, "Move", 1);
    kit.addButton(2, 2, "OK");
    // Copies are needed because the drag rewrites row and col through the references given to
    // openDialog.
    const std::int16_t startRow = row;
    const std::int16_t startCol = col;
    kit.pushMouse(MouseEvent{MouseAction::Press, MouseButton::Left, row, col + 5});
    // The window was grabbed 5 columns from its left edge, so a mouse at col + 1 puts that edge at
    // col + 1 - 5 = col - 4.
    kit.pushMouse(MouseEvent{MouseAction::Drag, MouseButton::Left, row - 3, col + 1});
    kit.pushMouse(MouseEvent{MouseAction::Release, MouseButton::Left, row - 3, col + 1});
    kit.pushKey(keys::enter);
    EXPECT_EQ(kit.runDialog(), 1);
    EXPECT_EQ(row, startRow - 3);
    EXPECT_EQ(col, startCol - 4);
    EXPECT_EQ(kit.cellScreen().at(row, col).ch, 0xC9);
    EXPECT_EQ(kit.rowText(row + 2).substr(static_cast<std::size_t>(col + 1), 2), "OK");
    // The old place shows what was beneath again.
    EXPECT_EQ(kit.cellScreen().at(startRow + 5, startCol + 29).ch, ' ');
    EXPECT_EQ(kit.attributeAt(startRow + 5, startCol + 29), defaultAttribute);
}

TEST_F(ToolkitOperations, WindowStaysOnTheScreenWhenDraggedOff) {
    kit.openDialog(row, col, 6, 30, "Move", 1);
    kit.addButton(2, 2, "OK");
    kit.pushMouse(MouseEvent{MouseAction::Press, MouseButton::Left, row, col});
    // Far beyond the screen, so the corner is held at the last place where the whole window fits:
    // row 20 and column 51.
    kit.pushMouse(MouseEvent{MouseAction::Drag, MouseButton::Left, 200, 300});
    kit.pushMouse(MouseEvent{MouseAction::Release, MouseButton::Left, 200, 300});
    kit.pushKey(keys::esc);
    kit.runDialog();
    EXPECT_EQ(row, 25 - 6 + 1);
    EXPECT_EQ(col, 80 - 30 + 1);
}

TEST_F(ToolkitOperations, RefusedCharactersBeepAndJunkKeepsTheDialogWorking) {
    text = "ab";
    kit.openDialog(row, col, 6, 30, "", 1);
    kit.addInputField(1, 1, "f", 1, 5, 5, text);
    kit.pushTerminalBytes("\xe2\x82\xac");            // the euro sign: not in CP437
    kit.pushTerminalBytes("\x1b[99;99;99X\xff\x80");  // junk
    kit.pushEvent(InputEvent::resize());
    kit.pushMouse(MouseEvent{MouseAction::Press, MouseButton::Left, 500, 500});
    // A mouse press outside the screen, followed by q and Enter. The text ends as "q" and not
    // "abq", so nothing before it removed the marking of "ab".
    kit.pushTerminalBytes("\x1b[<0;300;300Mq\r");
    EXPECT_EQ(kit.runDialog(), 1);
    EXPECT_EQ(kit.lastKey(), keys::enter);
    EXPECT_EQ(text, "q");
    EXPECT_EQ(kit.beepCount(), 1);
}

TEST_F(ToolkitOperations, FullFieldRefusesMoreCharactersWithABeep) {
    text = "abc";
    kit.openDialog(row, col, 6, 30, "", 1);
    kit.addInputField(1, 1, "f", 1, 5, 3, text);
    // Home comes first to clear the marking; without it the first Z would replace "abc" instead of
    // being refused.
    kit.pushKeys({keys::home, keyCode(0x2C, 'Z'), keyCode(0x2C, 'Z'), keys::end});
    kit.pushText("de");
    kit.pushKey(keys::enter);
    kit.runDialog();
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(kit.beepCount(), 4);  // two inserts into a full field, two past its end
}

TEST_F(ToolkitOperations, DialogWithoutControlsReturnsZeroWithTheKey) {
    kit.openDialog(row, col, 6, 30, "", 1);
    kit.pushKey(keys::esc);
    // 0 is never a control's number, so it can stand for a dialog that has none.
    EXPECT_EQ(kit.runDialog(), 0);
    EXPECT_EQ(kit.lastKey(), keys::esc);
}

TEST_F(ToolkitOperations, ReleaseAndAcquireReachTheDevice) {
    kit.releaseTerminal();
    kit.acquireTerminal();
    EXPECT_EQ(kit.releaseCount(), 1);
    EXPECT_EQ(kit.acquireCount(), 1);
}

}  // namespace
}  // namespace beacons
