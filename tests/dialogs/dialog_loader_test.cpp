// The loader against a recording builder: the frame line and the position
// rule, one creation call per control line with its items and the shared
// defaults, and the two ways a description can be wrong.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_loader.h"
#include "tests/dialogs/recording_builder.h"

namespace beacons {
namespace {

using testing::BuilderCall;
using testing::RecordingBuilder;
using testing::RecordingScreen;

// Every test gets a fresh fixture, so the recorded calls, the screen output and the stored
// position begin empty. loader_ is built from builder_ and console_, so those two must stay
// declared above it: members are initialised in the order of their declaration.
class Loader : public ::testing::Test {
  protected:
    // Wraps the text as a block of one description and starts a new reader at its first label.
    // builder_.calls is not cleared here, so a test that loads twice clears it itself before it
    // counts again.
    LoadResult load(const std::string& description, std::int16_t& row, std::int16_t& col) {
        block_ = DescriptionBlock::fromDescriptions({description});
        reader_.emplace(block_);
        reader_->seekLabel(block_, 0);
        return loader_.loadDialog(*reader_, row, col);
    }
    // Uses the fixture's own position, which is 0,0 at first, so the frame line's corner applies.
    // A load writes that corner back, and a second load in the same test then finds a stored
    // position.
    LoadResult load(const std::string& description) {
        return load(description, positionRow_, positionCol_);
    }
    // The width limit is recorded first, at index 0, so the dialog is at index 1. With a load that
    // failed too early, at() throws and the test fails instead of reading past the end.
    const BuilderCall& open() const { return builder_.calls.at(1); }

    RecordingBuilder builder_;
    RecordingScreen console_;
    DialogLoader loader_{builder_, console_};
    // Holds nothing useful until load() replaces it. It is a member because tests seek back to
    // label 0 in it after the load.
    DescriptionBlock block_{"", {}};
    std::optional<DescriptionReader> reader_;
    std::int16_t positionRow_ = 0;
    std::int16_t positionCol_ = 0;
};

// The frame line gives row 4, column 6, height 17, width 70, the title, 1 for framed and 30 as the
// field width limit. A carriage return ends each line, and the empty quoted keyword ends the
// description.
const std::string menu =
    "4,6,17,70,\"new parameters or run ?\",1,30\r"
    "push, 10,22,\" check/modify parameters \"\r"
    "push,14,22, \"     start of scan       \"\r"
    "\"\"\r";

TEST_F(Loader, FrameLineOpensTheWindowAndSetsTheFieldWidthLimit) {
    ASSERT_TRUE(load(menu).ok());
    // This has to be an ASSERT, since the lines below index calls 0 and 1 and would run past the
    // end after an EXPECT.
    ASSERT_GE(builder_.calls.size(), 2u);
    EXPECT_EQ(builder_.calls[0].op, "setFieldWidthLimit");
    EXPECT_EQ(builder_.fieldWidthLimit, 30);
    EXPECT_EQ(open().op, "openDialog");
    EXPECT_EQ(open().numbers, (std::vector<int>{4, 6, 17, 70, 1}));
    EXPECT_EQ(open().texts.at(0), "new parameters or run ?");
    // The addresses are compared, not the values: the builder must get the caller's own variables,
    // so that a move of the dialog can reach them.
    EXPECT_EQ(open().positionRow, &positionRow_);
    EXPECT_EQ(open().positionCol, &positionCol_);
    // The stored position was 0,0, so the loader has put the frame's corner 4,6 into the caller's
    // variables.
    EXPECT_EQ(positionRow_, 4);
    EXPECT_EQ(positionCol_, 6);
    EXPECT_EQ(loader_.lastFrame().height, 17);
    EXPECT_EQ(loader_.lastFrame().width, 70);
}

TEST_F(Loader, CreatesOneControlPerLineAndStopsAfterTheTerminator) {
    ASSERT_TRUE(load(menu).ok());
    const auto controls = builder_.controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].op, "addButton");
    EXPECT_EQ(controls[0].numbers, (std::vector<int>{10, 22}));
    EXPECT_EQ(controls[0].texts[0], " check/modify parameters ");
    EXPECT_EQ(controls[1].texts[0], "     start of scan       ");
    // The terminator's line end is consumed too, which leaves the reader where a following
    // description would start.
    EXPECT_EQ(reader_->position(), menu.size());
}

TEST_F(Loader, StoredPositionWinsEvenWithColumnZero) {
    // Only 0,0 together counts as no position. Here the row is 9, so 9,0 is used as it stands and
    // the menu's corner 4,6 is ignored.
    std::int16_t row = 9, col = 0;
    ASSERT_TRUE(load(menu, row, col).ok());
    EXPECT_EQ(open().numbers[0], 9);
    EXPECT_EQ(open().numbers[1], 0);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(col, 0);
}

