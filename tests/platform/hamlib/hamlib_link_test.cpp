// The Hamlib-wired port as the scanner sees it: sends that never wait for
// the rig, replies on the receive side of the channel that asked, one rig
// held for the whole run, errors that name the port.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/hamlib/hamlib_link.h"
#include "platform/hamlib/routed_serial_ports.h"
#include "tests/platform/hamlib/fake_rig.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::FakeRig;

// Polls without a timed wait; a reply that never comes fails the test by
// its CTest time limit.
std::string readUntil(SerialChannel& channel, std::size_t count) {
    // readWaiting() may give nothing or part of a reply, so the pieces are joined until count
    // characters are there. The last piece is added whole, so the text can be longer than count.
    // An error comes back as text and shows up in the caller's comparison.
    std::string text;
    while (text.size() < count) {
        auto got = channel.readWaiting();
        if (!got) {
            return "error: " + got.message();
        }
        text += *got;
        std::this_thread::yield();
    }
    return text;
}

// The link owns the rig; fake is only a view of it and is valid as long as link lives.
struct Rig {
    FakeRig* fake = nullptr;
    std::unique_ptr<HamlibLink> link;
};

Rig makeLink() {
    auto fake = std::make_unique<FakeRig>();
    // The plain pointer has to be taken before the move below empties the unique_ptr.
    Rig rig{fake.get(), nullptr};
    rig.link = std::make_unique<HamlibLink>(std::move(fake), "COM1 (rigctld localhost:4532)");
    return rig;
}

TEST(HamlibLink, SendsReturnWhileTheRigIsBusyAndRepliesFollow) {
    Rig rig = makeLink();
    rig.fake->strength_db = 0;
    // Held before the first send, so the first SM cannot finish and the other nine wait behind it.
    rig.fake->hold();
    auto channel = rig.link->openChannel();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(channel->send("SM;\r").ok());  // would hang here if a send waited
    }
    // The first call is still blocked inside the rig, so no reply can exist yet.
    EXPECT_EQ(channel->countWaiting().value(), 0u);
    rig.fake->release();
    std::string tenReplies;
    for (int i = 0; i < 10; ++i) {
        tenReplies += "SM0015;";
    }
    // Ten replies of 7 characters make 70. A strength of 0 dB reads as SM0015.
    EXPECT_EQ(readUntil(*channel, 70), tenReplies);
    // Repeated commands are neither merged nor dropped: ten sends, ten calls.
    EXPECT_EQ(rig.fake->calls().size(), 10u);
}

TEST(HamlibLink, RepliesOfAClosedChannelNeverReachTheNextOne) {
    Rig rig = makeLink();
    // Holding the rig keeps both commands unfinished while the first channel closes and the second
    // opens. Without it the reply could arrive before the close and the test would show nothing.
    rig.fake->hold();
    auto first = rig.link->openChannel();
    ASSERT_TRUE(first->send("SM;\r").ok());
    ASSERT_TRUE(first->send("FA00018110000;\r").ok());
    first->close();
    auto second = rig.link->openChannel();
    rig.fake->release();
    ASSERT_TRUE(second->send("ID;\r").ok());
    // A reply leaking from the first channel would come ahead of this one, and the text would
    // begin with SM0015. Once ID has answered, both earlier commands are through as well, so the
    // list of calls below is complete.
    EXPECT_EQ(readUntil(*second, 6), "ID015;");
    // The tuning sent before the close still reached the rig, in order.
    EXPECT_EQ(rig.fake->calls(),
              (std::vector<std::string>{"readStrength", "tune 18110000", "readFrequency"}));
}

TEST(HamlibLink, ALostConnectionFailsTheNextReadAndNamesThePort) {
    Rig rig = makeLink();
    rig.fake->outcomes["readStrength"] = CallOutcome::Lost;
    auto channel = rig.link->openChannel();
    ASSERT_TRUE(channel->send("SM;\r").ok());
    std::string seen;
    // The loss is found on another thread, so reads may still succeed with nothing to give until
    // it has been noticed.
    while (seen.empty()) {
        auto got = channel->readWaiting();
        if (!got) {
            seen = got.message();
        }
        std::this_thread::yield();
    }
    // The text before the colon is the label that makeLink() gave to the link.
    EXPECT_EQ(seen, "COM1 (rigctld localhost:4532): the connection to the transceiver was lost");
    // The loss stays: after the failed read, sending on the same channel is refused too.
    EXPECT_FALSE(channel->send("SM;\r").ok());
}

