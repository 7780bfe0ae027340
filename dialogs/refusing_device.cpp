/*
 * Filters the wrapped device's events: a key whose character is in refused_ becomes a refused
 * event, everything else passes unchanged.
 */
#include "dialogs/refusing_device.h"

namespace beacons {

InputEvent RefusingDevice::nextEvent(const CellScreen& screen) {
    InputEvent event = inner_->nextEvent(screen);
    if (event.kind == InputKind::Key) {
        const char ch = static_cast<char>(keyChar(event.key));
        if (ch != '\0' && refused_.find(ch) != std::string::npos) {
            return InputEvent::refused();
        }
    }
    return event;
}

}  // namespace beacons
