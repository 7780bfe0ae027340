/*
 * Runs the keyboard and mouse loop of the control that has the focus and reports in a WorkEnd why
 * it stopped. workControl takes the loop from the kind table; radio groups, check groups and lists
 * share ItemWork and differ in the ItemPolicy they hand it, while text fields run TextWork over a
 * FieldEditor. Each loop takes one event at a time until something ends it, and mouse presses go
 * through routeMouse, so a grabbed frame or a click on another control ends the work the same way
 * everywhere. Item picks write the bound value at once; edited text is written back when the loop
 * ends.
 */
#include "ui/toolkit/control_work.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "ui/toolkit/control_kinds.h"
#include "ui/toolkit/field_editor.h"

namespace beacons {
namespace {

// The item whose selection letter is this character, 0 for none.
int itemWithLetter(const std::vector<Label>& items, std::uint8_t ch) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const char letter = items[i].letter();
        if (letter != '\0' &&
            std::tolower(static_cast<unsigned char>(letter)) == std::tolower(ch)) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// A key that ends the work: kept, with the control its Alt+letter names.
WorkEnd endedBy(const WorkContext& ctx, KeyCode key) {
    WorkEnd end;
    end.key = key;
    // controlWithLetter gives 0 for a key that has a character or names no control, so moveTo
    // stays 0 and the caller has only the key to go by.
    end.moveTo = controlWithLetter(ctx.dialog, key);
    return end;
}

// What the item kinds differ in.
struct ItemPolicy {
    std::function<void(int item)> pick;  // what choosing an item does to the value
    bool enterPicks = false;             // Enter chooses the highlighted item, then leaves
    bool enterNeedsMove = false;         // ... only once Up or Down moved the highlight
    bool lettersPick = false;            // an item's selection letter chooses it
    int cursorColOffset = 0;             // the cursor's column within an item row
};

// The work loop the item controls share: Up and Down move the highlight, a
// mouse press on an item or a choosing key picks it, any other key without a
// character leaves.
class ItemWork {
  public:
    // ctx and policy are kept by reference and must outlive the run; workItems meets this by
    // running the object in the expression that builds it.
    ItemWork(const WorkContext& ctx, int highlight, int count, const ItemPolicy& policy)
        : ctx_(ctx), c_(ctx.control()), highlight_(highlight), count_(count), policy_(policy) {}

    WorkEnd run(const ControlHit& entry) {
        // A click that brought the focus here also picks the item it landed on, before the first
        // draw. A click on the label has item 0 and picks nothing.
        if (entry.hit && entry.item > 0) {
            pick(entry.item);
        }
        for (;;) {
            drawControl(ctx_.drawContext(), c_, ControlLook::Worked, highlight_);
            // Window row 5, field row 3 and highlight 2 put the cursor on row 5 + 3 + 2 - 1 = 9;
            // the 1 comes off because the highlight counts from 1.
            ctx_.cursor.moveTo(ctx_.dialog.window.row + c_.fieldRow + highlight_ - 1,
                               ctx_.dialog.window.col + c_.fieldCol + policy_.cursorColOffset);
            const InputEvent e = ctx_.input.next();
            const std::optional<WorkEnd> end =
                e.kind == InputKind::Mouse ? onMouse(e.mouse) : onKey(e.key);
            if (end) {
                return *end;
            }
        }
    }

  private:
    void pick(int item) {
        // The highlight follows the pick, so after a mouse press or a letter the arrows go on from
        // the picked item.
        highlight_ = item;
        policy_.pick(item);
    }

    std::optional<WorkEnd> onMouse(const MouseEvent& m) {
        ControlHit hit;
        WorkEnd end;
        const MouseRoute route = routeMouse(ctx_, m, hit, end);
        if (route == MouseRoute::EndsWork) {
            return end;
        }
        if (route == MouseRoute::Self && hit.item > 0) {
            pick(hit.item);
        }
        return std::nullopt;
    }

