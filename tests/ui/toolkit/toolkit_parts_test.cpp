// The toolkit's parts on their own: the input queue between the device and
// the run, and the window stack with the cells saved beneath each window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/toolkit/input_queue.h"
#include "ui/toolkit/test_toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace beacons {
namespace {

// Tests the input queue and the window stack directly, without a whole toolkit around them. The
// queue reads from a scripted device and hands on keys and mouse events, with events that were put
// back coming first. The window tests fill the screen with a known pattern, open and paint windows
// over it, and compare snapshots to see that closing restores the cells. The last test joins the
// two parts: a drag reads the mouse from the queue and returns a key it cannot use.
InputEvent pressAt(MouseAction action, int row, int col) {
    return InputEvent::ofMouse(MouseEvent{action, MouseButton::Left, row, col});
}

TEST(InputQueue, PassesKeysAndMiceOnlyAndBeepsForRefusedCharacters) {
    ScriptedDevice device(25);
    CellScreen screen(25);
    InputQueue input(device, screen);
    device.queue = {InputEvent::refused(),
                    InputEvent::resize(),
                    InputEvent::ofKey(keys::keypadEnter),
                    InputEvent::refused(),
                    pressAt(MouseAction::Press, 3, 4),
                    InputEvent::ofKey(0x48E0)};  // Up from the cursor block
    // The first call beeps for the refused character, drops the resize and turns keypad Enter into
    // Enter. The second refusal has not been read yet, so the count stands at 1.
    EXPECT_EQ(input.next().key, keys::enter);
    EXPECT_EQ(device.beeps, 1);
    const InputEvent mouse = input.next();
    EXPECT_EQ(mouse.kind, InputKind::Mouse);
    EXPECT_EQ(mouse.mouse.col, 4);
    EXPECT_EQ(device.beeps, 2);
    EXPECT_EQ(input.next().key, keys::up);
}

TEST(InputQueue, AnEventPutBackComesFirst) {
    ScriptedDevice device(25);
    CellScreen screen(25);
    InputQueue input(device, screen);
    device.queue = {InputEvent::ofKey(keys::tab)};
    // The device already holds Tab, so getting Esc first shows that the returned event goes ahead
    // of it.
    input.pushBack(InputEvent::ofKey(keys::esc));
    EXPECT_EQ(input.next().key, keys::esc);
    EXPECT_EQ(input.next().key, keys::tab);
    EXPECT_THROW(input.next(), ScriptExhausted);
}

class Windows : public ::testing::Test {
  protected:
    Windows() {
        for (int r = 1; r <= screen.rows(); ++r) {
            // Each row has its own letter, from b in row 1 to z in row 25, so cells put back in
            // the wrong row are noticed.
            screen.putText(r, 1, std::string(80, static_cast<char>('a' + r % 26)), 0x07);
        }
        // Must follow the fill, since the later comparisons are made against this pattern.
        before = snapshot();
    }
    std::vector<Cell> snapshot() const {
        std::vector<Cell> cells;
        for (int r = 1; r <= screen.rows(); ++r) {
            for (int c = 1; c <= screen.cols(); ++c) {
                cells.push_back(screen.at(r, c));
            }
        }
        return cells;
    }
    // Marks the window's cells, as drawing it would.
    void paint(const Dialog& d) {
        // bottom() is the window's last row, so it is included.
        for (int r = d.window.row; r <= d.window.bottom(); ++r) {
            screen.putText(r, d.window.col,
                           std::string(static_cast<std::size_t>(d.window.width), '#'), 0x1F);
        }
    }

