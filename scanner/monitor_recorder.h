#pragma once
// The scans' history: each scan's row (start, end, how it ended) and one row
// per slot as soon as its noise reading is known, stamped with the link and
// the clock's state read before the scan. A write that fails (a full disk)
// is told once on the screen; the scan goes on and its outputs stay whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "history/history_path.h"
#include "history/history_store.h"
#include "params/parameter_set.h"
#include "platform/clock/clock_quality.h"
#include "platform/text/text_screen.h"
#include "scanner/scan.h"

namespace beacons {

// The history for this run, opened before anything is measured: null when
// it is turned off. A file that cannot be used ends the run with one line
// that says how to turn the history off.
Result<std::unique_ptr<history::HistoryStore>> openHistory(
    const Result<history::HistoryLocation>& location, const history::StoreOptions& options);

// What ends a failed write's line: the scan is not lost with the history.
inline constexpr const char* recordingGoesOn = " (the scan goes on without the history)";

class ScanRecorder final : public ScanObserver {
  public:
    // store may be null: the history is turned off and nothing is recorded.
    ScanRecorder(history::HistoryStore* store, const ParameterSet& params, std::string link,
                 TextScreen& screen)
        : store_(store), params_(params), link_(std::move(link)), screen_(screen) {}

    // The clock's state for the rows of the scan about to start; none when
    // it could not be read.
    void setClockState(std::optional<ClockQuality> clock) { clock_ = clock; }

    void scanStarted(std::int64_t cycleStartUtc_ms) override;
    void slotMeasured(const SlotReading& reading) override;
    // The scan's end; nothing when it never started (stopped in the countdown).
    void scanEnded(std::int64_t endUtc_ms, history::ScanEnding ending);

  private:
    void tell(const Status& failure);

    history::HistoryStore* store_ = nullptr;
    const ParameterSet& params_;
    std::string link_;
    TextScreen& screen_;
    std::optional<ClockQuality> clock_;
    std::optional<std::int64_t> scanId_;
    bool failureShown_ = false;
};

}  // namespace beacons
