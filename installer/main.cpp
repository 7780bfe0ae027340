// install: copies the parameter file and the programs from drive A:. It
// takes no arguments of its own; --help and --version answer and end, an
// unknown option ends with exit status 2.

#include <cstdio>
#include <memory>
#include <optional>

#include "beacons_version.h"
#include "installer/installer_flow.h"
#include "platform/common/program_options.h"
#include "platform/machine/host_machine.h"
#include "platform/text/error_line.h"
#include "ui/toolkit/terminal_toolkit.h"

namespace {

constexpr const char* usage =
    "Usage: beacons-install\n"
    "Copies A:\\BEACON.PAR to C:\\ and the programs rigset and beacons from A: to a\n"
    "drive and directory asked for in a dialog. Drives are host directories:\n"
    "BEACONS_A, BEACONS_C.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace beacons;
    if (const std::optional<int> end = answerProgramOptions(
            parseProgramOptions(argc, argv), "beacons-install", BEACONS_VERSION, usage,
            "Usage: beacons-install [--help] [--version]")) {
        return *end;
    }

    HostMachine machine;
    ProgramOutcome result;
    {
        Result<std::unique_ptr<Toolkit>> toolkit = makeTerminalToolkit();
        if (!toolkit) {
            writeErrorLine("install", toolkit.message());
            return 1;
        }
        std::unique_ptr<CommandProcessor> commands =
            machine.commandProcessor((*toolkit)->console());
        result = runInstaller(**toolkit, *commands);
    }  // terminal modes restored; the dialog and the messages stay on the screen
    return finishProgram("install", result);
}
