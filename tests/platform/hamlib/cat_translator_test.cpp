// The CAT texts of the scanner made into Hamlib calls, and the S-meter scale
// from both ends.
#include <gtest/gtest.h>

#include "platform/hamlib/cat_request.h"
#include "platform/hamlib/cat_translator.h"
#include "platform/hamlib/hamlib_wiring.h"
#include "platform/hamlib/s_meter_scale.h"
#include "tests/platform/hamlib/fake_rig.h"

namespace beacons {
namespace {

using testing::FakeRig;

// calls is the complete list in order, so an empty one demands that the rig is not touched at all.
struct TranslationCase {
    const char* command;
    std::vector<std::string> calls;
    const char* reply;  // nullptr: none
};

// FW counts in tens of hertz: FW0005 gives a passband of 50, FW0060 one of 600. MD3 passes 0 for
// the passband. ID reads the frequency but answers the fixed ID015, so the reading only shows
// whether the rig responds. SM gives SM0015 because FakeRig's strength of 0 dB is step 15 (15 x
// 3.6 - 54 = 0).
const TranslationCase translationCases[] = {
    {"PS1;", {"readPowerOn"}, nullptr},
    {"AI0;", {}, nullptr},
    {"ID;", {"readFrequency"}, "ID015;"},
    {"FR0;", {"selectVfoA"}, nullptr},
    {"MD3;", {"setCwMode 0"}, nullptr},
    {"AN1;", {"selectAntenna 1"}, nullptr},
    {"AN2;", {"selectAntenna 2"}, nullptr},
    {"FW0005;", {"setCwMode 50"}, nullptr},
    {"FW0060;", {"setCwMode 600"}, nullptr},
    {"FA00014100000;", {"tune 14100000"}, nullptr},
    {"FA00028200000;", {"tune 28200000"}, nullptr},
    {"SM;", {"readStrength"}, "SM0015;"},
    {"SM0;", {"readStrength"}, "SM0015;"},
    // Nothing that transmits, keys or is not the scanner's reaches the rig.
    {"TX;", {}, nullptr},
    {"TX1;", {}, nullptr},
    {"TX2;", {}, nullptr},
    {"RX;", {}, nullptr},
    {"KYTEST;", {}, nullptr},
    {"KY;", {}, nullptr},
    {"VX1;", {}, nullptr},
    {"PS0;", {}, nullptr},
    {"AN3;", {}, nullptr},
    {"FA0001410000 ;", {}, nullptr},
    {"FW10;", {}, nullptr},
    {"ID", {}, nullptr},
    {"ID;SM;", {}, nullptr},
    {"", {}, nullptr},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type. Failures
// then show the command instead of raw bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class Translation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(Translation, CallsAndReply) {
    FakeRig rig;
    CatTranslator translator(rig);
    const auto result = translator.run(GetParam().command);
    EXPECT_EQ(rig.calls(), GetParam().calls);
    // Both sides turn "no reply" into the same text, so a missing reply and a wrong one are caught
    // by one comparison.
    EXPECT_EQ(result.reply.value_or("(none)"),
              GetParam().reply == nullptr ? "(none)" : GetParam().reply);
    EXPECT_FALSE(result.lost);
    EXPECT_TRUE(translator.skipped().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, Translation, ::testing::ValuesIn(translationCases));

TEST(TranslationPower, ReadsFirstAndSwitchesOnlyARigThatIsOff) {
    FakeRig rig;
    // The reading succeeds and says off, so the switch follows. The PS1 row of the table covers a
    // rig that is on: one reading and no switch.
    rig.powerOn = false;
    CatTranslator translator(rig);
    translator.run("PS1;");
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"readPowerOn", "switchPowerOn"}));

    FakeRig unreadable;
    // When the state cannot be read, the translator switches on anyway rather than assume that the
    // rig is on.
    unreadable.outcomes["readPowerOn"] = CallOutcome::Unsupported;
    CatTranslator asks(unreadable);
    asks.run("PS1;");
    EXPECT_EQ(unreadable.calls(), (std::vector<std::string>{"readPowerOn", "switchPowerOn"}));
    EXPECT_TRUE(asks.skipped().empty());  // the switch itself worked
}

TEST(TranslationFailures, FailedCallsAnswerNothingAndUnsupportedOnesAreNamedOnce) {
    FakeRig rig;
    // Failed and Unsupported both give no reply, but only Unsupported adds to skipped().
    rig.outcomes["readFrequency"] = CallOutcome::Failed;
    rig.outcomes["readStrength"] = CallOutcome::Failed;
    rig.outcomes["selectAntenna"] = CallOutcome::Unsupported;
    rig.outcomes["selectVfoA"] = CallOutcome::Unsupported;
    CatTranslator translator(rig);
    EXPECT_FALSE(translator.run("ID;").reply);
    EXPECT_FALSE(translator.run("SM;").reply);
    // Each command runs twice, yet the list keeps one entry apiece, in the order of first use. The
    // entry includes the number, as in "antenna 2".
    for (const char* command : {"AN2;", "FR0;", "AN2;", "FR0;"}) {
        EXPECT_FALSE(translator.run(command).reply);
    }
    EXPECT_EQ(translator.skipped(), (std::vector<std::string>{"antenna 2", "VFO A"}));

    // Lost is the one outcome that sets the lost flag; the translator is the same one that has
    // just met Failed for this call.
    rig.outcomes["readStrength"] = CallOutcome::Lost;
    const auto lost = translator.run("SM;");
    EXPECT_TRUE(lost.lost);
    EXPECT_FALSE(lost.reply);
}

