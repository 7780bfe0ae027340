#include "scanner/scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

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

struct Scan {
    const ParameterSet& params;
    const TransceiverCommands& commands;
    SerialLink& link;
    TextScreen& screen;
    Clock& clock;
    bool simulate = false;
    StopRequest* stop = nullptr;
    ScanObserver* observer = nullptr;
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
    if (keepEarlierScans)
        screen.clearKeepingScrollback();
    else
        screen.clear();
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
        if (const std::string reason = stopReason(scan); !reason.empty())
            return stoppedBy(reason);
        if (wholeSecondsOfDay(clock) % cycle_s == 0)
            return Status::success();
        const double mono_s = clock.monotonic_s();
        const double tod_s = clock.timeOfDay_s();
        const long whole = static_cast<long>(std::floor(tod_s));
        long toGo = cycle_s - whole % cycle_s;
        if (toGo == cycle_s)
            toGo = 0;  // the cycle started just after the test above
        if (toGo != shown) {
            showCountdown(screen, toGo);
            shown = toGo;
        }
        if (toGo == 0)
            continue;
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
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::SendOnly); !s)
        return s;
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
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::BothWays); !s)
        return s;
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
        if (!waiting)
            return waiting.status();
        if (*waiting >= replyLength) {
            Result<std::string> reply = scan.link.readWaiting();
            if (!reply)
                return reply.status();
            return std::optional<std::string>(std::move(*reply));
        }
        const double now_s = scan.clock.monotonic_s();
        if (now_s >= giveUp_s)
            return std::optional<std::string>();
        scan.clock.sleepUntilMonotonic(std::min(now_s + noisePollStep_s, giveUp_s));
    }
}

Result<std::optional<std::string>> readNoise(Scan& scan) {
    if (scan.simulate) {
        waitFromExactMark(scan.clock, simulatedReplyTime_s);
        return std::optional<std::string>(simulatedNoiseReply);
    }
    const double giveUp_s = noiseGiveUpTarget(scan.clock);
    if (Status s = scan.link.openLink(scan.commands.portSpec, SerialDirection::BothWays); !s)
        return s;
    Result<std::optional<std::string>> reply = [&]() -> Result<std::optional<std::string>> {
        if (Status s = scan.link.sendCommand(signalQuery); !s)
            return s;
        return awaitNoiseReply(scan, giveUp_s);
    }();
    scan.link.closeLink();
    return reply;
}

// A slot is given up when a stop comes during it: an entry whose waits were
// cut short did not measure what it would claim.
Status runSlot(Scan& scan, std::size_t band, std::size_t beacon, std::string& tableEntry) {
    scan.screen.setTitle(scanProgressTitle(band, beacon, scan.params.callsign[beacon]));
    if (beacon == 0) {
        if (band > 0)
            waitFromWholeSecondMark(scan.clock, bandPause_s, Elapsed::AtLeast);
    }
    const std::int64_t slotStartUtc_ms =
        scan.observer != nullptr ? lastBoundaryUtc_ms(scan.clock, slot_s) : 0;
    if (beacon == 0) {
        if (!scan.simulate) {
            if (Status s = tune(scan, band); !s)
                return s;
        }
    }
    waitFromWholeSecondMark(scan.clock, settle_s, Elapsed::MoreThan);
    Result<std::string> signalReply = readSignal(scan);
    if (!signalReply)
        return signalReply.status();
    if (const std::string reason = stopReason(scan); !reason.empty())
        return stoppedBy(reason);
    const int signal = signalValue(cutSamples(*signalReply));

    const std::string timeStamp = formatTimeOfDay(scan.clock.timeOfDay_s());
    std::string entry =
        entryFirstPart(scan.params.callsign[beacon], scan.params.location[beacon],
                       frequencyField(scan.commands.tuneCommand[band]), timeStamp, signal);
    scan.screen.write(entry);
    scan.screen.flush();

    waitFromWholeSecondMark(scan.clock, noiseDelay_s, Elapsed::MoreThan);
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
    scan.screen.endLine();
    scan.screen.flush();
    tableEntry = entry + noise;
    if (scan.observer != nullptr)
        scan.observer->slotMeasured(
            {band, beacon, signal, noise, slotStartUtc_ms, scan.clock.utcNow_ms()});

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
        if (stop_ != nullptr)
            stop_->listen(true);
    }
    ~ListeningForStop() {
        if (stop_ != nullptr)
            stop_->listen(false);
    }
    ListeningForStop(const ListeningForStop&) = delete;
    ListeningForStop& operator=(const ListeningForStop&) = delete;

  private:
    StopRequest* stop_;
};

}  // namespace

Status runScan(const ParameterSet& params, const TransceiverCommands& commands, SerialLink& link,
               TextScreen& screen, Clock& clock, ResultTable& table, const ScanOptions& options) {
    Scan scan{params,       commands,        link, screen, clock, isSimulation(params),
              options.stop, options.observer};
    const ListeningForStop listening(options.stop);
    showStartMessage(screen, options.keepEarlierScans);
    if (!options.clockNotice.empty())
        screen.showNotice(clockNoticeRow, options.clockNotice.substr(0, clockNoticeLimit_chars), 2);
    if (!scan.simulate)
        showLinkNotes(screen, link.linkNotes(commands.portSpec));
    if (!options.notice.empty())
        screen.showNotice(noticeRow, options.notice);
    // Back below the start message, where the countdown or the success
    // message belongs.
    if (!options.clockNotice.empty() || !options.notice.empty())
        screen.moveCursor(9, 1);
    if (Status started = waitForCycleStart(scan); !started)
        return started;
    if (scan.observer != nullptr)
        scan.observer->scanStarted(lastBoundaryUtc_ms(clock, cycle_s));
    showSuccessMessage(screen);
    const ProgressTitle title(screen);
    for (std::size_t band = 0; band < bandCount; ++band) {
        for (std::size_t beacon = 0; beacon < beaconCount; ++beacon) {
            if (const std::string reason = stopReason(scan); !reason.empty())
                return stoppedBy(reason);
            if (Status s = runSlot(scan, band, beacon, table[band][beacon]); !s)
                return s;
        }
    }
    return Status::success();
}

}  // namespace beacons
