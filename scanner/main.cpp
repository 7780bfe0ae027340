// beacons, the scanner: builds the real machine and runs the program's steps
// once. The one error line of a failure goes to standard error after the
// screen output; the exit status tells how the run ended.

#include <iostream>
#include <memory>

#include "platform/clock/system_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"
#include "platform/common/environment.h"
#include "platform/drives/drives.h"
#include "platform/printer/printer.h"
#include "platform/serial/posix_serial_ports.h"
#include "platform/text/terminal_text_screen.h"
#include "scanner/scanner_program.h"

int main() {
    using namespace beacons;

    const Environment environment = Environment::process();
    Drives drives = Drives::fromEnvironment(environment, distributionDirectory());
    StdoutTextScreen screen;
    SystemClock clock;
    SystemClockSetter clockSetter;
    PosixSerialPorts serialPorts(environment);
    std::unique_ptr<Printer> printer = makeLpt1(environment);
    PosixProgramRunner runner;
    StdinLineInput lineInput;
    DosCommandProcessor commands(drives, screen, runner, lineInput, clock, clockSetter,
                                 ownDirectory(), searchPathFrom(environment));

    ScannerPlatform platform{drives, screen, clock, serialPorts, commands, *printer};
    const ScannerOutcome outcome = runScanner(platform);

    // The screen output is complete and the cursor shown before the error line.
    screen.setCursorVisible(true);
    screen.flush();
    if (!outcome.errorLine.empty())
        std::cerr << "beacons: " << outcome.errorLine << std::endl;
    return static_cast<int>(outcome.exit);
}
