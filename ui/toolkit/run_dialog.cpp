// One interaction of the current dialog: the focus moved by the pending
// step, a push button waiting for a key, any other control entered and
// worked until a key ends the work, and the step that key leaves behind.
#include <algorithm>
#include <cctype>

#include "ui/keyboard/key_decoder.h"
#include "ui/toolkit/toolkit_state.h"

namespace beacons {
namespace {

// These keys count only when a control gives them up: workItems() uses Up and Down itself and
// FieldEditor uses Left and Right, so Down leaves a text field but not a list.
bool isForwardKey(KeyCode k) {
    return k == keys::tab || k == keys::enter || k == keys::down || k == keys::right;
}

bool isBackwardKey(KeyCode k) {
    return k == keys::shiftTab || k == keys::up || k == keys::left;
}

// The item whose selection letter is this character, 0 for none.
int itemWithLetter(const std::vector<Label>& items, std::uint8_t ch) {
    // Case is ignored and the first match wins, so of two items with the same letter the later one
    // cannot be reached by it. Items without a letter are passed over.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const char letter = items[i].letter();
        if (letter != '\0' &&
            std::tolower(static_cast<unsigned char>(letter)) == std::tolower(ch)) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

}  // namespace

InputEvent Toolkit::State::nextEvent() {
    // An event kept by dragWindow() comes first. It was normalised when it was first read, so it
    // is returned as it is.
    if (pushedBack) {
        const InputEvent e = *pushedBack;
        pushedBack.reset();
        return e;
    }
    for (;;) {
        InputEvent e = device->nextEvent(screen);
        switch (e.kind) {
            case InputKind::Refused:
                device->beep();
                continue;
            case InputKind::Resize:
                continue;  // the device repaints the whole screen on the next wait
            case InputKind::Key:
                e.key = normaliseKey(e.key);
                return e;
            case InputKind::Mouse:
                return e;
        }
    }
}

int Toolkit::State::controlWithLetter(const Dialog& d, KeyCode altKey) const {
    // A key that carries a character is turned away, so a plain letter typed into a field or a
    // list never jumps to another control.
    if (keyChar(altKey) != 0 || altKey == keys::none) {
        return 0;
    }
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const char letter = d.controls[i].label.letter();
        if (letter != '\0' && altKeyCode(static_cast<unsigned char>(
                                  std::tolower(static_cast<unsigned char>(letter)))) == altKey) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

int Toolkit::State::controlAt(const Dialog& d, int row, int col, ControlHit* hit) const {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const ControlHit h = hitTest(d.controls[i], d.window.row, d.window.col, row, col);
        // A control that cannot take the focus does not hide a later one at the same place. When
        // nothing is found, *hit is left untouched.
        if (h.hit && d.controls[i].canTakeFocus()) {
            if (hit != nullptr) {
                *hit = h;
            }
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

bool Toolkit::State::onTopFrame(const Dialog& d, const MouseEvent& m) const {
    return d.framed && m.row == d.window.row && m.col >= d.window.col && m.col <= d.window.right();
}

void Toolkit::State::moveWindow(Dialog& d, int row, int col) {
    // The inner max keeps the range valid for a window larger than the screen, which then stays at
    // 1. With 25 rows and a height of 10, the last row allowed is 25 - 10 + 1 = 16.
    row = std::clamp(row, 1, std::max(screen.rows() - d.window.height + 1, 1));
    col = std::clamp(col, 1, std::max(screenColumns - d.window.width + 1, 1));
    if (!d.saved || (row == d.window.row && col == d.window.col)) {
        return;
    }
    // The order matters: the old background goes back first, then the area under the new place is
    // saved, and only then is the dialog drawn. Saving any earlier would put a piece of the window
    // itself into d.beneath.
    restoreArea(screen, d.beneath);
    d.window.row = row;
    d.window.col = col;
    *d.positionRow = static_cast<std::int16_t>(row);
    *d.positionCol = static_cast<std::int16_t>(col);
    d.beneath = saveArea(screen, withShadow(d.window));
    drawDialog(d);
}

// Follows the mouse until the button is let go; a key ends the move and is
// kept for whoever waits next.
void Toolkit::State::dragWindow(Dialog& d, const MouseEvent& grab) {
    // Keeps the pointer on the same column of the frame: a window at column 10 grabbed at 14 gives
    // 4, so dragging to column 30 moves it to 26. The row needs no such offset, because a grab is
    // on the window's top row.
    const int grabCol = grab.col - d.window.col;
    for (;;) {
        const InputEvent e = nextEvent();
        if (e.kind == InputKind::Key) {
            pushedBack = e;
            return;
        }
        if (e.mouse.action == MouseAction::Drag) {
            moveWindow(d, e.mouse.row, e.mouse.col - grabCol);
        } else {
            return;
        }
    }
}

// Sorts a mouse event for the control being worked. Only EndsWork fills in `end`, with either the
// grab or the control to move to; for Self the caller reads `hit` and decides what the click
// means.
Toolkit::State::MouseRoute Toolkit::State::routeMouse(const Dialog& d, int self,
                                                      const MouseEvent& m, ControlHit& hit,
                                                      WorkEnd& end) const {
    if (m.action != MouseAction::Press || m.button != MouseButton::Left) {
        return MouseRoute::Ignore;
    }
    if (onTopFrame(d, m)) {
        end.windowGrabbed = true;
        end.grab = m;
        return MouseRoute::EndsWork;
    }
    const int k = controlAt(d, m.row, m.col, &hit);
    if (k == 0) {
        return MouseRoute::Ignore;
    }
    if (k == self) {
        return MouseRoute::Self;
    }
    end.moveTo = k;
    end.hit = hit;
    return MouseRoute::EndsWork;
}

// Looks for the next control that can take the focus, going round at the ends. The caller must
// have made sure that one exists: with no controls the clamp range would be empty and the modulo
// would divide by zero. After n tries the search is back at its start, so a lone focusable control
// is found again.
int Toolkit::State::applyStep(Dialog& d, int step) const {
    const int n = static_cast<int>(d.controls.size());
    int f = std::clamp(d.focus, 1, n);
    const auto focusable = [&](int i) {
        return d.controls[static_cast<std::size_t>(i - 1)].canTakeFocus();
    };
    if (step == 0) {
        if (focusable(f)) {
            return f;
        }
        step = 1;
    }
    for (int tries = 0; tries < n; ++tries) {
        // With 3 controls, step -1 from 1 gives (0 - 1 + 3) % 3 + 1 = 3.
        f = (f - 1 + step + n) % n + 1;
        if (focusable(f)) {
            return f;
        }
    }
    return f;
}

int Toolkit::State::runEmpty() {
    setCursor(false);
    for (;;) {
        const InputEvent e = nextEvent();
        if (e.kind == InputKind::Key) {
            lastKey = e.key;
            return 0;
        }
    }
}

void Toolkit::State::finishRun(Dialog& d) {
    drawControls(d);
    device->present(screen);
}

// Each pass of the loop settles the focus, then lets the focused control wait or work. Only a
// window drag, or Tab and Shift-Tab on a waiting button, starts another pass; everything else sets
// lastKey, draws the controls at rest and returns the control's number. The step or pending press
// set on the way out is read by the first pass of the next run.
int Toolkit::State::run() {
    Dialog* dp = current();
    if (dp == nullptr || std::none_of(dp->controls.begin(), dp->controls.end(),
                                      [](const Control& c) { return c.canTakeFocus(); })) {
        return runEmpty();
    }
    Dialog& d = *dp;
    for (;;) {
        setCursor(false);
        drawControls(d);
        bool press = d.pressPending;
        ControlHit entry{};
        // The focus was already moved when the press was recorded, so the step is not applied on
        // top of it.
        if (d.pressPending) {
            d.pressPending = false;
            entry = d.pendingHit;
            d.pendingHit = ControlHit{};
        } else {
            d.focus = applyStep(d, d.step);
        }
        // Cleared once used; otherwise a pass repeated after a drag would move the focus a second
        // time.
        d.step = 0;
        Control* c = &d.controls[static_cast<std::size_t>(d.focus - 1)];
        if (c->kind == ControlKind::Button && !press) {
            const WorkEnd end = waitOnButton(d);
            if (end.windowGrabbed) {
                dragWindow(d, end.grab);
                continue;
            }
            // A letter or a click chose a control, possibly this very button. c has to be fetched
            // again because the code below goes by the kind of the new control: a button is
            // pressed at once, any other kind is entered with the click's position.
            if (end.moveTo != 0) {
                d.focus = end.moveTo;
                entry = end.hit;
                c = &d.controls[static_cast<std::size_t>(d.focus - 1)];
                press = true;
            } else if (end.key == keys::tab || end.key == keys::shiftTab) {
                d.step = end.key == keys::tab ? 1 : -1;
                continue;
            } else if (end.key == keys::enter) {
                press = true;
            } else {
                // Other keys go back to the caller with the button still focused and not pressed;
                // lastKey tells this apart from a press, which reports Enter.
                lastKey = end.key;
                finishRun(d);
                return d.focus;
            }
        }
        if (c->kind == ControlKind::Button) {
            lastKey = keys::enter;
            finishRun(d);
            return d.focus;
        }
        if (c->kind == ControlKind::Switch) {
            lastKey = keys::enter;
            // The focus moves on in the next run; without the step that run would return at once
            // on the same switch.
            d.step = 1;
            finishRun(d);
            return d.focus;
        }
        setCursor(true);
        const int worked = d.focus;
        const WorkEnd end = work(d, *c, entry);
        // The next pass enters the same control afresh from its stored value; a text field
        // therefore comes back marked, with the cursor at the end of its text.
        if (end.windowGrabbed) {
            dragWindow(d, end.grab);
            continue;
        }
        // The worked control is still the one returned, so the caller sees whose work ended before
        // the chosen control is entered in the next run. If the move leads back to the control
        // itself, the ending key decides instead.
        if (end.moveTo != 0 && end.moveTo != worked) {
            d.focus = end.moveTo;
            d.pressPending = true;
            d.pendingHit = end.hit;
            lastKey = end.key;
        } else if (isForwardKey(end.key)) {
            lastKey = keys::enter;
            d.step = 1;
        } else if (isBackwardKey(end.key)) {
            lastKey = keys::enter;
            d.step = -1;
        } else {
            lastKey = end.key;
        }
        finishRun(d);
        return worked;
    }
}

WorkEnd Toolkit::State::waitOnButton(Dialog& d) {
    const Control& button = d.controls[static_cast<std::size_t>(d.focus - 1)];
    drawControl(drawContext(d), button, ControlLook::Focused, 0);
    setCursorTo(d.window.row + button.row, d.window.col + button.col);
    for (;;) {
        const InputEvent e = nextEvent();
        WorkEnd end;
        if (e.kind == InputKind::Key) {
            // Every key ends the wait, and run() sorts them. The letter of the button itself gives
            // its own number, which run() takes as a press.
            end.key = e.key;
            end.moveTo = controlWithLetter(d, e.key);
            return end;
        }
        ControlHit hit;
        if (routeMouse(d, d.focus, e.mouse, hit, end) == MouseRoute::Self) {
            // A click on the button is reported as a move to itself, since routeMouse() leaves
            // `end` empty for Self and the wait would otherwise go on.
            end.moveTo = d.focus;
        }
        if (end.windowGrabbed || end.moveTo != 0) {
            return end;
        }
    }
}

WorkEnd Toolkit::State::work(Dialog& d, Control& c, const ControlHit& entry) {
    switch (c.kind) {
        case ControlKind::Radio:
            return workRadio(d, c, entry);
        case ControlKind::Check:
            return workCheck(d, c, entry);
        case ControlKind::List:
            return workList(d, c, entry);
        default:
            return editText(d, c, entry);
    }
}

// Works on a copy held by the editor and writes it back once, however the work ends. Each round
// draws the visible cells, places the cursor and handles one event.
WorkEnd Toolkit::State::editText(Dialog& d, Control& c, const ControlHit& entry) {
    std::string& bound = *c.text;
    FieldEditor editor(bound, c.length, c.visibleWidth);
    if (entry.hit && entry.onField) {
        editor.clickAt(entry.column);
    }
    // The number comes from the position in the vector, so c must be a reference to an element of
    // d.controls, not to a copy.
    const int self = static_cast<int>(&c - d.controls.data()) + 1;
    const int row = d.window.row + c.fieldRow;
    const int col = d.window.col + c.fieldCol;
    setCursorValue(1);
    WorkEnd end;
    for (bool editing = true; editing;) {
        const std::uint8_t attr = editor.marked() ? colours.fieldMarked : colours.fieldEdited;
        for (int i = 0; i < editor.visibleWidth(); ++i) {
            const auto at = static_cast<std::size_t>(editor.offset() + i);
            screen.put(row, col + i, Cell{static_cast<std::uint8_t>(editor.text()[at]), attr});
        }
        // With offset 3 and the cursor on cell 7, the screen column is col + 4.
        setCursorTo(row, col + editor.cursorCell() - editor.offset());
        const InputEvent e = nextEvent();
        if (e.kind == InputKind::Mouse) {
            ControlHit hit;
            const MouseRoute route = routeMouse(d, self, e.mouse, hit, end);
            if (route == MouseRoute::Self && hit.onField) {
                editor.clickAt(hit.column);
            }
            editing = route != MouseRoute::EndsWork;
            continue;
        }
        // Only printable keys are checked against the accepted set, so editing and leaving keys
        // work whatever it holds. An empty set accepts every character.
        if (isPrintableKey(e.key) && !c.accepted.empty() &&
            c.accepted.find(static_cast<char>(keyChar(e.key))) == std::string::npos) {
            device->beep();  // refused: the field and its mark stay as they are
            continue;
        }
        const EditOutcome outcome = editor.apply(e.key, insertState);
        if (outcome == EditOutcome::Refused) {
            device->beep();
        } else if (outcome == EditOutcome::End) {
            end.key = e.key;
            end.moveTo = controlWithLetter(d, e.key);
            editing = false;
        }
    }
    // Blanks at both ends are dropped here, also when the work ended by a click elsewhere or a
    // window grab.
    bound = editor.trimmed();
    setCursorValue(0);
    return end;
}

// The work loop the item controls share: Up and Down move the highlight, a
// mouse press on an item or a choosing key picks it, any other key without a
// character leaves. The kinds differ only in what picking does and in which
// keys choose (the policy).
WorkEnd Toolkit::State::workItems(Dialog& d, Control& c, const ControlHit& entry, int highlight,
                                  int count, const ItemPolicy& policy) {
    const int self = static_cast<int>(&c - d.controls.data()) + 1;
    // Set by the arrow keys alone; a pick by mouse, letter or Space does not count as a move for
    // enterNeedsMove.
    bool moved = false;
    // The click that brought the focus here also picks the item it landed on, so one click is
    // enough.
    if (entry.hit && entry.item > 0) {
        highlight = entry.item;
        policy.pick(highlight);
    }
    for (;;) {
        drawControl(drawContext(d), c, ControlLook::Worked, highlight);
        setCursorTo(d.window.row + c.fieldRow + highlight - 1,
                    d.window.col + c.fieldCol + policy.cursorColOffset);
        const InputEvent e = nextEvent();
        WorkEnd end;
        if (e.kind == InputKind::Mouse) {
            ControlHit hit;
            const MouseRoute route = routeMouse(d, self, e.mouse, hit, end);
            if (route == MouseRoute::EndsWork) {
                return end;
            }
            if (route == MouseRoute::Self && hit.item > 0) {
                highlight = hit.item;
                policy.pick(highlight);
            }
            continue;
        }
        const std::uint8_t ch = keyChar(e.key);
        if (e.key == keys::up || e.key == keys::down) {
            // The highlight stops at the first and last item instead of wrapping, and moving it
            // picks nothing.
            highlight = std::clamp(highlight + (e.key == keys::up ? -1 : 1), 1, count);
            moved = true;
        } else if (e.key == keys::enter && policy.enterPicks) {
            if (moved || !policy.enterNeedsMove) {
                policy.pick(highlight);
            }
            end.key = e.key;
            return end;
        } else if (isPrintableKey(e.key)) {
            // Space picks the highlighted item under every policy; a letter does so only where
            // lettersPick is set. A character that matches nothing is ignored and the work goes
            // on.
            const int lettered = ch == ' ' || !policy.lettersPick ? 0 : itemWithLetter(c.items, ch);
            if (ch == ' ' || lettered != 0) {
                highlight = lettered != 0 ? lettered : highlight;
                policy.pick(highlight);
            }
        } else {
            end.key = e.key;
            end.moveTo = controlWithLetter(d, e.key);
            return end;
        }
    }
}

WorkEnd Toolkit::State::workRadio(Dialog& d, Control& c, const ControlHit& entry) {
    // 0 becomes 1 once entered; a value that marks no item stays until an
    // item is picked.
    const int shown = c.shownChoice();
    if (*c.value == 0) {
        *c.value = static_cast<std::int16_t>(shown);
    }
    // shown can be 0 when the value marks no item, but the highlight needs a real row, so it
    // starts on the first.
    const int highlight = std::max(shown, 1);
    // With no item marked, a plain Enter passes through and keeps the value.
    const ItemPolicy choose{[&c](int item) { *c.value = static_cast<std::int16_t>(item); }, true,
                            shown == 0, true, 1};
    return workItems(d, c, entry, highlight, static_cast<int>(c.items.size()), choose);
}

// The value is a set of bits, item 1 being the lowest. Picking item 3 flips 1 << 2 = 4, so 5
// becomes 1 and a second pick restores 5. Enter does not pick here; it leaves the control and the
// bits stay as they are.
WorkEnd Toolkit::State::workCheck(Dialog& d, Control& c, const ControlHit& entry) {
    const ItemPolicy toggle{[&c](int item) {
                                // Going through the unsigned type keeps a value with its top bit
                                // set from being sign-extended before the flip.
                                const auto bits = static_cast<std::uint16_t>(*c.value);
                                *c.value = static_cast<std::int16_t>(bits ^ (1u << (item - 1)));
                            },
                            false, false, true, 1};
    return workItems(d, c, entry, 1, static_cast<int>(c.items.size()), toggle);
}

WorkEnd Toolkit::State::workList(Dialog& d, Control& c, const ControlHit& entry) {
    // At least 1, so that the clamp below has a valid range when the list is empty.
    const int count = std::max(static_cast<int>(c.listEntries().size()), 1);
    // An out-of-range value only affects where the highlight starts; *c.value itself changes when
    // an item is picked. Enter picks even without a move, so entering with 0 and pressing Enter
    // stores 1.
    const int highlight = std::clamp(static_cast<int>(*c.value), 1, count);
    const ItemPolicy choose{[&c](int item) { *c.value = static_cast<std::int16_t>(item); }, true,
                            false, false, 0};
    return workItems(d, c, entry, highlight, count, choose);
}

}  // namespace beacons
