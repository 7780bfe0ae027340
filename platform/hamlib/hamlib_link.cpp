/*
 * Lets callers exchange command texts with a rig whose calls may block. send cuts the bytes into
 * commands and queues them; the worker in work() takes them in order, runs each through the
 * translator and appends the reply to received_, which countWaiting and readWaiting serve. One
 * mutex guards the queue, the buffers and the flags, and is released while the translator runs.
 * Channel numbers tie commands and replies to the channel that is open now.
 */
#include "platform/hamlib/hamlib_link.h"

#include "platform/serial/posix_serial_ports.h"

namespace beacons {

namespace {

// Holds only a reference and its number, so the link must outlive it. Its destructor closes the
// channel; a second close finds the number no longer current and does nothing.
class HamlibChannel : public SerialChannel {
  public:
    HamlibChannel(HamlibLink& link, unsigned number) : link_(link), number_(number) {}
    ~HamlibChannel() override { close(); }
    HamlibChannel(const HamlibChannel&) = delete;
    HamlibChannel& operator=(const HamlibChannel&) = delete;

    Status send(std::string_view bytes) override { return link_.send(number_, bytes); }
    Result<std::size_t> countWaiting() override { return link_.countWaiting(number_); }
    Result<std::string> readWaiting() override { return link_.readWaiting(number_); }
    void close() override { link_.close(number_); }

  private:
    HamlibLink& link_;
    unsigned number_ = 0;
};

}  // namespace

HamlibLink::HamlibLink(std::unique_ptr<RigControl> rig, std::string label)
    : rig_(std::move(rig)), translator_(*rig_), label_(std::move(label)) {
    // Started last, when every member that work() uses has been constructed.
    worker_ = std::thread([this] { work(); });
}

HamlibLink::~HamlibLink() {
    {
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. The join then waits out a rig call in progress; commands still queued
        // are not run.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    worker_.join();
}

std::unique_ptr<SerialChannel> HamlibLink::openChannel() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Numbers start at 1 and count up, so a channel opened earlier stops matching at once, even if
    // it was never closed.
    openChannel_ = ++lastChannel_;
    received_.clear();
    partial_.clear();
    overflow_ = false;
    return std::make_unique<HamlibChannel>(*this, openChannel_);
}

std::vector<std::string> HamlibLink::notes() {
    std::vector<std::string> lines = {rig_->description()};
    const std::lock_guard<std::mutex> lock(mutex_);
    if (skipped_.empty()) {
        return lines;
    }
    std::string skipped = "Hamlib: not available, skipped: ";
    for (std::size_t i = 0; i < skipped_.size(); ++i) {
        skipped += (i ? ", " : "") + skipped_[i];
    }
    lines.push_back(skipped);
    return lines;
}

// The caller must hold mutex_. Nothing resets lost_, so after a loss send, countWaiting and
// readWaiting fail for as long as the link lives.
Status HamlibLink::failureLocked() const {
    if (lost_) {
        return Status::failure(label_ + ": the connection to the transceiver was lost");
    }
    return Status::success();
}

Status HamlibLink::send(unsigned channel, std::string_view bytes) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (Status failed = failureLocked(); !failed) {
            return failed;
        }
        if (channel != openChannel_) {
            return Status::failure(label_ + " is not open");
        }
        // A command ends with its CR (the scanner's framing); an LF does too.
        for (char c : bytes) {
            // A command may arrive over several sends, as partial_ keeps its start. With "ID;\r\n"
            // the CR queues "ID;" and the LF finds partial_ empty, so no empty command is queued.
            if (c != '\r' && c != '\n') {
                partial_ += c;
                continue;
            }
            if (!partial_.empty()) {
                commands_.push_back({channel, std::move(partial_)});
            }
            partial_.clear();
        }
    }
    queued_.notify_one();
    return Status::success();
}

Result<std::size_t> HamlibLink::countWaiting(unsigned channel) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Status failed = failureLocked(); !failed) {
        return failed;
    }
    return channel == openChannel_ ? received_.size() : std::size_t{0};
}

Result<std::string> HamlibLink::readWaiting(unsigned channel) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (Status failed = failureLocked(); !failed) {
        return failed;
    }
    if (channel != openChannel_ || received_.empty()) {
        return std::string{};
    }
    std::string taken = std::move(received_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    received_.clear();
    // The characters held are dropped with the failure, since the reply is incomplete. The flag is
    // cleared, so the overflow is reported once and reading can go on.
    if (overflow_) {
        overflow_ = false;
        return Status::failure(label_ + ": receive buffer overflow, " +
                               std::to_string(receiveCapacity) + " characters held");
    }
    return taken;
}

// The commands already sent still reach the rig, as bytes already on a serial
// line do; their replies find no reader.
void HamlibLink::close(unsigned channel) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A stale channel that is destroyed late must not close the one opened after it.
    if (channel != openChannel_) {
        return;
    }
    openChannel_ = 0;
    received_.clear();
    partial_.clear();
}

void HamlibLink::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !commands_.empty(); });
        if (stopping_) {
            return;
        }
        const Command command = std::move(commands_.front());
        commands_.pop_front();
        // After a loss the queue is emptied without calling the rig again.
        if (lost_) {
            continue;
        }
        // The rig call may block, so it runs unlocked and send and the reads need not wait for it.
        // The command was moved out of the queue first, because the queue can change meanwhile.
        lock.unlock();
        const Translation translation = translator_.run(command.text);
        // Only the worker touches the translator's list; the copy is what notes() can read under
        // the mutex.
        std::vector<std::string> skipped = translator_.skipped();
        lock.lock();
        skipped_ = std::move(skipped);
        if (translation.lost) {
            lost_ = true;
        }
        // Tested after locking again, because the channel may have been closed or replaced during
        // the rig call.
        if (!translation.reply || command.channel != openChannel_) {
            continue;
        }
        for (char c : *translation.reply) {
            if (received_.size() >= receiveCapacity) {
                overflow_ = true;
                break;
            }
            received_ += c;
        }
    }
}

}  // namespace beacons
