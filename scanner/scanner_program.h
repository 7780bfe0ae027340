#pragma once
// The scanner from start to end: parameter file, transceiver, clock step,
// scan, output. Each step runs once, in this order; a step that fails or
// ends the program stops everything after it.

#include <string>

#include "history/history_path.h"
#include "history/history_store.h"
#include "platform/audio/audio_source.h"
#include "platform/clock/clock.h"
#include "platform/clock/clock_quality.h"
#include "platform/command/command_processor.h"
#include "platform/common/environment.h"
#include "platform/common/program_outcome.h"
#include "platform/common/stop_request.h"
#include "platform/drives/drives.h"
#include "platform/printer/printer.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text_screen.h"

namespace beacons {

// The machine the scanner runs on; tests hand in fakes.
struct ScannerPlatform {
    Drives& drives;
    TextScreen& screen;
    Clock& clock;
    SerialPorts& serialPorts;
    CommandProcessor& commands;
    Printer& printer;
    // Stop signals, heard while the scan runs; none in most tests.
    StopRequest* stop = nullptr;
    // The kernel's view of the clock, read before each scan; none: not read.
    ClockQualitySource* clockQuality = nullptr;
    // Where the history is kept, or that it is off (the default here).
    Result<history::HistoryLocation> history = history::HistoryLocation{};
    history::StoreOptions historyOptions{};
    // The COM ports' wiring, for the link each history row names.
    const Environment* wiring = nullptr;
    // The receiver's audio (BEACONS_AUDIO); none: S-meter readings only.
    AudioSource* audio = nullptr;
    // Why the audio named could not be opened: told before each countdown.
    std::string audioProblem{};
};

// How many scans one run makes: one (as the program always did), a number,
// or scans until a stop signal (continuous).
struct ScannerRun {
    static constexpr int untilStopped = 0;
    int scans = 1;
};

// The program's exit status.
enum class ScannerExit : int {
    Normal = 0,
    Failure = 1,             // file, port, printer, result file or a stop: see errorLine
    TransceiverRefused = 2,  // wrong or missing transceiver, reported on the screen
    OwnClockMethod = 3,      // "Missing subprogram <MYTIMESET>" on the screen
};

constexpr int exitStatusOf(ScannerExit exit) {
    return static_cast<int>(exit);
}

// The error line is set for ScannerExit::Failure only.
ProgramOutcome runScanner(ScannerPlatform& platform, const ScannerRun& run = {});

}  // namespace beacons
