// The identification against rigsim on a pseudo-terminal, on the real clock:
// the bytes that reach the emulator and the verdict for each of its faults.
#include <gtest/gtest.h>

#include "platform/clock/system_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/identify.h"
#include "tests/tools/rigsim_process.h"

namespace beacons {
namespace {

using testing::fields;
using testing::Rigsim;

// The real clock, except that the long wait after a refusal only is noted.
class ClockWithoutLongWaits : public Clock {
  public:
    double timeOfDay_s() override { return real_.timeOfDay_s(); }
    double monotonic_s() override { return real_.monotonic_s(); }
    std::int64_t utcNow_ms() override { return real_.utcNow_ms(); }
    // A wait over 5 s returns at once and leaves only its length; shorter ones are really slept,
    // because rigsim answers in real time. The clock is not moved on, so after a skipped wait
    // monotonic_s() still stands before the target.
    void sleepUntilMonotonic(double target_s) override {
        const double wait_s = target_s - real_.monotonic_s();
        if (wait_s > 5.0) {
            longestSkipped_s = std::max(longestSkipped_s, wait_s);
        } else {
            real_.sleepUntilMonotonic(target_s);
        }
    }
    // Stays 0 while no wait exceeds 5 s, which shows a test that the wait after a refusal was not
    // asked for.
    double longestSkipped_s = 0;

  private:
    SystemClock real_;
};

// Antenna 2 and filter width 100 return as AN2; and FW0010; in the bytes expected below, so change
// them together.
TransceiverCommands exampleCommands() {
    ParameterSet params;
    params.setting(Setting::SerialPort) = "1";
    params.setting(Setting::Antenna) = "2";
    params.setting(Setting::FilterWidth) = "100";
    params.frequency = {"14100000", "18110000", "21150000", "24930000", "28200000"};
    return buildTransceiverCommands(params);
}

struct RigCase {
    std::vector<std::string> options;
    bool identified;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case by its options; the
// case without faults prints nothing.
void PrintTo(const RigCase& c, std::ostream* os) {
    for (const auto& o : c.options) {
        *os << o << ' ';
    }
}

class IdentifyOnRigsim : public ::testing::TestWithParam<RigCase> {};

TEST_P(IdentifyOnRigsim, BytesOnTheLineAndVerdict) {
    Rigsim rig(GetParam().options);
    ASSERT_FALSE(rig.devicePath.empty());
    PosixSerialPorts ports(Environment::fromMap({{"BEACONS_COM1", rig.devicePath}}));
    SerialLink link(ports);
    MemoryTextScreen screen;
    ClockWithoutLongWaits clock;
    const auto outcome = identifyTransceiver(exampleCommands(), "1", link, screen, clock);
    // ok() holds for a refusal too: the verdict is in the value, while a lost or missing port, as
    // in the tests further down, is an error.
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    EXPECT_EQ(outcome.value() == IdentifyOutcome::Identified, GetParam().identified);
    EXPECT_EQ(screen.rowText(8), GetParam().identified
                                     ? " transceiver identified ! Program will continue...."
                                     : " wrong or missing transceiver");
    // The wait is measured when the sleep is called, after its target was set, so a 20 s wait
    // comes out slightly shorter; 19.9 leaves room for that. An accepted transceiver must not
    // cause such a wait.
    EXPECT_EQ(clock.longestSkipped_s > 19.9, !GetParam().identified);

    // Another process writes the log, so its seven lines are awaited before reading. The same
    // seven commands are expected in every case, even when the identity is wrong or never comes.
    ASSERT_TRUE(rig.waitForLogLines(7));
    std::vector<std::string> received;
    for (const auto& line : rig.log()) {
        const auto f = fields(line);
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[3].find("LF"), std::string::npos) << line;  // ended by CR alone
        EXPECT_EQ(f[3].find("NO CR"), std::string::npos) << line;
        received.push_back(f[1]);
    }
    EXPECT_EQ(received,
              (std::vector<std::string>{"PS1;", "AI0;", "ID;", "FR0;", "MD3;", "AN2;", "FW0010;"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, IdentifyOnRigsim,
                         ::testing::Values(RigCase{{}, true}, RigCase{{"--prefix-error"}, true},
                                           RigCase{{"--identity", "ID019;"}, false},
                                           RigCase{{"--no-reply"}, false},
                                           RigCase{{"--garbage", "--seed", "3"}, false},
                                           RigCase{{"--late-ms", "1500"}, false}));

// The emulator quits during the exchange. That must come back as an error, not as the verdict of a
// wrong transceiver, so the screen stays empty.
TEST(IdentifyOnRigsim, VanishingDeviceIsAFailureWithoutMessages) {
    Rigsim rig({"--exit-after", "2"});
    PosixSerialPorts ports(Environment::fromMap({{"BEACONS_COM1", rig.devicePath}}));
    SerialLink link(ports);
    MemoryTextScreen screen;
    ClockWithoutLongWaits clock;
    const auto outcome = identifyTransceiver(exampleCommands(), "1", link, screen, clock);
    ASSERT_FALSE(outcome.ok());
    EXPECT_NE(outcome.message().find("has gone away"), std::string::npos) << outcome.message();
    EXPECT_EQ(screen.screenText(), "");
}

// No rigsim is started: the mapped path does not exist, and the message must name both COM1 and
// that path.
TEST(IdentifyOnRigsim, MissingPortIsAFailureWithoutMessages) {
    PosixSerialPorts ports(Environment::fromMap({{"BEACONS_COM1", "/nonexistent/ttyUSB0"}}));
    SerialLink link(ports);
    MemoryTextScreen screen;
    ClockWithoutLongWaits clock;
    const auto outcome = identifyTransceiver(exampleCommands(), "1", link, screen, clock);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.message(), "COM1 (/nonexistent/ttyUSB0) does not exist");
    EXPECT_EQ(screen.screenText(), "");
}

}  // namespace
}  // namespace beacons