    // Declared before windows, which is constructed with a reference to this screen.
    CellScreen screen{25};
    WindowStack windows{screen};
    std::vector<Cell> before;
    std::int16_t row = 0;
    std::int16_t col = 0;
};

TEST_F(Windows, ClosingInReversePutsBackEveryCell) {
    // B covers rows 3 to 8 and columns 5 to 24, and A starts at (8, 21), so they share four cells
    // in row 8. The cells saved for B include A's, which is why the windows must close in reverse
    // order.
    std::int16_t row2 = 3;
    std::int16_t col2 = 5;
    paint(windows.open(row, col, 10, 40, "A", true));
    paint(windows.open(row2, col2, 6, 20, "B", true));
    EXPECT_EQ(row, 8);
    EXPECT_EQ(col, 21);
    windows.close();
    windows.close();
    EXPECT_EQ(windows.top(), nullptr);
    EXPECT_TRUE(snapshot() == before);
    windows.close();  // nothing open: nothing happens
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(Windows, MoveKeepsTheWindowOnTheScreenAndWritesItsPlaceBack) {
    struct {
        int toRow, toCol;
        int wantRow, wantCol;
        bool moved;
    } const cases[] = {
        {2, 3, 2, 3, true},
        {-5, -5, 1, 1, true},
        {30, 90, 16, 41, true},  // 10 x 40 on 25 x 80
        {8, 21, 8, 21, false},   // where it is
    };
    for (const auto& c : cases) {
        // Set again for each case, because move writes the new corner into these variables.
        row = 8;
        col = 21;
        Dialog& d = windows.open(row, col, 10, 40, "", true);
        paint(d);
        // The corner is held between 1 and the last place that fits. For (30, 90) that is 25 - 10
        // + 1 = 16 and 80 - 40 + 1 = 41. The result is false when the window ends where it began.
        EXPECT_EQ(windows.move(d, c.toRow, c.toCol), c.moved) << c.toRow << "," << c.toCol;
        EXPECT_EQ(row, c.wantRow);
        EXPECT_EQ(col, c.wantCol);
        // Marks the new place as well, so that close has changed cells to restore there.
        paint(d);
        windows.close();
        EXPECT_TRUE(snapshot() == before) << c.toRow << "," << c.toCol;
    }
}

TEST_F(Windows, BeyondTheWindowTableADialogIsNeitherSavedNorFramed) {
    for (int n = 0; n < maxWindows; ++n) {
        ASSERT_TRUE(windows.open(row, col, 3, 3, "", true).framed);
    }
    // A dialog is still returned when the table is full, so callers have to look at its flags
    // before relying on a frame or on saved cells.
    const Dialog& extra = windows.open(row, col, 3, 3, "", true);
    EXPECT_FALSE(extra.saved);
    EXPECT_FALSE(extra.framed);
}

TEST_F(Windows, ADragFollowsTheMouseUntilReleaseAndKeepsAKey) {
    ScriptedDevice device(25);
    InputQueue input(device, screen);
    Dialog& d = windows.open(row, col, 10, 40, "", true);  // at (8, 21)
    int redraws = 0;
    // Counts redraws in place of drawing, as the callback runs once for each actual move.
    const auto redraw = [&](Dialog&) { ++redraws; };

    device.queue = {pressAt(MouseAction::Drag, 6, 30), pressAt(MouseAction::Drag, 6, 30),
                    pressAt(MouseAction::Release, 2, 2), InputEvent::ofKey(keys::esc)};
    // The press is 4 columns right of the left edge at 21, so a drag to column 30 puts the edge at
    // 26. The release at (2, 2) ends the drag without moving the window there.
    windows.drag(d, MouseEvent{MouseAction::Press, MouseButton::Left, 8, 25}, input, redraw);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(col, 26);     // the grabbed column stays under the mouse
    EXPECT_EQ(redraws, 1);  // the second report did not move it
    // Reading stops at the release, which leaves Esc in the device.
    ASSERT_EQ(device.queue.size(), 1u);

    // A key during the drag ends it and waits for whoever reads next.
    device.queue.push_front(InputEvent::ofKey(keys::tab));
    // Pushed to the front last, so the order is drag, Tab, Esc.
    device.queue.push_front(pressAt(MouseAction::Drag, 7, 30));
    windows.drag(d, MouseEvent{MouseAction::Press, MouseButton::Left, 6, 30}, input, redraw);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(input.next().key, keys::tab);  // put back
    EXPECT_EQ(input.next().key, keys::esc);
}

}  // namespace
}  // namespace beacons
