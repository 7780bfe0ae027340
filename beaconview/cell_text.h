#pragma once
// How one cell reads, in the terminal grid and in the picture alike.

#include <optional>
#include <string>

#include "beaconview/result_file.h"

namespace beacons::view {

// "15/05", "15/--" (no noise reply), "15/" (an empty N), "?/05" (no S
// figure); "." for an entry that is not in the file. CP437, as in the file.
std::string cellFigures(const std::optional<ResultEntry>& cell);

// The scan's first and last time stamps, "12:00:04 - 12:15:44", or
// "time not recorded".
std::string timeSpan(const ResultGrid& grid);

// Printable ASCII only: a host file name may hold anything, and a terminal
// must not receive it raw.
std::string printableName(std::string_view name);

}  // namespace beacons::view
