#pragma once
// The toolkit for the programs: on the controlling terminal, in raw mode
// while it runs, the terminal's modes restored on every way out.

#include <memory>

#include "platform/common/status.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/toolkit_device.h"

namespace beacons {

// Fails with a message the program prints when standard input or output is
// not a terminal, or the terminal is smaller than 80 x 25.
Result<std::unique_ptr<Toolkit>> makeTerminalToolkit();

// The device under makeTerminalToolkit(), for a program that wraps it (the
// editor refuses some characters) before it builds its Toolkit. Same
// failures as makeTerminalToolkit().
Result<std::unique_ptr<ToolkitDevice>> makeTerminalDevice();

}  // namespace beacons
