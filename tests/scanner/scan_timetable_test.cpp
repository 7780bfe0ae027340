// Whole scans on the virtual clock: every command at its moment, every entry
// and the screen.

#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace beacons::scantest {
namespace {

const char* const startMessage = " transceiver identified, all O.K. , please wait...";
const char* const successMessage =
    " synchronization successful. Scan will take 16 minutes from now";

std::string countdownRow(int secondsToGo) {
    return " synchronization to 3rd minute.  " + std::to_string(secondsToGo) +
           "  seconds until start of scan..";
}

struct WholeScanCase {
    const char* name;
    double start_s;  // time of day the scan is called
    int countdownFrom;
};

class WholeScan : public ::testing::TestWithParam<WholeScanCase> {};

TEST_P(WholeScan, KeepsTheTimetableAndFillsTableAndScreen) {
    const WholeScanCase& c = GetParam();
    ScanRun run(c.start_s);
    ASSERT_TRUE(run.run(numberedSlot).ok());

    run.expectTimetable();
    EXPECT_EQ(run.ports.openCount, 5 + 90 * 2);
    EXPECT_EQ(run.ports.openChannels, 0);
    EXPECT_NEAR(run.clock.monotonic_s(), run.cycleStart_mono() + 940, slotStartTolerance_s);

    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string entry = run.expectedEntry(slot, numberedReadings(slot));
        EXPECT_EQ(
            run.table[static_cast<std::size_t>(slot / 18)][static_cast<std::size_t>(slot % 18)],
            entry);
        EXPECT_EQ(run.screen.rowText(firstEntryRow + slot), entry);
    }
    EXPECT_EQ(std::count(run.firstPartShownAtNoiseQuery.begin(),
                         run.firstPartShownAtNoiseQuery.end(), true),
              slotCount);

    EXPECT_EQ(run.screen.rowText(8), startMessage);
    // Rewritten in place: a one-digit count leaves the last "." of a
    // two-digit one standing, as on the DOS screen.
    EXPECT_EQ(run.screen.rowText(9), countdownRow(1) + (c.countdownFrom >= 10 ? "." : ""));
    EXPECT_EQ(run.screen.rowText(10), successMessage);
    EXPECT_EQ(run.screen.rowText(11), "");
    EXPECT_EQ(run.screen.rowText(firstEntryRow + slotCount), "");
    // The countdown row was rewritten once for every second to go.
    std::string countdown;
    for (int r = c.countdownFrom; r >= 1; --r) {
        countdown += countdownRow(r).substr(1) + "\n";
    }
    EXPECT_EQ(run.screen.transcript().substr(0, run.screen.transcript().find(" synch")),
              std::string(startMessage).substr(1) + "\n" + countdown);
}

INSTANTIATE_TEST_SUITE_P(Scan, WholeScan,
                         ::testing::Values(WholeScanCase{"noon", 43378.4, 2},  // C = 12:03:00
                                           WholeScanCase{"acrossMidnight", 86173.0,
                                                         47}),  // band 2 begins at 00:00:10
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scan, WorkedExampleEntryHas63Characters) {
    ScanRun run(43378.4);
    ASSERT_TRUE(run.run(numberedSlot).ok());
    const std::string& entry = run.table[0][0];
    EXPECT_EQ(entry, " XX1XX  TOWN           12.345 MHz  12:03:04  S-Meter S/N: 15/05");
    EXPECT_EQ(entry.size(), 63u);
    EXPECT_EQ(run.table[1][0].substr(23, 12), "20.000 MHz  ");
}

TEST(Scan, StartingOnACycleBoundaryShowsNoCountdown) {
    ScanRun run(43200.02);
    ASSERT_TRUE(run.run(numberedSlot).ok());
    EXPECT_EQ(run.screen.rowText(8), startMessage);
    EXPECT_EQ(run.screen.rowText(9), successMessage);
    EXPECT_EQ(run.screen.rowText(10), "");
    EXPECT_EQ(run.screen.rowText(11), run.expectedEntry(0, numberedReadings(0)));
    EXPECT_EQ(run.screen.transcript().find("synchronization to"), std::string::npos);
    // The settle wait counts from the boundary second itself.
    ASSERT_GE(run.ports.sent.size(), 2u);
    EXPECT_NEAR(run.ports.sent[1].timeOfDay_s, 43203.0, slotStartTolerance_s);
}

// A clock on which every reading of the time of day takes a moment, so the
// cycle start can pass between the test and the countdown's own reading.
class SlowReadClock : public VirtualClock {
  public:
    using VirtualClock::VirtualClock;
    double timeOfDay_s() override {
        advance(0.0004);
        return VirtualClock::timeOfDay_s();
    }
};

