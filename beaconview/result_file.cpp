/*
 * Reads a scan's result file into a grid of bands by beacons, where a line's position alone
 * decides its cell. Lines are split first, then each is unquoted and parsed, and unreadable ones
 * leave their cell empty. Labels and time stamps are gathered on the way.
 */
#include "beaconview/result_file.h"

#include <vector>

namespace beacons::view {

namespace {

std::vector<std::string_view> splitLines(std::string_view bytes) {
    // The views point into bytes, which must outlive them. Blank lines are kept because they count
    // as positions, but a final newline adds none.
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

void takeLabels(ResultGrid& grid, std::size_t band, std::size_t beacon, const ResultEntry& entry) {
    BeaconLabel& label = grid.beacons[beacon];
    // Callsign and location are taken together, from the first entry that has either.
    if (label.callsign.empty() && label.location.empty()) {
        label.callsign = entry.callsign;
        label.location = entry.location;
    }
    if (grid.bands_mhz[band].empty()) {
        grid.bands_mhz[band] = entry.frequency_mhz;
    }
}

}  // namespace

Result<ResultGrid> parseResultFile(std::string_view bytes) {
    ResultGrid grid;
    const std::vector<std::string_view> lines = splitLines(bytes);
    grid.linesInFile = lines.size();
    for (std::size_t n = 0; n < lines.size() && n < entryTotal; ++n) {
        const std::optional<std::string_view> quoted = quotedEntry(lines[n]);
        if (!quoted) {
            continue;
        }
        std::optional<ResultEntry> entry = parseResultEntry(*quoted);
        if (!entry) {
            continue;
        }
        // With 18 beacons to a band, n = 19 gives band 1, beacon 1.
        const std::size_t band = n / beaconTotal;
        const std::size_t beacon = n % beaconTotal;
        takeLabels(grid, band, beacon, *entry);
        if (!entry->timeStamp.empty()) {
            if (grid.firstTimeStamp.empty()) {
                grid.firstTimeStamp = entry->timeStamp;
            }
            grid.lastTimeStamp = entry->timeStamp;
        }
        // Moves the entry out, so labels and time stamps have to be taken before this.
        grid.cells[band][beacon] = std::move(entry);
        ++grid.entriesRead;
    }
    if (grid.entriesRead == 0) {
        return Status::failure("not a result file: no line holds a scan entry");
    }
    return grid;
}

bool hasAudio(const ResultGrid& grid) {
    for (const auto& band : grid.audio) {
        for (const std::optional<history::SlotAudio>& cell : band) {
            if (cell) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace beacons::view
