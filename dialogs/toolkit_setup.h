#pragma once
// The system's start-up of the dialog toolkit, shared by rigset and install:
// the toolkit's own preparation, the settings that shape every dialog, the
// colour scheme and the cursor hook.

#include <cstdint>

#include "platform/common/status.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

// The settings every dialog of the system starts from; each dialog's frame
// line then replaces fieldWidthLimit.
ToolkitSettings systemToolkitSettings();

// The whole start-up, once, before anything is drawn: initToolkit,
// reserveScreenMemory, the settings, selectColourScheme(1), the cursor hook.
// Fails when the toolkit cannot reserve its screen memory.
Status startToolkit(Toolkit& toolkit);

// The start-up without initToolkit, for a program that starts over on a
// toolkit that is already running: settings, scheme and hook as at first.
Status restartToolkit(Toolkit& toolkit);

// The hook the toolkit calls back: non-zero shows the text cursor, 0 hides it.
void setCursorVisible(Toolkit& toolkit, std::int16_t& visible);

}  // namespace beacons
