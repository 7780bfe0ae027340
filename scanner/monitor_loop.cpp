#include "scanner/monitor_loop.h"

#include <optional>
#include <string>

#include "params/settings.h"
#include "scanner/result_output.h"
#include "scanner/result_table.h"
#include "scanner/scan.h"

namespace beacons {

namespace {

struct ClockCheck {
    std::optional<ClockQuality> state;
    std::string warning;  // empty for a good clock
};

// The schedule is only as right as the clock: a doubtful one is told, and the
// scan runs all the same.
ClockCheck checkClock(ClockQualitySource* source) {
    ClockCheck check;
    if (source == nullptr) {
        return check;
    }
    Result<ClockQuality> quality = source->read();
    if (!quality) {
        check.warning = quality.message();
        return check;
    }
    check.state = *quality;
    if (std::optional<std::string> warning = clockWarning(*quality)) {
        check.warning = *warning;
    }
    return check;
}

history::ScanEnding endingOf(const Status& scanned, const StopRequest* stop) {
    if (scanned) {
        return history::ScanEnding::Complete;
    }
    if (stop != nullptr && !stop->requested().empty()) {
        return history::ScanEnding::Interrupted;
    }
    return history::ScanEnding::Failed;
}

ProgramOutcome failed(const Status& status) {
    return {exitStatusOf(ScannerExit::Failure), status.message()};
}

// One scan and its outputs, as a single run has always made them. audioClock
// holds what the scan before heard of the clock, and gets this scan's.
ProgramOutcome scanOnce(ScanSession& session, bool afterAnother,
                        std::optional<AudioClockReading>& audioClock) {
    ScannerPlatform& platform = session.platform;
    const OutputDestinations outputs = decodeOutputs(session.params.setting(Setting::OutputChoice));
    ScanOptions options;
    options.stop = platform.stop;
    options.observer = &session.recorder;
    options.keepEarlierScans = afterAnother;
    options.audio = session.audio;
    if (!platform.audioProblem.empty()) {
        options.audioNotice =
            "Warning: " + platform.audioProblem + ". The scan goes on without audio.";
    }
    // A printer that cannot work is told now, not after 16 minutes; the scan
    // runs all the same and the file is still written.
    if (outputs.printer) {
        if (Status ready = platform.printer.check(); !ready) {
            options.notice = ("Warning: " + ready.message() + ". The printout will fail.")
                                 .substr(0, noticeLimit_chars);
        }
    }
    const ClockCheck clock = checkClock(platform.clockQuality);
    options.clockNotice = clock.warning;
    // The beacons' keying measured the clock's error in the last scan: that
    // says more than the kernel's bound on it, and takes the row.
    if (audioClock) {
        if (std::optional<std::string> heard = audioClockWarning(*audioClock)) {
            options.clockNotice = *heard;
        }
    }
    audioClock.reset();
    options.audioClock = &audioClock;
    session.recorder.setClockState(clock.state);

    ResultTable table;
    const Status scanned = runScan(session.params, session.commands, session.link, platform.screen,
                                   platform.clock, table, options);
    session.recorder.scanEnded(platform.clock.utcNow_ms(), endingOf(scanned, platform.stop));
    // A scan that cannot go on still keeps what it measured.
    const std::size_t measured = measuredEntries(table);
    if (!scanned && measured == 0) {
        return failed(scanned);
    }
    const Status output =
        outputResults(table, outputs, platform.printer, platform.drives, measured);
    if (!scanned) {
        std::string line = scanned.message() + " (" + std::to_string(measured) + " of " +
                           std::to_string(allEntries) + " entries measured)";
        if (!output) {
            line += "; " + output.message();
        }
        return {exitStatusOf(ScannerExit::Failure), line};
    }
    if (!output) {
        return failed(output);
    }
    return {};
}

}  // namespace

ProgramOutcome runScans(ScanSession& session, const ScannerRun& run) {
    std::optional<AudioClockReading> audioClock;
    for (int done = 0;;) {
        ProgramOutcome outcome = scanOnce(session, done > 0, audioClock);
        ++done;
        if (outcome.exitStatus != exitStatusOf(ScannerExit::Normal)) {
            return outcome;
        }
        if (run.scans != ScannerRun::untilStopped && done >= run.scans) {
            return outcome;
        }
    }
}

}  // namespace beacons
