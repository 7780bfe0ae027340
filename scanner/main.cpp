// beacons, the scanner: builds the real machine and runs the program's steps:
// one scan, --scans N or --continuous. The one error line of a failure goes
// to standard error after the screen output; the exit status tells how the
// run ended. --help and --version answer and end; a wrong option ends with
// one usage line and exit status 2.

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "beacons_version.h"
#include "history/history_path.h"
#include "platform/clock/clock_quality.h"
#include "platform/clock/system_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"
#include "platform/common/environment.h"
#include "platform/drives/drives.h"
#include "platform/printer/printer.h"
#include "platform/serial/posix_serial_ports.h"
#include "platform/text/terminal_text_screen.h"
#include "scanner/scanner_options.h"
#include "scanner/scanner_program.h"

namespace {

constexpr const char* usage =
    "Usage: beacons [--continuous | --scans N]\n"
    "Scans the HF beacon network with the transceiver on the serial port named in\n"
    "C:\\BEACON.PAR and writes the readings to the screen, the printer and\n"
    "A:\\BEACON.TXT as that file says. Once, N times (--scans N) or at every\n"
    "cycle start until stopped (--continuous). Every reading goes into the\n"
    "history, $XDG_DATA_HOME/beacons/history.sqlite (BEACONS_HISTORY moves it;\n"
    "empty turns it off). Wiring: drives are host directories\n"
    "(BEACONS_A, BEACONS_C, ...), serial ports host devices (BEACONS_COM1 ...\n"
    "BEACONS_COM4), the printer a device, a file or |command (BEACONS_LPT1).\n"
    "Exit status: 0 done, 1 failure (one error line), 2 wrong or missing\n"
    "transceiver, 3 own clock method missing.\n";

// Set while the scan's progress is in the window title (the user's title on
// the terminal's title stack). A signal handler can read nothing else.
volatile std::sig_atomic_t titleSaved = 0;

// Set while the scan answers a stop signal itself, and then the signal that
// asked it to stop: the scan ends at its next step and keeps its entries.
volatile std::sig_atomic_t scanListening = 0;
volatile std::sig_atomic_t stopSignal = 0;

// Ctrl-C, a hangup or SIGTERM: during the scan (the first one) a request to
// stop; otherwise put the user's title back, then let the signal end the
// program as it would have. Only write(2), signal(2) and raise(3), all
// async-signal-safe.
extern "C" void restoreTitleAndEnd(int sig) {
    if (scanListening != 0 && stopSignal == 0) {
        stopSignal = sig;
        return;
    }
    if (titleSaved != 0 &&
        ::write(1, beacons::popTitleSequence.data(), beacons::popTitleSequence.size()) < 0) {
        // nothing left to do about a terminal that is gone
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered, with the default action, when the handler returns
}

class SignalStop : public beacons::StopRequest {
  public:
    void listen(bool on) override { scanListening = on ? 1 : 0; }
    std::string requested() const override {
        switch (stopSignal) {
            case 0:
                return {};
            case SIGINT:
                return "SIGINT";
            case SIGTERM:
                return "SIGTERM";
            case SIGHUP:
                return "SIGHUP";
            default:
                return "signal " + std::to_string(stopSignal);
        }
    }
};

// A scan stopped by a signal ends as that signal would have ended it, once
// its entries are out and its error line is written.
void endByTheStopSignal() {
    if (stopSignal == 0)
        return;
    std::signal(stopSignal, SIG_DFL);
    ::raise(stopSignal);
}

void restoreTitleOnSignals() {
    struct sigaction action {};
    action.sa_handler = restoreTitleAndEnd;
    action.sa_flags = 0;  // no SA_RESTART: a stop ends the sleep it interrupts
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
    const ScannerCommandLine commandLine = parseScannerCommandLine(argc, argv);
    if (const std::optional<int> end = answerProgramOptions(
            commandLine.options, "beacons", BEACONS_VERSION, usage, scannerUsageLine))
        return *end;
    // A file-size limit makes a write fail with EFBIG instead of killing the
    // program, so a full result file ends in the one error line.
    std::signal(SIGXFSZ, SIG_IGN);

    const Environment environment = Environment::process();
    Drives drives = Drives::fromEnvironment(environment, distributionDirectory());
    TitleGuardedScreen screen;
    restoreTitleOnSignals();
    SystemClock clock;
    clock.endSleepsWhenSet(&stopSignal);
    SignalStop stop;
    SystemClockSetter clockSetter;
    PosixSerialPorts serialPorts(environment);
    std::unique_ptr<Printer> printer = makeLpt1(environment);
    PosixProgramRunner runner;
    StdinLineInput lineInput;
    DosCommandProcessor commands(drives, screen, runner, lineInput, clock, clockSetter,
                                 ownDirectory(), searchPathFrom(environment));

    ScannerPlatform platform{drives, screen, clock, serialPorts, commands, *printer, &stop};
    HostClockQuality clockQuality;
    platform.clockQuality = &clockQuality;
    platform.history = history::historyLocation(environment);
    platform.wiring = &environment;
    const ScannerOutcome outcome = runScanner(platform, commandLine.run);

    // The screen output is complete and the cursor shown before the error line.
    screen.setCursorVisible(true);
    screen.flush();
    if (!outcome.errorLine.empty())
        std::cerr << "beacons: " << outcome.errorLine << std::endl;
    endByTheStopSignal();
    return static_cast<int>(outcome.exit);
}