TEST(HamlibLink, NotesNameTheRigAndEachSkippedOperationOnce) {
    Rig rig = makeLink();
    rig.fake->outcomes["selectAntenna"] = CallOutcome::Unsupported;
    rig.fake->outcomes["selectVfoA"] = CallOutcome::Unsupported;
    auto channel = rig.link->openChannel();
    // One send carries four commands, each ended by a carriage return.
    ASSERT_TRUE(channel->send("AN2;\rFR0;\rAN2;\rID;\r").ok());
    // ID comes last and is the only one with a reply. Its 6 characters show that the three before
    // it have run, so the notes can be read without a race.
    readUntil(*channel, 6);
    EXPECT_EQ(rig.link->notes(),
              (std::vector<std::string>{"Hamlib: Fake via test",
                                        "Hamlib: not available, skipped: antenna 2, VFO A"}));
}

// Stands for the ordinary serial ports: it notes each name passed on to it and then refuses to
// open it.
class NoDevices : public SerialPorts {
  public:
    std::vector<std::string> opened;
    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection) override {
        opened.emplace_back(comName);
        return Status::failure("no device here");
    }
};

TEST(RoutedSerialPorts, TheWiringPicksTheLinkAndTheRigIsOpenedOnce) {
    NoDevices devices;
    std::vector<std::string> rigsOpened;
    // One port for each route: a rigctld link, an ordinary device, a model the opener refuses, and
    // a text that does not parse.
    RoutedSerialPorts ports(Environment::fromMap({{"BEACONS_COM1", "rigctld:localhost:4600"},
                                                  {"BEACONS_COM2", "/dev/ttyUSB0"},
                                                  {"BEACONS_COM3", "hamlib:99999:/dev/ttyUSB1"},
                                                  {"BEACONS_COM4", "hamlib:2010"}}),
                            devices,
                            [&](const HamlibWiring& wiring,
                                const std::string& label) -> Result<std::unique_ptr<RigControl>> {
                                // Noted before the model check, so an attempt that fails is
                                // counted as well.
                                rigsOpened.push_back(label);
                                if (wiring.model == 99999) {
                                    return Status::failure(label + ": Hamlib knows no model 99999");
                                }
                                return std::unique_ptr<RigControl>(std::make_unique<FakeRig>());
                            });
    // Closing a channel leaves the rig open. The second and third openings use the same link, so
    // the opener is called once for COM1.
    for (int i = 0; i < 3; ++i) {
        auto channel = ports.open("COM1", SerialDirection::BothWays);
        ASSERT_TRUE(channel.ok()) << channel.message();
        (*channel)->close();
    }
    EXPECT_EQ(rigsOpened, (std::vector<std::string>{"COM1 (rigctld localhost:4600)"}));
    EXPECT_EQ(ports.linkNotes("COM1").front(), "Hamlib: Fake via test");
    // Asked before COM2 is opened; the single entry in devices.opened below shows that asking
    // opens nothing.
    EXPECT_TRUE(ports.linkNotes("COM2").empty());

    EXPECT_FALSE(ports.open("COM2", SerialDirection::BothWays).ok());
    EXPECT_EQ(devices.opened, (std::vector<std::string>{"COM2"}));
    // The opener's message reaches the caller unchanged, with the port named once.
    EXPECT_EQ(ports.open("COM3", SerialDirection::BothWays).message(),
              "COM3 (/dev/ttyUSB1): Hamlib knows no model 99999");
    // This text fails in parsing, before there is a rig or a label, so the port name has to be put
    // in front of the message.
    EXPECT_NE(ports.open("COM4", SerialDirection::BothWays).message().find("COM4: "),
              std::string::npos);
}

