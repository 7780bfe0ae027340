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
};

// N as the history keeps it, from the result entry's noise text: "05" is 5;
// "--" (no reply), an empty text or anything else without digits is none.
std::optional<int> noiseFromText(std::string_view noiseText);

}  // namespace beacons::history
