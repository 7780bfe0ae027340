// The real port on a pseudo-terminal: settings, flushing, exclusive use,
// missing devices, every byte value, the 256-character receive side.
#include "platform/serial/posix_serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/serial/com_names.h"
#include "platform/serial/pseudo_terminal.h"

namespace beacons {
namespace {

// Waits (a few seconds at most) for something the kernel does in the
// background, such as bytes crossing the pseudo-terminal.
bool eventually(const std::function<bool()>& condition) {
    // At least three seconds in pauses of a millisecond; poll() without descriptors is just a
    // sleep.
    for (int i = 0; i < 3000; ++i) {
        if (condition())
            return true;
        poll(nullptr, 0, 1);
    }
    return condition();
}

// Counts what is queued on a descriptor without taking it, so a test can look past the channel. A
// failing ioctl() leaves the count at 0.
int kernelWaiting(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// write() may take fewer bytes than offered, so the rest is offered again. ASSERT_GT needs a void
// function and leaves this helper alone, not the test that called it.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
}

// Returns what has arrived once it is at least count bytes, or whatever there is when time runs
// out; the caller compares the text.
std::string readMaster(int fd, std::size_t count) {
    std::string got;
    eventually([&] {
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        return got.size() >= count;
    });
    return got;
}

class PtyPort : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = PseudoTerminal::open();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use pty
        // without checking it.
        ASSERT_TRUE(opened.ok()) << opened.message();
        pty.emplace(std::move(*opened));
    }
    PosixSerialPorts ports() const {
        return PosixSerialPorts(Environment::fromMap({{"BEACONS_COM1", pty->slavePath()}}));
    }
    std::unique_ptr<SerialChannel> openCom1() {
        auto p = ports();
        auto channel = p.open("COM1", SerialDirection::BothWays);
        EXPECT_TRUE(channel.ok()) << channel.message();
        // The failure is already recorded here; callers still have to check for null before using
        // the channel.
        return channel ? std::move(*channel) : nullptr;
    }

    // Optional so that a test can destroy the pseudo-terminal while a channel is still open on it.
    std::optional<PseudoTerminal> pty;
};

TEST_F(PtyPort, OpenSetsRaw9600EightNoneOneWithoutFlowControl) {
    // The terminal is first set to the opposite of what is wanted: line editing, echo, flow
    // control, parity, two stop bits and 38400. Settings that merely happened to be right at the
    // start therefore cannot pass the test.
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= IXON | IXOFF | ICRNL;
    cooked.c_oflag |= OPOST;
    cooked.c_cflag |= PARENB | CSTOPB;
    cfsetspeed(&cooked, B38400);
    ASSERT_EQ(tcsetattr(pty->slaveFd(), TCSANOW, &cooked), 0);

    auto channel = openCom1();
    ASSERT_TRUE(channel);
    termios t{};
    // The settings belong to the terminal and not to a descriptor, so the test's own slave
    // descriptor shows what opening the port has changed.
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(PtyPort, InputIsFlushedAtEveryOpen) {
    // The second round shows that a device which was opened and closed before is flushed again.
    for (int round = 0; round < 2; ++round) {
        writeAll(pty->masterFd(), "stale reply;");
        // "stale reply;" is 12 bytes. They must have reached the slave's queue before the port is
        // opened, or the flush would miss them and they would arrive afterwards as new input.
        ASSERT_TRUE(eventually([&] { return kernelWaiting(pty->slaveFd()) == 12; }));
        auto channel = openCom1();
        ASSERT_TRUE(channel);
        EXPECT_EQ(*channel->countWaiting(), 0u);
        EXPECT_EQ(*channel->readWaiting(), "");
        // The port is exclusive, so the next round could not open it otherwise.
        channel->close();
    }
}

TEST_F(PtyPort, SendPutsExactlyTheBytesOnTheLine) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->send("ID;\r").ok());
    EXPECT_EQ(readMaster(pty->masterFd(), 4), "ID;\r");
}

// Among the 256 values are zero, carriage return, the interrupt character and XON/XOFF, which a
// terminal with its usual processing would change or swallow.
TEST_F(PtyPort, EveryByteValueArrivesUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    writeAll(pty->masterFd(), all);
    // 256 waiting bytes are the most that can be read without an overflow, so this is also the
    // upper edge of the good case.
    ASSERT_TRUE(eventually([&] { return *channel->countWaiting() == 256u; }));
    const auto got = channel->readWaiting();
    ASSERT_TRUE(got.ok()) << got.message();
    EXPECT_EQ(got.value(), all);
    EXPECT_EQ(*channel->readWaiting(), "");
}

