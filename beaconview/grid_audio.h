#pragma once
// The result file carries no audio; the history does. The grid takes each
// cell's audio from the history's newest scan, where that scan's row is the
// cell's very reading (same beacon, band, callsign, S and N).

#include <vector>

#include "beaconview/result_file.h"
#include "history/history_reader.h"

namespace beacons::view {

// latest: the newest row of each band and beacon; only the rows of the
// newest scan among them are used.
void attachAudio(ResultGrid& grid, const std::vector<history::SlotRecord>& latest);

// The newest rows of the history's last scan, read to attach them; none when
// there is no history to read (the grid is shown without audio then).
std::vector<history::SlotRecord> lastScanRows(history::HistoryReader& reader);

}  // namespace beacons::view
