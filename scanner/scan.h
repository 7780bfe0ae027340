#pragma once
// The timed scan: 5 bands x 18 beacons on the slot clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "audio/capture/slot_capture.h"
#include "history/slot_record.h"
#include "params/parameter_set.h"
#include "platform/clock/clock.h"
#include "platform/common/status.h"
#include "platform/common/stop_request.h"
#include "platform/text/text_screen.h"
#include "scanner/result_table.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

// One slot's readings as soon as its noise reading is known, or, with audio,
// once its audio is measured too (early in the next slot).
struct SlotReading {
    std::size_t band = 0;    // 0 to 4
    std::size_t beacon = 0;  // 0 to 17
    int signal = 0;
    std::string noiseText;             // as the entry ends: "05", "--", ""
    std::int64_t slotStartUtc_ms = 0;  // the slot's ten-second boundary
    std::int64_t readingUtc_ms = 0;    // when the noise reading came in
    // None when the scan has no audio source.
    std::optional<history::SlotAudio> audio;
};

// Told of the scan's progress while it runs (the history listens).
class ScanObserver {
  public:
    virtual ~ScanObserver() = default;
    // The cycle start has come; the first slot begins.
    virtual void scanStarted(std::int64_t cycleStartUtc_ms) = 0;
    // Called before the slot's end is waited for: it must not take long.
    virtual void slotMeasured(const SlotReading& reading) = 0;
};

// What the scan's audio said of the clock: the median keying offset over its
// heard slots (later is positive: this clock is ahead of the beacons').
struct AudioClockReading {
    double medianOffset_ms = 0.0;
    std::size_t heardSlots = 0;
};

struct ScanOptions {
    // A warning shown on a free row above the start message (empty: none).
    std::string notice;
    // The clock's warning, on its own free row above the notice (empty: none).
    std::string clockNotice;
    // Asked between the steps of every slot; a stop ends the scan.
    StopRequest* stop = nullptr;
    ScanObserver* observer = nullptr;
    // The receiver's audio, measured per slot; none: S-meter readings only.
    audio::SlotCapture* audio = nullptr;
    // Why the audio source named could not be opened (empty: no problem).
    std::string audioNotice;
    // Set at the scan's end when heard slots gave the clock's offset; left
    // alone otherwise.
    std::optional<AudioClockReading>* audioClock = nullptr;
    // A scan after another: the screen's clear keeps the earlier one in the
    // terminal's scrollback.
    bool keepEarlierScans = false;
};

// Fills the table and shows every entry while it is measured. Readings never
// end the scan; only a link failure (a port that cannot be opened, a device
// that vanished) or a stop request comes back as a failure. An entry is put
// in the table only when its slot is complete, so a scan cut short leaves
// the entries it did not finish empty.
Status runScan(const ParameterSet& params, const TransceiverCommands& commands, SerialLink& link,
               TextScreen& screen, Clock& clock, ResultTable& table,
               const ScanOptions& options = {});

// The free rows above the start message of row 8, one notice each, so that
// none runs into another (on a terminal each is cut to its row; on standard
// error it goes whole, up to noticeLimit_chars).
inline constexpr int clockNoticeRow = 2;  // the clock's state
inline constexpr int noticeRow = 5;       // the printer's warning
inline constexpr int skippedOperationsRow = 6;
inline constexpr int linkModelRow = 7;
inline constexpr std::size_t noticeLimit_chars = 3 * 80 - 2;
// The audio source's failure to open: row 4, one line.
inline constexpr int audioNoticeRow = 4;
inline constexpr std::size_t audioNoticeLimit_chars = 80 - 2;
// A scan whose heard beacons' keying is off by more than this (the median
// over its heard slots) says that the clock is off.
inline constexpr double audioClockLimit_ms = 100.0;

// The clock's state by the beacons' keying in a scan before, for the next
// scan's clock notice: none when the offset is within the limit.
std::optional<std::string> audioClockWarning(const AudioClockReading& reading);
inline constexpr std::size_t clockNoticeLimit_chars = 2 * 80 - 2;

}  // namespace beacons
