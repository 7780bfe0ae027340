#include "scanner/scan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/capture/slot_audio_text.h"
#include "platform/clock/waits.h"
#include "scanner/link_notes.h"
#include "scanner/scan_reading.h"
#include "scanner/scan_title.h"
#include "scanner/timetable.h"

namespace beacons {

namespace {

constexpr double settle_s = 3.0;
constexpr double sampleSpacing_s = 0.1;
constexpr double noiseDelay_s = 4.0;
constexpr double simulatedReplyTime_s = 0.9;
// The noise reply normally comes within a few hundredths of a second. A
// transceiver that stays silent must not make the slot late, so the wait
// gives up this long before the ten-second boundary that follows the query:
// the rest of the slot (closing the port, one screen line) needs far less.
constexpr double noiseGiveUpBeforeBoundary_s = 0.5;
constexpr double noisePollStep_s = 0.01;
constexpr const char* noReplyText = "--";
constexpr const char* signalQuery = "SM;";
constexpr const char* simulatedSignalReply = "SM0015;";
constexpr const char* simulatedNoiseReply = "SM0005;";
// A slot's audio is complete only at the next slot's boundary, so it is
// measured in the next slot, after the S-meter reading: the audio is waited
// for at most this long there, and never past this long before the noise
// query, which leaves the detector its time.
constexpr double audioWaitAfterSignal_s = 2.5;
constexpr double audioDoneBeforeNoise_s = 1.5;
// The last slot's audio, with no command after it, may take this long.
constexpr double audioWaitAtEnd_s = 3.0;
constexpr double audioPollStep_s = 0.02;
constexpr const char* audioGoesOff = " (the scan goes on without audio)";

// A slot whose line waits for its audio text, and whose history row waits
// for its audio. Its samples are cut as soon as they are all in, in the next
// slot's waits, and the detector works on them beside the scan: its time
// passes during those waits instead of being added to the slot's work.
struct PendingSlot {
    SlotReading reading;
    double idealStartTimeOfDay_s = 0.0;
    bool cut = false;  // the samples were taken (or found missing)
    std::future<std::optional<audio::SlotMeasurement>> analysis;
    std::shared_ptr<std::atomic<bool>> analysed = std::make_shared<std::atomic<bool>>(false);
};

struct Scan {
    const ParameterSet& params;
    const TransceiverCommands& commands;
    SerialLink& link;
    TextScreen& screen;
    Clock& clock;
    bool simulate = false;
    StopRequest* stop = nullptr;
    ScanObserver* observer = nullptr;
    audio::SlotCapture* audio = nullptr;
    std::optional<AudioClockReading>* audioClock = nullptr;
    std::optional<PendingSlot> pending;
    // The keying offsets of the slots heard, for the clock's check.
    std::vector<double> heardOffsets_ms;
};

// The UTC moment of the latest whole multiple of period_s of the time of
// day, in whole seconds: the time of day finds the boundary, UTC dates it.
std::int64_t lastBoundaryUtc_ms(Clock& clock, int period_s) {
    const double tod_s = clock.timeOfDay_s();
    const std::int64_t utc_ms = clock.utcNow_ms();
    const double sinceBoundary_s = std::fmod(tod_s, static_cast<double>(period_s));
    const std::int64_t boundary_ms = utc_ms - std::llround(sinceBoundary_s * 1000.0);
    return (boundary_ms + 500) / 1000 * 1000;
}

// Non-empty when the scan must end: what asked for it.
std::string stopReason(const Scan& scan) {
    return scan.stop != nullptr ? scan.stop->requested() : std::string();
}

Status stoppedBy(const std::string& reason) {
    return Status::failure("The scan was stopped by " + reason);
}

void showStartMessage(TextScreen& screen, bool keepEarlierScans) {
    if (keepEarlierScans) {
        screen.clearKeepingScrollback();
    } else {
        screen.clear();
    }
    screen.moveCursor(8, 2);
    screen.write("transceiver identified, all O.K. , please wait...");
    screen.endLine();
    screen.flush();
}

void showCountdown(TextScreen& screen, long secondsToGo) {
    screen.moveCursor(9, 2);
    screen.write("synchronization to 3rd minute. ");
    screen.write(" " + std::to_string(secondsToGo) + " ");
    screen.write(" seconds until start of scan..");
    screen.endLine();
    screen.flush();
}

// Counts down to the next whole third minute, rewriting the row once a second
// and sleeping in between.
Status waitForCycleStart(Scan& scan) {
    TextScreen& screen = scan.screen;
    Clock& clock = scan.clock;
    long shown = -1;
    for (;;) {
        if (const std::string reason = stopReason(scan); !reason.empty()) {
            return stoppedBy(reason);
        }
        if (wholeSecondsOfDay(clock) % cycle_s == 0) {
            return Status::success();
        }
        const double mono_s = clock.monotonic_s();
        const double tod_s = clock.timeOfDay_s();
        const long whole = static_cast<long>(std::floor(tod_s));
        long toGo = cycle_s - whole % cycle_s;
        if (toGo == cycle_s) {
            toGo = 0;  // the cycle started just after the test above
        }
        if (toGo != shown) {
            showCountdown(screen, toGo);
            shown = toGo;
        }
        if (toGo == 0) {
            continue;
        }
        clock.sleepUntilMonotonic(mono_s + (static_cast<double>(whole + 1) - tod_s) + justAfter_s);
    }
}

void showSuccessMessage(TextScreen& screen) {
    screen.write(" synchronization successful. Scan will take " + std::to_string(scan_min) +
                 " minutes from now ");
    screen.endLine();
    screen.endLine();
    screen.flush();
}

Status tune(Scan& scan, std::size_t band) {
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::SendOnly); !s) {
        return s;
    }
    Status sent = scan.link.sendCommand(scan.commands.tuneCommand[band]);
    scan.link.closeLink();
    return sent;
}

