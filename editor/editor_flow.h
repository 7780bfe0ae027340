#pragma once
// rigset from start to end: the toolkit start-up, the parameter file, the
// opening menu, the modify path (beacon list, frequencies, transceiver
// settings, save, save-or-scan question) and the scanner's start.

#include <filesystem>
#include <string>

#include "platform/command/command_processor.h"
#include "platform/common/program_outcome.h"
#include "platform/drives/drives.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

// Copies of A:\BEACON.PAR tried for a missing C:\BEACON.PAR before giving up.
inline constexpr int parameterCopyAttempts = 3;

// `commands` writes its messages on the toolkit's console. No error line
// follows a "DIADATA-Error" already shown. A save that fails
// leaves the edited set in `rescueDirectory` (the user's data directory).
ProgramOutcome runEditor(Toolkit& toolkit, CommandProcessor& commands, const Drives& drives,
                         const std::filesystem::path& rescueDirectory);

}  // namespace beacons
