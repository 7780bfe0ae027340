// beacons, the scanner: builds the real machine and runs the program's steps
// once. The one error line of a failure goes to standard error after the
// screen output; the exit status tells how the run ended. It takes no
// arguments of its own; --help and --version answer and end.

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>

#include "platform/clock/system_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"
#include "platform/common/environment.h"
#include "platform/common/standard_options.h"
#include "platform/drives/drives.h"
#include "platform/hamlib/routed_serial_ports.h"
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

// Set while the scan's progress is in the window title (the user's title on
// the terminal's title stack). A signal handler can read nothing else.
volatile std::sig_atomic_t titleSaved = 0;

// Ctrl-C, a hangup or SIGTERM during the scan: put the user's title back,
// then let the signal end the program as it would have. Only write(2) and
// raise(3), both async-signal-safe.
extern "C" void restoreTitleAndEnd(int sig) {
    if (titleSaved != 0 &&
        ::write(1, beacons::popTitleSequence.data(), beacons::popTitleSequence.size()) < 0) {
        // nothing left to do about a terminal that is gone
    }
    ::raise(sig);  // SA_RESETHAND put the default action back
}

void restoreTitleOnSignals() {
    struct sigaction action {};
    action.sa_handler = restoreTitleAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN)  // a signal the parent ignores stays ignored
            ::sigaction(sig, &action, nullptr);
    }
}

// The screen on standard output, telling the signal handler when the title
// stack holds the user's title.
class TitleGuardedScreen : public beacons::StdoutTextScreen {
  public:
    void pushTitle() override {
        StdoutTextScreen::pushTitle();
        titleSaved = stream() == beacons::ScreenStream::Terminal ? 1 : 0;
    }
    void popTitle() override {
        titleSaved = 0;
        StdoutTextScreen::popTitle();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace beacons;
    if (answerStandardOption(argc, argv, "beacons", BEACONS_VERSION, usage))
        return 0;
    // A file-size limit makes a write fail with EFBIG instead of killing the
    // program, so a full result file ends in the one error line.
    std::signal(SIGXFSZ, SIG_IGN);

    const Environment environment = Environment::process();
    Drives drives = Drives::fromEnvironment(environment, distributionDirectory());
    TitleGuardedScreen screen;
    restoreTitleOnSignals();
    SystemClock clock;
    SystemClockSetter clockSetter;
    PosixSerialPorts devicePorts(environment);
    RoutedSerialPorts serialPorts(environment, devicePorts);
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