    std::optional<WorkEnd> onKey(KeyCode key) {
        if (key == keys::up || key == keys::down) {
            // The highlight stops at both ends without wrapping: with 3 items, Down on 3 stays at
            // 3. std::clamp needs count_ to be at least 1.
            highlight_ = std::clamp(highlight_ + (key == keys::up ? -1 : 1), 1, count_);
            moved_ = true;
            return std::nullopt;
        }
        if (key == keys::enter && policy_.enterPicks) {
            // moved_ is set by the arrow key itself, so Up on item 1 counts as a move although the
            // highlight stays. Enter leaves whether it picked or not.
            if (moved_ || !policy_.enterNeedsMove) {
                pick(highlight_);
            }
            WorkEnd end;
            end.key = key;
            return end;
        }
        if (!isPrintableKey(key)) {
            return endedBy(ctx_, key);
        }
        onCharacter(keyChar(key));
        return std::nullopt;
    }

    // Space picks the highlighted item; a selection letter, where letters
    // pick, picks its own.
    void onCharacter(std::uint8_t ch) {
        if (ch == ' ') {
            pick(highlight_);
            return;
        }
        const int lettered = policy_.lettersPick ? itemWithLetter(c_.items, ch) : 0;
        if (lettered != 0) {
            pick(lettered);
        }
    }

    const WorkContext& ctx_;
    const Control& c_;
    int highlight_ = 1;
    int count_ = 1;
    const ItemPolicy& policy_;
    bool moved_ = false;
};

WorkEnd workItems(const WorkContext& ctx, const ControlHit& entry, int highlight, int count,
                  const ItemPolicy& policy) {
    return ItemWork(ctx, highlight, count, policy).run(entry);
}

}  // namespace

MouseRoute routeMouse(const WorkContext& ctx, const MouseEvent& m, ControlHit& hit, WorkEnd& end) {
    if (m.action != MouseAction::Press || m.button != MouseButton::Left) {
        return MouseRoute::Ignore;
    }
    // The frame is tested before the controls, so a press there grabs the window even if a control
    // covers the same cell.
    if (onTopFrame(ctx.dialog, m)) {
        end.windowGrabbed = true;
        end.grab = m;
        return MouseRoute::EndsWork;
    }
    // hit is filled for the focused control too, which is how a caller that gets Self learns the
    // item or column.
    const int k = controlAt(ctx.dialog, m.row, m.col, &hit);
    if (k == 0) {
        return MouseRoute::Ignore;
    }
    if (k == ctx.self) {
        return MouseRoute::Self;
    }
    end.moveTo = k;
    end.hit = hit;
    return MouseRoute::EndsWork;
}

WorkEnd waitOnButton(const WorkContext& ctx) {
    const Control& button = ctx.control();
    drawControl(ctx.drawContext(), button, ControlLook::Focused, 0);
    ctx.cursor.moveTo(ctx.dialog.window.row + button.row, ctx.dialog.window.col + button.col);
    for (;;) {
        const InputEvent e = ctx.input.next();
        if (e.kind == InputKind::Key) {
            return endedBy(ctx, e.key);
        }
        // Both are made anew for each event, so an ignored press leaves moveTo 0 and windowGrabbed
        // false, and the loop waits on.
        WorkEnd end;
        ControlHit hit;
        if (routeMouse(ctx, e.mouse, hit, end) == MouseRoute::Self) {
            // A press on the button itself is reported as a move to itself, which tells it apart
            // from an ignored press.
            end.moveTo = ctx.self;
        }
        if (end.windowGrabbed || end.moveTo != 0) {
            return end;
        }
    }
}

namespace {

// A text field being edited: the editor over the bound text, shown in the
// field as it changes, until a key or a click elsewhere ends it.
class TextWork {
  public:
    explicit TextWork(const WorkContext& ctx)
        : ctx_(ctx),
          c_(ctx.control()),
          editor_(*c_.text, c_.length, c_.visibleWidth),
          row_(ctx.dialog.window.row + c_.fieldRow),
          col_(ctx.dialog.window.col + c_.fieldCol) {}

    WorkEnd run(const ControlHit& entry) {
        if (entry.hit && entry.onField) {
            editor_.clickAt(entry.column);
        }
        ctx_.cursor.setValue(1);
        std::optional<WorkEnd> end;
        while (!end) {
            show();
            const InputEvent e = ctx_.input.next();
            end = e.kind == InputKind::Mouse ? onMouse(e.mouse) : onKey(e.key);
        }
        *c_.text = editor_.trimmed();
        // The cursor value is 1 while the field is edited and goes back to 0 here, on the loop's
        // one way out.
        ctx_.cursor.setValue(0);
        return *end;
    }

