#pragma once
// beaconview's history command line: --history, --beacon CALL, --csv, --json
// and --map PICTURE, with --since, --band and --svg.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/utc_time.h"
#include "platform/common/status.h"

namespace beacons::view {

enum class HistoryView { Heat, Beacon, Csv, Json, Map };

struct Since {
    std::optional<std::int64_t> ago_ms;    // "24h", "7d"
    std::optional<history::UtcTime> date;  // "2026-12-20", "2026-12-20T06:00"
};

struct HistoryOptions {
    HistoryView view = HistoryView::Heat;
    Since since{std::int64_t{86'400'000}, std::nullopt};
    std::optional<std::int64_t> band_hz;
    std::string callsign;  // Beacon
    std::string svgPath;   // Heat or Beacon as a picture; "-" for stdout
    std::string mapPath;   // Map; "-" for stdout
};

// True when the arguments ask for the history rather than a result file.
bool asksForHistory(const std::vector<std::string>& args);

Result<HistoryOptions> parseHistoryOptions(const std::vector<std::string>& args);

// "24h", "90m", "7d" as milliseconds; none for anything else.
std::optional<std::int64_t> parseDuration(std::string_view text);

}  // namespace beacons::view
