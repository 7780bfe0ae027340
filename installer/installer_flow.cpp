#include "installer/installer_flow.h"

#include "dialogs/dialog_loop.h"
#include "dialogs/toolkit_setup.h"

namespace beacons {

namespace {

const char* const installDialog =
    "2,7,10,70,\"INSTALL\",1,30\r"
    "inp,5,5,\"your choice:\",5,20,35'1\r"
    "push,7,30,\" OK \"\r"
    "\"\"\r";

constexpr int pathField = 1;
constexpr int okButton = 2;

// "C:\" and twelve blanks: the field shows where the programs go by default.
const std::string proposedPath = std::string("C:\\") + std::string(12, ' ');

}  // namespace

DescriptionBlock makeInstallerDescriptions() {
    return DescriptionBlock::fromDescriptions({installDialog});
}

std::vector<std::string> installCommands(const std::string& targetPath) {
    // The path follows as it stands: no blanks removed, no backslash added.
    return {"copy A:\\BEACON.PAR C:\\", "copy A:\\RIGSET.EXE " + targetPath,
            "copy A:\\beacons.exe " + targetPath};
}

ProgramOutcome runInstaller(Toolkit& toolkit, CommandProcessor& commands) {
    if (Status started = startToolkit(toolkit); !started) {
        return ProgramOutcome{.exitStatus = 1, .errorLine = started.message()};
    }
    toolkit.console().clear();

    std::string targetPath = proposedPath;
    const DescriptionBlock block = makeInstallerDescriptions();
    DescriptionReader reader(block);
    DialogLoader loader(toolkit, toolkit.console());
    std::int16_t positionRow = 0, positionCol = 0;
    reader.seekLabel(block, 0);
    const LoadResult loaded = loader.loadDialog(reader, positionRow, positionCol);
    if (loaded.outcome == LoadOutcome::UnknownKeyword) {
        return ProgramOutcome{.exitStatus = 1, .errorLine = {}};
    }
    if (!loaded.ok()) {
        return ProgramOutcome{.exitStatus = 1, .errorLine = loaded.message};
    }

    toolkit.bindControl(pathField, targetPath);
    toolkit.startDialog();
    toolkit.writeDialogText(2, 6, "The parameterfile BEACON.PAR will be copied to drive C:\\ ");
    toolkit.writeDialogText(3, 6, "For the ..EXE-programs you can choose another drive\\path:");
    // Esc leads to the same copies as OK: there is no way to cancel.
    runUntilLeft(toolkit, {okButton});

    // The dialog stays open; the copy messages go under its window and shadow.
    toolkit.console().moveCursor(positionRow + loader.lastFrame().height + 1, 1);
    for (const std::string& line : installCommands(targetPath)) {
        if (Status ran = commands.run(line); !ran) {
            return ProgramOutcome{.exitStatus = 1, .errorLine = ran.message()};
        }
    }
    return ProgramOutcome{};
}

}  // namespace beacons
