/*
 * Callers append bytes to a queue under a mutex, and one writer thread takes the whole queue at a
 * time and writes it with the mutex free. A single condition variable serves both directions: new
 * work for the writer, finished work for drain().
 */
#include "platform/text/background_sink.h"

#include <unistd.h>

#include <cerrno>

namespace beacons {

// The thread starts here and uses the other members at once, so writer_ has to stay the last one
// declared.
BackgroundFdSink::BackgroundFdSink(int fd) : fd_(fd), writer_([this] { run(); }) {}

BackgroundFdSink::~BackgroundFdSink() {
    drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void BackgroundFdSink::writeBytes(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_) {
            return;  // a device that is gone loses the output, as a screen must
        }
        queue_.append(bytes);
    }
    changed_.notify_all();
}

void BackgroundFdSink::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: the writer may have taken the bytes and still be writing them,
    // which writing_ shows.
    changed_.wait(lock, [this] { return failed_ || (queue_.empty() && !writing_); });
}

std::size_t BackgroundFdSink::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void BackgroundFdSink::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;  // stopping, and everything is out
        }
        std::string batch;
        // Taking everything in one swap keeps the order and leaves an empty queue that callers can
        // fill during the write.
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        std::string_view left = batch;
        bool failed = false;
        while (!left.empty()) {
            const ssize_t n = ::write(fd_, left.data(), left.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = true;
                break;
            }
            left.remove_prefix(static_cast<std::size_t>(n));
        }
        lock.lock();
        writing_ = false;
        if (failed) {
            // Failure is final: waiting bytes are dropped, later ones refused, and drain() stops
            // waiting.
            failed_ = true;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace beacons
