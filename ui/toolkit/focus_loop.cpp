/*
 * Runs a dialog until one control's work ends, as a small state machine: run() calls one handler
 * per stage, and the Next it returns says what follows. Settle uses up the step or press left in
 * the dialog, Wait and Activate turn the outcome of the focused control into a result, and a
 * window drag leads back to Settle. The focus, step and pending press live in the Dialog, so the
 * next run continues from them. The key to report waits in lastKey_, which finish() sets before
 * the Finish stage hands it out.
 */
#include "ui/toolkit/focus_loop.h"

#include <algorithm>
#include <utility>

#include "ui/toolkit/control_kinds.h"

namespace beacons {
namespace {

using Stage = FocusLoop::Next::Stage;

bool isForwardKey(KeyCode k) {
    return k == keys::tab || k == keys::enter || k == keys::down || k == keys::right;
}

bool isBackwardKey(KeyCode k) {
    return k == keys::shiftTab || k == keys::up || k == keys::left;
}

FocusLoop::Next stage(Stage s) {
    FocusLoop::Next next;
    next.stage = s;
    return next;
}

FocusLoop::Next activateAt(const ControlHit& entry) {
    FocusLoop::Next next = stage(Stage::Activate);
    next.entry = entry;
    return next;
}

}  // namespace

int FocusLoop::run(KeyCode& lastKey) {
    // applyStep() relies on this test: its clamp and its modulo need at least one control.
    if (!anyFocusable(d_)) {
        return waitForKey(parts_, lastKey);
    }
    Next next = stage(Stage::Settle);
    for (;;) {
        switch (next.stage) {
            case Stage::Settle:
                next = settle();
                break;
            case Stage::Wait:
                next = wait();
                break;
            case Stage::Activate:
                // The handler gets a reference into next itself. That works because next is
                // overwritten only after the handler has returned its own Next by value.
                next = activate(next.entry);
                break;
            case Stage::Drag:
                next = drag(next.grab);
                break;
            case Stage::Finish:
                parts_.drawControls(d_);
                parts_.present();
                lastKey = lastKey_;
                return next.control;
        }
    }
}

FocusLoop::Next FocusLoop::settle() {
    showCursor(false);
    parts_.drawControls(d_);
    const int step = std::exchange(d_.step, 0);
    // A pending press wins and the step taken above is dropped: afterWork() has already put the
    // focus on the pressed control, and a button there is pressed without waiting.
    if (d_.pressPending) {
        d_.pressPending = false;
        return activateAt(std::exchange(d_.pendingHit, ControlHit{}));
    }
    d_.focus = applyStep(step);
    if (kindInfo(d_.control(d_.focus).kind).focus == FocusRole::WaitThenPress) {
        return stage(Stage::Wait);
    }
    return activateAt(ControlHit{});
}

FocusLoop::Next FocusLoop::wait() {
    const WorkEnd end = waitOnButton(workContext());
    if (end.windowGrabbed) {
        return drag(end.grab);
    }
    if (end.moveTo != 0) {
        // The target is entered within this same run, whereas afterWork() leaves it for the next
        // one.
        d_.focus = end.moveTo;
        return activateAt(end.hit);
    }
    if (end.key == keys::tab || end.key == keys::shiftTab) {
        d_.step = end.key == keys::tab ? 1 : -1;
        return stage(Stage::Settle);
    }
    if (end.key == keys::enter) {
        return activateAt(ControlHit{});
    }
    return finish(d_.focus, end.key);
}

FocusLoop::Next FocusLoop::activate(const ControlHit& entry) {
    switch (kindInfo(d_.control(d_.focus).kind).focus) {
        case FocusRole::WaitThenPress:
            return finish(d_.focus, keys::enter);
        case FocusRole::ReturnOnEntry:
            return finish(d_.focus, keys::enter, 1);
        case FocusRole::Work:
            break;
    }
    showCursor(true);
    const int worked = d_.focus;
    return afterWork(worked, workControl(workContext(), entry));
}

FocusLoop::Next FocusLoop::afterWork(int worked, const WorkEnd& end) {
    if (end.windowGrabbed) {
        return drag(end.grab);
    }
    // A move to the control already being worked is no move; the ending key then decides.
    if (end.moveTo != 0 && end.moveTo != worked) {
        // The chosen control is pressed or entered on the next run.
        d_.focus = end.moveTo;
        d_.pressPending = true;
        d_.pendingHit = end.hit;
        return finish(worked, end.key);
    }
    if (isForwardKey(end.key)) {
        return finish(worked, keys::enter, 1);
    }
    if (isBackwardKey(end.key)) {
        return finish(worked, keys::enter, -1);
    }
    return finish(worked, end.key);
}

FocusLoop::Next FocusLoop::drag(const MouseEvent& grab) {
    parts_.windows.drag(d_, grab, parts_.input, parts_.redrawDialog);
    // settle() has already cleared the step, so the focus stays where it was and the control is
    // started over.
    return stage(Stage::Settle);
}

FocusLoop::Next FocusLoop::finish(int control, KeyCode key, int step) {
    lastKey_ = key;
    if (step != 0) {
        d_.step = step;
    }
    Next next = stage(Stage::Finish);
    next.control = control;
    return next;
}

int FocusLoop::waitForKey(const FocusLoopParts& parts, KeyCode& lastKey) {
    parts.cursor.setValue(0);
    for (;;) {
        const InputEvent e = parts.input.next();
        if (e.kind == InputKind::Key) {
            lastKey = e.key;
            return 0;
        }
    }
}

int FocusLoop::applyStep(int step) const {
    const int n = static_cast<int>(d_.controls.size());
    int f = std::clamp(d_.focus, 1, n);
    const auto focusable = [&](int i) { return d_.control(i).canTakeFocus(); };
    if (step == 0) {
        if (focusable(f)) {
            return f;
        }
        step = 1;
    }
    for (int tries = 0; tries < n; ++tries) {
        // Numbers run from 1 and wrap both ways. With 4 controls, step 1 from 4 gives (3 + 1 + 4)
        // % 4 + 1 = 1, and step -1 from 1 gives (0 - 1 + 4) % 4 + 1 = 4; adding n keeps the left
        // side of the modulo from going negative.
        f = (f - 1 + step + n) % n + 1;
        if (focusable(f)) {
            return f;
        }
    }
    return f;
}

WorkContext FocusLoop::workContext() const {
    return WorkContext{d_,
                       d_.focus,
                       parts_.input,
                       parts_.screen,
                       parts_.colours,
                       parts_.cursor,
                       parts_.insertState};
}

void FocusLoop::showCursor(bool visible) {
    parts_.cursor.setValue(visible ? parts_.cursorOnValue : 0);
}

}  // namespace beacons