TEST_F(Loader, ZeroCornerIsHandedOnForCentring) {
    // Stored position and frame corner are both 0,0 here, so the loader has nothing to put in
    // their place and passes the zeros to the builder.
    ASSERT_TRUE(load("0,0,10,68,\"T\",1,30\r\"\"\r").ok());
    EXPECT_EQ(open().numbers[0], 0);
    EXPECT_EQ(open().numbers[1], 0);
}

TEST_F(Loader, EveryKindGetsItsItems) {
    // Besides one line of each kind, the text holds what real descriptions may carry: blanks and
    // tabs before numbers, a blank after the keyword radio, and a comment after the last item,
    // begun by an apostrophe.
    const std::string description =
        "1,1,20,70,\"all\",0,12\r"
        "inp,\t 2, 2,\"QRA:\",2,7,6         '1\r"
        "inpf,3,2,\"date\",3,8,d,8,2\r"
        "inpl,4,2,\"hist\",4,8,20\r"
        "push,  8,47,\" OK \"               '4\r"
        "switch,5,2,\"sw\",2,10\r"
        "radio ,1,2,\"serial port\",2,2,\"COM1:COM2:SIM\"  '6\r"
        "check,1,45,\"output\",2,45,\"screen only:hardcopy:ASCII-file\"\r"
        "list,6,2,\"lst\",6,8,15,1\r"
        "\"\"\r";
    ASSERT_TRUE(load(description).ok());
    const auto c = builder_.controls();
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].op, "addInputField");
    EXPECT_EQ(c[0].numbers, (std::vector<int>{2, 2, 2, 7, 6}));
    EXPECT_EQ(c[0].texts[0], "QRA:");
    EXPECT_EQ(c[1].op, "addFormattedField");
    // The format letter is not among the numbers: after the field's row and column 3,8 come the
    // length 8 and the decimals 2.
    EXPECT_EQ(c[1].numbers, (std::vector<int>{3, 2, 3, 8, 8, 2}));
    // The description says d in lower case, and the builder is given the capital.
    EXPECT_EQ(c[1].format, 'D');
    EXPECT_EQ(c[2].op, "addHistoryField");
    EXPECT_EQ(c[2].numbers, (std::vector<int>{4, 2, 4, 8, 20}));
    EXPECT_EQ(c[3].op, "addButton");
    EXPECT_EQ(c[3].numbers, (std::vector<int>{8, 47}));
    EXPECT_EQ(c[4].op, "addSwitch");
    EXPECT_EQ(c[4].numbers, (std::vector<int>{5, 2, 2, 10}));
    EXPECT_EQ(c[5].op, "addRadioGroup");
    EXPECT_EQ(c[5].numbers, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(c[5].texts, (std::vector<std::string>{"serial port", "COM1:COM2:SIM"}));
    EXPECT_EQ(c[6].op, "addCheckGroup");
    EXPECT_EQ(c[6].texts[1], "screen only:hardcopy:ASCII-file");
    EXPECT_EQ(c[7].op, "addListBox");
    EXPECT_EQ(c[7].numbers, (std::vector<int>{6, 2, 6, 8, 15, 1}));
    EXPECT_EQ(open().numbers[4], 0);  // not framed
}

TEST_F(Loader, AllControlsOfOneLoadShareTheDefaults) {
    const std::string description =
        "1,1,20,70,\"d\",1,12\r"
        "inp,1,1,\"a\",1,5,6\r"
        "inpl,2,1,\"b\",2,5,6\r"
        "radio,3,1,\"r\",4,1,\"x:y\"\r"
        "check,3,20,\"c\",4,20,\"x:y\"\r"
        "list,8,1,\"l\",8,5,10,0\r"
        "\"\"\r";
    ASSERT_TRUE(load(description).ok());
    const auto c = builder_.controls();
    ASSERT_EQ(c.size(), 5u);
    ASSERT_NE(c[0].text, nullptr);
    // The shared text starts as blanks, as many as the frame line's last number, here 12.
    EXPECT_EQ(*c[0].text, std::string(12, ' '));
    // These compare addresses. One string serves as the text of both input fields and also as the
    // list of the history field and the list box, so a change through one control shows in the
    // others.
    EXPECT_EQ(c[1].text, c[0].text);
    EXPECT_EQ(c[1].list, c[0].text);
    EXPECT_EQ(c[4].list, c[0].text);
    ASSERT_NE(c[2].value, nullptr);
    // The shared number starts at 1, and radio group, check group and list box all point to it.
    EXPECT_EQ(*c[2].value, 1);
    EXPECT_EQ(c[3].value, c[2].value);
    EXPECT_EQ(c[4].value, c[2].value);
}

