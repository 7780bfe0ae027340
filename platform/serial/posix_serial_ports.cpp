/*
 * Opens a serial device under two locks, sets up its line and hands it back as a channel that
 * sends, counts and reads without blocking on input. The opening call takes the lock file once per
 * device path, then opens and prepares the descriptor, and the settings it found travel into the
 * channel so that closing can put them back. Reads and counts share one kernel query, which also
 * notices a hangup. A descriptor of -1 marks a closed channel: sending then fails, while counting
 * and reading report nothing waiting.
 */
#include "platform/serial/posix_serial_ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/serial/com_names.h"
#include "platform/serial/line_settings.h"
#include "platform/serial/output_drain.h"

namespace beacons {

namespace {

// How long a send may find the device taking nothing before it gives up,
// and how long the close waits for output that makes no progress.
constexpr int sendStall_ms = 2000;
constexpr int drainPoll_ms = 5;
constexpr std::size_t readChunk = 4096;

std::string errnoText(int error) {
    return std::strerror(error);
}

// Framing, overrun and parity counts where the driver keeps them.
std::optional<long> receiveErrorCount(int fd) {
    // These are the driver's running totals, so a single value says nothing; callers compare two
    // readings. A device without the call yields nothing, which turns error reporting off for the
    // channel.
    serial_icounter_struct counts{};
    if (ioctl(fd, TIOCGICOUNT, &counts) != 0) {
        return std::nullopt;
    }
    return static_cast<long>(counts.frame) + counts.overrun + counts.buf_overrun + counts.parity;
}

// Pseudo-terminals have no modem lines and answer such calls with one of these errors. Treating
// that as harmless lets them serve as ports.
bool modemCallRefusedByPty(int error) {
    return error == ENOTTY || error == EINVAL;
}

class PosixSerialChannel : public SerialChannel {
  public:
    PosixSerialChannel(int fd, std::string label, const termios& found, const termios& set)
        : fd_(fd),
          label_(std::move(label)),
          errorBaseline_(receiveErrorCount(fd)),
          found_(found),
          modesRestore_(ExitRestore::modes(fd, found, set)) {}
    // The call is not dispatched to a derived class here, and it does nothing if the channel was
    // closed before.
    ~PosixSerialChannel() override { close(); }
    PosixSerialChannel(const PosixSerialChannel&) = delete;
    PosixSerialChannel& operator=(const PosixSerialChannel&) = delete;

    Status send(std::string_view bytes) override;
    Result<std::size_t> countWaiting() override;
    Result<std::string> readWaiting() override;
    void close() override;
    std::string label() const override { return label_; }

  private:
    Status gone(int error) const {
        return Status::failure(label_ + " has gone away (" + errnoText(error) + ")");
    }
    bool hungUp() const;
    Result<std::size_t> kernelWaiting() const;
    Status pendingReceiveError();

    int fd_ = -1;
    std::string label_;
    std::optional<long> errorBaseline_;
    // The line settings the device had: a terminal used as the port (even
    // the user's own) gets them back at close and on every way out.
    termios found_{};
    ExitRestore modesRestore_;
};

// Asks with a zero timeout, so it never waits. A poll that itself fails counts as no hangup,
// because it proves nothing about the device.
bool PosixSerialChannel::hungUp() const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) {
        return false;
    }
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

Result<std::size_t> PosixSerialChannel::kernelWaiting() const {
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0) {
        return gone(errno);
    }
    // An idle line and a vanished device can both show zero characters, so only then is the hangup
    // checked. Characters still queued are handed over before the loss is reported.
    if (waiting == 0 && hungUp()) {
        return gone(EIO);
    }
    return static_cast<std::size_t>(std::max(waiting, 0));
}

Status PosixSerialChannel::send(std::string_view bytes) {
    if (fd_ < 0) {
        return Status::failure(label_ + " is not open");
    }
    std::size_t done = 0;
    // The stall limit applies to each wait, not to the whole send: a slow device that keeps
    // accepting a few bytes may take far longer than 2000 ms. On failure, part of the bytes may
    // already be on the line.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return gone(errno);
        }
        // Reached when write took nothing or would block. If a signal interrupts the poll, ready
        // is negative, neither test below matches, and the loop simply tries the write again.
        pollfd p{fd_, POLLOUT, 0};
        const int ready = poll(&p, 1, sendStall_ms);
        if (ready == 0) {
            return Status::failure(label_ + " takes no characters");
        }
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return gone(EIO);
        }
    }
    return Status::success();
}

Result<std::size_t> PosixSerialChannel::countWaiting() {
    if (fd_ < 0) {
        return std::size_t{0};
    }
    auto waiting = kernelWaiting();
    if (!waiting) {
        return waiting;
    }
    // With 300 characters in the kernel queue this reports 256, the capacity promised to callers.
    return std::min(*waiting, receiveCapacity);
}

Status PosixSerialChannel::pendingReceiveError() {
    if (!errorBaseline_) {
        return Status::success();
    }
    const auto now = receiveErrorCount(fd_);
    if (!now || *now == *errorBaseline_) {
        return Status::success();
    }
    // Moving the baseline makes each rise in the count reported once; otherwise one framing error
    // would fail every later read.
    errorBaseline_ = now;
    return Status::failure(label_ + ": receive error (framing or overrun)");
}

