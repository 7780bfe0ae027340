#pragma once
// The run loop every dialog routine of the system follows: run the dialog
// until the user leaves it with Esc, or with Enter on a control the routine
// acts on; any other end of a run just runs it again.

#include <initializer_list>

#include "ui/toolkit/toolkit.h"

namespace beacons {

struct DialogExit {
    bool escaped = false;
    int control = 0;  // the acting control Enter was pressed on; 0 after Esc
};

DialogExit runUntilLeft(Toolkit& toolkit, std::initializer_list<int> actingControls);

}  // namespace beacons
