/*
 * Parses labels and item lists, draws the controls and tells which part of one a cell is on.
 * drawControl and hitTest go through the kind table to the function of the control's kind. Those
 * functions know positions as offsets from the window's corner: drawing adds the origin, while
 * hitTest takes it off first. Drawing and hitItems must agree on rows and widths, so both rely on
 * groupWidth, listEntries and length. Bound strings and values are read at each call and not
 * written here.
 */
#include "ui/toolkit/controls.h"

#include <algorithm>

#include "ui/toolkit/control_kinds.h"

namespace beacons {

Label parseLabel(std::string_view text, int limit) {
    Label label;
    // "Sa^ve" gives "Save" with letterIndex 2. Later carets are taken out too but do not move the
    // letter, "^^" shows one caret, and a caret at the very end is kept as text.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            if (label.letterIndex < 0) {
                label.letterIndex = static_cast<int>(label.shown.size());
            }
            ++i;
        }
        label.shown.push_back(text[i]);
    }
    if (static_cast<int>(label.shown.size()) > limit) {
        label.shown.resize(static_cast<std::size_t>(limit));
        // A letter cut off with the text must be forgotten, since letter() uses the index on
        // shown.
        if (label.letterIndex >= limit) {
            label.letterIndex = -1;
        }
    }
    return label;
}

std::vector<Label> parseItems(std::string_view items, int limit) {
    std::vector<Label> result;
    // The pass that finds no colon takes the rest and stops. "a:b:c" with limit 2 gives a and b
    // and drops the rest; "a:" gives a and an empty label.
    while (static_cast<int>(result.size()) < limit) {
        const auto colon = items.find(':');
        result.push_back(parseLabel(items.substr(0, colon), screenColumns));
        if (colon == std::string_view::npos) {
            break;
        }
        items.remove_prefix(colon + 1);
    }
    return result;
}

bool Control::isText() const {
    return kindInfo(kind).text == TextBinding::Text;
}

bool Control::isGroup() const {
    return kindInfo(kind).items;
}

bool Control::canTakeFocus() const {
    // The item loops count from 1 up to the number of items, so a group without items must not be
    // entered.
    return !isGroup() || !items.empty();
}

int Control::groupWidth() const {
    std::size_t longest = 0;
    for (const Label& item : items) {
        longest = std::max(longest, item.shown.size());
    }
    // Four cells of brackets, mark and blanks come before the text and one blank after it: a
    // longest item of 6 gives 11. hitItems uses the same width, so the cells that take a click are
    // the ones drawn.
    return static_cast<int>(longest) + 5;
}

