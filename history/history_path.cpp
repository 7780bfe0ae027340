/*
 * Picks the history's path from the environment; the first usable variable wins, in the order
 * BEACONS_HISTORY, XDG_DATA_HOME, HOME.
 */
#include "history/history_path.h"

namespace beacons::history {

Result<HistoryLocation> historyLocation(const Environment& environment) {
    if (const std::optional<std::string> chosen = environment.get("BEACONS_HISTORY")) {
        // Set but empty differs from unset: it succeeds with `enabled` false, and the other
        // variables are not looked at.
        if (chosen->empty()) {
            return HistoryLocation{};
        }
        return HistoryLocation{true, *chosen};
    }
    // The XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
    const std::optional<std::string> xdg = environment.get("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (xdg && !xdg->empty() && xdg->front() == '/') {
        return HistoryLocation{true, std::filesystem::path(*xdg) / "beacons" / "history.sqlite"};
    }
    const std::optional<std::string> home = environment.get("HOME");
    if (home && !home->empty()) {
        return HistoryLocation{
            true, std::filesystem::path(*home) / ".local" / "share" / "beacons" / "history.sqlite"};
    }
    return Status::failure(
        "no place for the history: set HOME, XDG_DATA_HOME or BEACONS_HISTORY (empty: no history)");
}

}  // namespace beacons::history