Result<std::string> PosixSerialChannel::readWaiting() {
    if (fd_ < 0) {
        return std::string{};
    }
    auto waiting = kernelWaiting();
    if (!waiting) {
        return waiting.status();
    }
    // Take only what is there now, so a device that never stops sending
    // cannot keep the read going.
    std::string taken;
    std::size_t total = 0;
    char chunk[readChunk];
    while (total < *waiting) {
        const ssize_t n = ::read(fd_, chunk, std::min(sizeof chunk, *waiting - total));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Fewer characters than counted is no error; what was taken so far is still delivered.
        if (n < 0 && errno == EAGAIN) {
            break;
        }
        // End of file leaves errno unset, so EIO stands in for it.
        if (n <= 0) {
            return gone(n == 0 ? EIO : errno);
        }
        total += static_cast<std::size_t>(n);
        // Characters beyond the capacity are still read, to empty the queue, but not kept. With
        // 300 waiting, one read may bring all 300: room is 256, taken ends at 256, total at 300,
        // and the overflow below reports 44 lost.
        const std::size_t room = receiveCapacity - std::min(taken.size(), receiveCapacity);
        taken.append(chunk, std::min(room, static_cast<std::size_t>(n)));
    }
    // Leaves the error count alone, so an error seen with no characters waits for the next read
    // that takes some.
    if (total == 0) {
        return taken;
    }
    // A failure replaces the text: the characters just read are gone from the queue and are not
    // returned.
    if (auto error = pendingReceiveError(); !error.ok()) {
        return error;
    }
    if (total > receiveCapacity) {
        return Status::failure(label_ + ": receive buffer overflow, " +
                               std::to_string(total - receiveCapacity) + " characters lost");
    }
    return taken;
}

void PosixSerialChannel::close() {
    if (fd_ < 0) {
        return;
    }
    // The last command leaves the line before the modem lines drop.
    drainOutput(
        [this]() -> std::optional<int> {
            int queued = 0;
            if (ioctl(fd_, TIOCOUTQ, &queued) != 0) {
                return std::nullopt;
            }
            return queued;
        },
        [](int wait_ms) { poll(nullptr, 0, wait_ms); }, sendStall_ms, drainPoll_ms);
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &lines);
    // Must come before the descriptor is closed: its number can be reused, and an exit handler
    // would then apply these settings to some other terminal.
    modesRestore_.release();
    tcsetattr(fd_, TCSANOW, &found_);
    // Exclusive mode belongs to the terminal, not to this descriptor, so it would outlast the
    // close if another descriptor kept the terminal open.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool deviceMissing(int error) {
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

Status openFailure(const ComDevice& device, int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Status::failure(device.label() + " does not exist");
        case EBUSY:
            return Status::failure(device.label() + " is in use by another program");
        default:
            return Status::failure(device.label() + " cannot be opened: " + errnoText(error));
    }
}

// Exclusive use, line settings (the ones found kept in *found), modem lines
// up, input flushed.
Status prepare(int fd, const ComDevice& device, termios& found) {
    if (ioctl(fd, TIOCEXCL) != 0 && !modemCallRefusedByPty(errno)) {
        return Status::failure(device.label() + " is not a serial port: " + errnoText(errno));
    }
    // The lock is tied to this open descriptor and goes when it is closed. It finds a cooperating
    // program that already has the device open, which TIOCEXCL does not, since that only refuses
    // later opens.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? openFailure(device, EBUSY) : openFailure(device, errno);
    }
    if (tcgetattr(fd, &found) != 0) {
        return Status::failure(device.label() + " is not a serial port: " + errnoText(errno));
    }
    if (auto settings = applyLineSettings(fd, device.label()); !settings.ok()) {
        // The settings may have been applied in part, so the ones found go back before the caller
        // closes the descriptor.
        tcsetattr(fd, TCSANOW, &found);
        return settings;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd, TIOCMBIS, &lines) != 0 && !modemCallRefusedByPty(errno)) {
        return Status::failure(device.label() + " refuses DTR and RTS: " + errnoText(errno));
    }
    if (tcflush(fd, TCIFLUSH) != 0) {
        return Status::failure(device.label() + " cannot be flushed: " + errnoText(errno));
    }
    return Status::success();
}

}  // namespace

Result<std::unique_ptr<SerialChannel>> PosixSerialPorts::open(std::string_view comName,
                                                              SerialDirection /*direction*/) {
    auto device = comDevice(comName, environment_);
    if (!device) {
        return device.status();
    }
    // Later openings of the same path find the entry and skip the lock. The entry stays even if
    // the open below fails.
    auto held = held_.find(device->devicePath);
    if (held == held_.end()) {
        auto lock = DeviceLock::take(device->devicePath, device->label(), lockDirectories_);
        if (!lock) {
            return lock.status();
        }
        held = held_.emplace(device->devicePath, Held{std::move(*lock), false}).first;
    }
    // O_NONBLOCK keeps the open from waiting for carrier and makes reads and writes return EAGAIN
    // instead of blocking. O_NOCTTY keeps the device from becoming the controlling terminal.
    const int fd = ::open(device->devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // The same ENOENT reads "does not exist" before the first success and "has gone away"
        // after it.
        if (held->second.opened && (deviceMissing(error) || error == EIO)) {
            return Status::failure(device->label() + " has gone away (" + errnoText(error) + ")");
        }
        return openFailure(*device, error);
    }
    termios found{};
    if (auto prepared = prepare(fd, *device, found); !prepared.ok()) {
        ::close(fd);
        return prepared;
    }
    held->second.opened = true;
    // Read back from the device after preparation; the exit restorer applies these when a stopped
    // program continues.
    termios set{};
    tcgetattr(fd, &set);
    return std::unique_ptr<SerialChannel>(
        std::make_unique<PosixSerialChannel>(fd, device->label(), found, set));
}

}  // namespace beacons
