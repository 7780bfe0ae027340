// What the audio said, in beaconview's views: the marks of one slot and of
// a time bucket, the grid's cells with their marks, the cells' audio taken
// from the history's rows, and the grid picture's marks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "beaconview/audio_mark.h"
#include "beaconview/grid_audio.h"
#include "beaconview/grid_svg.h"
#include "beaconview/grid_text.h"
#include "tests/beaconview/result_fixture.h"
#include "tests/platform/temp_dir.h"

namespace beacons::view {
namespace {

using namespace viewtest;
using history::SlotAudio;

// Follows a slot's audio from SlotAudio to what the views show. heard(), notHeard() and
// wrongStation() make the three kinds of measured slot; the first test merges them into an
// AudioSummary and reads its mark and its total, and the others put them into a parsed grid,
// directly or from history rows through attachAudio, and read the text grid or the SVG back. A
// cell without a measurement is an empty optional, which is different from a slot measured and not
// heard. The last test needs rsvg-convert to be installed.
SlotAudio heard(int steps, std::optional<double> snr_db = 3.0) {
    return SlotAudio{true, 0.9, snr_db, 20.0, steps, 12.0, false, std::nullopt};
}
// Has no S/N, so merging a miss leaves the best S/N of the heard slots alone.
SlotAudio notHeard() {
    return SlotAudio{false, 0.1, std::nullopt, std::nullopt, 0, 0.0, false, std::nullopt};
}
SlotAudio wrongStation() {
    return SlotAudio{false, 0.2, std::nullopt, std::nullopt, 0, 0.0, true, 7};
}

// The mark is chosen in order: a heard slot gives its step digit, else another beacon gives '!',
// else a miss gives 'x', and no audio a blank. Slots without audio are left out of the total, so
// four slots with one of them empty read as 2 of 3. Steps above 4 show as 4, and S/N is rounded to
// whole dB, -8.5 to -9.
TEST(AudioMark, OneSlotAndABucketOfSlots) {
    using Slots = std::vector<std::optional<SlotAudio>>;
    const struct {
        const char* what;
        Slots slots;
        char mark;
        const char* total;
    } cases[] = {
        {"no audio", {std::nullopt}, ' ', "heard in 0 of 0 slots"},
        {"heard, no step",
         {heard(0, -8.5)},
         '0',
         "heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps"},
        {"heard, all steps",
         {heard(4, 10.2)},
         '4',
         "heard in 1 of 1 slot, best S/N +10 dB in 2.5 kHz, 4 of 4 steps"},
        {"heard without a figure",
         {heard(2, std::nullopt)},
         '2',
         "heard in 1 of 1 slot, 2 of 4 steps"},
        {"more steps than there are",
         {heard(9)},
         '4',
         "heard in 1 of 1 slot, best S/N +3 dB in 2.5 kHz, 4 of 4 steps"},
        {"not heard", {notHeard()}, 'x', "heard in 0 of 1 slot"},
        {"another beacon", {wrongStation()}, '!', "heard in 0 of 1 slot; another beacon in 1"},
        {"not heard beside another beacon",
         {notHeard(), wrongStation(), notHeard()},
         '!',
         "heard in 0 of 3 slots; another beacon in 1"},
        {"heard once among misses: heard",
         {notHeard(), heard(1, -2.0), wrongStation()},
         '1',
         "heard in 1 of 3 slots, best S/N -2 dB in 2.5 kHz, 1 of 4 steps; another beacon in 1"},
        {"the most steps and the best S/N of the heard slots",
         {heard(3, -4.0), heard(1, 6.4), notHeard(), std::nullopt},
         '3',
         "heard in 2 of 3 slots, best S/N +6 dB in 2.5 kHz, 3 of 4 steps"},
        // A miss keeps no steps: the heard slot after it still counts alone.
        {"steps only from heard slots",
         {notHeard(), heard(0)},
         '0',
         "heard in 1 of 2 slots, best S/N +3 dB in 2.5 kHz, 0 of 4 steps"},
    };
    for (const auto& c : cases) {
        AudioSummary bucket;
        for (const std::optional<SlotAudio>& slot : c.slots) {
            merge(bucket, summaryOf(slot));
        }
        EXPECT_EQ(audioCharacter(bucket), c.mark) << c.what;
        EXPECT_EQ(audioTotalText(bucket), c.total) << c.what;
        // One slot must give the same mark with or without the merge, so merging into a fresh
        // summary may not change it.
        if (c.slots.size() == 1) {
            EXPECT_EQ(audioCharacter(summaryOf(c.slots[0])), c.mark) << c.what;
        }
    }
    // The database's sums read the same as the slots merged here.
    const history::AudioBucket sums{14100000, 3, 0, 3, 2, 1, 3, 6.4};
    EXPECT_EQ(audioCharacter(summaryOf(sums)), '3');
    EXPECT_EQ(
        audioTotalText(summaryOf(sums)),
        "heard in 2 of 3 slots, best S/N +6 dB in 2.5 kHz, 3 of 4 steps; another beacon in 1");
}

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so the degree
// sign C2 B0 is one column.
std::size_t columns(const std::string& utf8) {
    std::size_t count = 0;
    for (char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

std::string withoutSgr(const std::string& text) {
    return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

// Cells start every eight columns from 25: band 0 is columns 25 to 31, band 1 is 33 to 39. The
// offsets are bytes, so the text to the left must be plain ASCII, and a row that ends before the
// cell makes substr throw.
std::string cellAt(const std::string& row, int band) {
    return row.substr(static_cast<std::size_t>(25 + 8 * band), 7);
}

// With audio the cell's seven columns are five of figures, a blank and the mark. Figures too wide
// lose their end instead of pushing the mark away: S 123 leaves room for just one character of N.
TEST(AudioGrid, CellsCarryTheirMarkAndStayInLine) {
    ResultGrid grid = *parseResultFile(fixtureFile());
    grid.cells[0][5].reset();        // not in the file
    grid.cells[1][0]->noise = "--";  // no noise reply
    grid.cells[1][1]->signal = 123;  // figures wider than the cell
    grid.audio[0][0] = heard(4);
    grid.audio[0][1] = heard(0);
    grid.audio[0][2] = notHeard();
    grid.audio[0][3] = wrongStation();
    grid.audio[1][0] = heard(2);
    grid.audio[1][1] = notHeard();
    const struct {
        int band, beacon;
        std::string cell;
    } cases[] = {
        {0, 0, twoDigits(fixtureSignal(0, 0)) + "/" + fixtureNoise(0, 0) + " 4"},
        {0, 1, twoDigits(fixtureSignal(0, 1)) + "/" + fixtureNoise(0, 1) + " 0"},
        {0, 2, twoDigits(fixtureSignal(0, 2)) + "/" + fixtureNoise(0, 2) + " x"},
        {0, 3, twoDigits(fixtureSignal(0, 3)) + "/" + fixtureNoise(0, 3) + " !"},
        // Without audio in a grid with audio: the figures in line, no mark.
        {0, 4, twoDigits(fixtureSignal(0, 4)) + "/" + fixtureNoise(0, 4) + "  "},
        {0, 5, "  .    "},
        {1, 0, twoDigits(fixtureSignal(1, 0)) + "/-- 2"},
        {1, 1, "123/" + fixtureNoise(1, 1).substr(0, 1) + " x"},  // cut, the mark kept
    };
    const std::vector<std::string> rows = rowsOf(renderGridText(grid, "x", Colour::Plain));
    for (const auto& c : cases) {
        EXPECT_EQ(cellAt(rows[static_cast<std::size_t>(3 + c.beacon)], c.band), c.cell)
            << c.band << "/" << c.beacon;
    }
    EXPECT_EQ(rows.back(),
              " Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon");
    EXPECT_NE(rows[rows.size() - 2].find("90 of 90 entries read"), std::string::npos);

    // With colour and the bearings too: still 80 x 24.
    std::array<std::string, beaconTotal> paths;
    // Each path has 15 bytes but 14 columns, so the width check goes through columns().
    paths.fill(" 297\xC2\xB0  6486 km");
    for (Colour colour : {Colour::Plain, Colour::Sgr}) {
        const std::vector<std::string> shown =
            rowsOf(withoutSgr(renderGridText(grid, std::string(100, 'p'), colour, paths)));
        EXPECT_LE(shown.size(), 24u);
        for (const std::string& row : shown) {
            EXPECT_LE(columns(row), 80u) << row;
        }
    }
}

TEST(AudioGrid, WithoutAudioTheGridIsAsBefore) {
    const ResultGrid grid = *parseResultFile(fixtureFile());
    ResultGrid same = grid;
    attachAudio(same, {});
    EXPECT_FALSE(hasAudio(same));
    const std::string text = renderGridText(same, "x", Colour::Plain);
    EXPECT_EQ(text, renderGridText(grid, "x", Colour::Plain));
    EXPECT_EQ(text.find("Audio:"), std::string::npos);
    // Starts one column before cellAt: the figures begin in column 26 here, but in column 25 once
    // a grid has audio, which makes room for the mark.
    EXPECT_EQ(rowsOf(text)[3].substr(24, 8),
              "  " + twoDigits(fixtureSignal(0, 0)) + "/" + fixtureNoise(0, 0) + " ");
    EXPECT_EQ(renderGridSvg(same, "x").find("Audio:"), std::string::npos);
}

// The history's row of the fixture's cell (band b, beacon k), as the scanner
// records it.
history::SlotRecord rowOf(int band, int beacon, std::int64_t scanId = 7) {
    history::SlotRecord row;
    row.scanId = scanId;
    row.band_hz = std::stoll(bandFrequencies[band]);
    // The history numbers beacons from 1, the grid from 0.
    row.beacon = beacon + 1;
    row.callsign = fixtureCallsign(beacon).substr(0, 5);
    row.signal = fixtureSignal(band, beacon);
    row.noise = history::noiseFromText(fixtureNoise(band, beacon));
    // The steps differ from band to band, so a test can tell which row a cell took.
    row.audio = heard(band % 5);
    return row;
}

// attachAudio takes a row only if band, beacon, callsign, S and N agree with the cell. The
// callsign's case is ignored and 400 kHz off still finds the band, while 7 MHz matches none.
TEST(AudioGrid, CellsTakeTheAudioOfTheirOwnReading) {
    // The reading of the cell (band 3, beacon 5), changed in one way.
    const auto changed = [](auto change) {
        history::SlotRecord r = rowOf(2, 4);
        change(r);
        return r;
    };
    const struct {
        const char* what;
        history::SlotRecord row;
        bool attached;
    } cases[] = {
        {"the cell's reading", rowOf(2, 4), true},
        {"callsign in another case", changed([](history::SlotRecord& r) { r.callsign = "k05ab"; }),
         true},
        {"band a little off", changed([](history::SlotRecord& r) { r.band_hz += 400'000; }), true},
        {"another S", changed([](history::SlotRecord& r) { r.signal += 1; }), false},
        {"another N", changed([](history::SlotRecord& r) { r.noise = std::nullopt; }), false},
        {"another callsign", changed([](history::SlotRecord& r) { r.callsign = "K06AB"; }), false},
        {"a band the file lacks", changed([](history::SlotRecord& r) { r.band_hz = 7'000'000; }),
         false},
        {"a beacon out of range", changed([](history::SlotRecord& r) { r.beacon = 19; }), false},
        {"no audio measured", changed([](history::SlotRecord& r) { r.audio.reset(); }), false},
    };
    for (const auto& c : cases) {
        ResultGrid grid = *parseResultFile(fixtureFile());
        attachAudio(grid, {c.row});
        EXPECT_EQ(grid.audio[2][4].has_value(), c.attached) << c.what;
        // Nothing else in the grid has audio, so a refused row must not have landed in another
        // cell either.
        EXPECT_EQ(hasAudio(grid), c.attached) << c.what;
    }
    // Only the newest scan's rows: an older scan's reading of a beacon that
    // the last scan did not reach belongs to another result file.
    ResultGrid grid = *parseResultFile(fixtureFile());
    // Scan 7 is the newest, so the row of scan 6 is dropped even though its reading equals the
    // cell's.
    attachAudio(grid, {rowOf(0, 0, 6), rowOf(0, 1, 7), rowOf(3, 2, 7)});
    EXPECT_FALSE(grid.audio[0][0]);
    ASSERT_TRUE(grid.audio[0][1]);
    EXPECT_EQ(grid.audio[3][2]->steps, 3);
}

TEST(AudioGrid, ThePictureMarksTheCellsAndRenders) {
    ResultGrid grid = *parseResultFile(fixtureFile());
    grid.audio[0][0] = heard(3);
    grid.audio[2][7] = notHeard();
    grid.audio[4][17] = wrongStation();
    const std::string svg = renderGridSvg(grid, "x");
    // The four groups are band, beacon, the remaining attributes and the mark. The mark's text
    // element is optional, so cells without audio match as well and are counted.
    static const std::regex cell(
        "<rect class=\"cell\" data-band=\"(\\d)\" data-beacon=\"(\\d+)\"([^>]*)/>\n"
        "<text class=\"figures\"[^>]*>[^<]*</text>\n"
        "(?:<text class=\"audio\"[^>]*>([^<]*)</text>)?");
    static const std::regex audio("data-heard=\"(\\d)\" data-steps=\"(\\d)\" data-wrong=\"(\\d)\"");
    std::map<std::pair<int, int>, std::string> marks;
    std::size_t cells = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator();
         ++it, ++cells) {
        const std::smatch& m = *it;
        // A named copy, because the matches in a point into this string and it has to outlive
        // them.
        const std::string attributes = m[3];
        std::smatch a;
        const bool withData = std::regex_search(attributes, a, audio);
        // Either half alone is recorded too, so data without a mark, or a mark without data, shows
        // up as a difference from want.
        if (withData || m[4].matched) {
            marks[{std::stoi(m[1]), std::stoi(m[2])}] =
                (withData ? a[1].str() + a[2].str() + a[3].str() : "") + m[4].str();
        }
    }
    EXPECT_EQ(cells, 90u);
    // Keys count from 1, so audio[2][7] is {3, 8}. The value is heard, steps, wrong and mark in a
    // row: 1303 is heard, 3 steps, not wrong, mark 3.
    const std::map<std::pair<int, int>, std::string> want = {
        {{1, 1}, "1303"}, {{3, 8}, "000x"}, {{5, 18}, "001!"}};
    EXPECT_EQ(marks, want);
    EXPECT_NE(svg.find(">Audio: 0-4 heard"), std::string::npos);

    testing::TempDir dir;
    testing::writeFile(dir / "grid.svg", svg);
    const std::string command = "rsvg-convert -o '" + (dir / "grid.png").string() + "' '" +
                                (dir / "grid.svg").string() + "' 2>/dev/null";
    // The shell's status is nonzero too when the program is not installed.
    EXPECT_EQ(std::system(command.c_str()), 0) << "rsvg-convert refused the picture";
}

}  // namespace
}  // namespace beacons::view
