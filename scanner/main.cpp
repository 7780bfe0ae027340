// beacons, the scanner: builds the real machine and runs the program's steps
// once. The one error line of a failure goes to standard error after the
// screen output; the exit status tells how the run ended. It takes no
// arguments of its own; --help and --version answer and end.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>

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

namespace {

constexpr const char* usage =
    "Usage: beacons\n"
    "Scans the HF beacon network with the transceiver on the serial port named in\n"
    "C:\\BEACON.PAR and writes the readings to the screen, the printer and\n"
    "A:\\BEACON.TXT as that file says. Wiring: drives are host directories\n"
    "(BEACONS_A, BEACONS_C, ...), serial ports host devices (BEACONS_COM1 ...\n"
    "BEACONS_COM4), the printer a device, a file or |command (BEACONS_LPT1).\n"
    "Exit status: 0 done, 1 failure (one error line), 2 wrong or missing\n"
    "transceiver, 3 own clock method missing.\n";

bool answeredOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return true;
        }
        if (arg == "--version") {
            std::puts("beacons (beacons) " BEACONS_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace beacons;
    if (answeredOption(argc, argv))
        return 0;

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
