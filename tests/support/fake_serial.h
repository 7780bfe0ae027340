#pragma once
// An in-process transceiver for tests: it records every port opening and
// every byte sent, with the clock's time, and delivers scripted replies
// once the clock has reached their moment.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/serial/serial_port.h"

namespace beacons::testing {

struct SentBytes {
    double time_s = 0;       // monotonic time of the send
    double timeOfDay_s = 0;  // time of day of the send
    std::string comName;     // "COM1"
    SerialDirection direction = SerialDirection::BothWays;
    std::string bytes;  // exactly what went on the line
};

struct Reply {
    double delay_s = 0;  // after the command that caused it
    std::string bytes;
};

class FakeSerialPorts : public SerialPorts {
  public:
    // responder: given the bytes of one send and the time of day, the replies
    // the transceiver gives. Without one, the transceiver stays silent.
    using Responder =
        std::function<std::vector<Reply>(const std::string& bytes, double timeOfDay_s)>;

    explicit FakeSerialPorts(Clock& clock, Responder responder = {})
        : clock_(clock), responder_(std::move(responder)) {}

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override {
        ++openCount;
        if (!openFailure.empty()) {
            return Status::failure(openFailure);
        }
        pending_.clear();  // every opening starts with an empty receive side
        return std::unique_ptr<SerialChannel>(
            std::make_unique<Channel>(*this, std::string(comName), direction));
    }

    int openCount = 0;
    int openChannels = 0;
    std::string openFailure;  // when set, open() fails with it
    std::vector<SentBytes> sent;

    // All bytes sent, in order, as one text.
    std::string allSent() const {
        std::string all;
        for (const auto& s : sent) {
            all += s.bytes;
        }
        return all;
    }

  private:
    struct Pending {
        double at_s;
        std::string bytes;
    };

    class Channel : public SerialChannel {
      public:
        Channel(FakeSerialPorts& owner, std::string comName, SerialDirection direction)
            : owner_(owner), comName_(std::move(comName)), direction_(direction) {
            ++owner_.openChannels;
        }
        ~Channel() override { close(); }

        Status send(std::string_view bytes) override {
            const double now = owner_.clock_.monotonic_s();
            const double tod = owner_.clock_.timeOfDay_s();
            owner_.sent.push_back({now, tod, comName_, direction_, std::string(bytes)});
            if (owner_.responder_) {
                for (auto& r : owner_.responder_(std::string(bytes), tod)) {
                    owner_.pending_.push_back({now + r.delay_s, std::move(r.bytes)});
                }
            }
            return Status::success();
        }
        Result<std::size_t> countWaiting() override { return arrived(false).size(); }
        Result<std::string> readWaiting() override { return arrived(true); }
        void close() override {
            if (open_) {
                --owner_.openChannels;
            }
            open_ = false;
        }

      private:
        std::string arrived(bool take) {
            std::string out;
            const double now = owner_.clock_.monotonic_s();
            auto& q = owner_.pending_;
            for (auto it = q.begin(); it != q.end();) {
                if (it->at_s <= now) {
                    out += it->bytes;
                    it = take ? q.erase(it) : std::next(it);
                } else {
                    ++it;
                }
            }
            return out;
        }
        FakeSerialPorts& owner_;
        std::string comName_;
        SerialDirection direction_;
        bool open_ = true;
    };

    Clock& clock_;
    Responder responder_;
    std::deque<Pending> pending_;
};

}  // namespace beacons::testing
