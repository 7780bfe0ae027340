#pragma once
// Writes to a file descriptor from a thread of its own, so a terminal that
// stops reading (a paused terminal, a stalled remote login) holds back only
// the screen, never the caller: the bytes wait in memory and go out, in
// order, when the terminal reads again.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/text/byte_sink.h"

namespace beacons {

class BackgroundFdSink : public ByteSink {
  public:
    explicit BackgroundFdSink(int fd);
    // Waits until everything is written (or the device has failed).
    ~BackgroundFdSink() override;
    BackgroundFdSink(const BackgroundFdSink&) = delete;
    BackgroundFdSink& operator=(const BackgroundFdSink&) = delete;

    // Never waits for the device.
    void writeBytes(std::string_view bytes) override;
    // Waits until every byte so far is written, or the device has failed.
    void drain();
    // Bytes taken and not yet written.
    std::size_t waiting() const;

  private:
    void run();

    int fd_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // untimed waits only
    std::string queue_;
    bool writing_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace beacons
