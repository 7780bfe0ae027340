#pragma once
// The history's rows for spreadsheets and scripts: CSV (RFC 4180, a header
// line, CRLF line ends) and JSON Lines (one object per row). Times are UTC
// texts; N, the clock's and the audio's figures are empty / null where not
// known (no audio measured: every audio field).

#include <string>
#include <string_view>

#include "history/slot_record.h"

namespace beacons::view {

extern const char* const csvHeader;  // with its line end
std::string csvLine(const history::SlotRecord& slot);
std::string jsonLine(const history::SlotRecord& slot);

// A JSON string literal, quotes included; control characters escaped.
std::string jsonString(std::string_view utf8);

}  // namespace beacons::view
