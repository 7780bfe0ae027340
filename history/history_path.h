#pragma once
// Where the history lives: $XDG_DATA_HOME/beacons/history.sqlite (with
// ~/.local/share for an unset XDG_DATA_HOME); BEACONS_HISTORY moves it, and an
// empty BEACONS_HISTORY turns the history off.

#include <filesystem>
#include <optional>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons::history {

struct HistoryLocation {
    bool enabled = false;
    std::filesystem::path path;  // when enabled
};

// Fails only when nothing names a place for it (no HOME, no XDG_DATA_HOME).
Result<HistoryLocation> historyLocation(const Environment& environment);

}  // namespace beacons::history
