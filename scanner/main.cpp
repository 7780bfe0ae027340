// beacons, the scanner: builds the real machine and runs the program's steps:
// one scan, --scans N or --continuous. The one error line of a failure goes
// to standard error after the screen output; the exit status tells how the
// run ended. --help and --version answer and end; a wrong option ends with
// one usage line and exit status 2.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "beacons_version.h"
#include "history/history_path.h"
#include "platform/audio/host_audio.h"
#include "platform/clock/clock_quality.h"
#include "platform/command/child_terminal_commands.h"
#include "platform/common/environment.h"
#include "platform/common/program_options.h"
#include "platform/hamlib/routed_serial_ports.h"
#include "platform/machine/host_machine.h"
#include "platform/printer/printer.h"
#include "platform/serial/posix_serial_ports.h"
#include "platform/terminal/exit_restorer.h"
#include "platform/terminal/quiet_keyboard.h"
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

// The signal that asked the scan to stop, 0 while none did.
std::atomic<int> stopSignal{0};

// While the scan listens, the first SIGINT, SIGTERM or SIGHUP only asks it to
// stop, so it can output what it measured; at any other time, or the second
// time, the signal ends the program with the terminal put back.
class SignalStop : public beacons::StopRequest {
  public:
    void listen(bool on) override {
        if (on) {
            beacons::requestStopOn({SIGINT, SIGTERM, SIGHUP}, stopSignal);
        } else {
            beacons::cancelStopRequests();
        }
    }
    std::string requested() const override {
        switch (stopSignal.load()) {
            case 0:
                return {};
            case SIGINT:
                return "SIGINT";
            case SIGTERM:
                return "SIGTERM";
            case SIGHUP:
                return "SIGHUP";
            default:
                return "signal " + std::to_string(stopSignal.load());
        }
    }
};

// A scan stopped by a signal ends as that signal would have ended it, once
// its entries are out and its error line is written.
void endByTheStopSignal() {
    if (const int sig = stopSignal.load(); sig != 0) {
        ::raise(sig);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace beacons;
    const ScannerCommandLine commandLine = parseScannerCommandLine(argc, argv);
    if (const std::optional<int> end = answerProgramOptions(
            commandLine.options, "beacons", BEACONS_VERSION, usage, scannerUsageLine)) {
        return *end;
    }
    failWritesPastFileSizeLimit();

    HostMachine machine;
    const Environment& environment = machine.environment();
    // The terminal: the screen's bytes never hold the scan back, typed keys
    // are quiet, and every way out (signals included) puts both back.
    StdoutTextScreen screen;
    std::unique_ptr<QuietKeyboard> keyboard = QuietKeyboard::onStandardTerminal();
    machine.clock().endSleepsWhenSet(&stopSignal);
    SignalStop stop;
    PosixSerialPorts devicePorts(environment);
    RoutedSerialPorts serialPorts(environment, devicePorts);
    std::unique_ptr<Printer> printer = makeLpt1(environment);
    std::unique_ptr<CommandProcessor> dosCommands = machine.commandProcessor(screen);
    // TIME and C:\DCF.EXE get the terminal in its normal modes.
    ChildTerminalCommands commands(
        *dosCommands,
        [&] {
            screen.drain();
            if (keyboard) {
                keyboard->release();
            }
        },
        [&] {
            if (keyboard) {
                keyboard->retake();
            }
        });

    ScannerPlatform platform{machine.drives(), screen, machine.clock(), serialPorts, commands,
                             *printer,         &stop};
    HostClockQuality clockQuality;
    platform.clockQuality = &clockQuality;
    platform.history = history::historyLocation(environment);
    platform.wiring = &environment;
    // BEACONS_AUDIO: a source that cannot be opened is told before the
    // countdown, and the scans run on their S-meter readings.
    Result<std::unique_ptr<AudioSource>> audioSource =
        openAudioSource(environment, machine.clock());
    if (audioSource) {
        platform.audio = audioSource->get();
    } else {
        platform.audioProblem = audioSource.message();
    }
    const ProgramOutcome outcome = runScanner(platform, commandLine.run);

    // The screen output is complete and the cursor shown before the error line.
    screen.setCursorVisible(true);
    screen.drain();
    keyboard.reset();
    const int status = finishProgram("beacons", outcome);
    endByTheStopSignal();
    return status;
}
