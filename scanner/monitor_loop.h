#pragma once
// The scans of one run after the transceiver and the clock step: for each,
// the clock's check, the scan (its countdown waits for the next cycle start),
// the history's rows and the outputs. The run goes on to the next scan until
// the count is reached, a stop comes or a scan fails.

#include "audio/capture/slot_capture.h"
#include "params/parameter_set.h"
#include "scanner/monitor_recorder.h"
#include "scanner/scanner_program.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

struct ScanSession {
    const ParameterSet& params;
    const TransceiverCommands& commands;
    SerialLink& link;
    ScannerPlatform& platform;
    ScanRecorder& recorder;
    audio::SlotCapture* audio = nullptr;
};

ProgramOutcome runScans(ScanSession& session, const ScannerRun& run);

}  // namespace beacons
