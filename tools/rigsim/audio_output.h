#pragma once
// Where the receiver audio goes: a FIFO, a file or standard output. Writing
// never holds up the CAT line: what the reader has not taken yet waits here,
// in order, so the stream it reads has no gaps. A FIFO without a reader
// drops the audio, as a receiver's line output does with nothing plugged
// in; a reader that comes (or comes back) later starts at the current block.

#include <cstdint>
#include <span>
#include <string>

#include "platform/common/status.h"

namespace beacons::rigsim {

class AudioOutput {
  public:
    // "-" is standard output.
    static Result<AudioOutput> open(const std::string& path);

    AudioOutput(AudioOutput&& other) noexcept;
    AudioOutput& operator=(AudioOutput&&) = delete;
    AudioOutput(const AudioOutput&) = delete;
    ~AudioOutput();

    // Queues the samples (little-endian) and sends what the reader takes.
    void write(std::span<const std::int16_t> samples);
    // Sends more of what waits; call when fd() is writable.
    void flush();
    // The descriptor to wait on for writing, or -1 when nothing waits.
    int pendingFd() const;
    std::size_t pendingBytes() const { return pending_.size() - sent_; }
    // Bytes dropped: no reader on the FIFO, or one that stopped reading for
    // longer than the queue holds.
    std::uint64_t droppedBytes() const { return dropped_; }

  private:
    AudioOutput(std::string path, int fd, bool fifo, bool ownFd)
        : path_(std::move(path)), fd_(fd), fifo_(fifo), ownFd_(ownFd) {}
    bool connect();
    void disconnect();

    std::string path_;
    int fd_ = -1;
    bool fifo_ = false;
    bool ownFd_ = true;
    std::string pending_;
    std::size_t sent_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace beacons::rigsim