TEST_F(PtyPort, MoreThan256WaitingIsAnOverflowAndTheSurplusIsDropped) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    writeAll(pty->masterFd(), std::string(300, 'S'));
    // The kernel's queue is asked because countWaiting() stops at 256 and could not show that all
    // 300 bytes are there.
    ASSERT_TRUE(eventually([&] { return kernelWaiting(pty->slaveFd()) == 300; }));
    EXPECT_EQ(*channel->countWaiting(), 256u);
    const auto got = channel->readWaiting();
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.message().find("COM1"), std::string::npos);
    EXPECT_NE(got.message().find("overflow"), std::string::npos);
    // The failed read has emptied the queue, so the 44 bytes beyond 256 do not turn up as a later
    // answer.
    EXPECT_EQ(*channel->readWaiting(), "");
}

TEST_F(PtyPort, SecondOpenIsBusyAndNamesPortAndDevice) {
    auto first = openCom1();
    ASSERT_TRUE(first);
    auto p = ports();
    // Asking for sending alone makes no difference: the port is refused while the first channel
    // holds it, and is free once that is closed.
    const auto second = p.open("COM1", SerialDirection::SendOnly);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.message(), "COM1 (" + pty->slavePath() + ") is in use by another program");
    first->close();
    EXPECT_TRUE(p.open("COM1", SerialDirection::BothWays).ok());
}

TEST_F(PtyPort, VanishedDeviceIsAnErrorNotAHang) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    // Destroying the pseudo-terminal takes the device away under the open channel; counting,
    // reading and sending must then each report a failure.
    pty.reset();
    const auto count = channel->countWaiting();
    ASSERT_FALSE(count.ok());
    EXPECT_NE(count.message().find("has gone away"), std::string::npos);
    EXPECT_FALSE(channel->readWaiting().ok());
    EXPECT_FALSE(channel->send("SM;\r").ok());
}

TEST_F(PtyPort, ClosedChannelHasNothing) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    channel->close();
    // Closing twice is allowed, and a closed channel answers as an empty one instead of with an
    // error.
    channel->close();
    EXPECT_EQ(*channel->countWaiting(), 0u);
    EXPECT_EQ(*channel->readWaiting(), "");
}

TEST(SerialPortNames, MissingOrUnknownPortsFailClearly) {
    char regularFile[] = "/tmp/beacons-not-a-tty-XXXXXX";
    // An existing ordinary file, to tell "is not a serial port" from "does not exist".
    const int fd = mkstemp(regularFile);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PosixSerialPorts ports(Environment::fromMap(
        {{"BEACONS_COM2", "/nonexistent/ttyUSB9"}, {"BEACONS_COM3", regularFile}}));
    // A name that leads to a device is reported with its path. One that is no COM number from 1
    // upwards has no path and is quoted by itself.
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"COM2", "COM2 (/nonexistent/ttyUSB9) does not exist"},
        {"COM3", "COM3 (" + std::string(regularFile) + ") is not a serial port"},
        {"LPT1", "serial port \"LPT1\" does not exist"},
        {"COM0", "serial port \"COM0\" does not exist"},
        {"COM", "serial port \"COM\" does not exist"},
        {"COMx", "serial port \"COMx\" does not exist"},
    };
    for (const auto& c : cases) {
        const auto opened = ports.open(c.name, SerialDirection::BothWays);
        ASSERT_FALSE(opened.ok()) << c.name;
        // Just the beginning is compared, so a message may go on with further detail.
        EXPECT_EQ(opened.message().substr(0, c.message.size()), c.message) << c.name;
    }
    unlink(regularFile);
}

TEST(SerialPortNames, ComNumbersMapToVariablesOrDefaults) {
    // A variable that is set but empty counts as not set: COM2 falls back to its default. Defaults
    // count from zero, so COM12 becomes /dev/ttyS11, and the case of the name does not matter.
    const auto env = Environment::fromMap({{"BEACONS_COM1", "/dev/ttyUSB0"}, {"BEACONS_COM2", ""}});
    const struct {
        const char* name;
        const char* device;
    } cases[] = {{"COM1", "/dev/ttyUSB0"},
                 {"com1", "/dev/ttyUSB0"},
                 {"COM2", "/dev/ttyS1"},
                 {"COM3", "/dev/ttyS2"},
                 {"COM12", "/dev/ttyS11"}};
    for (const auto& c : cases) {
        const auto device = comDevice(c.name, env);
        ASSERT_TRUE(device.ok()) << c.name;
        EXPECT_EQ(device.value().devicePath, c.device) << c.name;
    }
}

}  // namespace
}  // namespace beacons
