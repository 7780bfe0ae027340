#pragma once
// install from start to end: one dialog asking for the programs' drive and
// directory, then three copies from A: through the command processor. The
// dialog stays on the screen with the copy messages under it.

#include <string>
#include <vector>

#include "dialogs/dialog_loader.h"
#include "platform/command/command_processor.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

// The installer's one description, in a block of its own.
DescriptionBlock makeInstallerDescriptions();

// The command lines for a target path, in the order they run.
std::vector<std::string> installCommands(const std::string& targetPath);

struct InstallerResult {
    int exitStatus = 0;
    std::string errorLine;  // printed by main once the terminal is restored
};

// `commands` writes its messages on the toolkit's console.
InstallerResult runInstaller(Toolkit& toolkit, CommandProcessor& commands);

}  // namespace beacons
