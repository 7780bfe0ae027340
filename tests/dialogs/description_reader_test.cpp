// The item reader: separators, quotes, comments, trailing blanks and the
// end of the text, and how an item reads as a number.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "dialogs/description_block.h"

namespace beacons {
namespace {

// An expected item: text, or a number read where one is expected.
using Expected = std::variant<std::string, int>;

// Bytes to read and the items expected from them. The type of each expected item also chooses the
// call: an int is fetched with readNumber, a string with readText. The name becomes part of the
// test's name.
struct StreamCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> items;
};

class ItemStream : public ::testing::TestWithParam<StreamCase> {};

// One reader serves the whole row, so each read starts where the one before it stopped. An item
// that takes too much or too little therefore shows up in the items after it. Bytes beyond the
// last expected item are not looked at.
TEST_P(ItemStream, ReadsTheItemsInOrder) {
    const StreamCase& c = GetParam();
    DescriptionReader reader(c.bytes);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        if (const auto* text = std::get_if<std::string>(&c.items[i])) {
            Result<std::string> read = reader.readText();
            // Without an item there is nothing to compare and the later ones would be out of step,
            // so a failed read ends the row.
            ASSERT_TRUE(read.ok()) << "item " << i << ": " << read.message();
            EXPECT_EQ(*read, *text) << "item " << i;
        } else {
            Result<std::int16_t> read = reader.readNumber();
            ASSERT_TRUE(read.ok()) << "item " << i << ": " << read.message();
            EXPECT_EQ(*read, std::get<int>(c.items[i])) << "item " << i;
        }
    }
}

// Commas and carriage returns both end an item. In "6         '1\rpush" the number is 6, the rest
// of the line is passed over and push comes next. After a closing quote everything up to the
// separator is skipped, while an unquoted text loses its trailing blanks but keeps a tab: "ab\t  "
// gives "ab\t". Two commas in a row hold an empty item, which reads as 0.
const StreamCase streamCases[] = {
    {"tab and blanks before numbers",
     "inp,\t 2,\t2,\"QRA:\",2,7,6         '1\rpush",
     {"inp", 2, 2, "QRA:", 2, 7, 6, "push"}},
    {"blank before an opening quote, blanks inside kept",
     "push,14,22, \"     start of scan       \"\r\"\"\r",
     {"push", 14, 22, "     start of scan       ", ""}},
    {"comment right after a closing quote is skipped",
     "radio ,10,2,\"time-synchronization\",11,3,\"DCF77-Time:own method:phone or radio\"'5\r\"\"",
     {"radio", 10, 2, "time-synchronization", 11, 3, "DCF77-Time:own method:phone or radio", ""}},
    {"comment after the last number is ignored",
     "inp,5,5,\"your choice:\",5,20,35'1\rpush",
     {"inp", 5, 5, "your choice:", 5, 20, 35, "push"}},
    {"trailing blanks removed, tabs kept", "radio   ,ab\t  ,x", {"radio", "ab\t", "x"}},
    {"leading blanks and tabs are skipped", " \t word", {"word"}},
    {"comma and line end separate alike", "1\r2,3\r", {1, 2, 3}},
    {"a quote without its closing quote ends at the line end", "\"abc\rnext", {"abc", "next"}},
    {"an empty item is 0 where a number belongs", ",,7", {0, 0, 7}},
    {"blanks after a closing quote up to the comma are skipped", "\"a\"   ,\"b\"", {"a", "b"}},
    {"a frame line",
     "2,7,22,68,\" callsign and location of beacons \",1,30\r",
     {2, 7, 22, 68, " callsign and location of beacons ", 1, 30}},
};

// The last argument builds each test's name from its row, so a failure names the case instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Reader, ItemStream, ::testing::ValuesIn(streamCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // GoogleTest takes only ASCII letters, digits and underscores in
                                 // these names, so blanks and commas are replaced. Two rows must
                                 // not become equal by this, as names have to be unique. The cast
                                 // is needed because isalnum is undefined for negative values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// The end mark is not an empty item: ",," gives zeros, but here the number read fails. Nor does a
// failed read step over the mark, or the second attempt would find the b behind it.
TEST(DescriptionReader, FailsAtTheEndOfTheText) {
    const std::string bytes = std::string("a,") + descriptionEnd + "b";
    DescriptionReader reader(bytes);
    ASSERT_TRUE(reader.readText().ok());
    EXPECT_FALSE(reader.readText().ok());
    EXPECT_FALSE(reader.readNumber().ok());
}