std::vector<Label> Control::listEntries() const {
    std::vector<Label> entries;
    if (list == nullptr) {
        return entries;
    }
    for (Label& entry : parseItems(*list, 1000)) {
        // Entries after an empty one are not reached: "a::b" gives only a.
        if (entry.shown.empty()) {
            break;  // an empty text ends the list
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int Control::shownChoice() const {
    const int v = value != nullptr ? *value : 0;
    if (v == 0) {
        return 1;
    }
    // With 3 items, value 2 gives 2, while 7 or -1 gives 0.
    return v >= 1 && v <= static_cast<int>(items.size()) ? v : 0;
}

void drawLabel(const DrawContext& dc, int row, int col, const Label& label, std::uint8_t attr,
               std::uint8_t letterAttr) {
    const int r = dc.originRow + row;
    const int c = dc.originCol + col;
    dc.screen.putText(r, c, label.shown, attr);
    // The letter's cell is written after the text and over it, so the order of the two calls
    // matters.
    if (label.letterIndex >= 0) {
        dc.screen.put(r, c + label.letterIndex,
                      Cell{static_cast<std::uint8_t>(label.letter()), letterAttr});
    }
}

namespace {

void drawPlainLabel(const DrawContext& dc, const Control& control) {
    drawLabel(dc, control.row, control.col, control.label, dc.colours.label, dc.colours.hotkey);
}

bool radioMarked(const Control& control, int item) {
    return item == control.shownChoice();
}

bool checkMarked(const Control& control, int item) {
    const int bits = control.value != nullptr ? static_cast<std::uint16_t>(*control.value) : 0;
    // The value has 16 bits, so the item number is tested before the shift, and item 17 and up
    // count as unmarked. Value 5 marks items 1 and 3.
    return item <= 16 && (bits & (1 << (item - 1))) != 0;
}

// The items of a group, one row each: "(x) item" or "[x] item".
void drawGroupRows(const DrawContext& dc, const Control& control, ControlLook look, int highlight,
                   std::string_view brackets, std::uint8_t mark,
                   bool (*marked)(const Control&, int)) {
    drawPlainLabel(dc, control);
    const int width = control.groupWidth();
    for (std::size_t i = 0; i < control.items.size(); ++i) {
        const int item = static_cast<int>(i) + 1;
        const bool lit = look == ControlLook::Worked && item == highlight;
        const std::uint8_t attr = lit ? dc.colours.itemHighlight : dc.colours.item;
        const int r = dc.originRow + control.fieldRow + static_cast<int>(i);
        const int c = dc.originCol + control.fieldCol;
        std::string row{brackets[0], ' ', brackets[1], ' '};
        row[1] = static_cast<char>(marked(control, item) ? mark : ' ');
        row += control.items[i].shown;
        row.resize(static_cast<std::size_t>(width), ' ');
        dc.screen.putText(r, c, row, attr);
        if (control.items[i].letterIndex >= 0) {
            // The 4 skips the brackets, mark and blanks before the text. On the highlighted row
            // the letter keeps the row's colour.
            dc.screen.put(r, c + 4 + control.items[i].letterIndex,
                          Cell{static_cast<std::uint8_t>(control.items[i].letter()),
                               lit ? attr : dc.colours.hotkey});
        }
    }
}

bool inRow(int r, int c, int atRow, int atCol, int width) {
    return r == atRow && c >= atCol && c < atCol + width;
}

}  // namespace

void drawButton(const DrawContext& dc, const Control& control, ControlLook look, int) {
    const bool focused = look == ControlLook::Focused;
    drawLabel(dc, control.row, control.col, control.label,
              focused ? dc.colours.buttonFocused : dc.colours.button,
              focused ? dc.colours.buttonFocused : dc.colours.buttonHotkey);
}

void drawTextControl(const DrawContext& dc, const Control& control, ControlLook, int) {
    drawPlainLabel(dc, control);
    // A control with no bound text is drawn as blanks; the empty string made here lives as long as
    // the reference.
    const std::string& text = control.text != nullptr ? *control.text : std::string{};
    const int r = dc.originRow + control.fieldRow;
    const int c = dc.originCol + control.fieldCol;
    for (int i = 0; i < control.visibleWidth; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const char ch = at < text.size() ? text[at] : ' ';
        dc.screen.put(r, c + i, Cell{static_cast<std::uint8_t>(ch), dc.colours.field});
    }
    // The blank and the mark lie past visibleWidth, so hitTextField does not count them as part of
    // the field.
    if (control.kind == ControlKind::History) {
        dc.screen.put(r, c + control.visibleWidth, Cell{' ', dc.colours.window});
        dc.screen.put(r, c + control.visibleWidth + 1, Cell{historyMark, dc.colours.label});
    }
}

void drawSwitch(const DrawContext& dc, const Control& control, ControlLook, int) {
    drawPlainLabel(dc, control);
}

void drawRadioGroup(const DrawContext& dc, const Control& control, ControlLook look,
                    int highlight) {
    drawGroupRows(dc, control, look, highlight, "()", radioMark, radioMarked);
}

void drawCheckGroup(const DrawContext& dc, const Control& control, ControlLook look,
                    int highlight) {
    drawGroupRows(dc, control, look, highlight, "[]", checkMark, checkMarked);
}

void drawListBox(const DrawContext& dc, const Control& control, ControlLook look, int highlight) {
    drawPlainLabel(dc, control);
    const std::vector<Label> entries = control.listEntries();
    const int chosen = control.value != nullptr ? *control.value : 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const int entry = i + 1;
        std::uint8_t attr = dc.colours.field;
        // While the list is worked, the highlight wins over the colour of the chosen entry.
        if (look == ControlLook::Worked && entry == highlight) {
            attr = dc.colours.itemHighlight;
        } else if (entry == chosen) {
            attr = dc.colours.fieldMarked;
        }
        std::string row = entries[static_cast<std::size_t>(i)].shown;
        // Fits the entry to the list's width, cutting longer ones as well as padding short ones;
        // max keeps a negative length from turning into a huge size.
        row.resize(static_cast<std::size_t>(std::max(control.length, 0)), ' ');
        dc.screen.putText(dc.originRow + control.fieldRow + i, dc.originCol + control.fieldCol, row,
                          attr);
    }
}

ControlHit hitLabel(const Control& control, int row, int col) {
    if (inRow(row, col, control.row, control.col, static_cast<int>(control.label.shown.size()))) {
        return ControlHit{true, 0, 0, false};
    }
    return ControlHit{};
}

ControlHit hitTextField(const Control& control, int row, int col) {
    if (inRow(row, col, control.fieldRow, control.fieldCol, control.visibleWidth)) {
        // The column counts from the field's left edge: a click at 14 on a field that starts at 10
        // gives 4.
        return ControlHit{true, 0, col - control.fieldCol, true};
    }
    return hitLabel(control, row, col);
}

ControlHit hitSwitchArea(const Control& control, int row, int col) {
    const Rect area{control.row, control.col, control.areaRows + 1, control.areaCols};
    return ControlHit{area.contains(row, col), 0, 0, false};
}

ControlHit hitItems(const Control& control, int row, int col) {
    const int count = control.isGroup() ? static_cast<int>(control.items.size())
                                        : static_cast<int>(control.listEntries().size());
    const int width = control.isGroup() ? control.groupWidth() : control.length;
    for (int i = 0; i < count; ++i) {
        if (inRow(row, col, control.fieldRow + i, control.fieldCol, width)) {
            return ControlHit{true, i + 1, 0, false};
        }
    }
    return hitLabel(control, row, col);
}

void drawControl(const DrawContext& dc, const Control& control, ControlLook look, int highlight) {
    kindInfo(control.kind).draw(dc, control, look, highlight);
}

ControlHit hitTest(const Control& control, int originRow, int originCol, int row, int col) {
    // The hit functions work in window offsets: screen row 8 in a window at row 5 becomes 3.
    return kindInfo(control.kind).hit(control, row - originRow, col - originCol);
}

}  // namespace beacons
