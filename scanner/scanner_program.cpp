#include "scanner/scanner_program.h"

#include <optional>
#include <vector>

#include "audio/capture/slot_capture.h"
#include "params/parameter_file.h"
#include "scanner/clock_sync.h"
#include "scanner/identify.h"
#include "scanner/link_notes.h"
#include "scanner/link_text.h"
#include "scanner/monitor_loop.h"
#include "scanner/monitor_recorder.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

namespace {

ProgramOutcome failed(const Status& status) {
    return {exitStatusOf(ScannerExit::Failure), status.message()};
}

}  // namespace

ProgramOutcome runScanner(ScannerPlatform& platform, const ScannerRun& run) {
    // The parameter file comes first, before the port or the clock is touched.
    ParameterSet params;
    if (ParameterFileRead read = readParameterFile(platform.drives, params); !read.ok()) {
        return failed(read.status());
    }
    // A history that cannot be kept ends the run now, before the transceiver
    // and long before the countdown.
    Result<std::unique_ptr<history::HistoryStore>> store =
        openHistory(platform.history, platform.historyOptions);
    if (!store) {
        return failed(store.status());
    }
    const TransceiverCommands commands = buildTransceiverCommands(params);
    const DecodedSettings settings = decodeSettings(params);

    SerialLink link(platform.serialPorts);
    Result<IdentifyOutcome> identified = identifyTransceiver(
        commands, params.setting(Setting::SerialPort), link, platform.screen, platform.clock);
    if (!identified) {
        return failed(identified.status());
    }
    if (*identified == IdentifyOutcome::Refused) {
        return {exitStatusOf(ScannerExit::TransceiverRefused), {}};
    }

    Result<ClockStepOutcome> clockStep =
        runClockStep(settings.clock, platform.commands, platform.screen);
    if (!clockStep) {
        return failed(clockStep.status());
    }
    if (*clockStep == ClockStepOutcome::ProgramEnds) {
        return {exitStatusOf(ScannerExit::OwnClockMethod), {}};
    }

    ScanRecorder recorder(store->get(), params, linkText(params, platform.wiring), platform.screen);
    // The audio is read from here on, through every scan of the run.
    std::optional<audio::SlotCapture> capture;
    if (platform.audio != nullptr) {
        capture.emplace(*platform.audio, platform.clock,
                        std::vector<std::string>(params.callsign.begin(), params.callsign.end()));
    }
    ScanSession session{params, commands, link, platform, recorder, capture ? &*capture : nullptr};
    return runScans(session, run);
}

}  // namespace beacons