TEST(Scan, CountdownShowsZeroNeverOneHundredEighty) {
    SlowReadClock clock(43199.9995);
    ScanRun run(43199.9995, "3");
    ResultTable table;  // not table{}: clang 14 crashes on that here
    ASSERT_TRUE(runScan(run.params, run.commands, run.link, run.screen, clock, table).ok());
    EXPECT_EQ(run.screen.rowText(9), countdownRow(0));
    EXPECT_EQ(run.screen.rowText(10), successMessage);
    EXPECT_EQ(run.screen.transcript().find(" 180 "), std::string::npos);
}

TEST(Scan, SimulationOpensNothingAndKeepsTheSameTime) {
    ScanRun run(43378.4, "3");
    ASSERT_TRUE(run.run(numberedSlot).ok());
    EXPECT_EQ(run.ports.openCount, 0);
    EXPECT_TRUE(run.ports.sent.empty());
    EXPECT_NEAR(run.clock.monotonic_s(), run.cycleStart_mono() + 940, slotStartTolerance_s);
    for (int slot = 0; slot < slotCount; ++slot) {
        EXPECT_EQ(run.screen.rowText(firstEntryRow + slot), run.expectedEntry(slot, "15/05"));
    }
}

TEST(Scan, ASlotThatOverrunsByASecondMakesEveryLaterSlotOneSlotLate) {
    constexpr int stalledSlot = 30;  // band 2, beacon 13
    ScanRun run(43378.4);
    ASSERT_TRUE(run.run([](int slot) {
                       SlotScript s = numberedSlot(slot);
                       if (slot == stalledSlot) {
                           s.stall_s = 3.5;  // work ends at t + 11.5
                       }
                       return s;
                   })
                    .ok());
    run.expectTimetable(stalledSlot + 1);
    EXPECT_NEAR(run.clock.monotonic_s(), run.cycleStart_mono() + 950, slotStartTolerance_s);
    for (int slot = 0; slot < slotCount; ++slot) {
        EXPECT_EQ(run.screen.rowText(firstEntryRow + slot),
                  run.expectedEntry(slot, numberedReadings(slot), stalledSlot + 1));
    }
}

// Each slot puts where the scan stands in the window title as it starts:
// band, beacon, callsign and the minutes the timetable has left; the user's
// title is saved before the first slot and back after the last.
TEST(Scan, TitleFollowsTheSlotsAndIsPutBack) {
    ScanRun run(43378.4);
    run.params.callsign[6] = "VE8AT ";
    std::vector<std::size_t> titlesAtSlotStart;
    ASSERT_TRUE(run.run([&](int slot) {
                       titlesAtSlotStart.push_back(run.screen.titles().size());
                       EXPECT_EQ(run.screen.titleDepth(), 1) << slot;
                       return numberedSlot(slot);
                   })
                    .ok());
    EXPECT_EQ(run.screen.titleDepth(), 0);
    const std::vector<std::string>& titles = run.screen.titles();
    ASSERT_EQ(titles.size(), static_cast<std::size_t>(slotCount));
    const double end_s = run.cycleStart_mono() + 940;
    for (int slot = 0; slot < slotCount; ++slot) {
        // Set before the slot's first signal query.
        EXPECT_EQ(titlesAtSlotStart[static_cast<std::size_t>(slot)],
                  static_cast<std::size_t>(slot + 1));
        const int left_min =
            static_cast<int>(std::ceil((end_s - run.slotStart_mono(slot)) / 60 - 1e-9));
        std::string call = run.params.callsign[static_cast<std::size_t>(slot % 18)];
        call.erase(call.find_last_not_of(' ') + 1);
        EXPECT_EQ(titles[static_cast<std::size_t>(slot)],
                  "beacons: band " + std::to_string(slot / 18 + 1) + "/5 beacon " +
                      std::to_string(slot % 18 + 1) + "/18 (" + call + ") - " +
                      std::to_string(left_min) + " min left");
    }
    EXPECT_EQ(titles.front(), "beacons: band 1/5 beacon 1/18 (XX1XX) - 16 min left");
    EXPECT_EQ(titles[6], "beacons: band 1/5 beacon 7/18 (VE8AT) - 15 min left");
    EXPECT_EQ(titles.back(), "beacons: band 5/5 beacon 18/18 (B18XY) - 1 min left");
}

TEST(Scan, AnOverrunOfLessThanASecondIsAbsorbed) {
    ScanRun run(43378.4);
    ASSERT_TRUE(run.run([](int slot) {
                       SlotScript s = numberedSlot(slot);
                       if (slot == 30) {
                           s.stall_s = 2.3;  // work ends at t + 10.3
                       }
                       return s;
                   })
                    .ok());
    // The next slot begins 0.3 s late, but its waits count from its whole
    // second, so its commands keep their moments.
    run.expectTimetable();
}

}  // namespace
}  // namespace beacons::scantest
