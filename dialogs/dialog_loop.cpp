/*
 * Repeats the toolkit's run until Esc or Enter on an acting control ends it. Esc is tested first,
 * so it wins whatever control the run returned; with an empty list it is the one way out.
 */
#include "dialogs/dialog_loop.h"

#include <algorithm>

namespace beacons {

DialogExit runUntilLeft(Toolkit& toolkit, std::initializer_list<int> actingControls) {
    for (;;) {
        const int control = toolkit.runDialog();
        const KeyCode key = toolkit.lastKey();
        if (key == keys::esc) {
            return DialogExit{.escaped = true, .control = 0};
        }
        const bool enter = key == keys::enter || key == keys::keypadEnter;
        if (enter && std::find(actingControls.begin(), actingControls.end(), control) !=
                         actingControls.end()) {
            return DialogExit{.escaped = false, .control = control};
        }
    }
}

}  // namespace beacons
