/*
 * Finds the history rows that belong to a grid's cells and copies their audio over. One function
 * reads the rows of the last hour before the newest time in the history; the other keeps those of
 * the newest scan and matches each to a cell by band, beacon and reading. Rows that match no cell
 * are passed over, so the grid may end up with audio in some cells or none.
 */
#include "beaconview/grid_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/text_rules.h"
#include "platform/text/cp437.h"

namespace beacons::view {

namespace {

constexpr std::int64_t bandTolerance_hz = 500'000;
// A scan of 90 slots lasts about a quarter of an hour; an hour before its
// last slot holds all of it.
constexpr std::int64_t scanReach_ms = 3'600'000;

// Returns the first column near enough to the row's frequency: a label of 14 becomes 14,000,000 Hz
// and takes a row at 14,100,000. Labels that do not start with a number are skipped.
std::optional<std::size_t> bandOf(const ResultGrid& grid, std::int64_t band_hz) {
    for (std::size_t b = 0; b < bandTotal; ++b) {
        const std::string& mhz = grid.bands_mhz[b];
        if (mhz.empty()) {
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(mhz.c_str(), &end);
        if (end == mhz.c_str()) {
            continue;
        }
        if (std::llabs(std::llround(value * 1e6) - band_hz) <= bandTolerance_hz) {
            return b;
        }
    }
    return std::nullopt;
}

// Guards against a file and a history that hold different scans: audio is taken only if the
// figures agree too. The cell's callsign is CP437 and must be converted before it is compared.
bool sameReading(const ResultEntry& cell, const history::SlotRecord& row) {
    return cell.signal == row.signal && history::noiseFromText(cell.noise) == row.noise &&
           equalsIgnoringCase(trimTrailingBlanks(cp437ToUtf8(cell.callsign)),
                              trimTrailingBlanks(row.callsign));
}

}  // namespace

void attachAudio(ResultGrid& grid, const std::vector<history::SlotRecord>& latest) {
    // A pass of its own, since the newest scan must be known before a row can be judged.
    std::int64_t newestScan = 0;
    for (const history::SlotRecord& row : latest) {
        newestScan = std::max(newestScan, row.scanId);
    }
    for (const history::SlotRecord& row : latest) {
        if (row.scanId != newestScan || !row.audio || row.beacon < 1 ||
            row.beacon > static_cast<int>(beaconTotal)) {
            continue;
        }
        const std::optional<std::size_t> band = bandOf(grid, row.band_hz);
        const auto beacon = static_cast<std::size_t>(row.beacon - 1);
        // The order matters: the band must be found before the cell is looked up, and the cell
        // must exist before it is compared.
        if (!band || !grid.cells[*band][beacon] || !sameReading(*grid.cells[*band][beacon], row)) {
            continue;
        }
        grid.audio[*band][beacon] = row.audio;
    }
}

std::vector<history::SlotRecord> lastScanRows(history::HistoryReader& reader) {
    Result<std::optional<history::TimeRange>> range = reader.range({});
    if (!range || !range.value()) {
        return {};
    }
    history::SlotFilter filter;
    // An earlier scan may also fall within this hour; attachAudio drops its rows by their scan
    // number.
    filter.since = history::UtcTime{range.value()->last.unix_ms - scanReach_ms};
    Result<std::vector<history::SlotRecord>> rows = reader.latest(filter);
    return rows ? *rows : std::vector<history::SlotRecord>{};
}

}  // namespace beacons::view
