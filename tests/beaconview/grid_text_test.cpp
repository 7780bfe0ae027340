// The terminal grid: where the figures stand, the colours, the 80 x 25 frame,
// and that nothing from the file reaches the terminal as a control byte.

#include "beaconview/grid_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "beaconview/strength_scale.h"
#include "tests/beaconview/result_fixture.h"

namespace beacons::view {
namespace {

using namespace viewtest;

// Checks the text grid by position: renderGridText's output is split into rows and the figures are
// looked for at fixed columns. withoutSgr() takes out the colour sequences first where widths or
// leftover control bytes are measured, because they take no columns and an ESC that remains after
// it did not come from colouring. fixtureGrid() gives a fresh grid, which some tests damage with
// over-long or hostile values before rendering.
std::string withoutSgr(const std::string& text) {
    return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

// Takes text already stripped of colours, since the bytes of an escape sequence would count as
// columns.
std::size_t columns(const std::string& utf8) {
    std::size_t count = 0;
    for (char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

ResultGrid fixtureGrid() {
    Result<ResultGrid> grid = parseResultFile(fixtureFile());
    EXPECT_TRUE(grid);
    return *grid;
}

// The figures of band b in a beacon row: a blank, then seven columns.
std::string cellAt(const std::string& row, int band) {
    return row.substr(static_cast<std::size_t>(25 + 8 * band), 7);
}

TEST(GridText, EveryCellShowsItsFiguresUnderItsBand) {
    const std::vector<std::string> rows = rowsOf(renderGridText(fixtureGrid(), "x", Colour::Plain));
    // Three rows of headings, 18 beacons and two rows below them.
    ASSERT_EQ(rows.size(), 23u);
    for (int b = 0; b < 5; ++b) {
        // 14100000 becomes 14.100 behind one blank, which fills the seven columns.
        EXPECT_EQ(cellAt(rows[2], b), " " + std::string(bandFrequencies[b]).substr(0, 2) + "." +
                                          std::string(bandFrequencies[b]).substr(2, 3));
    }
    for (int k = 0; k < 18; ++k) {
        const std::string& row = rows[static_cast<std::size_t>(3 + k)];
        // Callsign and location fill 20 columns between them; with four blanks that makes the 24
        // ahead of the cells.
        EXPECT_EQ(row.substr(0, 24), " " + fixtureCallsign(k) + "  " + fixtureLocation(k) + " ");
        for (int b = 0; b < 5; ++b) {
            EXPECT_EQ(cellAt(row, b),
                      " " + twoDigits(fixtureSignal(b, k)) + "/" + fixtureNoise(b, k) + " ");
        }
    }
    EXPECT_EQ(rows[0], " Beacon scan " + fixtureTime(0, 0) + " - " + fixtureTime(4, 17) + "   x");
}

TEST(GridText, FitsEightyColumnsAndTwentyFiveRows) {
    ResultGrid grid = fixtureGrid();
    grid.beacons[0].callsign = std::string(40, 'C');
    grid.beacons[0].location = std::string(40, 'L');
    grid.cells[0][0]->noise = std::string(30, '9');
    grid.cells[1][0]->signal = 123456;
    for (Colour colour : {Colour::Plain, Colour::Sgr}) {
        const std::vector<std::string> rows =
            rowsOf(withoutSgr(renderGridText(grid, std::string(200, 'p'), colour)));
        EXPECT_LE(rows.size(), 24u);
        for (const std::string& row : rows) {
            EXPECT_LE(columns(row), 80u) << row;
        }
    }
}

TEST(GridText, MissingCellsAndSilentReadingsAreMarked) {
    std::array<std::string, 90> lines = fixtureLines();
    lines[18] = "damaged\r\n";                                      // band 2, beacon 1
    // The last five bytes are two of noise, the closing quote, CR and LF; the quote and line end
    // are put back.
    lines[1] = lines[1].substr(0, lines[1].size() - 5) + "\"\r\n";  // band 1, beacon 2: empty N
    lines[2] = lines[2].substr(0, lines[2].size() - 5) + "--\"\r\n";
    const std::vector<std::string> rows =
        rowsOf(renderGridText(*parseResultFile(joined(lines)), "x", Colour::Plain));
    EXPECT_EQ(cellAt(rows[3], 1), "   .   ");
    EXPECT_EQ(cellAt(rows[4], 0), " " + twoDigits(fixtureSignal(0, 1)) + "/   ");
    EXPECT_EQ(cellAt(rows[5], 0), " " + twoDigits(fixtureSignal(0, 2)) + "/-- ");
    // An empty N and -- still count as entries read; only the damaged line is lost.
    EXPECT_NE(rows.back().find("89 of 90 entries read"), std::string::npos);
}

TEST(GridText, PlainHasNoControlSequencesAndColourFollowsTheScale) {
    const ResultGrid grid = fixtureGrid();
    const std::string plain = renderGridText(grid, "x", Colour::Plain);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    const std::string colour = renderGridText(grid, "x", Colour::Sgr);
    EXPECT_EQ(withoutSgr(colour).find('\x1b'), std::string::npos);
    for (int b = 0; b < 5; ++b) {
        for (int k = 0; k < 18; ++k) {
            const std::string figures = twoDigits(fixtureSignal(b, k)) + "/" + fixtureNoise(b, k);
            const std::string sgr = std::string(levelStyle(strengthLevel(fixtureSignal(b, k))).sgr);
            // The colour covers the blank on either side of the figures and is reset directly
            // after them.
            EXPECT_NE(colour.find("\x1b[" + sgr + "m " + figures + " \x1b[0m"), std::string::npos)
                << figures;
        }
    }
}

TEST(GridText, ControlBytesFromTheFileArriveAsGlyphs) {
    ResultGrid grid = fixtureGrid();
    grid.beacons[3].callsign = "\x1b]0;x\x07";
    // 9B is the one-byte form of ESC [. The literal is split because a 2 directly after \x9b would
    // be read as another hex digit.
    grid.beacons[3].location =
        "\x9b"
        "2J\r\n";
    grid.cells[2][3]->noise = "\x1b[";
    grid.bands_mhz[4] = "\x08\x7f";
    for (Colour colour : {Colour::Plain, Colour::Sgr}) {
        // The name shown in the title can hold control bytes too.
        const std::string text = withoutSgr(renderGridText(grid, "name\x1b[2J", colour));
        for (char c : text) {
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
        }
        // DEL is above 20 hex, so the loop does not catch it.
        EXPECT_EQ(text.find('\x7f'), std::string::npos);
        EXPECT_NE(text.find("\u2190]0;x\u2022"), std::string::npos);  // ESC and BEL glyphs
    }
}

}  // namespace
}  // namespace beacons::view
