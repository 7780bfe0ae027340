// What the transceiver's replies make of an entry, and what a failing link
// does to the scan.

#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace beacons::scantest {
namespace {

// Gives every one of the slot's signal queries the same reply; a shorter list leaves the later
// queries unanswered.
std::vector<std::string> times(int count, const std::string& reply) {
    return std::vector<std::string>(static_cast<std::size_t>(count), reply);
}

// An empty list leaves its query unanswered, which reads as 00 for the signal but as -- for the
// noise.
struct ReplyCase {
    const char* name;
    std::vector<std::string> samples;
    std::vector<testing::Reply> noise;
    const char* readings;  // the entry's end, after "S-Meter S/N: "
};

// A reading comes from the fifth and sixth characters of a reply, and the signal is the highest
// sample, never below 0: SM0007; and SM0003; give 07, SM1234; gives 34 and -3 gives 00. In
// ?;SM1234; those two characters are 12, so the error reply in front changes the noise reading.
// Noise that comes in two pieces is joined, but a reply after 1.6 s is too late and counts as
// none.
const std::vector<ReplyCase>& replyCases() {
    static const std::vector<ReplyCase> cases = {
        {"tenTimes15", times(10, "SM0015;"), {{0.02, "SM0005;"}}, "15/05"},
        {"noSignalReply", {}, {{0.02, "SM0005;"}}, "00/05"},
        {"sevenAndThreeOnly", {"SM0007;", "SM0003;"}, {{0.02, "SM0011;"}}, "07/11"},
        {"firstDigitsIgnored", times(10, "SM1234;"), {{0.02, "SM9876;"}}, "34/76"},
        {"negativeSamples", times(10, "SM00-3;"), {{0.02, "SM0005;"}}, "00/05"},
        {"blankBeforeDigit", times(10, "SM00 8;"), {{0.02, "SM00 5;"}}, "08/05"},
        {"blankNoise", times(10, "SM0015;"), {{0.02, "SM00  ;"}}, "15/"},
        {"errorReplies", times(10, "?;"), {{0.02, "?;SM1234;"}}, "00/12"},  // cut shifted
        {"noiseInPieces", times(10, "SM0015;"), {{0.02, "SM00"}, {0.3, "07;"}}, "15/07"},
        {"noiseWithTrailingBytes", times(10, "SM0015;"), {{0.02, "SM0012;\r\nXYZ"}}, "15/12"},
        {"silentNoise", times(10, "SM0015;"), {}, "15/--"},
        {"noiseTooLate", times(10, "SM0015;"), {{1.6, "SM0005;"}}, "15/--"},
        {"silent", {}, {}, "00/--"},
    };
    return cases;
}

TEST(ScanReplies, ReadingsFollowTheRepliesAndSlotsStayInStep) {
    const auto& cases = replyCases();
    ScanRun run(43378.4);
    ASSERT_TRUE(run.run([&](int slot) {
                       // The 13 cases repeat over the 90 slots in list order, so neighbours are
                       // fixed: slot 11 gets its noise reply too late and slot 12 is silent. If
                       // that SM0005; leaked on, slot 12 would end in 00/05 instead of 00/--.
                       const ReplyCase& c = cases[static_cast<std::size_t>(slot) % cases.size()];
                       return SlotScript{c.samples, c.noise, 0};
                   })
                    .ok());
    // A late or missing reply ends the wait in time for the next slot; what
    // arrives late never reaches the next slot's reading.
    run.expectTimetable();
    for (int slot = 0; slot < slotCount; ++slot) {
        const ReplyCase& c = cases[static_cast<std::size_t>(slot) % cases.size()];
        EXPECT_EQ(
            run.table[static_cast<std::size_t>(slot / 18)][static_cast<std::size_t>(slot % 18)],
            run.expectedEntry(slot, c.readings))
            << c.name;
    }
}

// Ports whose channels fail at a chosen call, as a device that vanishes would.
class FailingPorts : public SerialPorts {
  public:
    enum class Fault { Open, Send, CountWaiting, ReadWaiting };

