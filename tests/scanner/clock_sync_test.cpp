// The clock step: which command runs for which clockSync text.

#include <gtest/gtest.h>

#include "platform/text/memory_text_screen.h"
#include "scanner/clock_sync.h"
#include "tests/scanner/scanner_fakes.h"

namespace beacons {
namespace {

struct ClockCase {
    const char* name;
    std::string clockSync;
    // Expected command lines in the order they are run; empty when the text selects no command.
    std::vector<std::string> commandLines;
};

// GoogleTest builds a new fixture for each case, so no command or screen text carries over from
// the case before.
class ClockStep : public ::testing::TestWithParam<ClockCase> {
  protected:
    testing::FakeCommandProcessor commands;
    MemoryTextScreen screen;
};

TEST_P(ClockStep, RunsTheChosenCommandAndGoesOnQuietly) {
    const Result<ClockStepOutcome> step =
        runClockStep(decodeClockMethod(GetParam().clockSync), commands, screen);
    ASSERT_TRUE(step.ok()) << step.message();
    EXPECT_EQ(step.value(), ClockStepOutcome::Continue);
    EXPECT_EQ(commands.lines, GetParam().commandLines);
    // Choosing a command, or none, must leave the screen untouched: no text written and no clear.
    EXPECT_EQ(screen.transcript(), "");
    EXPECT_EQ(screen.clearCount(), 0);
}

// The text must match exactly. " 1", "3 " and "12" contain a valid digit but run nothing, because
// blanks are not trimmed and the first character alone does not count. "2" is left out here
// because it ends the program instead of continuing.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClockStep,
    ::testing::Values(ClockCase{"Dcf77", "1", {"C:\\DCF.EXE"}}, ClockCase{"ByHand", "3", {"TIME"}},
                      ClockCase{"Empty", "", {}}, ClockCase{"Zero", "0", {}},
                      ClockCase{"Four", "4", {}}, ClockCase{"LeadingBlank", " 1", {}},
                      ClockCase{"TrailingBlank", "3 ", {}}, ClockCase{"TwoDigits", "12", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockStepOwnMethod, ShowsTheMessageAtRow8AndEndsTheProgram) {
    testing::FakeCommandProcessor commands;
    MemoryTextScreen screen;
    // Text already on the screen shows that the step clears it: the expected screen below no
    // longer contains it.
    screen.write("identification message");

    const Result<ClockStepOutcome> step = runClockStep(decodeClockMethod("2"), commands, screen);
    // Ending the program is a successful result with its own outcome, not a failure.
    ASSERT_TRUE(step.ok());
    EXPECT_EQ(step.value(), ClockStepOutcome::ProgramEnds);
    EXPECT_TRUE(commands.lines.empty());
    // Seven line ends put the message on row 8. The cursor at row 9, column 1 shows that a line
    // end follows it.
    EXPECT_EQ(screen.screenText(),
              "\n\n\n\n\n\n\n Missing subprogram <MYTIMESET>. Program aborted");
    EXPECT_EQ(screen.cursorRow(), 9);
    EXPECT_EQ(screen.cursorCol(), 1);
}

TEST(ClockStepFailure, CommandProcessorThatCannotWorkIsAFailure) {
    testing::FakeCommandProcessor commands;
    commands.failure = "cannot start C:\\DCF.EXE: out of memory";
    MemoryTextScreen screen;

    const Result<ClockStepOutcome> step = runClockStep(decodeClockMethod("1"), commands, screen);
    ASSERT_FALSE(step.ok());
    // The processor's own message reaches the caller unchanged.
    EXPECT_EQ(step.message(), commands.failure);
}

}  // namespace
}  // namespace beacons
