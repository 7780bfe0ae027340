// The item rules of the parameter file, on bytes alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/parameter_file.h"

namespace beacons {
namespace {

using namespace std::string_literals;

// The 51 values in file order, so cases can name items by position.
std::vector<std::string> itemsOf(const ParameterSet& p) {
    // Callsign and location alternate for the 18 beacons, then come 5 frequencies and 10 settings.
    // Counting from 0, the first frequency is item 36 and the first setting item 41.
    std::vector<std::string> items;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        items.push_back(p.callsign[i]);
        items.push_back(p.location[i]);
    }
    items.insert(items.end(), p.frequency.begin(), p.frequency.end());
    items.insert(items.end(), p.settings.begin(), p.settings.end());
    return items;
}

// count plain quoted items, one per line, to complete a file after a prefix.
std::string fillerItems(std::size_t count) {
    // Each value carries its own number, so a lost or split item shows as a shift. Unlike the
    // writer, this puts one item on every line, which the parser must accept because a line end
    // separates items just as a comma does.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += "\"f" + std::to_string(i) + "\"\r\n";
    }
    return out;
}

// expected must list every item that the prefix yields, as its size decides how many fillers
// follow. It must also stay below 51 items, because the test looks at the one right after it.
struct ItemCase {
    const char* name;
    std::string prefix;                 // the bytes of the first items
    std::vector<std::string> expected;  // what those items read as
};

class ItemRules : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemRules, PrefixReadsAsExpectedAndTheRestStaysInPlace) {
    const ItemCase& c = GetParam();
    // Two expected items leave 49 fillers, f0 to f48, so the file comes to exactly 51 items.
    const std::size_t rest = parameterItemCount - c.expected.size();
    const ParameterParse parse = parseParameterBytes(c.prefix + fillerItems(rest));

    ASSERT_TRUE(parse.complete()) << parse.itemCount;
    const std::vector<std::string> items = itemsOf(parse.params);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(items[i], c.expected[i]) << "item " << i + 1;
    }
    // The first filler item lands right after the prefix: no item was lost or split.
    EXPECT_EQ(items[c.expected.size()], "f0");
    // Together with f0 above, this shows that the fillers end on the last setting without a gap or
    // an extra item.
    EXPECT_EQ(items.back(), "f" + std::to_string(rest - 1));
}