    FailingPorts(SerialPorts& inner, Fault fault, int failAtCall)
        : inner_(inner), fault_(fault), failAt_(failAtCall) {}

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override {
        // Only the opening numbered failAt_ fails here, while hit() keeps failing from that call
        // on.
        if (fault_ == Fault::Open && ++calls_ == failAt_) {
            return Status::failure(message);
        }
        auto channel = inner_.open(comName, direction);
        if (!channel) {
            return channel.status();
        }
        // The wrapper owns the real channel and refers back to this object for the shared count,
        // so the FailingPorts must outlive the channels it opened.
        return std::unique_ptr<SerialChannel>(
            std::make_unique<Channel>(*this, std::move(*channel)));
    }

    static constexpr const char* message = "COM1 (/dev/ttyUSB0): device vanished";

  private:
    class Channel : public SerialChannel {
      public:
        Channel(FailingPorts& owner, std::unique_ptr<SerialChannel> inner)
            : owner_(owner), inner_(std::move(inner)) {}
        Status send(std::string_view bytes) override {
            if (owner_.hit(Fault::Send)) {
                return Status::failure(message);
            }
            return inner_->send(bytes);
        }
        Result<std::size_t> countWaiting() override {
            if (owner_.hit(Fault::CountWaiting)) {
                return Status::failure(message);
            }
            return inner_->countWaiting();
        }
        Result<std::string> readWaiting() override {
            if (owner_.hit(Fault::ReadWaiting)) {
                return Status::failure(message);
            }
            return inner_->readWaiting();
        }
        void close() override { inner_->close(); }

      private:
        FailingPorts& owner_;
        std::unique_ptr<SerialChannel> inner_;
    };

    // The kind is tested first, so && leaves calls_ alone for other kinds of call. The count lives
    // in the owner and runs on across channels: with Send and 4, the tuning command and two signal
    // queries pass and the next send fails.
    bool hit(Fault fault) { return fault == fault_ && ++calls_ >= failAt_; }

    SerialPorts& inner_;
    Fault fault_;
    int failAt_;
    int calls_ = 0;
};

struct FailureCase {
    const char* name;
    FailingPorts::Fault fault;
    int failAtCall;
    std::size_t sentBefore;  // commands on the line before the scan stops
};

class ScanLinkFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScanLinkFailure, EndsTheScanAtOnceWithThePortClosed) {
    const FailureCase& c = GetParam();
    ScanRun run(43378.4);
    FailingPorts failing(run.ports, c.fault, c.failAtCall);
    // The scan gets a link over the failing ports, while run.ports underneath still records what
    // was really sent and what is still open.
    SerialLink link(failing);
    const Status status = runScan(run.params, run.commands, link, run.screen, run.clock, run.table);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), FailingPorts::message);
    EXPECT_EQ(run.ports.sent.size(), c.sentBefore);
    EXPECT_EQ(run.ports.openChannels, 0);
    EXPECT_EQ(run.screen.titleDepth(), 0) << "the user's title is back";
    // Nothing of the slot that failed was waited out.
    EXPECT_LT(run.clock.monotonic_s(), run.cycleStart_mono() + 10);
}

// sentBefore follows from the order of a slot's calls: one tuning command, ten signal queries
// after a second opening, the noise query after a third. So the third opening fails after 1 + 10 =
// 11 commands, the first signal read also after 11, and the first count of waiting bytes after 12,
// as the noise query is already out. A failed send never reaches the real port, so the fourth
// leaves 3.
INSTANTIATE_TEST_SUITE_P(
    Scan, ScanLinkFailure,
    ::testing::Values(FailureCase{"tuningPortMissing", FailingPorts::Fault::Open, 1, 0},
                      FailureCase{"signalPortGone", FailingPorts::Fault::Open, 2, 1},
                      FailureCase{"noisePortGone", FailingPorts::Fault::Open, 3, 11},
                      FailureCase{"sendFails", FailingPorts::Fault::Send, 4, 3},
                      FailureCase{"signalReadError", FailingPorts::Fault::ReadWaiting, 1, 11},
                      FailureCase{"noiseCountError", FailingPorts::Fault::CountWaiting, 1, 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace beacons::scantest
