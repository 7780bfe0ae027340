#pragma once
// One slot's reading as the history keeps it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/utc_time.h"
#include "platform/clock/clock_quality.h"

namespace beacons::history {

enum class ScanEnding { Complete, Interrupted, Failed };

// What the slot's audio said; a slot without an audio measurement has none.
struct SlotAudio {
    bool heard = false;
    double confidence = 0.0;  // 0 to 1
    // S/N of the 100 W part: in 2.5 kHz, and in the detector's bandwidth;
    // known only when heard.
    std::optional<double> snr2500_db;
    std::optional<double> snrDetector_db;
    int steps = 0;                        // power steps above the noise, 0 to 4
    double offset_ms = 0.0;               // the keying's start after the slot's ideal start
    bool wrongStation = false;            // another beacon's keying instead
    std::optional<int> identifiedBeacon;  // 1 to 18: whose keying fits best
};

struct SlotRecord {
    std::int64_t scanId = 0;
    UtcTime slotStart;  // the slot's start on the schedule
    UtcTime reading;    // when the noise reading came in
    std::int64_t band_hz = 0;
    int beacon = 0;        // 1 to 18
    std::string callsign;  // UTF-8, trailing blanks removed
    std::string location;
    int signal = 0;
    std::optional<int> noise;           // none: no noise reply ("--")
    std::string link;                   // "/dev/ttyUSB0", "hamlib:1035:/dev/ttyUSB0", "simulation"
    std::optional<ClockQuality> clock;  // none: not read (or a file from before it was kept)
    std::optional<SlotAudio> audio;     // none: no audio measured (or an older file)
};

// N as the history keeps it, from the result entry's noise text: "05" is 5;
// "--" (no reply), an empty text or anything else without digits is none.
std::optional<int> noiseFromText(std::string_view noiseText);

}  // namespace beacons::history
