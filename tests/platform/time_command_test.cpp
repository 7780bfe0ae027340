/*
 * Checks the TIME command and the conversions between a typed time and seconds since midnight. The
 * command tests script the user's answers, run one command line against a virtual clock, and then
 * look at the screen, the number of reads and the settings that reached the fake clock setter. An
 * invalid answer is asked again; an empty one, the end of input or a refusal ends the command.
 */
#include <gtest/gtest.h>

#include "platform/clock/virtual_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/command/time_entry.h"
#include "platform/text/memory_text_screen.h"
#include "tests/platform/command_fakes.h"

namespace beacons {
namespace {

struct EntryCase {
    const char* text;
    // No value means that the text must be rejected.
    std::optional<double> seconds;
};

class TimeEntryParsing : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TimeEntryParsing, ReadsHoursMinutesSecondsHundredths) {
    auto seconds = parseTimeEntry(GetParam().text);
    // Stops the test on a mismatch, so the comparison below does not read an expected value that
    // is absent.
    ASSERT_EQ(seconds.has_value(), GetParam().seconds.has_value()) << GetParam().text;
    if (seconds) {
        EXPECT_DOUBLE_EQ(*seconds, *GetParam().seconds);
    }
}

// Parts left out at the end count as zero: "7:5" is 7 * 3600 + 5 * 60 = 25500 seconds. A fraction
// needs the seconds before it and has at most two digits, so ".5" is half a second and ".100" is
// rejected. A colon with nothing on one side is rejected too.
INSTANTIATE_TEST_SUITE_P(
    Entries, TimeEntryParsing,
    ::testing::Values(EntryCase{"0", 0.0}, EntryCase{"7", 7 * 3600.0},
                      EntryCase{"7:5", 7 * 3600.0 + 5 * 60},
                      EntryCase{"12:30:15", 12 * 3600.0 + 30 * 60 + 15},
                      EntryCase{"12:30:15.5", 12 * 3600.0 + 30 * 60 + 15.5},
                      EntryCase{"23:59:59.99", 86399.99}, EntryCase{"24", std::nullopt},
                      EntryCase{"12:60", std::nullopt}, EntryCase{"12:00:60", std::nullopt},
                      EntryCase{"12:00:00.100", std::nullopt}, EntryCase{"12:", std::nullopt},
                      EntryCase{":30", std::nullopt}, EntryCase{"123", std::nullopt},
                      EntryCase{"12.30", std::nullopt}, EntryCase{"12:00 pm", std::nullopt},
                      EntryCase{"-1", std::nullopt}, EntryCase{"noon", std::nullopt}));

TEST(TimeEntryFormat, ShowsHundredthsCutOff) {
    EXPECT_EQ(formatTimeEntry(0), "00:00:00.00");
    // 3723.456 is 3600 + 2 * 60 + 3.456. Digits past the hundredths are dropped because rounding
    // would turn 86399.999 below into 24:00:00.00, which is no time of day.
    EXPECT_EQ(formatTimeEntry(3723.456), "01:02:03.45");
    EXPECT_EQ(formatTimeEntry(86399.999), "23:59:59.99");
}

class TimeCommand : public ::testing::Test {
  protected:
    // Replaces the scripted input as a whole before the processor is built. An empty list of lines
    // stands for the end of input at the first read.
    Status run(std::deque<std::string> lines, const std::string& command = "TIME") {
        input_ = testing::ScriptedLineInput(std::move(lines));
        DosCommandProcessor processor(drives_, screen_, runner_, input_, clock_, setter_, "/");
        return processor.run(command);
    }

    Drives drives_{{}};
    MemoryTextScreen screen_;
    testing::RecordingRunner runner_;
    testing::ScriptedLineInput input_;
    // 12:34:56.789, which the command shows as 12:34:56.78.
    VirtualClock clock_{12 * 3600.0 + 34 * 60 + 56.789};
    testing::FakeClockSetter setter_;
};

TEST_F(TimeCommand, EmptyAnswerKeepsTheTime) {
    EXPECT_TRUE(run({"  "}));
    EXPECT_EQ(screen_.transcript(), "Current time is 12:34:56.78\nEnter new time: \n");
    EXPECT_TRUE(setter_.settings.empty());
}

TEST_F(TimeCommand, EndOfInputKeepsTheTime) {
    EXPECT_TRUE(run({}));
    EXPECT_TRUE(setter_.settings.empty());
    // One read only: asking again at the end of input would never get an answer.
    EXPECT_EQ(input_.reads, 1);
}

TEST_F(TimeCommand, InvalidTimeAsksAgainUntilValid) {
    // The first answer fails on the hour and the second on the minutes. The third is accepted in
    // spite of the blanks around it and gives 13 * 3600 + 5 * 60 = 47100 seconds.
    EXPECT_TRUE(run({"25:00", "12:61", " 13:05 "}));
    EXPECT_EQ(screen_.transcript(),
              "Current time is 12:34:56.78\n"
              "Enter new time: \nInvalid time\n"
              "Enter new time: \nInvalid time\n"
              "Enter new time: \n");
    ASSERT_EQ(setter_.settings.size(), 1u);
    EXPECT_DOUBLE_EQ(setter_.settings[0], 13 * 3600.0 + 5 * 60);
}

TEST_F(TimeCommand, RefusalIsSaidInOneLine) {
    setter_.refusal = "Setting the clock needs root (CAP_SYS_TIME)";
    EXPECT_TRUE(run({"13:00:00"}));
    // The fake records the refused call as well, so this counts attempts, not changes of the
    // clock.
    EXPECT_EQ(setter_.settings.size(), 1u);
    EXPECT_EQ(screen_.transcript(),
              "Current time is 12:34:56.78\nEnter new time: \n"
              "Setting the clock needs root (CAP_SYS_TIME)\n");
    EXPECT_EQ(input_.reads, 1) << "a refusal is not asked again";
}

TEST_F(TimeCommand, TimeOnTheCommandLineSetsWithoutAsking) {
    EXPECT_TRUE(run({}, "time 6:30"));
    ASSERT_EQ(setter_.settings.size(), 1u);
    EXPECT_DOUBLE_EQ(setter_.settings[0], 6 * 3600.0 + 30 * 60);
    // With the time given on the line there is neither a prompt nor a read, and success is silent.
    EXPECT_EQ(input_.reads, 0);
    EXPECT_EQ(screen_.transcript(), "");
}

}  // namespace
}  // namespace beacons