// Ten queries, one every just over 0.1 s; the replies are read together.
Result<std::string> readSignal(Scan& scan) {
    if (scan.simulate) {
        std::string reply;
        for (int i = 0; i < sampleCount; ++i) {
            reply += simulatedSignalReply;
            waitFromExactMark(scan.clock, sampleSpacing_s);
        }
        return reply;
    }
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::BothWays); !s) {
        return s;
    }
    for (int i = 0; i < sampleCount; ++i) {
        if (Status s = scan.link.sendCommand(signalQuery); !s) {
            scan.link.closeLink();
            return s;
        }
        waitFromExactMark(scan.clock, sampleSpacing_s);
    }
    Result<std::string> reply = scan.link.readWaiting();
    scan.link.closeLink();
    return reply;
}

// The monotonic moment at which the noise wait gives up.
double noiseGiveUpTarget(Clock& clock) {
    const double mono_s = clock.monotonic_s();
    const double tod_s = clock.timeOfDay_s();
    const double nextBoundary_s = (std::floor(tod_s / slot_s) + 1) * slot_s;
    return mono_s + (nextBoundary_s - tod_s) - noiseGiveUpBeforeBoundary_s;
}

// Polls for the seven characters of the reply in short sleeps; no reply in
// time gives an empty optional.
Result<std::optional<std::string>> awaitNoiseReply(Scan& scan, double giveUp_s) {
    for (;;) {
        Result<std::size_t> waiting = scan.link.countWaiting();
        if (!waiting) {
            return waiting.status();
        }
        if (*waiting >= replyLength) {
            Result<std::string> reply = scan.link.readWaiting();
            if (!reply) {
                return reply.status();
            }
            return std::optional<std::string>(std::move(*reply));
        }
        const double now_s = scan.clock.monotonic_s();
        if (now_s >= giveUp_s) {
            return std::optional<std::string>();
        }
        scan.clock.sleepUntilMonotonic(std::min(now_s + noisePollStep_s, giveUp_s));
    }
}

Result<std::optional<std::string>> readNoise(Scan& scan) {
    if (scan.simulate) {
        waitFromExactMark(scan.clock, simulatedReplyTime_s);
        return std::optional<std::string>(simulatedNoiseReply);
    }
    const double giveUp_s = noiseGiveUpTarget(scan.clock);
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::BothWays); !s) {
        return s;
    }
    Result<std::optional<std::string>> reply = [&]() -> Result<std::optional<std::string>> {
        if (Status s = scan.link.sendCommand(signalQuery); !s) {
            return s;
        }
        return awaitNoiseReply(scan, giveUp_s);
    }();
    scan.link.closeLink();
    return reply;
}

