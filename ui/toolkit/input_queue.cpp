/*
 * Hands out key and mouse events one at a time, a pushed-back event before anything from the
 * device.
 */
#include "ui/toolkit/input_queue.h"

#include "ui/keyboard/key_decoder.h"

namespace beacons {

InputEvent InputQueue::next() {
    // There is a single slot, emptied here; the event comes back exactly as it was given, with no
    // second normaliseKey().
    if (pushedBack_) {
        const InputEvent e = *pushedBack_;
        pushedBack_.reset();
        return e;
    }
    for (;;) {
        InputEvent e = device_.nextEvent(screen_);
        switch (e.kind) {
            case InputKind::Refused:
                device_.beep();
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

}  // namespace beacons
