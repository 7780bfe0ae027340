// The real port on a pseudo-terminal: settings, flushing, exclusive use,
// missing devices, every byte value, the 256-character receive side.
#include "platform/serial/posix_serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/serial/com_names.h"
#include "platform/serial/lock_file.h"
#include "platform/serial/output_drain.h"
#include "platform/serial/pseudo_terminal.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

// Waits (a few seconds at most) for something the kernel does in the
// background, such as bytes crossing the pseudo-terminal.
bool eventually(const std::function<bool()>& condition) {
    // Up to 3000 looks with 1 ms between them make about 3 s, plus the time the condition itself
    // takes. A condition that already holds costs no wait.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) {
            return true;
        }
        // With no descriptors to watch, poll is just a 1 ms sleep.
        poll(nullptr, 0, 1);
    }
    // One more look after the last sleep, so that a change during that final millisecond still
    // counts.
    return condition();
}

// FIONREAD tells how many bytes are queued for reading and leaves them there. If the ioctl fails,
// n stays 0, so a failure looks like an empty queue.
int kernelWaiting(int fd) {
    int n = 0;
    ioctl(fd, FIONREAD, &n);
    return n;
}

// A single write may take only part of the bytes, so the loop goes on from where the last one
// stopped. The ASSERT ends this helper alone; the calling test runs on, though marked as failed.
void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<std::size_t>(n);
    }
}

// Collects reads until at least count bytes are there or eventually gives up. The result can be
// shorter after a timeout, or longer when one read brings more, so callers compare the whole
// string.
std::string readMaster(int fd, std::size_t count) {
    std::string got;
    eventually([&] {
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got.size() >= count;
    });
    return got;
}

// Each test gets a fresh pseudo-terminal and its own lock directory. The test plays the radio's
// end on the master side, while the port under test opens the slave side by its path, as it would
// a real device.
class PtyPort : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use pty without
    // checking it.
    void SetUp() override {
        auto opened = PseudoTerminal::open();
        ASSERT_TRUE(opened.ok()) << opened.message();
        pty.emplace(std::move(*opened));
    }
    // Every call builds a new object for the same device and the same lock directory, so two of
    // them compete for the port as two users of it would.
    PosixSerialPorts ports() const {
        return PosixSerialPorts(Environment::fromMap({{"BEACONS_COM1", pty->slavePath()}}),
                                {lockDir.path().string()});
    }
    // Where the port's lock is expected: lockName turns the device path into the part after
    // "LCK..".
    std::filesystem::path lockFile() const {
        return lockDir / ("LCK.." + lockName(pty->slavePath()));
    }
    // The ports object ends with this function, so the returned channel has to work, and hold the
    // port, without it. On failure the result is null, which the callers must check before use.
    std::unique_ptr<SerialChannel> openCom1() {
        auto p = ports();
        auto channel = p.open("COM1", SerialDirection::BothWays);
        EXPECT_TRUE(channel.ok()) << channel.message();
        return channel ? std::move(*channel) : nullptr;
    }

    // Optional, so that a test can reset it in mid-run and make the device vanish.
    std::optional<PseudoTerminal> pty;
    testing::TempDir lockDir{"beacons-locks"};
};

TEST_F(PtyPort, OpenSetsRaw9600EightNoneOneWithoutFlowControl) {
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &cooked), 0);
    // Begin with line editing, echo, flow control, parity and two stop bits switched on, so that
    // the checks below pass only if opening really clears them.
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= IXON | IXOFF | ICRNL;
    cooked.c_oflag |= OPOST;
    cooked.c_cflag |= PARENB | CSTOPB;
    cfsetspeed(&cooked, B38400);
    ASSERT_EQ(tcsetattr(pty->slaveFd(), TCSANOW, &cooked), 0);

    auto channel = openCom1();
    ASSERT_TRUE(channel);
    termios t{};
    // Line settings belong to the terminal and not to a descriptor, so the fixture's own slave
    // descriptor shows what the port set through another one.
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Both bits must be set: CREAD turns the receiver on, and CLOCAL ignores the modem control
    // lines.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(PtyPort, InputIsFlushedAtEveryOpen) {
    // The second round covers opening again after a close, with new stale input waiting.
    for (int round = 0; round < 2; ++round) {
        writeAll(pty->masterFd(), "stale reply;");
        // "stale reply;" is 12 bytes. They must have reached the slave side before the port opens;
        // bytes still on their way could arrive after the flush and look like fresh input.
        ASSERT_TRUE(eventually([&] { return kernelWaiting(pty->slaveFd()) == 12; }));
        auto channel = openCom1();
        ASSERT_TRUE(channel);
        EXPECT_EQ(*channel->countWaiting(), 0u);
        EXPECT_EQ(*channel->readWaiting(), "");
        channel->close();
    }
}