TEST_F(Loader, EachLoadRefillsTheDefaults) {
    ASSERT_TRUE(load("1,1,5,20,\"d\",1,4\rinp,1,1,\"a\",1,5,6\r\"\"\r").ok());
    // controls() returns a temporary copy, but the pointer in it leads to the string handed to the
    // builder, so it stays usable after this statement.
    std::string* text = builder_.controls()[0].text;
    *text = "typed";
    // Otherwise controls()[0] below would still be the field of the first load.
    builder_.calls.clear();
    ASSERT_TRUE(load("1,1,5,20,\"d\",1,3\rinp,1,1,\"a\",1,5,6\r\"\"\r").ok());
    // Three blanks come from the second frame line's limit. Neither the typed text nor the first
    // load's four blanks may be left.
    EXPECT_EQ(*builder_.controls()[0].text, "   ");
}

TEST_F(Loader, EmptyLabelBecomesOneBlank) {
    // The button has an empty quoted label and the input field has nothing between its commas;
    // both must come out as a single blank.
    ASSERT_TRUE(load("1,1,5,20,\"d\",1,30\rpush,1,1,\"\"\rinp,2,1,,2,5,6\r\"\"\r").ok());
    const auto c = builder_.controls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].texts[0], " ");
    EXPECT_EQ(c[1].texts[0], " ");
}

TEST_F(Loader, EmptyKeywordMidDescriptionEndsTheLoad) {
    const std::string description =
        "1,1,5,20,\"d\",1,30\r"
        "push,1,1,\"A\"\r"
        ",2,2,\"B\"\r"
        "push,3,3,\"C\"\r"
        "\"\"\r";
    ASSERT_TRUE(load(description).ok());
    ASSERT_EQ(builder_.controls().size(), 1u);
    Result<std::string> next = reader_->readText();
    ASSERT_TRUE(next.ok());
    // The load stops right behind the empty keyword and its comma, without skipping the rest of
    // the line, so the next item read is the row 2.
    EXPECT_EQ(*next, "2");
}

TEST_F(Loader, SameDescriptionLoadsAgainFromItsLabel) {
    ASSERT_TRUE(load(menu).ok());
    reader_->seekLabel(block_, 0);
    builder_.calls.clear();
    ASSERT_TRUE(loader_.loadDialog(*reader_, positionRow_, positionCol_).ok());
    EXPECT_EQ(builder_.controls().size(), 2u);
}

TEST_F(Loader, FieldLongerThanTheLimitKeepsItsLength) {
    ASSERT_TRUE(
        load("2,7,10,70,\"INSTALL\",1,30\rinp,5,5,\"your choice:\",5,20,35'1\r\"\"\r").ok());
    // The length 35 is above the limit of 30 and is passed on uncut. The comment follows the
    // digits without a blank, and the number still reads as 35.
    EXPECT_EQ(builder_.controls().at(0).numbers, (std::vector<int>{5, 5, 5, 20, 35}));
    EXPECT_EQ(builder_.fieldWidthLimit, 30);
}

class UnknownKeyword : public Loader, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownKeyword, StopsWithDiadataErrorAtTheCursor) {
    // The bad keyword stands between two valid buttons, so exactly one control shows that the load
    // created what came before it and nothing after it.
    const std::string description = std::string("1,1,5,20,\"d\",1,30\rpush,1,1,\"A\"\r") +
                                    GetParam() + ",2,2,\"B\",2,5,6\rpush,3,3,\"C\"\r\"\"\r";
    const LoadResult result = load(description);
    EXPECT_EQ(result.outcome, LoadOutcome::UnknownKeyword);
    EXPECT_EQ(console_.output, "DIADATA-Error<eol><beep>");
    EXPECT_EQ(builder_.controls().size(), 1u);
}

// Keywords are case-sensitive and must match in full. Tabs around a keyword are not stripped,
// although they are accepted before a number, and an apostrophe in the keyword's place does not
// start a comment.
INSTANTIATE_TEST_SUITE_P(Keywords, UnknownKeyword,
                         ::testing::Values("Inp", "INP", "input", "butt", "\tinp\t", "'1"));

class DamagedDescription : public Loader, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedDescription, IsAFatalErrorNotADialog) {
    const LoadResult result = load(GetParam());
    EXPECT_EQ(result.outcome, LoadOutcome::Damaged);
    EXPECT_FALSE(result.message.empty());
    // Damage is reported through the result's message alone; the screen text belongs to the
    // unknown keyword.
    EXPECT_TRUE(console_.output.empty());
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DamagedDescription,
                         ::testing::Values(
                             // no terminator line
                             "1,1,5,20,\"d\",1,30\rpush,1,1,\"A\"\r",
                             // the frame line cut short
                             "1,1,5",
                             // a quoted number
                             "1,1,5,20,\"d\",1,30\rinp,\"2\",1,\"a\",1,5,6\r\"\"\r",
                             // a number that is a word
                             "1,1,5,20,\"d\",1,30\rinp,2,1,\"a\",1,five,6\r\"\"\r",
                             // a comment where a number belongs
                             "1,1,5,20,\"d\",1,30\rpush,'1,1,\"a\"\r\"\"\r",
                             // a frame line with a quoted height
                             "1,1,\"5\",20,\"d\",1,30\r\"\"\r"));

}  // namespace
}  // namespace beacons
