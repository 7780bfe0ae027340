#pragma once
// A source for tests: hands out the blocks it was given, in order, then
// either waits (empty blocks) or ends with the line it was told.

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/audio_source.h"

namespace beacons {

class FakeAudioSource : public AudioSource {
  public:
    explicit FakeAudioSource(int sampleRate_hz, std::string name = "fake")
        : rate_hz_(sampleRate_hz), name_(std::move(name)) {}

    void push(AudioBlock block) {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    // After the blocks given so far: the stream ends with this line.
    void endWith(std::string problem) {
        std::lock_guard lock(mutex_);
        ending_ = std::move(problem);
    }
    int readCount() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // Every block given has been handed out, and the reader has come back
    // for more since the last one: it holds them all.
    bool allTaken() const {
        std::lock_guard lock(mutex_);
        return blocks_.empty() && readsSinceBlock_ > 0;
    }

    int sampleRate_hz() const override { return rate_hz_; }
    const std::string& name() const override { return name_; }
    AudioRead read() override {
        {
            std::lock_guard lock(mutex_);
            ++reads_;
            ++readsSinceBlock_;
            if (!blocks_.empty()) {
                readsSinceBlock_ = 0;
                AudioRead got{AudioReadState::Block, std::move(blocks_.front()), {}};
                blocks_.pop_front();
                return got;
            }
            if (ending_) {
                AudioRead end{AudioReadState::Ended, {}, std::move(*ending_)};
                ending_ = std::string();  // later reads: ended, no line
                return end;
            }
        }
        // Nothing yet: a real source waits a little too.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    }

  private:
    int rate_hz_ = 8000;
    std::string name_;
    mutable std::mutex mutex_;
    std::deque<AudioBlock> blocks_;
    std::optional<std::string> ending_;
    int reads_ = 0;
    int readsSinceBlock_ = 0;
};

}  // namespace beacons
