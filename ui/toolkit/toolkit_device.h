#pragma once
// What the dialog toolkit needs from the machine underneath it: a place to
// show the cell screen, the input events and the speaker. The terminal and
// the scripted test device implement it.

#include "ui/keyboard/input_event.h"
#include "ui/window/cell_screen.h"

namespace beacons {

class ToolkitDevice {
  public:
    virtual ~ToolkitDevice() = default;

    // The screen's size in rows; the width is always 80 columns.
    virtual int rows() const = 0;
    // Called once by initToolkit: modes, mouse, an empty screen.
    virtual void start() = 0;
    // Brings the display up to date with the cell screen.
    virtual void present(const CellScreen& screen) = 0;
    // Waits for the next event; the screen is presented first.
    virtual InputEvent nextEvent(const CellScreen& screen) = 0;
    virtual void beep() = 0;
    // Ordinary terminal for a child program (cursor on, mouse off, cooked
    // mode), screen left as it is; acquire takes the terminal back.
    virtual void release(const CellScreen& screen) = 0;
    virtual void acquire() = 0;
};

}  // namespace beacons