// An item is quoted only if a quote is its first byte after blanks; then all bytes up to the
// closing quote count. A tab before the quote makes it unquoted: the tab is dropped and the quotes
// stay as text. Unquoted items end at a comma or CR, and lose tabs and LF, so A, tab, B, LF, C
// reads as ABC. The text holding 1A is split before the b, which would otherwise be taken as
// another hex digit, and needs the s suffix to keep its NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemRules,
    ::testing::Values(
        ItemCase{"QuotedLineWithFillingSpaces",
                 "\"AB1CD \",\"TOWN          \"\r\n",
                 {"AB1CD ", "TOWN          "}},
        ItemCase{"CommaInsideQuotes", "\"X\",\"Paris, France\"\r\n", {"X", "Paris, France"}},
        ItemCase{"EmptyQuotedValues", "\"\",\"\"\r\n", {"", ""}},
        ItemCase{"QuotedKeepsBlanksTabsAndLineEnds", "\" a\tb\r\nc \"\r\n", {" a\tb\r\nc "}},
        ItemCase{"QuotedKeeps1AAndNul", "\"a\x1A"s + "b\0c\"\r\n"s, {"a\x1A"s + "b\0c"s}},
        ItemCase{"BlanksTabsAndLfSkippedAfterClosingQuote", "\"A\" \t\n ,\"B\"\r\n", {"A", "B"}},
        ItemCase{"LfAloneEndsQuotedLine", "\"A\"\n\"B\"\n", {"A", "B"}},
        ItemCase{"OtherByteAfterQuoteStartsNextItem", "\"A\"B,", {"A", "B"}},
        ItemCase{"OnlyOneCommaConsumed", "\"A\",,", {"A", ""}},
        ItemCase{"SecondCrIsAnEmptyItem", "\"A\"\r\r\n", {"A", ""}},
        ItemCase{"UnquotedLeadingBlanksSkippedTrailingKept",
                 "   AB1CD , TOWN  \r\n",
                 {"AB1CD ", "TOWN  "}},
        ItemCase{"UnquotedDropsTabsAndLf", "A\tB\nC,D\r\n", {"ABC", "D"}},
        ItemCase{"UnquotedLfIsNoLineEnd", "A\nB\r\n", {"AB"}},
        ItemCase{"UnquotedBareCrEndsItem", "A\rB,", {"A", "B"}},
        ItemCase{"UnquotedKeepsQuoteInside", "ab\"c,", {"ab\"c"}},
        ItemCase{"UnquotedEmptyBetweenCommas", ",X,", {"", "X"}},
        ItemCase{"LeadingTabIsPartOfUnquotedItemButDropped", "\tA,", {"A"}},
        ItemCase{"TabBeforeQuoteMakesItUnquoted", "\t\"A\",", {"\"A\""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CountCase {
    const char* name;
    std::string bytes;
    std::size_t itemCount;
};

class ItemCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ItemCount, StopsWhereTheDataRunsOut) {
    EXPECT_EQ(parseParameterBytes(GetParam().bytes).itemCount, GetParam().itemCount);
}

// Outside quotes, byte 1A ends the data: after 20 items the count stays 20, whatever follows. An
// unquoted item already begun still counts, so 40 fillers and "0" give 41. An unclosed quote takes
// the rest as one item. Reading stops at 51, so 52 fillers also give 51.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemCount,
    ::testing::Values(
        CountCase{"Empty", "", 0}, CountCase{"OnlyBlanks", "     ", 0},
        CountCase{"ThirtyTwoLines", fillerItems(50), 50},
        CountCase{"ThirtyFourLinesFine", fillerItems(52), 51},
        CountCase{"JunkAfterLastItemIgnored", fillerItems(51) + "\"never closed \x1A", 51},
        CountCase{"EofByteAtItemStart", fillerItems(20) + "\x1A" + fillerItems(31), 20},
        CountCase{"EofByteAfterBlanks", fillerItems(20) + "   \x1A" + fillerItems(31), 20},
        CountCase{"EofByteEndsUnquotedLastItem", fillerItems(50) + "0\x1A", 51},
        CountCase{"EofByteEndsUnquotedItemThenShort", fillerItems(40) + "0\x1A" + "1,", 41},
        CountCase{"UnclosedQuoteAsLastItem", fillerItems(50) + "\"0", 51},
        CountCase{"UnclosedQuoteSwallowsTheRest", "\"x,y\r\nz," + std::string(100, ','), 1},
        CountCase{"LoneCommaIsAnEmptyLastItem", fillerItems(50) + ",", 51}),
    [](const auto& info) { return std::string(info.param.name); });

// Filler f49 is the fiftieth item, which is settings[8]; settings[9] gets no item and keeps its
// empty default.
TEST(ItemCount, ShortParseLeavesLaterFieldsEmpty) {
    const ParameterParse parse = parseParameterBytes(fillerItems(50));
    EXPECT_EQ(parse.params.settings[8], "f49");
    EXPECT_EQ(parse.params.settings[9], "");
}

// A set with everything the quoted form must carry through untouched.
ParameterSet awkwardSet() {
    ParameterSet p;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        p.callsign[i] = "C" + std::to_string(i + 1);
        // Pads with blanks to the fixed width, so "C1" becomes "C1" and four blanks.
        p.callsign[i].resize(callsignWidth, ' ');
        p.location[i] = "Town " + std::to_string(i + 1);
        p.location[i].resize(locationWidth, ' ');
    }
    p.location[2] = "Paris, France ";
    p.location[3] = "";
    // Blank, tab, CR, LF and comma all mean something between items, so they survive only inside
    // quotes. The same goes for the 1A bytes below, which would otherwise end the data. No value
    // here holds a double quote, the one character that does not come back unchanged.
    p.callsign[4] = " \t\r\n,x";
    p.callsign[5] = "\x1A\x1A";
    p.frequency = {"14100000", "18110000", "", "  ", "28200000"};
    p.settings = {"3", "1", "050", "7", "0", " 1", "spare,7", "\x01\x7F\xFF", "", "z"};
    return p;
}

TEST(Format, RoundTripsEveryValueExactly) {
    const ParameterSet p = awkwardSet();
    const ParameterParse back = parseParameterBytes(formatParameterBytes(p));
    ASSERT_TRUE(back.complete());
    EXPECT_EQ(back.params, p);
}

TEST(Format, LayoutIs33QuotedLinesWithoutEofByte) {
    ParameterSet p;
    p.callsign[0] = "AB1CD ";
    p.location[0] = "TOWN";
    p.frequency[0] = "14100000";
    p.settings[9] = "9";
    const std::string bytes = formatParameterBytes(p);

    EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
    // The last CR LF must be the final two bytes, so the last line is ended too.
    EXPECT_EQ(bytes.rfind("\r\n"), bytes.size() - 2);
    std::size_t lines = 0;
    // Moves on by 2 to step over the pair just found. The total is 18 beacon lines, 5 frequencies
    // and 10 settings, which makes 33.
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 33u);
    // The first line takes 8 bytes for the quoted callsign, 1 for the comma, 6 for the location
    // and 2 for the line end, so the second starts at 17. Empty values are written as a pair of
    // quotes, which keeps their place.
    EXPECT_EQ(bytes.substr(0, 17), "\"AB1CD \",\"TOWN\"\r\n");
    EXPECT_EQ(bytes.substr(17, 7), "\"\",\"\"\r\n");
    EXPECT_NE(bytes.find("\r\n\"14100000\"\r\n\"\"\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "\"9\"\r\n");
}

// A double quote written as it is would close its item early, and the bytes after it would start a
// new one, moving all later items along.
TEST(Format, QuoteInValueBecomesApostropheSoLaterItemsStayInPlace) {
    ParameterSet p = awkwardSet();
    p.callsign[0] = "A\"B";
    p.location[0] = "\"";
    const std::string bytes = formatParameterBytes(p);
    EXPECT_EQ(bytes.substr(0, 11), "\"A'B\",\"'\"\r\n");

    const ParameterParse back = parseParameterBytes(bytes);
    ASSERT_TRUE(back.complete());
    ParameterSet expected = p;
    expected.callsign[0] = "A'B";
    expected.location[0] = "'";
    EXPECT_EQ(back.params, expected);
}

}  // namespace
}  // namespace beacons
