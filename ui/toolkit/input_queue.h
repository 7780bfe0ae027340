#pragma once
// The toolkit's input: events from the device with the ones the run never
// sees taken out (a refused character is answered with a beep, a resize is
// repainted by the device), keys normalised, and one event that can be put
// back for whoever waits next.

#include <optional>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/toolkit_device.h"
#include "ui/window/cell_screen.h"

namespace beacons {

class InputQueue {
  public:
    // The device shows this screen before each wait.
    InputQueue(ToolkitDevice& device, const CellScreen& screen)
        : device_(device), screen_(screen) {}

    // A key or a mouse report; waits for one.
    InputEvent next();
    // The next call to next() returns this event first.
    void pushBack(const InputEvent& event) { pushedBack_ = event; }
    void beep() { device_.beep(); }

  private:
    ToolkitDevice& device_;
    const CellScreen& screen_;
    std::optional<InputEvent> pushedBack_;
};

}  // namespace beacons
