#pragma once
// install from start to end: one dialog asking for the programs' drive and
// directory, then three copies from A: through the command processor. The
// dialog stays on the screen with the copy messages under it.

#include <string>
#include <vector>

#include "dialogs/dialog_loader.h"
#include "platform/command/command_processor.h"
#include "platform/common/program_outcome.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

// The installer's one description, in a block of its own.
DescriptionBlock makeInstallerDescriptions();

// The command lines for a target path, in the order they run.
std::vector<std::string> installCommands(const std::string& targetPath);

// `commands` writes its messages on the toolkit's console.
ProgramOutcome runInstaller(Toolkit& toolkit, CommandProcessor& commands);

}  // namespace beacons
