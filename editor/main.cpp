// rigset: the parameter editor. It takes no arguments of its own; --help and
// --version answer and end, an unknown option ends with exit status 2.

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "beacons_version.h"
#include "dialogs/refusing_device.h"
#include "editor/editor_flow.h"
#include "platform/clock/system_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/common/environment.h"
#include "platform/common/program_options.h"
#include "platform/drives/drives.h"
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
                                 "Usage: rigset [--help] [--version]"))
        return *end;
    // A file-size limit makes the save fail with EFBIG instead of killing
    // the editor, so the old parameter file stays and one error line says why.
    std::signal(SIGXFSZ, SIG_IGN);

    const Environment env = Environment::process();
    const Drives drives = Drives::fromEnvironment(env, distributionDirectory());
    EditorResult result;
    {
        Result<std::unique_ptr<ToolkitDevice>> device = makeTerminalDevice();
        if (!device) {
            writeErrorLine("rigset", device.message());
            return 1;
        }
        // The parameter file cannot carry a double quote inside a value.
        auto toolkit =
            std::make_unique<Toolkit>(std::make_unique<RefusingDevice>(std::move(*device), "\""));
        PosixProgramRunner runner;
        StdinLineInput lineInput;
        SystemClock clock;
        SystemClockSetter clockSetter;
        DosCommandProcessor commands(drives, toolkit->console(), runner, lineInput, clock,
                                     clockSetter, ownDirectory(), searchPathFrom(env));
        result = runEditor(*toolkit, commands, drives,
                           defaultDataDirectory(env).value_or(std::filesystem::path{}));
    }  // the terminal's modes are restored here, before anything is printed
    if (!result.errorLine.empty())
        writeErrorLine("rigset", result.errorLine);
    return result.exitStatus;
}
