/*
 * Drives identifyTransceiver against fake serial ports, a screen held in memory and a virtual
 * clock, so waits of up to 20 s cost no real time. The commands come from a small parameter set,
 * go out over a SerialLink, and a responder schedules the reply to the ID query. The tests then
 * compare three records: the bytes sent with their times, the text on the screen, and the clock.
 * The last tests start the clock at chosen times of day, because the pause for the reply depends
 * on where in a second the query falls.
 */
#include "scanner/identify.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "tests/support/fake_serial.h"

namespace beacons {
namespace {

using testing::FakeSerialPorts;
using testing::Reply;

// Seven line ends leave seven empty rows, so the text stands on row 8, one column in because of
// its leading blank.
const char* const identifiedScreen =
    "\n\n\n\n\n\n\n transceiver identified ! Program will continue....";
// Rows 8 and 9 as ever, then what came back from the port.
std::string refusedScreen(const std::string& seen) {
    // The text from the port lands on row 10, directly below "program aborted".
    return "\n\n\n\n\n\n\n wrong or missing transceiver\nprogram aborted\n" + seen;
}

// Only what these tests vary is a parameter. The antenna and filter show up in the set-up: antenna
// "2" becomes "AN2;" and filter "100" becomes "FW0010;". The five frequencies appear in none of
// the expected commands.
TransceiverCommands commandsFor(const char* serialPort, const char* antenna, const char* filter) {
    ParameterSet params;
    params.setting(Setting::SerialPort) = serialPort;
    params.setting(Setting::Antenna) = antenna;
    params.setting(Setting::FilterWidth) = filter;
    params.frequency = {"14100000", "18110000", "21150000", "24930000", "28200000"};
    return buildTransceiverCommands(params);
}

// A transceiver that answers "ID;" with the given text after delay_s.
FakeSerialPorts::Responder answersId(std::string reply, double delay_s = 0.05) {
    // The lambda owns its copy of the reply, so the responder outlives the caller's string. It
    // matches the whole command with its carriage return; everything else gets no reply at all.
    return [reply = std::move(reply), delay_s](const std::string& bytes, double) {
        if (bytes == "ID;\r") {
            return std::vector<Reply>{{delay_s, reply}};
        }
        return std::vector<Reply>{};
    };
}

class Identify : public ::testing::Test {
  protected:
    Result<IdentifyOutcome> run(const char* serialPort, const char* antenna = "1",
                                const char* filter = "100") {
        return runOn(ports, serialPort, antenna, filter);
    }
    // The port setting goes in twice, once within the commands and once on its own, and both must
    // agree. The link is local, so it is gone before a test looks at the ports' open channels.
    Result<IdentifyOutcome> runOn(FakeSerialPorts& on, const char* serialPort,
                                  const char* antenna = "1", const char* filter = "100") {
        SerialLink link(on);
        return identifyTransceiver(commandsFor(serialPort, antenna, filter), serialPort, link,
                                   screen, clock);
    }

    // Members are built in the order of declaration and ports takes the clock, so clock has to
    // stay first. At 43200.2 the pause ends just past 43200.8, about 0.6 s after the query: a
    // reply after 0.05 s is in time, one after 1.5 s is not.
    VirtualClock clock{43200.2};
    FakeSerialPorts ports{clock, answersId("ID015;")};
    MemoryTextScreen screen;
};

TEST_F(Identify, SendsExactlyTheQueriesAndTheSetUp) {
    const auto outcome = run("1", "2", "100");
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_EQ(ports.allSent(), "PS1;\rAI0;\rID;\rFR0;\rMD3;\rAN2;\rFW0010;\r");
    for (const auto& s : ports.sent) {
        EXPECT_EQ(s.comName, "COM1");
        EXPECT_EQ(s.direction, SerialDirection::BothWays);
    }
    // One opening serves the whole exchange, queries and set-up alike, and nothing stays open
    // afterwards.
    EXPECT_EQ(ports.openCount, 1);
    EXPECT_EQ(ports.openChannels, 0);
}

TEST_F(Identify, AcceptedShowsItsMessageAndReturnsAtOnce) {
    const auto outcome = run("1");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), IdentifyOutcome::Identified);
    EXPECT_EQ(screen.screenText(), identifiedScreen);
    // No virtual time passes after the last command, in contrast to the 20 s a refusal holds its
    // message.
    EXPECT_DOUBLE_EQ(clock.monotonic_s(), ports.sent.back().time_s);
}

