#pragma once
// Reading a result file as the scanner writes it: 90 lines, band by band and
// beacon 1 to 18 within a band, each a double quote, the entry, a double
// quote and a line end. Pure: bytes in, a grid out.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "history/slot_record.h"
#include "platform/common/status.h"
#include "results/result_line.h"

namespace beacons::view {

inline constexpr std::size_t bandTotal = bandCount;
inline constexpr std::size_t beaconTotal = beaconCount;
inline constexpr std::size_t entryTotal = resultEntryCount;

using beacons::parseResultEntry;
using beacons::ResultEntry;

struct BeaconLabel {
    std::string callsign;
    std::string location;
};

struct ResultGrid {
    // cells[b][k]: band b + 1, beacon k + 1; empty where the line is missing
    // or could not be read.
    std::array<std::array<std::optional<ResultEntry>, beaconTotal>, bandTotal> cells{};
    // What each cell's slot sounded like: the file has no audio, the history
    // may (attachAudio); none where no audio was measured.
    std::array<std::array<std::optional<history::SlotAudio>, beaconTotal>, bandTotal> audio{};
    // Each beacon's callsign and location from its first entry that reads.
    std::array<BeaconLabel, beaconTotal> beacons{};
    // Each band's frequency from its first entry that reads.
    std::array<std::string, bandTotal> bands_mhz{};
    std::string firstTimeStamp;  // of the first entry in the file that has one
    std::string lastTimeStamp;   // of the last one
    std::size_t entriesRead = 0;
    std::size_t linesInFile = 0;
};

// The grid of a whole file. Lines that cannot be read leave their cells
// empty; a file with no readable entry at all is not a result file.
Result<ResultGrid> parseResultFile(std::string_view bytes);

// True when some cell has audio.
bool hasAudio(const ResultGrid& grid);

}  // namespace beacons::view
