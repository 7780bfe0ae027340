#pragma once
// Working one control: what it sees of its dialog while it has the focus,
// and how the work ended. The work loops of the kinds are here; which one
// a control gets is in the kind table (control_kinds.h).

#include <cstdint>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/colour_scheme.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/dialog.h"
#include "ui/toolkit/input_queue.h"
#include "ui/toolkit/text_cursor.h"
#include "ui/window/cell_screen.h"

namespace beacons {

// How the work on a control ended.
struct WorkEnd {
    KeyCode key = keys::none;    // the key that ended it; none for the mouse
    int moveTo = 0;              // a control chosen by click or Alt+letter
    bool windowGrabbed = false;  // a press on the top frame: the window is to move
    MouseEvent grab{};
    ControlHit hit{};  // where the click landed on moveTo
};

// The control being worked (number `self` in the dialog) and what it uses.
struct WorkContext {
    const Dialog& dialog;
    int self = 0;
    InputQueue& input;
    CellScreen& screen;
    const ColourScheme& colours;
    TextCursor& cursor;
    bool& insertState;  // insert or overwrite typing, kept across fields

    const Control& control() const { return dialog.control(self); }
    DrawContext drawContext() const {
        return DrawContext{screen, colours, dialog.window.row, dialog.window.col};
    }
};

// A mouse press during work: on the control itself (hit set), ending the
// work (end filled in), or meaning nothing.
enum class MouseRoute { Ignore, Self, EndsWork };
MouseRoute routeMouse(const WorkContext& ctx, const MouseEvent& m, ControlHit& hit, WorkEnd& end);

// The focused button waits for a key or a press; nothing it is bound to changes.
WorkEnd waitOnButton(const WorkContext& ctx);

// The work loops, from a mouse entry (entry.hit) or the keyboard.
WorkEnd editText(const WorkContext& ctx, const ControlHit& entry);
WorkEnd workRadio(const WorkContext& ctx, const ControlHit& entry);
WorkEnd workCheck(const WorkContext& ctx, const ControlHit& entry);
WorkEnd workList(const WorkContext& ctx, const ControlHit& entry);

// The loop of ctx's control's kind (kinds that are not worked end at once).
WorkEnd workControl(const WorkContext& ctx, const ControlHit& entry);

}  // namespace beacons
