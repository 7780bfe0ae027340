/*
 * Turns a scan's events into history rows. openHistory settles first whether there is a store;
 * after that each scan runs through scanStarted, slotMeasured and scanEnded, tied together by the
 * id that scanStarted keeps in scanId_. While that id is empty the later calls do nothing, so a
 * scan whose start could not be recorded gets no slot rows. Failed writes end in a screen line and
 * are not returned to the caller.
 */
#include "scanner/monitor_recorder.h"

#include <charconv>

#include "platform/text/cp437.h"

namespace beacons {

namespace {

// Strips the padding blanks at the end before converting; a text of blanks only becomes empty.
std::string historyText(const std::string& cp437) {
    const std::size_t end = cp437.find_last_not_of(' ');
    return cp437ToUtf8(end == std::string::npos ? std::string() : cp437.substr(0, end + 1));
}

// The band's frequency in Hz from its eight-digit text; 0 for a text that
// holds none (the row still keeps the reading).
std::int64_t frequency_Hz(const std::string& text) {
    std::int64_t hz = 0;
    // Parsing accepts no leading blank and stops without an error at the first non-digit:
    // "14100000" gives 14100000, " 1410000" gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hz);
    (void)end;
    return error == std::errc() ? hz : 0;
}

constexpr const char* historyOffAdvice =
    "; to scan without the history, set BEACONS_HISTORY empty (BEACONS_HISTORY= beacons)";

}  // namespace

Result<std::unique_ptr<history::HistoryStore>> openHistory(
    const Result<history::HistoryLocation>& location, const history::StoreOptions& options) {
    if (!location) {
        return Status::failure(location.message());
    }
    if (!location.value().enabled) {
        return std::unique_ptr<history::HistoryStore>();
    }
    Result<std::unique_ptr<history::HistoryStore>> store =
        history::HistoryStore::open(location.value().path, options);
    if (!store) {
        return Status::failure(store.message() + historyOffAdvice);
    }
    return store;
}

void ScanRecorder::tell(const Status& failure) {
    // Once: a full disk would otherwise say so in every slot.
    if (failureShown_) {
        return;
    }
    // Not reset between scans, so one warning covers everything this recorder serves.
    failureShown_ = true;
    screen_.showWarningLine(failure.message() + recordingGoesOn);
}

void ScanRecorder::scanStarted(std::int64_t cycleStartUtc_ms) {
    // Cleared before anything can fail, so slots cannot be filed under the previous scan.
    scanId_.reset();
    if (store_ == nullptr) {
        return;
    }
    Result<std::int64_t> id = store_->beginScan({cycleStartUtc_ms});
    if (!id) {
        tell(id.status());
        return;
    }
    scanId_ = *id;
}

void ScanRecorder::slotMeasured(const SlotReading& reading) {
    if (store_ == nullptr || !scanId_) {
        return;
    }
    history::SlotRecord slot;
    slot.scanId = *scanId_;
    slot.slotStart = {reading.slotStartUtc_ms};
    slot.reading = {reading.readingUtc_ms};
    slot.band_hz = frequency_Hz(params_.frequency[reading.band]);
    // The reading counts beacons from 0, the row from 1: index 17 is stored as 18.
    slot.beacon = static_cast<int>(reading.beacon) + 1;
    slot.callsign = historyText(params_.callsign[reading.beacon]);
    slot.location = historyText(params_.location[reading.beacon]);
    slot.signal = reading.signal;
    slot.noise = history::noiseFromText(reading.noiseText);
    slot.link = link_;
    slot.clock = clock_;
    slot.audio = reading.audio;
    if (Status recorded = store_->recordSlot(slot); !recorded) {
        tell(recorded);
    }
}

void ScanRecorder::scanEnded(std::int64_t endUtc_ms, history::ScanEnding ending) {
    if (store_ == nullptr || !scanId_) {
        return;
    }
    if (Status s = store_->endScan(*scanId_, {endUtc_ms}, ending); !s) {
        tell(s);
    }
    // Cleared even when the write failed, so a second call records nothing.
    scanId_.reset();
}

}  // namespace beacons
