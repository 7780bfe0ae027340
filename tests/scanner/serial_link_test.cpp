/*
 * Drives SerialLink over FakeSerialPorts, so the tests can check the exact bytes, device name and
 * direction that reach the port layer. A test opens a link, sends commands, then looks at the
 * records in the fake or at what the link reads back. No test moves the virtual clock, so a
 * scripted reply is readable at once only because its delay is zero.
 */
#include "scanner/serial_link.h"

#include <gtest/gtest.h>

#include "platform/clock/virtual_clock.h"
#include "tests/support/fake_serial.h"

namespace beacons {
namespace {

using testing::FakeSerialPorts;
using testing::Reply;

TEST(SerialLink, OpensTheDeviceNamedBeforeTheColonAndFramesCommands) {
    VirtualClock clock(1000.0);
    FakeSerialPorts ports(clock);
    SerialLink link(ports);
    ASSERT_TRUE(link.openLink("COM2:9600,N,8,1,DS,CS,CD", SerialDirection::SendOnly).ok());
    ASSERT_TRUE(link.sendCommand("FA00014100000;").ok());
    // An empty command is not skipped: the carriage return is still added, so "" goes out as "\r".
    ASSERT_TRUE(link.sendCommand("").ok());
    link.closeLink();
    ASSERT_EQ(ports.sent.size(), 2u);
    EXPECT_EQ(ports.sent[0].comName, "COM2");
    EXPECT_EQ(ports.sent[0].direction, SerialDirection::SendOnly);
    EXPECT_EQ(ports.sent[0].bytes, "FA00014100000;\r");
    EXPECT_EQ(ports.sent[1].bytes, "\r");
    EXPECT_EQ(ports.openChannels, 0);
}

TEST(SerialLink, PortSpecWithoutColonIsTheDeviceName) {
    VirtualClock clock(0.0);
    FakeSerialPorts ports(clock);
    SerialLink link(ports);
    ASSERT_TRUE(link.openLink("COM1", SerialDirection::BothWays).ok());
    ASSERT_TRUE(link.sendCommand("ID;").ok());
    EXPECT_EQ(ports.sent.at(0).comName, "COM1");
}

TEST(SerialLink, ReadsTakeWhatArrivedAndCountsDoNot) {
    VirtualClock clock(0.0);
    FakeSerialPorts ports(clock, [](const std::string&, double) {
        // The length 6 is needed because the text holds a zero byte; built from the pointer alone,
        // the string would end after "SM".
        return std::vector<Reply>{{0.0, std::string("SM\x00\x1A\xFF;", 6)}};
    });
    SerialLink link(ports);
    ASSERT_TRUE(link.openLink("COM1:9600", SerialDirection::BothWays).ok());
    ASSERT_TRUE(link.sendCommand("SM;").ok());
    EXPECT_EQ(*link.countWaiting(), 6u);
    EXPECT_EQ(*link.countWaiting(), 6u);
    EXPECT_EQ(*link.readWaiting(), std::string("SM\x00\x1A\xFF;", 6));
    EXPECT_EQ(*link.readWaiting(), "");
    EXPECT_EQ(*link.countWaiting(), 0u);
}

TEST(SerialLink, ClosedLinkHasNothingAndClosesQuietly) {
    VirtualClock clock(0.0);
    FakeSerialPorts ports(clock);
    SerialLink link(ports);
    // On a link that was never opened, counting and reading succeed with nothing, while sending
    // fails. The final openCount of 0 shows that none of these calls opens the port by itself.
    EXPECT_EQ(*link.countWaiting(), 0u);
    EXPECT_EQ(*link.readWaiting(), "");
    link.closeLink();
    EXPECT_FALSE(link.sendCommand("ID;").ok());
    EXPECT_EQ(ports.openCount, 0);
}

TEST(SerialLink, OpenFailureComesBack) {
    VirtualClock clock(0.0);
    FakeSerialPorts ports(clock);
    ports.openFailure = "COM1 (/dev/ttyS0) does not exist";
    SerialLink link(ports);
    const Status opened = link.openLink("COM1:9600,N,8,1,DS,CS,CD", SerialDirection::BothWays);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.message(), "COM1 (/dev/ttyS0) does not exist");
}

}  // namespace
}  // namespace beacons
