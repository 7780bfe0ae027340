/*
 * Queues 16-bit samples as bytes and passes them to a non-blocking descriptor. write() appends to
 * pending_ and calls flush(), which advances sent_ as bytes are taken; bytes before sent_ are done
 * with, those after it wait. When the descriptor is full the rest stays queued, and the caller
 * waits on pendingFd() and calls flush() again. Bytes given up, for want of a reader or of room,
 * are counted in dropped_.
 */
#include "tools/rigsim/audio_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace beacons::rigsim {

namespace {

// About ten minutes at 8000 Hz: a reader that falls further behind loses the
// oldest audio rather than the emulator its memory.
constexpr std::size_t maxPending = 10 * 1024 * 1024;

}  // namespace

Result<AudioOutput> AudioOutput::open(const std::string& path) {
    if (path == "-") {
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        if (flags < 0 || ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) < 0) {
            return Status::failure("audio to standard output: " +
                                   std::string(std::strerror(errno)));
        }
        // The last false leaves ownership aside, so the destructor does not close standard output,
        // which was not opened here.
        return AudioOutput(path, STDOUT_FILENO, false, false);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        AudioOutput out(path, -1, true, true);
        out.connect();
        return out;
    }
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return Status::failure(path + ": " + std::strerror(errno));
    }
    return AudioOutput(path, fd, false, true);
}

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      fifo_(other.fifo_),
      ownFd_(other.ownFd_),
      pending_(std::move(other.pending_)),
      sent_(other.sent_),
      dropped_(other.dropped_) {
    // Leaves the moved-from object without a descriptor, or both destructors would close the same
    // one.
    other.fd_ = -1;
}

AudioOutput::~AudioOutput() {
    if (ownFd_ && fd_ >= 0) {
        ::close(fd_);
    }
}

// A FIFO is opened only once it has a reader: opening it for writing without
// one would wait (or, non-blocking, fail with ENXIO).
bool AudioOutput::connect() {
    if (fd_ >= 0) {
        return true;
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

void AudioOutput::disconnect() {
    if (ownFd_ && fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    // Counted before the resets below, since pendingBytes() is computed from pending_ and sent_.
    dropped_ += pendingBytes();
    pending_.clear();
    sent_ = 0;
}

void AudioOutput::write(std::span<const std::int16_t> samples) {
    if (fifo_ && !connect()) {
        dropped_ += samples.size() * 2;
        return;
    }
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        pending_ += static_cast<char>(u & 0xFF);
        pending_ += static_cast<char>(u >> 8);
    }
    if (pendingBytes() > maxPending) {
        // Rounded up to an even number, so 3 bytes over drops 4: low and high bytes stay in step
        // even when half a sample has already been sent.
        const std::size_t excess = (pendingBytes() - maxPending + 1) & ~std::size_t{1};
        sent_ += excess;
        dropped_ += excess;
    }
    flush();
}

void AudioOutput::flush() {
    while (fd_ >= 0 && pendingBytes() > 0) {
        const ssize_t n = ::write(fd_, pending_.data() + sent_, pendingBytes());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            break;
        }
        if (n <= 0) {
            // The reader has gone (EPIPE): wait for the next one.
            if (fifo_) {
                disconnect();
            } else {
                // fd_ stays as it is here, so the next write() tries again with new samples.
                dropped_ += pendingBytes();
                pending_.clear();
                sent_ = 0;
            }
            return;
        }
        sent_ += static_cast<std::size_t>(n);
    }
    if (sent_ == pending_.size()) {
        pending_.clear();
        sent_ = 0;
    } else if (sent_ > pending_.size() / 2) {
        // Done only once more than half is used up, so fewer bytes are moved than are freed: with
        // 6 of 10 gone, 4 move.
        pending_.erase(0, sent_);
        sent_ = 0;
    }
}

int AudioOutput::pendingFd() const {
    return pendingBytes() > 0 ? fd_ : -1;
}

}  // namespace beacons::rigsim
