// The result entry both ways: what the scanner writes, beaconview reads back
// field for field, and the scanner's own pieces build the same text.

#include "results/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/scan_reading.h"

namespace beacons {
namespace {

// The fields are held without padding: the callsign here is five characters although its column is
// six wide, so the formatter has to pad and the parser has to strip.
const ResultEntry workedExample{"XX1XX", "TOWN", "12.345", "12:03:04", 15, "05"};
// One blank, the callsign padded to 6, a blank, the location padded to 14, another blank, then the
// frequency. With the unit, the time and the S-Meter part that makes 63 characters.
const std::string workedExampleText =
    " XX1XX  TOWN           12.345 MHz  12:03:04  S-Meter S/N: 15/05";

TEST(ResultLine, TheWorkedExampleBothWays) {
    EXPECT_EQ(formatResultEntry(workedExample), workedExampleText);
    EXPECT_EQ(workedExampleText.size(), resultEntry_chars);
    EXPECT_EQ(parseResultEntry(workedExampleText), workedExample);
    EXPECT_EQ(printedLine(workedExampleText), workedExampleText + "\r\n");
    // The quotes enclose the entry's own leading blank, and the CR LF stands outside them.
    EXPECT_EQ(resultFileLine(workedExampleText), "\"" + workedExampleText + "\"\r\n");
}

TEST(ResultLine, EveryEntryComesBackAsItWent) {
    // Seven characters in DL1ABCD and eighteen in the long place overrun their 6 and 14 columns.
    // Both must survive uncut, so everything after them shifts to the right.
    const ResultEntry entries[] = {
        workedExample,
        {"VE8AT", "Eureka", "14.100", "12:00:14", 7, "--"},  // no noise reply
        {"4U1UN", "New York", "28.200", "23:59:59", 0, ""},  // no noise text
        {"DL1ABCD", "Town", "21.150", "00:00:01", 9, "12"},  // longer than its width
        {"K", "A place far longer", "18.110", "10:00:00", 99, "99"},
        {"CS3B", "Madeira", "24.930", "", 123, "0X"},  // no time stamp, three digits
        {"", "", "1;.1;", "12:00:00", 5, "05"},        // what a short frequency gives
    };
    for (const ResultEntry& entry : entries) {
        const std::string text = formatResultEntry(entry);
        SCOPED_TRACE(text);
        EXPECT_EQ(parseResultEntry(text), entry);
        const std::string line = resultFileLine(text);
        // quotedEntry is given the line without its ending, so the last two characters, CR LF, are
        // cut off first.
        const std::optional<std::string_view> quoted =
            quotedEntry(std::string_view(line).substr(0, line.size() - 2));
        ASSERT_TRUE(quoted);
        EXPECT_EQ(*quoted, text);
    }
}

TEST(ResultLine, TheScannersPiecesBuildTheSameEntry) {
    // The pieces take the padded callsign and location and the raw replies: FA00012345678; becomes
    // 12.345, dropping the last three digits, and SM0005; becomes 05.
    const std::string scanned = entryFirstPart("XX1XX ", "TOWN          ",
                                               frequencyField("FA00012345678;"), "12:03:04", 15) +
                                noiseText("SM0005;");
    EXPECT_EQ(scanned, formatResultEntry(workedExample));
}

TEST(ResultLine, AWholeFileReadsBackLineByLine) {
    std::vector<ResultEntry> entries;
    std::string bytes;
    for (std::size_t n = 0; n < resultEntryCount; ++n) {
        ResultEntry e{"B" + std::to_string(n % beaconCount + 1),
                      "PLACE " + std::to_string(n),
                      std::to_string(14 + n / beaconCount) + ".100",
                      "12:0" + std::to_string(n % 10) + ":00",
                      static_cast<int>(n),
                      n % 3 == 0 ? "--" : twoDigits(static_cast<int>(n % 40))};
        bytes += resultFileLine(formatResultEntry(e));
        // The entry is moved only after it has been formatted, since the move may leave its
        // strings empty.
        entries.push_back(std::move(e));
    }
    std::size_t n = 0;
    for (std::size_t at = 0; at < bytes.size(); ++n) {
        const std::size_t end = bytes.find("\r\n", at);
        // Stopping here matters: with npos, end + 2 would wrap round to 1 and the loop would start
        // over near the beginning.
        ASSERT_NE(end, std::string::npos);
        const std::optional<std::string_view> quoted =
            quotedEntry(std::string_view(bytes).substr(at, end - at));
        ASSERT_TRUE(quoted) << n;
        EXPECT_EQ(parseResultEntry(*quoted), entries[n]) << n;
        at = end + 2;
    }
    // The loop checks only the lines it finds, so this count is what catches missing ones.
    EXPECT_EQ(n, resultEntryCount);
}

TEST(ResultLine, LinesThatAreNoEntry) {
    EXPECT_FALSE(quotedEntry("no quote"));
    EXPECT_FALSE(quotedEntry(""));
    // The opening quote alone decides; without a closing one, the rest of the line is the entry.
    EXPECT_EQ(quotedEntry("\"cut short"), "cut short");
    // This line lacks the S-Meter label and the next one the MHz unit. Neither pads TOWN to 14
    // columns.
    EXPECT_FALSE(parseResultEntry(" XX1XX  TOWN  12.345 MHz  12:03:04  15/05"));
    EXPECT_FALSE(parseResultEntry(" XX1XX  TOWN  12.345  12:03:04  S-Meter S/N: 15/05"));
}

}  // namespace
}  // namespace beacons