TEST_F(Identify, RefusedShowsTwoRowsAndWaitsTwentySeconds) {
    FakeSerialPorts silent(clock);
    const auto outcome = runOn(silent, "1");
    // A refusal is a successful result with the value Refused; a failed result is kept for errors
    // of the port itself.
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), IdentifyOutcome::Refused);
    EXPECT_EQ(screen.screenText(), refusedScreen("no reply from COM1"));
    EXPECT_NEAR(clock.monotonic_s() - silent.sent.back().time_s, 20.0, 1e-6);
    // The set-up goes out all the same.
    EXPECT_EQ(silent.allSent(), "PS1;\rAI0;\rID;\rFR0;\rMD3;\rAN1;\rFW0010;\r");
}

TEST_F(Identify, SimulationOpensAndSendsNothing) {
    // The setting "3" selects simulation, which counts as identified without a port being touched.
    const auto outcome = run("3");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), IdentifyOutcome::Identified);
    EXPECT_EQ(ports.openCount, 0);
    EXPECT_TRUE(ports.sent.empty());
    EXPECT_EQ(screen.screenText(), identifiedScreen);
}

TEST_F(Identify, ThreeWithABlankIsAPort) {
    // The setting is compared as text: with a blank in front it no longer means simulation, yet
    // still yields port number 3.
    ASSERT_TRUE(run(" 3").ok());
    ASSERT_EQ(ports.openCount, 1);
    EXPECT_EQ(ports.sent.at(0).comName, "COM3");
}

TEST_F(Identify, PortFailureComesBackWithoutMessages) {
    ports.openFailure = "COM1 (/dev/ttyS0) does not exist";
    const auto outcome = run("1");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.message(), "COM1 (/dev/ttyS0) does not exist");
    // Not even a clear reaches the screen, so whatever stood there before the failure is kept.
    EXPECT_EQ(screen.clearCount(), 0);
    EXPECT_EQ(screen.screenText(), "");
}

// A port whose reads report a receive error.
class FailingReadPorts : public SerialPorts {
  public:
    Result<std::unique_ptr<SerialChannel>> open(std::string_view, SerialDirection) override {
        return std::unique_ptr<SerialChannel>(std::make_unique<Channel>());
    }

  private:
    struct Channel : SerialChannel {
        Status send(std::string_view) override { return Status::success(); }
        // With nothing reported as waiting, the test passes only if readWaiting is called whatever
        // the count says.
        Result<std::size_t> countWaiting() override { return std::size_t{0}; }
        Result<std::string> readWaiting() override {
            return Status::failure("COM1 (/dev/ttyS0): receive error (framing or overrun)");
        }
        void close() override {}
    };
};

TEST_F(Identify, ReceiveErrorIsAFailure) {
    FailingReadPorts failing;
    // The link is built here because runOn accepts only FakeSerialPorts.
    SerialLink link(failing);
    const auto outcome =
        identifyTransceiver(commandsFor("1", "1", "100"), "1", link, screen, clock);
    ASSERT_FALSE(outcome.ok());
    EXPECT_NE(outcome.message().find("receive error"), std::string::npos);
    EXPECT_EQ(screen.screenText(), "");
}

struct ReplyCase {
    std::string reply;
    double delay_s;
    IdentifyOutcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReplyCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << '"' << c.reply << "\" after " << c.delay_s << " s";
}

// Identify already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class IdentifyReplies : public Identify, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(IdentifyReplies, Verdict) {
    FakeSerialPorts answering(clock, answersId(GetParam().reply, GetParam().delay_s));
    const auto outcome = runOn(answering, "1");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), GetParam().outcome);
    // The limit of 1 s merely separates the table's two delays, 0.05 and 1.5. A late reply is
    // reported as none, since it had not arrived when the port was read.
    const std::string seen = GetParam().reply.empty() || GetParam().delay_s > 1
                                 ? "no reply from COM1"
                                 : "received \"" + GetParam().reply + "\" from COM1";
    EXPECT_EQ(screen.screenText(), GetParam().outcome == IdentifyOutcome::Identified
                                       ? identifiedScreen
                                       : refusedScreen(seen));
}

