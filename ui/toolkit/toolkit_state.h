#pragma once
// Inside the toolkit: the screen and the device, and the three parts the
// dialogs run on (the window stack, the input queue, the focus loop), with
// the settings and colours they are drawn in.

#include <cstdint>
#include <memory>

#include "ui/toolkit/colour_scheme.h"
#include "ui/toolkit/console.h"
#include "ui/toolkit/dialog.h"
#include "ui/toolkit/focus_loop.h"
#include "ui/toolkit/input_queue.h"
#include "ui/toolkit/text_cursor.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/window_stack.h"

namespace beacons {

struct Toolkit::State {
    explicit State(std::unique_ptr<ToolkitDevice> d);

    // The screen is declared first so that it outlives the device, which
    // may show it one last time as it closes.
    CellScreen screen;
    std::unique_ptr<ToolkitDevice> device;
    Console console;
    InputQueue input;
    WindowStack windows;
    TextCursor cursor;
    ToolkitSettings settings;
    ColourScheme colours;
    bool insertState = true;
    KeyCode lastKey = keys::none;

    DrawContext drawContext(const Dialog& d);
    void drawWindow(Dialog& d);
    void drawControls(Dialog& d);
    void drawDialog(Dialog& d);
    int addControl(Control control);
    // Control n of the top dialog; null for none.
    Control* control(int n);
    int run();
};

}  // namespace beacons