// Hamlib's reading for each raw step, as its backend for model 2010 gives it
// (measured against rigctl on the emulator): raw x 3.6 - 54, cut towards 0.
TEST(SMeterScale, EveryStepComesBackFromItsDecibels) {
    // Step 1 is 3.6 - 54 = -50.4, cut to -50; step 30 is 54. Table, inverse and reply text must
    // agree on all 31 steps.
    for (int steps = 0; steps <= 30; ++steps) {
        const int db = static_cast<int>(steps * 3.6 - 54);
        EXPECT_EQ(sMeterScale_db[static_cast<std::size_t>(steps)], db) << steps;
        EXPECT_EQ(sMeterStepsFromDb(db), steps) << db;
        char reply[16];
        std::snprintf(reply, sizeof reply, "SM00%02d;", steps);
        EXPECT_EQ(sMeterReply(db), reply);
    }
}

TEST(SMeterScale, OtherRigsReadingsLandOnTheNearestStep) {
    // Steps 0 and 1 lie at -54 and -50: -52 is halfway and takes the lower one, -51 is nearer to
    // -50. Steps 15 and 16 lie at 0 and 3, so 1 goes down and 2 goes up. Readings beyond either
    // end stop at 0 or 30.
    const std::pair<int, int> cases[] = {{-200, 0}, {-55, 0}, {-52, 0}, {-51, 1},  {-1, 15},
                                         {1, 15},   {2, 16},  {60, 30}, {1000, 30}};
    for (const auto& [db, steps] : cases) {
        EXPECT_EQ(sMeterStepsFromDb(db), steps) << db;
    }
}

// The fields from form on are compared only for accepted Hamlib texts; the defaults let the other
// rows leave them out.
struct WiringCase {
    const char* text;
    bool hamlib;
    const char* error;  // part of the failure, nullptr: accepted
    HamlibForm form = HamlibForm::Direct;
    int model = 0;
    const char* pathname = "";
    int baud = 0;
};

// The prefix counts only at the start, so /dev/rigctld:x is an ordinary device. The rigctld form
// has model 2 and port 4532 unless the text names a port. Ports 0 and 70000 fail with the same
// words as one that is no number. A baud of 0 means that the text gave none.
const WiringCase wiringCases[] = {
    {"/dev/ttyUSB0", false, nullptr},
    {"/dev/rigctld:x", false, nullptr},
    {"rigctld:localhost", true, nullptr, HamlibForm::Rigctld, 2, "localhost:4532"},
    {"rigctld:127.0.0.1:4600", true, nullptr, HamlibForm::Rigctld, 2, "127.0.0.1:4600"},
    {"rigctld:", true, "names no host"},
    {"rigctld::4532", true, "names no host"},
    {"rigctld:localhost:0", true, "1 to 65535"},
    {"rigctld:localhost:70000", true, "1 to 65535"},
    {"rigctld:localhost:port", true, "1 to 65535"},
    {"hamlib:2010:/dev/ttyUSB0", true, nullptr, HamlibForm::Direct, 2010, "/dev/ttyUSB0"},
    {"hamlib:2010:/dev/ttyUSB0:4800", true, nullptr, HamlibForm::Direct, 2010, "/dev/ttyUSB0",
     4800},
    {"hamlib:1:x", true, nullptr, HamlibForm::Direct, 1, "x"},
    {"hamlib:2010", true, "model number and a device"},
    {"hamlib:rig:/dev/ttyS0", true, "model number and a device"},
    {"hamlib:2010:", true, "names no device"},
    {"hamlib:2010:/dev/ttyS0:fast", true, "baud rate"},
};

TEST(HamlibWiringText, FormsAndMistakes) {
    for (const WiringCase& c : wiringCases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseHamlibWiring(c.text);
        if (c.error != nullptr) {
            ASSERT_FALSE(parsed.ok());
            EXPECT_NE(parsed.message().find(c.error), std::string::npos) << parsed.message();
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        // Two layers: a failed Result is a mistake in the text, while an empty optional inside a
        // good one means that the text is not Hamlib's. The double dereference below removes both.
        ASSERT_EQ(parsed->has_value(), c.hamlib);
        if (!c.hamlib) {
            continue;
        }
        const HamlibWiring& wiring = **parsed;
        EXPECT_EQ(wiring.form, c.form);
        EXPECT_EQ(wiring.model, c.model);
        EXPECT_EQ(wiring.pathname, c.pathname);
        EXPECT_EQ(wiring.baud, c.baud);
    }
}

}  // namespace
}  // namespace beacons