TEST_F(PtyPort, SendPutsExactlyTheBytesOnTheLine) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->send("ID;\r").ok());
    // The carriage return has to come out as it went in, with no line feed added.
    EXPECT_EQ(readMaster(pty->masterFd(), 4), "ID;\r");
}

// The 256 values include those a terminal in its usual mode would act on, such as 0x03
// (interrupt), 0x11 and 0x13 (flow control) and 0x0D (turned into a line feed), so this fails if
// any such handling stays on.
TEST_F(PtyPort, EveryByteValueArrivesUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    // Written only after opening, because opening discards the input already waiting.
    writeAll(pty->masterFd(), all);
    // Exactly 256 bytes is the largest amount that is not yet an overflow; the next test goes
    // beyond it.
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
    // Asks the kernel because the channel's own count stops at 256 and could not tell when all 300
    // bytes have arrived.
    ASSERT_TRUE(eventually([&] { return kernelWaiting(pty->slaveFd()) == 300; }));
    EXPECT_EQ(*channel->countWaiting(), 256u);
    const auto got = channel->readWaiting();
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.message().find("COM1"), std::string::npos);
    EXPECT_NE(got.message().find("overflow"), std::string::npos);
    // The failed read has used up the input: neither the first 256 bytes nor the 44 beyond them
    // turn up in a later read, so the overflow is reported once and the exchange can start anew.
    EXPECT_EQ(*channel->readWaiting(), "");
}

TEST_F(PtyPort, SecondOpenIsBusyAndNamesPortAndDevice) {
    auto first = openCom1();
    ASSERT_TRUE(first);
    auto p = ports();
    // The refusal holds within one process too, and for a send-only opening.
    const auto second = p.open("COM1", SerialDirection::SendOnly);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.message(), "COM1 (" + pty->slavePath() + ") is in use by another program");
    // The ports object behind the first channel is already gone, so closing the channel is enough
    // to free the port.
    first->close();
    EXPECT_TRUE(p.open("COM1", SerialDirection::BothWays).ok());
}

TEST_F(PtyPort, VanishedDeviceIsAnErrorNotAHang) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    // Destroys the pseudo-terminal under the open channel. From here on each call must return an
    // error instead of waiting for input or reporting an empty queue.
    pty.reset();
    const auto count = channel->countWaiting();
    ASSERT_FALSE(count.ok());
    EXPECT_NE(count.message().find("has gone away"), std::string::npos);
    EXPECT_FALSE(channel->readWaiting().ok());
    EXPECT_FALSE(channel->send("SM;\r").ok());
}

// The port is held from the first opening to the end of the run, by a lock
// file with our process id, though the device is closed in between.
TEST_F(PtyPort, LockFileHoldsThePortForTheWholeRun) {
    // The process id is right-aligned in ten columns and followed by a newline: 4321 gives six
    // spaces, "4321" and the newline, 11 bytes in all.
    char ours[16];
    std::snprintf(ours, sizeof ours, "%10d\n", static_cast<int>(::getpid()));
    {
        // The ports object lives for this block only and stands for the run: the lock must outlast
        // the channel's close, but not this object.
        auto p = ports();
        auto channel = p.open("COM1", SerialDirection::BothWays);
        ASSERT_TRUE(channel.ok()) << channel.message();
        (*channel)->close();
        EXPECT_EQ(testing::readBytes(lockFile()), ours) << "held between exchanges";
        EXPECT_TRUE(p.open("COM1", SerialDirection::SendOnly).ok()) << "ours to open again";
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile())) << "removed at the end";
}

