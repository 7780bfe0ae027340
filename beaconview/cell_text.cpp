/*
 * Builds short display texts from the arguments alone; the functions share no state and can be
 * called in any order.
 */
#include "beaconview/cell_text.h"

namespace beacons::view {

std::string cellFigures(const std::optional<ResultEntry>& cell) {
    if (!cell) {
        return ".";
    }
    const std::string signal = cell->signal ? std::to_string(*cell->signal) : "?";
    std::string figures = signal.size() == 1 ? "0" + signal : signal;
    return figures + "/" + cell->noise;
}

std::string timeSpan(const ResultGrid& grid) {
    if (grid.firstTimeStamp.empty()) {
        return "time not recorded";
    }
    return grid.firstTimeStamp + " - " + grid.lastTimeStamp;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two question marks.
std::string printableName(std::string_view name) {
    std::string shown;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return shown;
}

}  // namespace beacons::view
