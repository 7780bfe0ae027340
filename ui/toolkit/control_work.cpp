#include "ui/toolkit/control_work.h"

#include <algorithm>
#include <cctype>
#include <functional>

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
WorkEnd workItems(const WorkContext& ctx, const ControlHit& entry, int highlight, int count,
                  const ItemPolicy& policy) {
    const Control& c = ctx.control();
    bool moved = false;
    if (entry.hit && entry.item > 0) {
        highlight = entry.item;
        policy.pick(highlight);
    }
    for (;;) {
        drawControl(ctx.drawContext(), c, ControlLook::Worked, highlight);
        ctx.cursor.moveTo(ctx.dialog.window.row + c.fieldRow + highlight - 1,
                          ctx.dialog.window.col + c.fieldCol + policy.cursorColOffset);
        const InputEvent e = ctx.input.next();
        if (e.kind == InputKind::Mouse) {
            ControlHit hit;
            WorkEnd end;
            const MouseRoute route = routeMouse(ctx, e.mouse, hit, end);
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
            highlight = std::clamp(highlight + (e.key == keys::up ? -1 : 1), 1, count);
            moved = true;
        } else if (e.key == keys::enter && policy.enterPicks) {
            if (moved || !policy.enterNeedsMove) {
                policy.pick(highlight);
            }
            WorkEnd end;
            end.key = e.key;
            return end;
        } else if (isPrintableKey(e.key)) {
            const int lettered = ch == ' ' || !policy.lettersPick ? 0 : itemWithLetter(c.items, ch);
            if (ch == ' ' || lettered != 0) {
                highlight = lettered != 0 ? lettered : highlight;
                policy.pick(highlight);
            }
        } else {
            return endedBy(ctx, e.key);
        }
    }
}

}  // namespace

MouseRoute routeMouse(const WorkContext& ctx, const MouseEvent& m, ControlHit& hit, WorkEnd& end) {
    if (m.action != MouseAction::Press || m.button != MouseButton::Left) {
        return MouseRoute::Ignore;
    }
    if (onTopFrame(ctx.dialog, m)) {
        end.windowGrabbed = true;
        end.grab = m;
        return MouseRoute::EndsWork;
    }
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
        WorkEnd end;
        ControlHit hit;
        if (routeMouse(ctx, e.mouse, hit, end) == MouseRoute::Self) {
            end.moveTo = ctx.self;
        }
        if (end.windowGrabbed || end.moveTo != 0) {
            return end;
        }
    }
}

WorkEnd editText(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    std::string& bound = *c.text;
    FieldEditor editor(bound, c.length, c.visibleWidth);
    if (entry.hit && entry.onField) {
        editor.clickAt(entry.column);
    }
    const int row = ctx.dialog.window.row + c.fieldRow;
    const int col = ctx.dialog.window.col + c.fieldCol;
    ctx.cursor.setValue(1);
    WorkEnd end;
    for (bool editing = true; editing;) {
        const std::uint8_t attr =
            editor.marked() ? ctx.colours.fieldMarked : ctx.colours.fieldEdited;
        for (int i = 0; i < editor.visibleWidth(); ++i) {
            const auto at = static_cast<std::size_t>(editor.offset() + i);
            ctx.screen.put(row, col + i, Cell{static_cast<std::uint8_t>(editor.text()[at]), attr});
        }
        ctx.cursor.moveTo(row, col + editor.cursorCell() - editor.offset());
        const InputEvent e = ctx.input.next();
        if (e.kind == InputKind::Mouse) {
            ControlHit hit;
            const MouseRoute route = routeMouse(ctx, e.mouse, hit, end);
            if (route == MouseRoute::Self && hit.onField) {
                editor.clickAt(hit.column);
            }
            editing = route != MouseRoute::EndsWork;
            continue;
        }
        if (isPrintableKey(e.key) && !c.accepted.empty() &&
            c.accepted.find(static_cast<char>(keyChar(e.key))) == std::string::npos) {
            ctx.input.beep();  // refused: the field and its mark stay as they are
            continue;
        }
        const EditOutcome outcome = editor.apply(e.key, ctx.insertState);
        if (outcome == EditOutcome::Refused) {
            ctx.input.beep();
        } else if (outcome == EditOutcome::End) {
            end = endedBy(ctx, e.key);
            editing = false;
        }
    }
    bound = editor.trimmed();
    ctx.cursor.setValue(0);
    return end;
}

WorkEnd workRadio(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    // 0 becomes 1 once entered; a value that marks no item stays until an
    // item is picked.
    const int shown = c.shownChoice();
    if (*c.value == 0) {
        *c.value = static_cast<std::int16_t>(shown);
    }
    const int highlight = std::max(shown, 1);
    // With no item marked, a plain Enter passes through and keeps the value.
    const ItemPolicy choose{[&c](int item) { *c.value = static_cast<std::int16_t>(item); }, true,
                            shown == 0, true, 1};
    return workItems(ctx, entry, highlight, static_cast<int>(c.items.size()), choose);
}

WorkEnd workCheck(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    const ItemPolicy toggle{[&c](int item) {
                                const auto bits = static_cast<std::uint16_t>(*c.value);
                                *c.value = static_cast<std::int16_t>(bits ^ (1u << (item - 1)));
                            },
                            false, false, true, 1};
    return workItems(ctx, entry, 1, static_cast<int>(c.items.size()), toggle);
}

WorkEnd workList(const WorkContext& ctx, const ControlHit& entry) {
    const Control& c = ctx.control();
    const int count = std::max(static_cast<int>(c.listEntries().size()), 1);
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