// A comment after a closing quote normally runs to the separator. With none left, the skip has to
// stop at the end mark.
TEST(DescriptionReader, EndOfTextStopsTheSkipAfterAQuoteAndStaysUnread) {
    const std::string bytes = std::string("\"a\"comment") + descriptionEnd;
    DescriptionReader reader(bytes);
    Result<std::string> first = reader.readText();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, "a");
    // The quoted a and the word comment take ten bytes, so the reader stands at index 10, on the
    // mark itself. That is what makes the next read fail.
    EXPECT_EQ(reader.position(), bytes.size() - 1);
    EXPECT_FALSE(reader.readText().ok());
}

// The end mark closes an unquoted item as a separator would, trailing blanks removed, but it is
// left in place for the next read to fail on.
TEST(DescriptionReader, UnquotedItemEndsAtTheEndOfTextWithoutTakingIt) {
    const std::string bytes = std::string("tail  ") + descriptionEnd;
    DescriptionReader reader(bytes);
    Result<std::string> item = reader.readText();
    ASSERT_TRUE(item.ok());
    EXPECT_EQ(*item, "tail");
    EXPECT_FALSE(reader.readText().ok());
}

// The end of the bytes serves as an end too, so a text without the mark can't lead the reader past
// its last byte.
TEST(DescriptionReader, FailsAtTheEndOfTheBytesWithoutAMarker) {
    DescriptionReader reader(std::string_view("x"));
    ASSERT_TRUE(reader.readText().ok());
    EXPECT_FALSE(reader.readText().ok());
}

// An item as the reader would hand it over, and its number. The flag is false throughout the
// accepted cases; numberOfItem refuses an item whose flag is true, even with the text "5".
struct NumberCase {
    DescriptionItem item;
    int value;
};

class NumberOfItem : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberOfItem, Reads) {
    Result<std::int16_t> n = numberOfItem(GetParam().item);
    ASSERT_TRUE(n.ok()) << "'" << GetParam().item.text << "': " << n.message();
    EXPECT_EQ(*n, GetParam().value) << "'" << GetParam().item.text << "'";
}

// Reading stops at the first character that can't belong to the number, so "12abc" is 12 and
// "35'1" is 35. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. An empty item is 0,
// and both ends of the 16-bit range are still accepted.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberOfItem,
    ::testing::Values(NumberCase{{"", false}, 0}, NumberCase{{"  7", false}, 7},
                      NumberCase{{"\t-3", false}, -3}, NumberCase{{"+4", false}, 4},
                      NumberCase{{"2.5", false}, 3}, NumberCase{{"-2.5", false}, -3},
                      NumberCase{{"2.49", false}, 2}, NumberCase{{".6", false}, 1},
                      NumberCase{{"35'1", false}, 35}, NumberCase{{"12abc", false}, 12},
                      NumberCase{{"30\t", false}, 30}, NumberCase{{"32767", false}, 32767},
                      NumberCase{{"-32768", false}, -32768}, NumberCase{{"007", false}, 7}));

class NotANumber : public ::testing::TestWithParam<DescriptionItem> {};

TEST_P(NotANumber, IsRefused) {
    EXPECT_FALSE(numberOfItem(GetParam()).ok()) << "'" << GetParam().text << "'";
}

// Text without a digit at its start is refused, and so is a sign or a point alone. 32768 and
// -32769 are one step outside std::int16_t and must fail, not wrap round or be held at the limit.
// The empty text appears here with the flag set; without it, it would be 0.
INSTANTIATE_TEST_SUITE_P(Numbers, NotANumber,
                         ::testing::Values(DescriptionItem{"abc", false},
                                           DescriptionItem{"'1", false}, DescriptionItem{"5", true},
                                           DescriptionItem{"", true}, DescriptionItem{"-", false},
                                           DescriptionItem{".", false},
                                           DescriptionItem{"32768", false},
                                           DescriptionItem{"-32769", false},
                                           DescriptionItem{"99999999999999999999", false}));

// The descriptions are joined into one run of bytes closed by the end mark, with a label for the
// start of each, counted from 0.
TEST(DescriptionBlock, LabelsPointAtEachDescription) {
    const DescriptionBlock block = DescriptionBlock::fromDescriptions(
        {"1,1,3,3,\"A\",1,30\r\"\"\r", "2,2,3,3,\"B\",1,30\r\"\"\r"});
    ASSERT_EQ(block.labelCount(), 2u);
    EXPECT_EQ(block.bytes().back(), descriptionEnd);
    DescriptionReader reader(block);
    // Label 1 leads to the second description, whose first number is 2; the first description
    // would give 1.
    reader.seekLabel(block, 1);
    Result<std::int16_t> top = reader.readNumber();
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(*top, 2);
    // There are only labels 0 and 1. Seeking one that does not exist reports nothing here; it is
    // the next read that fails.
    reader.seekLabel(block, 7);
    EXPECT_FALSE(reader.readText().ok());
}

}  // namespace
}  // namespace beacons
