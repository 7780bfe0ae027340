#pragma once
// The controls of a dialog and how each is drawn on the cell screen.
// Positions are offsets from the window's corner.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/keyboard/key_codes.h"
#include "ui/toolkit/colour_scheme.h"
#include "ui/window/cell_screen.h"

namespace beacons {

inline constexpr int maxControls = 75;
inline constexpr int maxLabelLength = 29;
inline constexpr int maxGroupItems = 16;
inline constexpr std::uint8_t radioMark = 0x07;  // the bullet
inline constexpr std::uint8_t checkMark = 'X';
inline constexpr std::uint8_t historyMark = 0x19;  // down arrow

// A label with its caret taken out: the character after "^" is the
// selection letter.
struct Label {
    std::string shown;
    int letterIndex = -1;  // in shown; -1 none
    char letter() const {
        return letterIndex >= 0 ? shown[static_cast<std::size_t>(letterIndex)] : '\0';
    }
};

Label parseLabel(std::string_view text, int limit = maxLabelLength);
// Splits "a:b:c" into at most `limit` labels.
std::vector<Label> parseItems(std::string_view items, int limit);

// Each kind has its row in the kind table (control_kinds.h), in this order.
enum class ControlKind { Input, Formatted, History, Button, Switch, Radio, Check, List };

struct Control {
    ControlKind kind = ControlKind::Input;
    int row = 0;  // label
    int col = 0;
    Label label;
    int fieldRow = 0;  // field, items or list
    int fieldCol = 0;
    int length = 0;        // text length; list width
    int visibleWidth = 0;  // text fields: min(length, fieldWidthLimit) at creation
    int areaRows = 0;      // switch
    int areaCols = 0;
    std::vector<Label> items;
    std::string* text = nullptr;
    std::string* list = nullptr;
    std::int16_t* value = nullptr;
    char format = '\0';
    int decimals = 0;
    int popUp = 0;
    std::string startText;
    std::string accepted;  // text fields: the only characters typing takes; empty: all
    std::int16_t startValue = 0;

    bool isText() const;
    bool isGroup() const;
    bool canTakeFocus() const;
    int groupWidth() const;
    // Entries of a list box.
    std::vector<Label> listEntries() const;
    // The radio item shown as chosen (1-based). 0 shows the first item; a
    // value outside the items marks none (0), so it can be kept as it is.
    int shownChoice() const;
};

enum class ControlLook {
    Rest,     // as shown between interactions
    Focused,  // the button waiting for a key
    Worked,   // a group or list being worked, with its highlight
};

struct DrawContext {
    CellScreen& screen;
    const ColourScheme& colours;
    int originRow = 1;
    int originCol = 1;
};

void drawControl(const DrawContext& dc, const Control& control, ControlLook look, int highlight);
void drawLabel(const DrawContext& dc, int row, int col, const Label& label, std::uint8_t attr,
               std::uint8_t letterAttr);

// Which part of a control a screen cell is on.
struct ControlHit {
    bool hit = false;
    int item = 0;    // group item or list entry (1-based), 0 for the label
    int column = 0;  // text fields: the visible column (0-based) clicked
    bool onField = false;
};
ControlHit hitTest(const Control& control, int originRow, int originCol, int row, int col);

}  // namespace beacons
