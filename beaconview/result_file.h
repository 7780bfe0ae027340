#pragma once
// Reading a result file as the scanner writes it: 90 lines, band by band and
// beacon 1 to 18 within a band, each a double quote, the entry, a double
// quote and a line end. Pure: bytes in, a grid out.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common/status.h"

namespace beacons::view {

inline constexpr std::size_t bandTotal = 5;
inline constexpr std::size_t beaconTotal = 18;
inline constexpr std::size_t entryTotal = bandTotal * beaconTotal;

// One entry taken apart. Texts are CP437 as in the file, trailing blanks
// removed.
struct ResultEntry {
    std::string callsign;
    std::string location;
    std::string frequency_MHz;  // "14.100"
    std::string timeStamp;      // "hh:mm:ss", empty when the entry has none
    std::optional<int> signal;  // S; missing when the entry carries no digits
    std::string noise;          // N as written: "05", "--" (no reply) or empty
};

// The fields of one entry (the text between the quotes), found from the
// " MHz" and "S-Meter S/N:" markers so that callsigns and locations longer
// than their usual widths still come apart. Nothing when the markers are not
// there.
std::optional<ResultEntry> parseResultEntry(std::string_view entry);

struct BeaconLabel {
    std::string callsign;
    std::string location;
};

struct ResultGrid {
    // cells[b][k]: band b + 1, beacon k + 1; empty where the line is missing
    // or could not be read.
    std::array<std::array<std::optional<ResultEntry>, beaconTotal>, bandTotal> cells{};
    // Each beacon's callsign and location from its first entry that reads.
    std::array<BeaconLabel, beaconTotal> beacons{};
    // Each band's frequency from its first entry that reads.
    std::array<std::string, bandTotal> bands_MHz{};
    std::string firstTimeStamp;  // of the first entry in the file that has one
    std::string lastTimeStamp;   // of the last one
    std::size_t entriesRead = 0;
    std::size_t linesInFile = 0;
};

// The grid of a whole file. Lines that cannot be read leave their cells
// empty; a file with no readable entry at all is not a result file.
Result<ResultGrid> parseResultFile(std::string_view bytes);

}  // namespace beacons::view
