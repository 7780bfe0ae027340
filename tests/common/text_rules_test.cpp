// Blanks, digits and case: the shared text rules.

#include "common/text_rules.h"

#include <gtest/gtest.h>

namespace beacons {
namespace {

// The caller's set decides what counts as a blank. With spaceOnly, "\ta \t" comes back unchanged,
// because the tab at its end shields the space before it; with blanksAndTabs both go. A line feed
// is in neither expected trim: " \n1 " keeps it.
TEST(TextRules, TrimsOnlyTheGivenCharactersAtTheEnds) {
    const struct {
        const char* text;
        std::string_view blanks;
        const char* both;
        const char* trailing;
    } cases[] = {
        {"  a b  ", spaceOnly, "a b", "  a b"},
        {"\ta \t", spaceOnly, "\ta \t", "\ta \t"},
        {"\ta \t", blanksAndTabs, "a", "\ta"},
        {"    ", spaceOnly, "", ""},
        {"", blanksAndTabs, "", ""},
        {"x", spaceOnly, "x", "x"},
        {" \n1 ", spaceOnly, "\n1", " \n1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimBlanks(c.text, c.blanks), c.both) << '"' << c.text << '"';
        EXPECT_EQ(trimTrailingBlanks(c.text, c.blanks), c.trailing) << '"' << c.text << '"';
    }
}

TEST(TextRules, DigitsAreTheTenAsciiOnes) {
    // The counter is an int so that it can reach 256 and end the loop. Where char is signed, the
    // cast makes the upper half negative, and those values must be refused too.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(isDigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
    }
}

// An empty text is refused, so a true result promises at least one digit. Signs, blanks and a
// closing semicolon all count against it, while leading zeros are fine.
TEST(TextRules, DigitTextsHaveAtLeastOneDigitAndNothingElse) {
    EXPECT_TRUE(allDigits("0"));
    EXPECT_TRUE(allDigits("00014100000"));
    EXPECT_FALSE(allDigits(""));
    EXPECT_FALSE(allDigits(" 1"));
    EXPECT_FALSE(allDigits("1;"));
    EXPECT_FALSE(allDigits("-1"));
    EXPECT_FALSE(allDigits("\xB2"));  // a superscript two is no digit in any code page here
}

// A run of blanks separates only once and blanks at the ends add nothing, so no word is ever empty
// and a text of blanks gives an empty list. With spaceOnly a tab is an ordinary character and
// stays inside "a\tb".
TEST(TextRules, WordsAreWhatStandsBetweenTheBlanks) {
    using Words = std::vector<std::string>;
    const struct {
        std::string_view text;
        std::string_view blanks;
        Words words;
    } cases[] = {
        {"", blanksAndTabs, {}},
        {" \t ", blanksAndTabs, {}},
        {"lp -d office", blanksAndTabs, {"lp", "-d", "office"}},
        {"\tarecord  -q\t-t raw ", blanksAndTabs, {"arecord", "-q", "-t", "raw"}},
        {"\"two words\"", blanksAndTabs, {"\"two", "words\""}},  // nothing quotes
        {"a\tb c", spaceOnly, {"a\tb", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitWords(c.text, c.blanks), c.words) << '"' << c.text << '"';
    }
}

// Lengths must match as well, so "COP" does not pass as the start of "COPY".
TEST(TextRules, CaseIsIgnoredForAsciiLettersOnly) {
    EXPECT_TRUE(equalsIgnoringCase("copy", "COPY"));
    EXPECT_TRUE(equalsIgnoringCase(".Exe", ".EXE"));
    EXPECT_TRUE(equalsIgnoringCase("", ""));
    EXPECT_FALSE(equalsIgnoringCase("COPY", "COP"));
    EXPECT_FALSE(equalsIgnoringCase("TIME", "TIMF"));
    EXPECT_FALSE(equalsIgnoringCase("\x84", "\x8E"));  // CP437 umlauts are not folded
}

}  // namespace
}  // namespace beacons
