#pragma once
// Inside the toolkit: the open dialogs, the screen and the run state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/colour_scheme.h"
#include "ui/toolkit/console.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/field_editor.h"
#include "ui/toolkit/toolkit.h"
#include "ui/window/window_drawing.h"

namespace beacons {

inline constexpr int maxWindows = 50;

struct DialogText {
    int row = 0;
    int col = 0;
    std::string text;
};

struct Dialog {
    std::int16_t* positionRow = nullptr;
    std::int16_t* positionCol = nullptr;
    Rect window{};
    std::string title;
    bool framed = false;
    bool saved = false;  // the cells beneath were saved (within the window table)
    SavedArea beneath;
    std::vector<Control> controls;
    std::vector<DialogText> texts;
    int focus = 1;
    int step = 0;
    bool pressPending = false;  // a click or Alt+letter chose the focus: press it next
    ControlHit pendingHit{};    // where that click landed
    bool started = false;
};

// How the work on a control ended.
struct WorkEnd {
    KeyCode key = keys::none;    // the key that ended it; none for the mouse
    int moveTo = 0;              // a control chosen by click or Alt+letter
    bool windowGrabbed = false;  // a press on the top frame: the window is to move
    MouseEvent grab{};
    ControlHit hit{};  // where the click landed on moveTo
};

struct Toolkit::State {
    explicit State(std::unique_ptr<ToolkitDevice> d);

    // The screen is declared first so that it outlives the device, which
    // may show it one last time as it closes.
    CellScreen screen;
    std::unique_ptr<ToolkitDevice> device;
    Console console;
    ToolkitSettings settings;
    ColourScheme colours;
    std::function<void(std::int16_t&)> cursorHook;
    bool insertState = true;
    std::vector<Dialog> dialogs;
    KeyCode lastKey = keys::none;
    std::optional<InputEvent> pushedBack;

    Dialog* current() { return dialogs.empty() ? nullptr : &dialogs.back(); }
    DrawContext drawContext(const Dialog& d);
    void drawWindow(Dialog& d);
    void drawControls(Dialog& d);
    void drawDialog(Dialog& d);
    int addControl(Control control);
    void setCursor(bool visible);
    void setCursorValue(std::int16_t value);
    void setCursorTo(int row, int col);

    InputEvent nextEvent();
    int controlWithLetter(const Dialog& d, KeyCode altKey) const;
    int controlAt(const Dialog& d, int row, int col, ControlHit* hit) const;
    bool onTopFrame(const Dialog& d, const MouseEvent& m) const;
    void moveWindow(Dialog& d, int row, int col);
    void dragWindow(Dialog& d, const MouseEvent& grab);

    int run();
    int runEmpty();
    int applyStep(Dialog& d, int step) const;
    WorkEnd waitOnButton(Dialog& d);
    WorkEnd work(Dialog& d, Control& c, const ControlHit& entry);
    WorkEnd editText(Dialog& d, Control& c, const ControlHit& entry);
    struct ItemPolicy {
        std::function<void(int item)> pick;  // what choosing an item does to the value
        bool enterPicks = false;             // Enter chooses the highlighted item, then leaves
        bool enterNeedsMove = false;         // ... only once Up or Down moved the highlight
        bool lettersPick = false;            // an item's selection letter chooses it
        int cursorColOffset = 0;             // the cursor's column within an item row
    };
    WorkEnd workItems(Dialog& d, Control& c, const ControlHit& entry, int highlight, int count,
                      const ItemPolicy& policy);
    WorkEnd workRadio(Dialog& d, Control& c, const ControlHit& entry);
    WorkEnd workCheck(Dialog& d, Control& c, const ControlHit& entry);
    WorkEnd workList(Dialog& d, Control& c, const ControlHit& entry);
    // A mouse press during work: on the control itself (hit set), or ending the
    // work (end filled in); false for a press that means nothing.
    enum class MouseRoute { Ignore, Self, EndsWork };
    MouseRoute routeMouse(const Dialog& d, int self, const MouseEvent& m, ControlHit& hit,
                          WorkEnd& end) const;
    void finishRun(Dialog& d);
};

}  // namespace beacons