// A process that stays around, or one that is gone, as a lock's owner.
pid_t liveProcess() {
    // The child sleeps until a signal ends it, so the caller has to kill it and wait for it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}
// Waiting for the child matters: until it is reaped, an ended process keeps its id and still looks
// alive to kill(pid, 0).
pid_t deadProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(PtyPort, ForeignLockFilesRefuseOrAreTakenOver) {
    const pid_t live = liveProcess();
    const pid_t dead = deadProcess();
    // The owner's id counts with or without leading blanks. A live owner means refusal and a dead
    // one a takeover; content that is no number is refused as well, since it cannot show that the
    // owner is gone.
    struct Case {
        std::string content;
        bool refused;
        std::string says;
    } cases[] = {
        {"      " + std::to_string(live) + "\n", true,
         "in use by another program (process " + std::to_string(live) + ", lock file "},
        {std::to_string(live) + "\n", true, "in use by another program (process "},
        {"      " + std::to_string(dead) + "\n", false, ""},
        {"not a number\n", true, "names no process"},
        {"", true, "names no process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        testing::writeBytes(lockFile(), c.content);
        auto p = ports();
        auto channel = p.open("COM1", SerialDirection::BothWays);
        ASSERT_EQ(channel.ok(), !c.refused) << channel.message();
        if (c.refused) {
            EXPECT_EQ(channel.message().rfind("COM1 (" + pty->slavePath() + ") is in use", 0), 0u)
                << channel.message();
            EXPECT_NE(channel.message().find(c.says), std::string::npos) << channel.message();
            EXPECT_EQ(testing::readBytes(lockFile()), c.content) << "a live lock stays";
        } else {
            // The takeover must have put our own id in place of the dead one; stol skips the
            // leading blanks and stops at the newline.
            EXPECT_EQ(std::stol(testing::readBytes(lockFile())), ::getpid());
        }
        // Refused openings leave the file in place, so it is cleared here before the next case.
        std::filesystem::remove(lockFile());
    }
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

// A terminal used as the port (BEACONS_COM1=/dev/tty) gets the line settings
// it had back at close, and when a signal ends the program; the lock file
// goes too.
TEST_F(PtyPort, DeviceSettingsComeBackAtCloseAndOnASignal) {
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &cooked), 0);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST;
    cfsetspeed(&cooked, B38400);
    ASSERT_EQ(tcsetattr(pty->slaveFd(), TCSANOW, &cooked), 0);
    // Compares the three flag words changed above and the output speed; the control flags,
    // c_cflag, are not part of the comparison.
    auto same = [&](const termios& t) {
        return t.c_lflag == cooked.c_lflag && t.c_iflag == cooked.c_iflag &&
               t.c_oflag == cooked.c_oflag && cfgetospeed(&t) == B38400;
    };
    {
        auto channel = openCom1();
        ASSERT_TRUE(channel);
        termios during{};
        tcgetattr(pty->slaveFd(), &during);
        // The settings must differ while the port is open, or finding them unchanged after the
        // close would prove nothing.
        EXPECT_FALSE(same(during));
        channel->close();
        termios after{};
        tcgetattr(pty->slaveFd(), &after);
        EXPECT_TRUE(same(after));
    }
    for (int sig : {SIGTERM, SIGUSR1, SIGQUIT}) {
        SCOPED_TRACE(sig);
        // The child opens the port and raises the signal with the port still open. If the opening
        // fails it raises SIGKILL instead, which the parent sees as the wrong signal.
        const pid_t child = ::fork();
        if (child == 0) {
            auto p = ports();
            auto channel = p.open("COM1", SerialDirection::BothWays);
            ::raise(channel.ok() ? sig : SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Cleaning up must not swallow the signal: the child still has to die of it, so that its
        // parent sees the true cause.
        EXPECT_EQ(WTERMSIG(status), sig);
        termios after{};
        tcgetattr(pty->slaveFd(), &after);
        EXPECT_TRUE(same(after));
        EXPECT_FALSE(std::filesystem::exists(lockFile()));
    }
}

// A device that was there and is missing at a later opening has gone away;
// "does not exist" is for a wrong BEACONS_COMn.
TEST_F(PtyPort, DeviceMissingAfterItWasThereHasGoneAway) {
    // Both openings go through this one object. A first opening of a missing path says "does not
    // exist" instead, as MissingOrUnknownPortsFailClearly checks.
    auto p = ports();
    auto channel = p.open("COM1", SerialDirection::BothWays);
    ASSERT_TRUE(channel.ok()) << channel.message();
    (*channel)->close();
    // Copied now because pty is empty by the time the message is checked.
    const std::string path = pty->slavePath();
    pty.reset();
    const auto again = p.open("COM1", SerialDirection::SendOnly);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.message().rfind("COM1 (" + path + ") has gone away", 0), 0u) << again.message();
}

// Closing waits for the output queue to empty, bounded by the rule that a
// queue making no progress for 2 s has failed.
TEST(OutputDrain, WaitsWhileTheQueueShrinksAndGivesUpWhenItStalls) {
    // The queue is looked at every 10 ms. "empties" needs three waits before it finds 0, so 30 ms;
    // "stuck after progress" last shrinks at 10 ms and fails 2000 ms later, at 2010. A queue that
    // cannot be read at the first look counts as drained, but one that stops answering after
    // showing 4 bytes does not.
    struct Case {
        const char* name;
        std::vector<std::optional<int>> queue;  // what each look finds; the last one repeats
        bool drained;
        int waited_ms;
    } cases[] = {
        {"already empty", {0}, true, 0},
        {"empties", {30, 20, 10, 0}, true, 30},
        {"slow but moving", {5, 5, 5, 4, 4, 4, 3, 0}, true, 70},
        {"stuck", {7}, false, 2000},
        {"stuck after progress", {9, 8}, false, 2010},
        {"cannot say", {std::nullopt}, true, 0},
        {"stops saying", {4, std::nullopt}, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index of the next look, held at the last entry by the min below. Waiting only adds to
        // waited_ms, so the 2 s cases take no real time.
        std::size_t look = 0;
        int waited_ms = 0;
        const bool drained =
            drainOutput([&] { return c.queue[std::min(look++, c.queue.size() - 1)]; },
                        [&](int ms) { waited_ms += ms; }, 2000, 10);
        EXPECT_EQ(drained, c.drained);
        EXPECT_EQ(waited_ms, c.waited_ms);
    }
}

TEST_F(PtyPort, ClosedChannelHasNothing) {
    auto channel = openCom1();
    ASSERT_TRUE(channel);
    channel->close();
    // A second close must do no harm. Afterwards the channel answers with zero and an empty
    // string, not with an error as for a vanished device.
    channel->close();
    EXPECT_EQ(*channel->countWaiting(), 0u);
    EXPECT_EQ(*channel->readWaiting(), "");
}

TEST(SerialPortNames, MissingOrUnknownPortsFailClearly) {
    // An array and not a pointer to a literal, because mkstemp writes the final name over the X's.
    // The file exists but is no terminal, which is what the COM3 case needs.
    char regularFile[] = "/tmp/beacons-not-a-tty-XXXXXX";
    const int fd = mkstemp(regularFile);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PosixSerialPorts ports(Environment::fromMap(
        {{"BEACONS_COM2", "/nonexistent/ttyUSB9"}, {"BEACONS_COM3", regularFile}}));
    // COM2 and COM3 lead to a path, so their messages name it. The other names fail before there
    // is a device and are quoted alone; numbering starts at 1, hence COM0 is among them.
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
        // Only the beginning is compared, so a message may go on with more detail.
        EXPECT_EQ(opened.message().substr(0, c.message.size()), c.message) << c.name;
    }
    unlink(regularFile);
}

TEST(SerialPortNames, ComNumbersMapToVariablesOrDefaults) {
    const auto env = Environment::fromMap({{"BEACONS_COM1", "/dev/ttyUSB0"}, {"BEACONS_COM2", ""}});
    // Without a variable, COMn becomes /dev/ttyS with n - 1, as COM12 gives ttyS11. Lower-case
    // names find the same variable.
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
