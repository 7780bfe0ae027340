// The result file reader: single entries from a table, whole files as the
// scanner writes them, and files that are damaged, short or something else.

#include "beaconview/result_file.h"

#include <gtest/gtest.h>

#include "tests/beaconview/result_fixture.h"

namespace beacons::view {
namespace {

using namespace viewtest;

// A text and the fields parseResultEntry must find in it. The signal is optional because 0 is a
// real figure: "00/00" gives 0, while "/02" gives no signal. The noise stays text, so that "--",
// an empty N and "05" with its leading zero can all be told apart.
struct EntryCase {
    const char* what;
    std::string entry;
    std::string callsign, location, frequency, time;
    std::optional<int> signal;
    std::string noise;
};

// Columns can't be relied on: a long callsign or location pushes the rest to the right, so the
// fields have to be found from the MHz and S-Meter S/N: markers. The location "MHz S-Meter town"
// shows that the first MHz in a text need not be the marker. A signal counts only when its slash
// follows, since the 1 of a cut-off "S/N: 1" may be the start of 15. Twenty nines, too many for an
// int, read as 999999.
const EntryCase entryCases[] = {
    {"the 63-character worked example",
     " XX1XX  TOWN           12.345 MHz  12:03:04  S-Meter S/N: 15/05", "XX1XX", "TOWN", "12.345",
     "12:03:04", 15, "05"},
    {"a silent transceiver", " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: 07/--",
     "VE8AT", "Eureka", "14.100", "12:00:14", 7, "--"},
    {"an empty N", " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: 07/", "VE8AT",
     "Eureka", "14.100", "12:00:14", 7, ""},
    {"S of three digits", " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: 123/05",
     "VE8AT", "Eureka", "14.100", "12:00:14", 123, "05"},
    {"a callsign longer than six",
     " VE8AT/P Eureka Station 14.100 MHz  12:00:14  S-Meter S/N: 20/03", "VE8AT/P",
     "Eureka Station", "14.100", "12:00:14", 20, "03"},
    {"a location longer than fourteen",
     " 4U1UN  United Nations HQ NY 14.100 MHz  12:00:04  S-Meter S/N: 09/01", "4U1UN",
     "United Nations HQ NY", "14.100", "12:00:04", 9, "01"},
    {"a location holding MHz and S-Meter words",
     " W1AW   MHz S-Meter town   28.200 MHz  12:00:04  S-Meter S/N: 09/01", "W1AW",
     "MHz S-Meter town", "28.200", "12:00:04", 9, "01"},
    {"a blank callsign and location",
     "                       21.150 MHz  12:00:04  S-Meter S/N: 00/00", "", "", "21.150",
     "12:00:04", 0, "00"},
    {"a damaged time stamp", " VE8AT  Eureka         14.100 MHz  1x:00:14  S-Meter S/N: 07/02",
     "VE8AT", "Eureka", "14.100", "", 7, "02"},
    {"no S digits", " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: /02", "VE8AT",
     "Eureka", "14.100", "12:00:14", std::nullopt, "02"},
    {"cut off before the slash", " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: 1",
     "VE8AT", "Eureka", "14.100", "12:00:14", std::nullopt, ""},
    {"a flood of S digits",
     " VE8AT  Eureka         14.100 MHz  12:00:14  S-Meter S/N: 99999999999999999999/02", "VE8AT",
     "Eureka", "14.100", "12:00:14", 999999, "02"},
};

TEST(ResultEntry, FieldsAreFoundFromTheMarkers) {
    for (const EntryCase& c : entryCases) {
        SCOPED_TRACE(c.what);
        const std::optional<ResultEntry> entry = parseResultEntry(c.entry);
        // The fields are reached through the optional below, so an entry that was not found has to
        // end the test here.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->callsign, c.callsign);
        EXPECT_EQ(entry->location, c.location);
        EXPECT_EQ(entry->frequency_mhz, c.frequency);
        EXPECT_EQ(entry->timeStamp, c.time);
        EXPECT_EQ(entry->signal, c.signal);
        EXPECT_EQ(entry->noise, c.noise);
    }
}

// Both markers must be there, in order. The third text is a line of quoted fields with neither,
// the fourth breaks off inside S-Meter, and the last has both markers but the frequency after the
// S-Meter figures.
TEST(ResultEntry, TextsWithoutTheMarkersAreNoEntry) {
    for (const char* text : {"", " ", "\"DL1AB \",\"Town          \"",
                             " XX1XX  TOWN           12.345 MHz  12:03:04  S-Met",
                             " XX1XX  TOWN  S-Meter S/N: 15/05 12.345 MHz"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseResultEntry(text));
    }
}

// Every cell is compared with the fixture functions that built it, once with CR LF and once with
// bare LF, so the reader may not depend on the carriage return.
TEST(ResultFile, ReadsEveryEntryOfTheScannersFile) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        std::string file;
        for (std::string line : fixtureLines()) {
            // The fixture's lines end in CR LF; taking off those two characters leaves the closing
            // quote last, ready for the line end under test.
            file += line.substr(0, line.size() - 2) + lineEnd;
        }
        Result<ResultGrid> grid = parseResultFile(file);
        ASSERT_TRUE(grid) << grid.message();
        // 5 bands of 18 beacons each make 90 entries.
        EXPECT_EQ(grid->entriesRead, 90u);
        EXPECT_EQ(grid->firstTimeStamp, fixtureTime(0, 0));
        // Band 4, beacon 17 starts 4 * 190 + 17 * 10 + 4 = 934 seconds after twelve, which is
        // 12:15:34.
        EXPECT_EQ(grid->lastTimeStamp, fixtureTime(4, 17));
        for (int b = 0; b < 5; ++b) {
            // The expected band goes through the scanner's own frequencyField; its first six
            // characters are the figure alone, as in 14.100.
            EXPECT_EQ(grid->bands_mhz[b],
                      frequencyField("FA000" + std::string(bandFrequencies[b]) + ";").substr(0, 6));
            for (int k = 0; k < 18; ++k) {
                const std::optional<ResultEntry>& cell = grid->cells[b][k];
                ASSERT_TRUE(cell) << b << "/" << k;
                // The signal shows whether band and beacon were swapped: cell (1, 0) holds 7 and
                // cell (0, 1) holds 3. The noise depends on the sum of the two and is the same in
                // both.
                EXPECT_EQ(cell->signal, fixtureSignal(b, k));
                EXPECT_EQ(cell->noise, fixtureNoise(b, k));
            }
        }
        for (int k = 0; k < 18; ++k) {
            // The fixture pads its callsigns with a blank and its locations to a fixed width. The
            // reader drops that padding, hence the blank added back here and the bare "Place 1"
            // below.
            EXPECT_EQ(grid->beacons[k].callsign + " ", fixtureCallsign(k));
            EXPECT_EQ(grid->beacons[k].location, "Place " + std::to_string(k + 1));
        }
    }
}