history::SlotAudio historyAudio(const audio::SlotMeasurement& m) {
    history::SlotAudio a;
    a.heard = m.heard;
    a.confidence = m.confidence;
    a.snr2500_db = m.snr2500_db;
    a.snrDetector_db = m.snrDetector_db;
    a.steps = m.stepsAboveNoise;
    a.offset_ms = m.offset_ms;
    a.wrongStation = m.wrongStation;
    if (m.identifiedBeacon) {
        a.identifiedBeacon = *m.identifiedBeacon + 1;
    }
    return a;
}

// Once the pending slot's samples are all in, cuts them and starts the
// detector on them beside the scan.
void startAnalysisWhenReady(Scan& scan) {
    if (!scan.pending || scan.pending->cut ||
        !scan.audio->ready(scan.pending->idealStartTimeOfDay_s)) {
        return;
    }
    PendingSlot& pending = *scan.pending;
    pending.cut = true;
    std::optional<audio::SlotSamples> samples = scan.audio->cutSlot(pending.idealStartTimeOfDay_s);
    if (!samples) {
        // Nothing to analyse: the slot is done, without a measurement.
        pending.analysed->store(true);
        return;
    }
    pending.analysis =
        std::async(std::launch::async, [capture = scan.audio, slot = std::move(*samples),
                                        beacon = static_cast<int>(pending.reading.beacon),
                                        done = pending.analysed]() {
            std::optional<audio::SlotMeasurement> measured = capture->analyse(slot, beacon);
            done->store(true);
            return measured;
        });
}

// Sleeps until target_s, starting the pending slot's analysis on the way as
// soon as its samples are in; the moment the sleep ends is the same.
void sleepStartingAnalysis(Scan& scan, double target_s) {
    while (scan.pending && !scan.pending->cut) {
        startAnalysisWhenReady(scan);
        const double now_s = scan.clock.monotonic_s();
        if (scan.pending->cut || now_s >= target_s) {
            break;
        }
        scan.clock.sleepUntilMonotonic(std::min(now_s + audioPollStep_s, target_s));
    }
    scan.clock.sleepUntilMonotonic(target_s);
}

// Measures the pending slot's audio, waiting for it until giveUp_s at most,
// ends its screen line with the audio's text and hands the reading on. A
// source that ended says so once, on its own line.
void finishPendingSlot(Scan& scan, double giveUp_s) {
    if (!scan.pending) {
        return;
    }
    audio::SlotCapture& capture = *scan.audio;
    for (;;) {
        startAnalysisWhenReady(scan);
        if (scan.pending->analysed->load() || !stopReason(scan).empty()) {
            break;
        }
        const double now_s = scan.clock.monotonic_s();
        if (now_s >= giveUp_s) {
            break;
        }
        scan.clock.sleepUntilMonotonic(std::min(now_s + audioPollStep_s, giveUp_s));
    }
    PendingSlot pending = std::move(*scan.pending);
    scan.pending.reset();
    // An analysis that has begun is waited for: what the detector found is
    // kept, however late.
    std::optional<audio::SlotMeasurement> measured;
    if (pending.analysis.valid()) {
        measured = pending.analysis.get();
    }
    scan.screen.write(audio::slotAudioText(measured, scan.params.callsign));
    scan.screen.endLine();
    scan.screen.flush();
    if (measured) {
        pending.reading.audio = historyAudio(*measured);
        if (measured->heard) {
            scan.heardOffsets_ms.push_back(measured->offset_ms);
        }
    }
    // The audio in hand is measured to its end; the line comes with the
    // first slot it no longer covers.
    if (!measured) {
        if (const std::string problem = capture.takeProblem(); !problem.empty()) {
            scan.screen.showWarningLine(problem + audioGoesOff);
        }
    }
    if (scan.observer != nullptr) {
        scan.observer->slotMeasured(pending.reading);
    }
}

// The time of day of the slot boundary the scan is in.
double slotStartTimeOfDay_s(Clock& clock) {
    return std::floor(clock.timeOfDay_s() / slot_s) * slot_s;
}

