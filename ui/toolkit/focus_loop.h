#pragma once
// One interaction of a dialog (runDialog): the focus moved by the pending
// step, the focused control entered as its kind says (a button waits for a
// key, a switch returns at once, the others are worked), and the step the
// ending key leaves for the next run. Each stage is a handler that returns
// the next one explicitly.

#include <cstdint>
#include <functional>

#include "ui/toolkit/control_work.h"
#include "ui/toolkit/dialog.h"
#include "ui/toolkit/window_stack.h"

namespace beacons {

// What the run works on besides the dialog.
struct FocusLoopParts {
    WindowStack& windows;
    InputQueue& input;
    CellScreen& screen;
    const ColourScheme& colours;
    TextCursor& cursor;
    bool& insertState;
    std::int16_t cursorOnValue = 1;             // the hook's value when a control is entered
    std::function<void(Dialog&)> drawControls;  // every control at rest
    std::function<void(Dialog&)> redrawDialog;  // the whole window, after a move
    std::function<void()> present;              // the screen shown
};

class FocusLoop {
  public:
    FocusLoop(const FocusLoopParts& parts, Dialog& dialog) : parts_(parts), d_(dialog) {}

    // The number of the control the interaction ended on (0 for a dialog
    // with no control to focus); lastKey gets the key that ended it.
    int run(KeyCode& lastKey);
    // With nothing to focus: the cursor hidden, the next key ends the run (0).
    static int waitForKey(const FocusLoopParts& parts, KeyCode& lastKey);

    // The next stage of the run.
    struct Next {
        enum class Stage {
            Settle,    // draw at rest, the focus where the pending step or press puts it
            Wait,      // the focused button waits for a key
            Activate,  // the focused control is entered (entry: where a click landed)
            Drag,      // the window follows the mouse from grab
            Finish,    // the run returns `control`
        };
        Stage stage = Stage::Settle;
        ControlHit entry{};
        MouseEvent grab{};
        int control = 0;
    };

  private:
    Next settle();
    Next wait();
    Next activate(const ControlHit& entry);
    Next afterWork(int worked, const WorkEnd& end);
    Next drag(const MouseEvent& grab);
    Next finish(int control, KeyCode key, int step = 0);
    // The focus after moving `step` from the current one, over the controls
    // that can take it (0 keeps it unless it cannot).
    int applyStep(int step) const;
    WorkContext workContext() const;
    void showCursor(bool visible);

    const FocusLoopParts& parts_;
    Dialog& d_;
    KeyCode lastKey_ = keys::none;  // the key the run leaves behind
};

}  // namespace beacons