// Damage at chosen lines: those cells are missing, every other one reads.
TEST(ResultFile, DamagedLinesLeaveOnlyTheirCellsMissing) {
    std::array<std::string, 90> lines = fixtureLines();
    lines[0] = "garbage\r\n";                                      // band 1, beacon 1
    lines[20] = lines[20].substr(1);                               // no opening quote
    lines[41] = "\"\r\n";                                          // empty entry
    lines[60] = lines[60].substr(0, 30) + "\r\n";                  // cut inside the frequency
    lines[89] = lines[89].substr(0, lines[89].size() - 3) + "\n";  // no closing quote: still read
    Result<ResultGrid> grid = parseResultFile(joined(lines));
    ASSERT_TRUE(grid) << grid.message();
    EXPECT_EQ(grid->entriesRead, 86u);
    for (int n = 0; n < 90; ++n) {
        // A damaged line keeps its place in the count. If it were dropped instead, each later
        // entry would move up one cell and land under the wrong beacon.
        EXPECT_EQ(grid->cells[n / 18][n % 18].has_value(), n != 0 && n != 20 && n != 41 && n != 60)
            << n;
    }
    // Beacon 1's label comes from band 2 when band 1's line is damaged.
    EXPECT_EQ(grid->beacons[0].callsign, "K01AB");
    // The noise is the last field before the missing quote, so it is the one that would lose a
    // digit if the reader cut off the final character unseen.
    EXPECT_EQ(grid->cells[4][17]->noise, fixtureNoise(4, 17));
}

TEST(ResultFile, AShortFileShowsWhatItHas) {
    std::array<std::string, 90> lines = fixtureLines();
    std::string file;
    for (int n = 0; n < 25; ++n) {
        file += lines[static_cast<std::size_t>(n)];
    }
    // In the 63-character layout, the quote and 49 more characters end at "S-Me". The frequency
    // and the time are complete, but without the second marker the line is no entry.
    file += lines[25].substr(0, 50);  // ends inside a line, no line end
    Result<ResultGrid> grid = parseResultFile(file);
    ASSERT_TRUE(grid) << grid.message();
    EXPECT_EQ(grid->entriesRead, 25u);
    EXPECT_FALSE(grid->cells[1][7]);
    // No line of band 2 was reached, so its frequency stays empty text.
    EXPECT_TRUE(grid->bands_mhz[2].empty());
    // The cut line does hold a whole time stamp, yet the last time is that of the last entry read,
    // cell (1, 6): 12:04:14.
    EXPECT_EQ(grid->lastTimeStamp, fixtureTime(1, 6));
}

TEST(ResultFile, LinesBeyondNinetyAreNotCells) {
    std::string file = fixtureFile() + fixtureFile();
    Result<ResultGrid> grid = parseResultFile(file);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->entriesRead, 90u);
    EXPECT_EQ(grid->linesInFile, 180u);
    EXPECT_EQ(grid->lastTimeStamp, fixtureTime(4, 17));
}

// A file with damaged lines still reads, but one without a single entry is an error. The inputs
// are an empty file, line ends alone, quoted lines without markers, zero bytes and the start of a
// PNG picture.
TEST(ResultFile, AFileWithoutEntriesIsNotAResultFile) {
    const std::string parameterFile = "\"DL1AB \",\"Town          \"\r\n\"14100000\"\r\n";
    for (const std::string& bytes :
         {std::string(), std::string("\r\n\r\n"), parameterFile, std::string(4096, '\0'),
          std::string("\x89PNG\r\n\x1a\n", 8)}) {
        Result<ResultGrid> grid = parseResultFile(bytes);
        EXPECT_FALSE(grid);
        EXPECT_NE(grid.message().find("not a result file"), std::string::npos);
    }
}

}  // namespace
}  // namespace beacons::view
