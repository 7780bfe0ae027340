// rigset: the parameter editor. It takes no arguments of its own; --help and
// --version answer and end, an unknown option ends with exit status 2.

#include <cstdio>
#include <memory>
#include <optional>

#include "beacons_version.h"
#include "dialogs/refusing_device.h"
#include "editor/editor_flow.h"
#include "platform/common/program_options.h"
#include "platform/machine/host_machine.h"
#include "platform/text/error_line.h"
#include "ui/toolkit/terminal_toolkit.h"

namespace {

constexpr const char* usage =
    "Usage: rigset\n"
    "Edits the beacon scanner's parameter file C:\\BEACON.PAR in dialogs and starts\n"
    "the scan (beacons) on request. Drives are host directories: BEACONS_A, BEACONS_C.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace beacons;
    if (const std::optional<int> end =
            answerProgramOptions(parseProgramOptions(argc, argv), "rigset", BEACONS_VERSION, usage,
                                 "Usage: rigset [--help] [--version]")) {
        return *end;
    }
    // A save too big for the file-size limit keeps the old parameter file.
    failWritesPastFileSizeLimit();

    HostMachine machine;
    ProgramOutcome result;
    {
        Result<std::unique_ptr<ToolkitDevice>> device = makeTerminalDevice();
        if (!device) {
            writeErrorLine("rigset", device.message());
            return 1;
        }
        // The parameter file cannot carry a double quote inside a value.
        auto toolkit =
            std::make_unique<Toolkit>(std::make_unique<RefusingDevice>(std::move(*device), "\""));
        std::unique_ptr<CommandProcessor> commands = machine.commandProcessor(toolkit->console());
        result = runEditor(
            *toolkit, *commands, machine.drives(),
            defaultDataDirectory(machine.environment()).value_or(std::filesystem::path{}));
    }  // the terminal's modes are restored here, before anything is printed
    return finishProgram("rigset", result);
}