// Text before "ID015;" is accepted in the rows that begin with "?;", but a lone blank in front is
// refused. Text after it, a missing semicolon or small letters are refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentifyReplies,
    ::testing::Values(ReplyCase{"ID015;", 0.05, IdentifyOutcome::Identified},
                      ReplyCase{"?;ID015;", 0.05, IdentifyOutcome::Identified},
                      ReplyCase{"?;?;ID015;", 0.05, IdentifyOutcome::Identified},
                      ReplyCase{"?;xxxxID015;", 0.05, IdentifyOutcome::Identified},
                      ReplyCase{"ID015;?;", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"ID015", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"?;", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"?;D15;", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"id015;", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{"ID019;", 0.05, IdentifyOutcome::Refused},
                      ReplyCase{" ID015;", 0.05, IdentifyOutcome::Refused},
                      // Arrives after the pause: too late.
                      ReplyCase{"ID015;", 1.5, IdentifyOutcome::Refused}));

// A long reply is cut to fit the row.
TEST_F(Identify, RefusalShowsALongReplyCut) {
    FakeSerialPorts chatty(clock, answersId(std::string(60, 'x')));
    ASSERT_EQ(runOn(chatty, "1").value(), IdentifyOutcome::Refused);
    // Of the 60 characters 37 remain, which with the three dots makes 40 between the quotes.
    EXPECT_EQ(screen.screenText(),
              refusedScreen("received \"" + std::string(37, 'x') + "...\" from COM1"));
}

TEST_F(Identify, EarlyRepliesAreDiscardedBeforeTheQuery) {
    // The garbage arrives at once after the first command, before the query. If it were kept it
    // would stand in front of "ID015;", where the table above refuses even a blank.
    FakeSerialPorts early(clock, [](const std::string& bytes, double) {
        if (bytes == "PS1;\r") {
            return std::vector<Reply>{{0.0, "garbage"}};
        }
        if (bytes == "ID;\r") {
            return std::vector<Reply>{{0.05, "ID015;"}};
        }
        return std::vector<Reply>{};
    });
    const auto outcome = runOn(early, "1");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), IdentifyOutcome::Identified);
}

// The query's time is rounded to a whole second, the mark, and the pause ends just past 0.8 s
// after it. A query at 100.51 has the mark 101, so the pause runs to 101.8 and lasts 1.29 s.
struct PauseCase {
    double queryAt_s;  // time of day when "ID;" goes out
    double pause_s;    // until the set-up follows
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << "query at " << c.queryAt_s;
}

class ReplyPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(ReplyPause, EndsPastTheRoundedMark) {
    // The start time serves as the query's time because the two commands before it take no
    // noticeable virtual time.
    VirtualClock clock(GetParam().queryAt_s);
    FakeSerialPorts ports(clock, answersId("ID015;"));
    SerialLink link(ports);
    MemoryTextScreen screen;
    ASSERT_TRUE(identifyTransceiver(commandsFor("1", "1", "100"), "1", link, screen, clock).ok());
    // Guards the fixed indexes below: two commands precede the query at 2, and the set-up begins
    // at 3.
    ASSERT_EQ(ports.sent.size(), 7u);
    const auto& query = ports.sent[2];
    const auto& setUp = ports.sent[3];
    ASSERT_EQ(query.bytes, "ID;\r");
    const double pause_s = setUp.time_s - query.time_s;
    EXPECT_NEAR(pause_s, GetParam().pause_s, 0.001);
    EXPECT_GT(pause_s, GetParam().pause_s);  // strictly past 0.8
}

// The two halves tell the rounding rules apart: rounding 100.5 up would give the mark 101 and a
// pause of 1.3 s instead of 0.3 s.
INSTANTIATE_TEST_SUITE_P(Table, ReplyPause,
                         ::testing::Values(PauseCase{100.49, 0.31},  // mark 100
                                           PauseCase{100.51, 1.29},  // mark 101
                                           PauseCase{100.5, 0.3},    // half to even: 100
                                           PauseCase{101.5, 1.3},    // half to even: 102
                                           PauseCase{100.0, 0.8},
                                           PauseCase{86399.7, 1.1}));  // mark is midnight

TEST(ReplyPauseAtMidnight, EndsAfterItsDurationOnTheNewDay) {
    VirtualClock clock(86399.7);
    FakeSerialPorts ports(clock, answersId("ID015;"));
    SerialLink link(ports);
    MemoryTextScreen screen;
    ASSERT_TRUE(identifyTransceiver(commandsFor("1", "1", "100"), "1", link, screen, clock).ok());
    // The mark is 86400 and the end 86400.8, a time of day that is never reached because the day
    // starts again at 0. The set-up must therefore go out at 0.8 s on the new day.
    EXPECT_NEAR(ports.sent.at(3).timeOfDay_s, 0.8, 0.001);
}

}  // namespace
}  // namespace beacons
