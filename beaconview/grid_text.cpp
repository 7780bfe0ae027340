#include "beaconview/grid_text.h"

#include "beaconview/audio_mark.h"
#include "beaconview/cell_text.h"
#include "beaconview/strength_scale.h"
#include "platform/text/cp437.h"

namespace beacons::view {

namespace {

constexpr std::size_t nameColumns = 42;
constexpr std::size_t callsignColumns = 8;
constexpr std::size_t locationColumns = 15;
constexpr std::size_t cellColumns = 7;         // plus one blank before each cell
constexpr std::size_t audioFigureColumns = 5;  // "15/05", a blank, the audio mark

// A CP437 text clipped or filled with blanks to a width.
std::string fitted(std::string_view text, std::size_t width) {
    std::string cell(text.substr(0, width));
    cell.resize(width, ' ');
    return cell;
}

std::string coloured(std::string_view text, int level, Colour colour) {
    if (colour == Colour::Plain || level < 0) {
        return std::string(text);
    }
    return "\x1b[" + std::string(levelStyle(level).sgr) + "m" + std::string(text) + "\x1b[0m";
}

// " 15/05 ": the figures with a blank before, filled to the cell's width.
// In a grid with audio, "15/05 3": the figures, a blank and the audio mark,
// in every cell so that the figures stay in line.
std::string cellBlock(const std::optional<ResultEntry>& cell,
                      const std::optional<history::SlotAudio>& audio, bool withAudio) {
    std::string figures = cellFigures(cell);
    if (withAudio) {
        return fitted(cell ? figures : "  " + figures, audioFigureColumns) + " " +
               audioCharacter(summaryOf(audio));
    }
    if (!cell) {
        return fitted("   " + figures, cellColumns);
    }
    return fitted(figures.size() < cellColumns ? " " + figures : figures, cellColumns);
}

std::string headerRow(const ResultGrid& grid) {
    std::string row = " " + fitted("Beacon", callsignColumns) + fitted("Location", locationColumns);
    for (const std::string& band : grid.bands_mhz) {
        row += " " + cp437ToUtf8(fitted(band.empty() ? "  ?" : " " + band, cellColumns));
    }
    return row + " MHz\n";
}

std::string beaconRow(const ResultGrid& grid, std::size_t beacon, Colour colour,
                      const std::string& path, bool withAudio) {
    const BeaconLabel& label = grid.beacons[beacon];
    std::string row = " " + cp437ToUtf8(fitted(label.callsign, callsignColumns - 1)) + " " +
                      cp437ToUtf8(fitted(label.location, locationColumns - 1)) + " ";
    for (std::size_t band = 0; band < bandTotal; ++band) {
        const std::optional<ResultEntry>& cell = grid.cells[band][beacon];
        const int level = cell ? strengthLevel(cell->signal) : -1;
        row += " " + coloured(cp437ToUtf8(cellBlock(cell, grid.audio[band][beacon], withAudio)),
                              level, colour);
    }
    return row + path + "\n";
}

std::string legendRows(const ResultGrid& grid, Colour colour) {
    std::string rows;
    if (colour == Colour::Sgr) {
        rows += " S scale:";
        for (int level = 0; level < strengthLevels; ++level) {
            rows += " " +
                    coloured(fitted(" " + std::string(levelStyle(level).legend), 7), level, colour);
        }
        rows += "\n";
    }
    rows += " S/N as read; -- no noise reply; . not in the file; " +
            std::to_string(grid.entriesRead) + " of " + std::to_string(entryTotal) +
            " entries read\n";
    if (hasAudio(grid)) {
        rows += " " + std::string(audioLegend) + "\n";
    }
    return rows;
}

}  // namespace

std::string renderGridText(const ResultGrid& grid, std::string_view sourceName, Colour colour,
                           const std::array<std::string, beaconTotal>& beaconPaths) {
    std::string name = printableName(sourceName);
    if (name.size() > nameColumns) {  // the end of a long path says most
        name = "..." + name.substr(name.size() - (nameColumns - 3));
    }
    const bool withAudio = hasAudio(grid);
    std::string text = " Beacon scan " + timeSpan(grid) + "   " + name + "\n\n";
    text += headerRow(grid);
    for (std::size_t beacon = 0; beacon < beaconTotal; ++beacon) {
        text += beaconRow(grid, beacon, colour, beaconPaths[beacon], withAudio);
    }
    // The audio's legend line takes the blank's place: 24 rows still.
    text += (withAudio ? "" : "\n") + legendRows(grid, colour);
    return text;
}

}  // namespace beacons::view
