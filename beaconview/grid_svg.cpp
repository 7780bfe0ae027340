/*
 * Draws a result grid as one SVG string, put together from top to bottom: background, title, band
 * labels, a row for each beacon, and the legend. Positions all come from the pixel constants, so
 * labels, cells and legend stay in line when one of them changes. Texts from the result file are
 * turned from CP437 into UTF-8 first and escaped when they are put into an element. Shapes are
 * written before the text that lies on them, as SVG paints in document order.
 */
#include "beaconview/grid_svg.h"

#include "beaconview/audio_mark.h"
#include "beaconview/cell_text.h"
#include "beaconview/strength_scale.h"
#include "platform/text/cp437.h"

namespace beacons::view {

namespace {

constexpr int margin_px = 20;
constexpr int labelWidth_px = 230;
constexpr int cellWidth_px = 90;
constexpr int cellHeight_px = 28;
constexpr int titleBaseline_px = 34;
constexpr int headerBaseline_px = 70;
constexpr int gridTop_px = 80;
constexpr int legendGap_px = 24;
constexpr int legendHeight_px = 22;
constexpr int legendWidth_px = 70;

// The sizes from here on follow from those above and from the numbers of bands and beacons, so a
// new cell size moves the legend and resizes the page by itself.
constexpr int gridWidth_px = labelWidth_px + cellWidth_px * static_cast<int>(bandTotal);
constexpr int gridBottom_px = gridTop_px + cellHeight_px * static_cast<int>(beaconTotal);
constexpr int legendTop_px = gridBottom_px + legendGap_px;
constexpr int width_px = 2 * margin_px + gridWidth_px;
// Three gaps below the scale: one down to the line about the cells, one to the audio line and one
// as the bottom margin. The audio line's room is kept even when the grid has no audio.
constexpr int height_px = legendTop_px + legendHeight_px + 3 * legendGap_px;

// Starts with a blank so that calls can be chained straight after an element's name. The value is
// escaped here and must not be escaped before, or its ampersands would be escaped twice.
std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + escapeXml(value) + "\"";
}

std::string attribute(std::string_view name, int value) {
    return attribute(name, std::to_string(value));
}

std::string textElement(int x, int y, std::string_view cls, std::string_view utf8,
                        std::string_view anchor = "start") {
    return "<text" + attribute("class", cls) + attribute("x", x) + attribute("y", y) +
           attribute("text-anchor", anchor) + ">" + escapeXml(utf8) + "</text>\n";
}

// A rule in this sheet wins over a fill attribute on the element. Text with a colour of its own
// therefore carries it in a style attribute; a plain fill would leave it #dddddd.
std::string style() {
    return "<style>\n"
           "text { font-family: 'DejaVu Sans Mono', monospace; font-size: 14px; fill: #dddddd; }\n"
           "text.title { font-size: 18px; }\n"
           "text.band { font-size: 13px; }\n"
           "text.figures, text.scale { font-size: 15px; }\n"
           "rect.missing { fill: none; stroke: #555555; stroke-dasharray: 3 3; }\n"
           "text.audio { font-size: 11px; font-weight: bold; }\n"
           "</style>\n";
}

std::string bandLabels(const ResultGrid& grid) {
    std::string out;
    for (std::size_t band = 0; band < bandTotal; ++band) {
        // The middle of the column, to go with the middle anchor: band 0 gives 20 + 230 + 0 + 45 =
        // 295.
        const int x =
            margin_px + labelWidth_px + cellWidth_px * static_cast<int>(band) + cellWidth_px / 2;
        const std::string& mhz = grid.bands_mhz[band];
        out += textElement(x, headerBaseline_px, "band",
                           mhz.empty() ? "?" : cp437ToUtf8(mhz) + " MHz", "middle");
    }
    return out;
}

// The audio's mark in the cell's top right corner: the same character as on
// the terminal.
std::string audioMark(const std::optional<history::SlotAudio>& audio, int x, int y,
                      std::string_view textColour) {
    if (!audio) {
        return "";
    }
    // The mark goes in unescaped: with audio present it is a digit, x or an exclamation mark, none
    // of which XML reserves.
    return "<text" + attribute("class", "audio") + attribute("x", x + cellWidth_px - 5) +
           attribute("y", y + 12) + attribute("text-anchor", "end") +
           attribute("style", "fill: " + std::string(textColour)) + ">" +
           std::string(1, audioCharacter(summaryOf(audio))) + "</text>\n";
}

std::string cellElements(const ResultGrid& grid, std::size_t band, std::size_t beacon) {
    const std::optional<ResultEntry>& cell = grid.cells[band][beacon];
    // Top left corner of the cell: band 1 and beacon 2, counted from 0, give x = 20 + 230 + 90 =
    // 340 and y = 80 + 56 = 136.
    const int x = margin_px + labelWidth_px + cellWidth_px * static_cast<int>(band);
    const int y = gridTop_px + cellHeight_px * static_cast<int>(beacon);
    std::string rect = "<rect" + attribute("class", cell ? "cell" : "cell missing") +
                       attribute("data-band", static_cast<int>(band) + 1) +
                       attribute("data-beacon", static_cast<int>(beacon) + 1);
    // Stays in use for the dot of an entry that is not in the file.
    std::string_view textColour = "#888888";
    if (cell) {
        const LevelStyle& level = levelStyle(strengthLevel(cell->signal));
        // A cell may be read and still have no S figure; data-s is then left out while data-n and
        // the fill are written.
        if (cell->signal) {
            rect += attribute("data-s", *cell->signal);
        }
        rect += attribute("data-n", cp437ToUtf8(cell->noise)) + attribute("fill", level.fill);
        textColour = level.textColour;
    }
    const std::optional<history::SlotAudio>& audio = grid.audio[band][beacon];
    if (audio) {
        // The steps are written as the history has them, whereas the visible mark is clamped to 0
        // to 4 and shows them only for a heard slot.
        rect += attribute("data-heard", audio->heard ? 1 : 0) +
                attribute("data-steps", audio->steps) +
                attribute("data-wrong", audio->wrongStation ? 1 : 0);
    }
    // One pixel is left free on each side, so neighbouring cells stand two pixels apart.
    rect += attribute("x", x + 1) + attribute("y", y + 1) + attribute("width", cellWidth_px - 2) +
            attribute("height", cellHeight_px - 2) + "/>\n";
    return rect + "<text" + attribute("class", "figures") + attribute("x", x + cellWidth_px / 2) +
           attribute("y", y + cellHeight_px - 9) + attribute("text-anchor", "middle") +
           attribute("style", "fill: " + std::string(textColour)) + ">" +
           escapeXml(cp437ToUtf8(cellFigures(cell))) + "</text>\n" +
           audioMark(audio, x, y, textColour);
}

std::string beaconRow(const ResultGrid& grid, std::size_t beacon) {
    const BeaconLabel& label = grid.beacons[beacon];
    // The same height as the figures in the cells, 9 pixels above the row's lower edge: row 0
    // gives 80 + 28 - 9 = 99. Change both together.
    const int baseline = gridTop_px + cellHeight_px * static_cast<int>(beacon) + cellHeight_px - 9;
    std::string out = textElement(margin_px, baseline, "callsign", cp437ToUtf8(label.callsign));
    out += textElement(margin_px + 80, baseline, "location", cp437ToUtf8(label.location));
    for (std::size_t band = 0; band < bandTotal; ++band) {
        out += cellElements(grid, band, beacon);
    }
    return out;
}

std::string legend(const ResultGrid& grid) {
    std::string out = textElement(margin_px, legendTop_px + 16, "legend", "S scale");
    for (int level = 0; level < strengthLevels; ++level) {
        const LevelStyle& style = levelStyle(level);
        // Boxes are 70 wide with 6 between them, so level 2 starts at 20 + 80 + 152 = 252.
        const int x = margin_px + 80 + (legendWidth_px + 6) * level;
        out += "<rect" + attribute("class", "scale") + attribute("x", x) +
               attribute("y", legendTop_px) + attribute("width", legendWidth_px) +
               attribute("height", legendHeight_px) + attribute("fill", style.fill) + "/>\n";
        out += "<text" + attribute("class", "scale") + attribute("x", x + legendWidth_px / 2) +
               attribute("y", legendTop_px + 16) + attribute("text-anchor", "middle") +
               attribute("style", "fill: " + std::string(style.textColour)) + ">" +
               escapeXml(style.legend) + "</text>\n";
    }
    out += textElement(margin_px, legendTop_px + legendHeight_px + legendGap_px, "legend",
                       "Cells: S/N as read; -- no noise reply; . not in the file; " +
                           std::to_string(grid.entriesRead) + " of " + std::to_string(entryTotal) +
                           " entries read");
    if (hasAudio(grid)) {
        out += textElement(margin_px, legendTop_px + legendHeight_px + 2 * legendGap_px, "legend",
                           audioLegend);
    }
    return out;
}

}  // namespace

// Looks at single bytes, which is enough for UTF-8: the bytes of a longer character are all 0x80
// or above and cannot be mistaken for one of the five.
std::string escapeXml(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string renderGridSvg(const ResultGrid& grid, std::string_view sourceName) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox has the same size as the page, so one unit in the constants is one pixel at the
    // natural size.
    svg +=
        "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attribute("width", width_px) +
        attribute("height", height_px) +
        attribute("viewBox", "0 0 " + std::to_string(width_px) + " " + std::to_string(height_px)) +
        ">\n";
    svg += style();
    svg += "<rect" + attribute("width", "100%") + attribute("height", "100%") +
           attribute("fill", "#111111") + "/>\n";
    // Both filters are needed: printableName replaces control and non-ASCII bytes but lets an
    // ampersand or an angle bracket through, and textElement escapes those.
    svg += textElement(margin_px, titleBaseline_px, "title",
                       "Beacon scan " + timeSpan(grid) + "   " + printableName(sourceName));
    svg += bandLabels(grid);
    for (std::size_t beacon = 0; beacon < beaconTotal; ++beacon) {
        svg += beaconRow(grid, beacon);
    }
    svg += legend(grid);
    return svg + "</svg>\n";
}

}  // namespace beacons::view