// hamlib:MODEL:DEVICE holds the device's lock file for the whole run, as a
// serial port does: a live foreign lock refuses the port before Hamlib
// touches the device; rigctld keeps its own device, so that form takes none.
TEST(RoutedSerialPorts, TheDirectFormHoldsTheDevicesLockFile) {
    testing::TempDir lockDir("beacons-hamlib-lock");
    const std::string device = "/dev/beacons-test-rig";
    // The name comes from the same lockName() as the code under test, so both mean the same file.
    const std::filesystem::path lockFile = lockDir / ("LCK.." + lockName(device));
    const Environment wiring = Environment::fromMap(
        {{"BEACONS_COM1", "hamlib:2010:" + device}, {"BEACONS_COM2", "rigctld:localhost:4600"}});
    NoDevices devices;
    int rigsOpened = 0;
    bool rigOpens = true;
    // Captures by reference: the three blocks below share the counter, and changing rigOpens
    // between them changes what the opener does.
    auto opener = [&](const HamlibWiring&,
                      const std::string& label) -> Result<std::unique_ptr<RigControl>> {
        ++rigsOpened;
        if (!rigOpens) {
            return Status::failure(label + ": cannot open the device");
        }
        return std::unique_ptr<RigControl>(std::make_unique<FakeRig>());
    };
    // Passed to every RoutedSerialPorts here, so that locks are looked for and made in the test's
    // directory.
    const std::vector<std::string> dirs = {lockDir.path().string()};

    // Another program (our parent: alive, not us) holds the device.
    const std::string foreign = "      " + std::to_string(::getppid()) + "\n";
    testing::writeBytes(lockFile, foreign);
    {
        // Each block has its own RoutedSerialPorts, and leaving the block stands for the end of a
        // run.
        RoutedSerialPorts ports(wiring, devices, opener, dirs);
        const auto refused = ports.open("COM1", SerialDirection::BothWays);
        ASSERT_FALSE(refused.ok());
        // rfind() with position 0 asks whether the message starts with this text; what follows the
        // process number is left open.
        EXPECT_EQ(
            refused.message().rfind("COM1 (" + device + ") is in use by another program (process " +
                                        std::to_string(::getppid()),
                                    0),
            0u)
            << refused.message();
        EXPECT_EQ(rigsOpened, 0) << "Hamlib never opened a device in use";
        // Compared byte for byte, so a lock that was rewritten would be noticed as well as one
        // that was removed.
        EXPECT_EQ(testing::readBytes(lockFile), foreign) << "the foreign lock stays";
    }
    // Otherwise the next block would be refused because of this lock and would not get as far as
    // the opener.
    std::filesystem::remove(lockFile);

    // A device Hamlib cannot open leaves no lock behind.
    rigOpens = false;
    {
        RoutedSerialPorts ports(wiring, devices, opener, dirs);
        // Checked while ports is still alive: the lock must go when the opening fails, not only at
        // the end of the run.
        EXPECT_FALSE(ports.open("COM1", SerialDirection::BothWays).ok());
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }

    // Ours from the first opening to the end of the run, across closes.
    rigOpens = true;
    {
        RoutedSerialPorts ports(wiring, devices, opener, dirs);
        for (int i = 0; i < 2; ++i) {
            auto channel = ports.open("COM1", SerialDirection::BothWays);
            ASSERT_TRUE(channel.ok()) << channel.message();
            (*channel)->close();
            // Read after the channel was closed, so the lock belongs to the run and not to the
            // channel. stol() skips leading blanks and stops at the line end, which leaves the
            // process number.
            EXPECT_EQ(std::stol(testing::readBytes(lockFile)), ::getpid());
        }
        ASSERT_TRUE(ports.open("COM2", SerialDirection::BothWays).ok());
        // Counts the entries of the directory: the one is COM1's lock, still held, and opening
        // COM2 has added none.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lockDir.path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "rigctld's form takes no lock";
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile)) << "removed at the end of the run";
}

}  // namespace
}  // namespace beacons