// A slot is given up when a stop comes during it: an entry whose waits were
// cut short did not measure what it would claim.
Status runSlot(Scan& scan, std::size_t band, std::size_t beacon, std::string& tableEntry) {
    scan.screen.setTitle(scanProgressTitle(band, beacon, scan.params.callsign[beacon]));
    if (beacon == 0) {
        if (band > 0) {
            sleepStartingAnalysis(scan,
                                  wholeSecondMarkTarget(scan.clock, bandPause_s, Elapsed::AtLeast));
        }
    }
    const std::int64_t slotStartUtc_ms =
        scan.observer != nullptr ? lastBoundaryUtc_ms(scan.clock, slot_s) : 0;
    const double slotStart_tod = scan.audio != nullptr ? slotStartTimeOfDay_s(scan.clock) : 0.0;
    if (beacon == 0) {
        if (!scan.simulate) {
            if (Status s = tune(scan, band); !s) {
                return s;
            }
        }
    }
    sleepStartingAnalysis(scan, wholeSecondMarkTarget(scan.clock, settle_s, Elapsed::MoreThan));
    Result<std::string> signalReply = readSignal(scan);
    if (!signalReply) {
        return signalReply.status();
    }
    if (const std::string reason = stopReason(scan); !reason.empty()) {
        return stoppedBy(reason);
    }
    const int signal = signalValue(cutSamples(*signalReply));

    const std::string timeStamp = formatTimeOfDay(scan.clock.timeOfDay_s());
    const double noiseQuery_s = wholeSecondMarkTarget(scan.clock, noiseDelay_s, Elapsed::MoreThan);
    if (scan.pending) {
        finishPendingSlot(scan, std::min(scan.clock.monotonic_s() + audioWaitAfterSignal_s,
                                         noiseQuery_s - audioDoneBeforeNoise_s));
    }
    std::string entry =
        entryFirstPart(scan.params.callsign[beacon], scan.params.location[beacon],
                       frequencyField(scan.commands.tuneCommand[band]), timeStamp, signal);
    scan.screen.write(entry);
    scan.screen.flush();

    scan.clock.sleepUntilMonotonic(noiseQuery_s);
    Result<std::optional<std::string>> noiseReply = readNoise(scan);
    const std::string reason = stopReason(scan);
    if (!noiseReply || !reason.empty()) {
        // The half-written entry ends here, so the error line gets its own.
        scan.screen.endLine();
        scan.screen.flush();
        return noiseReply ? stoppedBy(reason) : noiseReply.status();
    }
    const std::string noise = *noiseReply ? noiseText(**noiseReply) : noReplyText;
    scan.screen.write(noise);
    tableEntry = entry + noise;
    SlotReading reading{band, beacon, signal, noise, slotStartUtc_ms, scan.clock.utcNow_ms(), {}};
    if (scan.audio != nullptr) {
        // The line and the reading wait for the audio, which is complete
        // only at the next boundary.
        scan.screen.flush();
        scan.pending.emplace();
        scan.pending->reading = std::move(reading);
        scan.pending->idealStartTimeOfDay_s = slotStart_tod;
    } else {
        scan.screen.endLine();
        scan.screen.flush();
        if (scan.observer != nullptr) {
            scan.observer->slotMeasured(reading);
        }
    }

    // A slot that overran the boundary by a second or more ends at the next
    // one: later slots stay late, nothing catches up.
    waitForBoundary(scan.clock, slot_s);
    return Status::success();
}

// The scan's progress shows in the window title; the user's own title is
// back however the scan ends.
class ProgressTitle {
  public:
    explicit ProgressTitle(TextScreen& screen) : screen_(screen) { screen_.pushTitle(); }
    ~ProgressTitle() { screen_.popTitle(); }
    ProgressTitle(const ProgressTitle&) = delete;
    ProgressTitle& operator=(const ProgressTitle&) = delete;

  private:
    TextScreen& screen_;
};

// While the scan runs, a stop signal is a request it answers, not the end.
class ListeningForStop {
  public:
    explicit ListeningForStop(StopRequest* stop) : stop_(stop) {
        if (stop_ != nullptr) {
            stop_->listen(true);
        }
    }
    ~ListeningForStop() {
        if (stop_ != nullptr) {
            stop_->listen(false);
        }
    }
    ListeningForStop(const ListeningForStop&) = delete;
    ListeningForStop& operator=(const ListeningForStop&) = delete;

