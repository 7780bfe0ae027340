// The SVG picture: every cell against the fixture, read back from the SVG
// text, and the whole document rendered by rsvg-convert to prove it is a
// valid image, with hostile callsigns included.

#include "beaconview/grid_svg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "beaconview/strength_scale.h"
#include "tests/beaconview/result_fixture.h"
#include "tests/platform/temp_dir.h"

namespace beacons::view {
namespace {

using namespace viewtest;

// Reads the SVG picture back as text and compares it with the fixture, then has rsvg-convert draw
// it. cellsOf() turns the SVG into SvgCell records keyed by band and beacon, both counted from 1,
// while the grid and the fixture count from 0. renderPng() writes the SVG into a directory, runs
// the converter and returns its status with the PNG. The last test feeds it half a document, which
// shows that a zero status means something.
struct SvgCell {
    std::string cls, s, n, fill, figures;
};

// Cells by (band, beacon), as the SVG text holds them.
std::map<std::pair<int, int>, SvgCell> cellsOf(const std::string& svg) {
    // A missing cell has no data-s, data-n or fill, so these groups are optional and come out as
    // empty strings. The figures must follow their rectangle on the next line, or the cell is not
    // found.
    static const std::regex cell(
        "<rect class=\"([a-z ]+)\" data-band=\"(\\d)\" data-beacon=\"(\\d+)\""
        "(?: data-s=\"(\\d+)\")?(?: data-n=\"([^\"]*)\" fill=\"(#[0-9a-f]{6})\")?[^>]*/>\n"
        "<text class=\"figures\"[^>]*>([^<]*)</text>");
    std::map<std::pair<int, int>, SvgCell> cells;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        // A second cell at the same place would overwrite the first, so 90 entries mean 90
        // different places.
        cells[{std::stoi(m[2]), std::stoi(m[3])}] = {m[1], m[4], m[5], m[6], m[7]};
    }
    return cells;
}

// rsvg-convert's exit status; the PNG lands in png.
int renderPng(const std::string& svg, const std::filesystem::path& dir, std::string& png) {
    testing::writeFile(dir / "grid.svg", svg);
    // Messages go to the file err, which the failing assertion prints.
    const std::string command = "rsvg-convert -o '" + (dir / "grid.png").string() + "' '" +
                                (dir / "grid.svg").string() + "' 2>'" + (dir / "err").string() +
                                "'";
    const int status = std::system(command.c_str());
    png = testing::readBytes(dir / "grid.png");
    return status;
}

TEST(GridSvg, CellsMatchTheFile) {
    std::array<std::string, 90> lines = fixtureLines();
    // Entries run band by band, 18 to a band: 40 = 2 * 18 + 4, so this is band index 2, beacon
    // index 4.
    lines[40] = "damaged\r\n";
    const std::string svg = renderGridSvg(*parseResultFile(joined(lines)), "a:\\BEACON.TXT");
    const auto cells = cellsOf(svg);
    ASSERT_EQ(cells.size(), 90u);
    for (int b = 0; b < 5; ++b) {
        EXPECT_NE(
            svg.find(">" +
                     frequencyField("FA000" + std::string(bandFrequencies[b]) + ";").substr(0, 6) +
                     " MHz</text>"),
            std::string::npos);
        for (int k = 0; k < 18; ++k) {
            SCOPED_TRACE(std::to_string(b) + "/" + std::to_string(k));
            const SvgCell& cell = cells.at({b + 1, k + 1});
            if (b * 18 + k == 40) {
                EXPECT_EQ(cell.cls, "cell missing");
                EXPECT_EQ(cell.figures, ".");
                continue;
            }
            EXPECT_EQ(cell.cls, "cell");
            EXPECT_EQ(cell.s, std::to_string(fixtureSignal(b, k)));
            EXPECT_EQ(cell.n, fixtureNoise(b, k));
            EXPECT_EQ(cell.fill, levelStyle(strengthLevel(fixtureSignal(b, k))).fill);
            EXPECT_EQ(cell.figures, twoDigits(fixtureSignal(b, k)) + "/" + fixtureNoise(b, k));
        }
    }
    EXPECT_NE(svg.find(fixtureTime(0, 0) + " - " + fixtureTime(4, 17)), std::string::npos);
    for (int level = 0; level < strengthLevels; ++level) {
        EXPECT_NE(svg.find(">" + escapeXml(levelStyle(level).legend) + "</text>"),
                  std::string::npos);
    }
}

TEST(GridSvg, EscapesMarkupAndRendersToPng) {
    ResultGrid grid = *parseResultFile(fixtureFile());
    grid.beacons[0].callsign = "A&B<C>\"'";
    grid.beacons[1].callsign = "\x1b\x07\x01\x9b";  // control glyphs and a CP437 letter
    grid.beacons[2].location = "</text><script>";
    grid.cells[0][3]->noise = "<&>";
    const std::string svg = renderGridSvg(grid, "file&<name>");
    EXPECT_NE(svg.find(">A&amp;B&lt;C&gt;&quot;&apos;</text>"), std::string::npos);
    // The bytes are shown as CP437 glyphs: 1B is a left arrow, 07 a bullet, 01 a smiling face and
    // 9B a cent sign.
    EXPECT_NE(svg.find(">\u2190\u2022\u263a\u00a2</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<script>"), std::string::npos);
    // In the attribute a bare < or & would also make the XML ill-formed.
    EXPECT_EQ(cellsOf(svg).at({1, 4}).n, "&lt;&amp;&gt;");
    for (char c : svg) {
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    }

    testing::TempDir dir;
    std::string png;
    ASSERT_EQ(renderPng(svg, dir.path(), png), 0)
        << "rsvg-convert (librsvg2-bin): " << testing::readBytes(dir / "err");
    ASSERT_GT(png.size(), 1000u);
    // The eight bytes with which a PNG starts.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(GridSvg, ABrokenDocumentIsRefusedByTheRenderer) {
    // The renderer check above means something only if rsvg-convert refuses
    // what is not well-formed XML.
    const std::string svg = renderGridSvg(*parseResultFile(fixtureFile()), "x");
    testing::TempDir dir;
    std::string png;
    // Half the text leaves elements open, so it is not well-formed.
    EXPECT_NE(renderPng(svg.substr(0, svg.size() / 2), dir.path(), png), 0);
}

}  // namespace
}  // namespace beacons::view