  private:
    void show() {
        const std::uint8_t attr =
            editor_.marked() ? ctx_.colours.fieldMarked : ctx_.colours.fieldEdited;
        for (int i = 0; i < editor_.visibleWidth(); ++i) {
            const auto at = static_cast<std::size_t>(editor_.offset() + i);
            ctx_.screen.put(row_, col_ + i,
                            Cell{static_cast<std::uint8_t>(editor_.text()[at]), attr});
        }
        // The offset is taken off to get a column within the field: cursor cell 5 with offset 3
        // lands on field column 2.
        ctx_.cursor.moveTo(row_, col_ + editor_.cursorCell() - editor_.offset());
    }

    std::optional<WorkEnd> onMouse(const MouseEvent& m) {
        ControlHit hit;
        WorkEnd end;
        const MouseRoute route = routeMouse(ctx_, m, hit, end);
        if (route == MouseRoute::Self && hit.onField) {
            editor_.clickAt(hit.column);
        }
        return route == MouseRoute::EndsWork ? std::optional<WorkEnd>(end) : std::nullopt;
    }

    bool refused(KeyCode key) const {
        // Keys that are not printable pass whatever accepted holds, so they still reach the editor
        // and can end the work.
        return isPrintableKey(key) && !c_.accepted.empty() &&
               c_.accepted.find(static_cast<char>(keyChar(key))) == std::string::npos;
    }

    std::optional<WorkEnd> onKey(KeyCode key) {
        if (refused(key)) {
            ctx_.input.beep();  // the field and its mark stay as they are
            return std::nullopt;
        }
        switch (editor_.apply(key, ctx_.insertState)) {
            case EditOutcome::Refused:
                ctx_.input.beep();
                return std::nullopt;
            case EditOutcome::End:
                return endedBy(ctx_, key);
            case EditOutcome::Continue:
                return std::nullopt;
        }
        return std::nullopt;
    }

    const WorkContext& ctx_;
    const Control& c_;
    FieldEditor editor_;
    int row_ = 0;
    int col_ = 0;
};

}  // namespace

WorkEnd editText(const WorkContext& ctx, const ControlHit& entry) {
    return TextWork(ctx).run(entry);
}

WorkEnd workRadio(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    // 0 becomes 1 once entered; a value that marks no item stays until an
    // item is picked.
    const int shown = c.shownChoice();
    if (*c.value == 0) {
        *c.value = static_cast<std::int16_t>(shown);
    }
    // The highlight must be an item number, so a group with no item marked starts at 1. Value 7
    // with 3 items: shown is 0, the highlight 1, and the value stays 7.
    const int highlight = std::max(shown, 1);
    // With no item marked, a plain Enter passes through and keeps the value.
    const ItemPolicy choose{[&c](int item) { *c.value = static_cast<std::int16_t>(item); }, true,
                            shown == 0, true, 1};
    return workItems(ctx, entry, highlight, static_cast<int>(c.items.size()), choose);
}

WorkEnd workCheck(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    const ItemPolicy toggle{[&c](int item) {
                                // Item n is bit n - 1. With value 5 (items 1 and 3), toggling item
                                // 3 gives 5 ^ 4 = 1. The unsigned step lets item 16 flip bit 15,
                                // the sign bit of the stored value.
                                const auto bits = static_cast<std::uint16_t>(*c.value);
                                *c.value = static_cast<std::int16_t>(bits ^ (1u << (item - 1)));
                            },
                            false, false, true, 1};
    return workItems(ctx, entry, 1, static_cast<int>(c.items.size()), toggle);
}

WorkEnd workList(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    const int count = std::max(static_cast<int>(c.listEntries().size()), 1);
    // The value is only read here: in a list of 4, a value of 0 starts the highlight at 1 and a
    // value of 9 at 4, and the stored number changes once an entry is picked. Enter picks even
    // when the highlight has not moved.
    const int highlight = std::clamp(static_cast<int>(*c.value), 1, count);
    const ItemPolicy choose{[&c](int item) { *c.value = static_cast<std::int16_t>(item); }, true,
                            false, false, 0};
    return workItems(ctx, entry, highlight, count, choose);
}

WorkEnd workControl(const WorkContext& ctx, const ControlHit& entry) {
    const ControlKindInfo& info = kindInfo(ctx.control().kind);
    return info.work != nullptr ? info.work(ctx, entry) : WorkEnd{};
}

}  // namespace beacons