  private:
    StopRequest* stop_;
};

// The clock's error by the beacons' keying, told when it is over the limit.
// Keying late on this clock: the clock is ahead of the beacons' time.
std::optional<std::string> keyingClockText(const AudioClockReading& reading,
                                           std::string_view whichScan) {
    if (reading.heardSlots == 0 || std::fabs(reading.medianOffset_ms) <= audioClockLimit_ms) {
        return std::nullopt;
    }
    const long off_ms = std::lround(std::fabs(reading.medianOffset_ms));
    return "clock " + std::to_string(off_ms) + " ms " +
           (reading.medianOffset_ms > 0 ? "fast" : "slow") + " by the beacons' keying" +
           std::string(whichScan) + " (median of " + std::to_string(reading.heardSlots) +
           " heard slots): start chrony or systemd-timesyncd";
}

// The beacons are on GPS time: their keying, late or early on this clock by
// more than the limit over the scan's heard slots, says the clock is off.
void checkClockByAudio(Scan& scan) {
    std::vector<double>& offsets = scan.heardOffsets_ms;
    if (offsets.empty()) {
        return;
    }
    std::sort(offsets.begin(), offsets.end());
    const std::size_t n = offsets.size();
    const double median_ms =
        n % 2 == 1 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2.0;
    const AudioClockReading reading{median_ms, n};
    if (scan.audioClock != nullptr) {
        *scan.audioClock = reading;
    }
    if (const std::optional<std::string> text = keyingClockText(reading, "")) {
        scan.screen.showWarningLine("Warning: " + *text);
    }
}

Status runSlots(Scan& scan, ResultTable& table) {
    for (std::size_t band = 0; band < bandCount; ++band) {
        for (std::size_t beacon = 0; beacon < beaconCount; ++beacon) {
            if (const std::string reason = stopReason(scan); !reason.empty()) {
                return stoppedBy(reason);
            }
            if (Status s = runSlot(scan, band, beacon, table[band][beacon]); !s) {
                return s;
            }
        }
    }
    return Status::success();
}

}  // namespace

std::optional<std::string> audioClockWarning(const AudioClockReading& reading) {
    return keyingClockText(reading, " in the last scan");
}

Status runScan(const ParameterSet& params, const TransceiverCommands& commands, SerialLink& link,
               TextScreen& screen, Clock& clock, ResultTable& table, const ScanOptions& options) {
    Scan scan{params,
              commands,
              link,
              screen,
              clock,
              isSimulation(params),
              options.stop,
              options.observer,
              options.audio,
              options.audioClock,
              {},
              {}};
    const ListeningForStop listening(options.stop);
    showStartMessage(screen, options.keepEarlierScans);
    if (!options.clockNotice.empty()) {
        screen.showNotice(clockNoticeRow, options.clockNotice.substr(0, clockNoticeLimit_chars), 2);
    }
    if (!scan.simulate) {
        showLinkNotes(screen, link.linkNotes(commands.portSpec));
    }
    if (!options.audioNotice.empty()) {
        screen.showNotice(audioNoticeRow, options.audioNotice.substr(0, audioNoticeLimit_chars));
    }
    if (!options.notice.empty()) {
        screen.showNotice(noticeRow, options.notice);
    }
    // Back below the start message, where the countdown or the success
    // message belongs.
    if (!options.clockNotice.empty() || !options.notice.empty() || !options.audioNotice.empty()) {
        screen.moveCursor(9, 1);
    }
    if (Status started = waitForCycleStart(scan); !started) {
        return started;
    }
    if (scan.observer != nullptr) {
        scan.observer->scanStarted(lastBoundaryUtc_ms(clock, cycle_s));
    }
    showSuccessMessage(screen);
    const ProgressTitle title(screen);
    const Status scanned = runSlots(scan, table);
    // The last complete slot still has its audio to come; a scan cut short
    // takes only what is in hand already, and keeps the slot's reading.
    finishPendingSlot(scan, clock.monotonic_s() + (scanned ? audioWaitAtEnd_s : 0.0));
    checkClockByAudio(scan);
    return scanned;
}

}  // namespace beacons
