#pragma once
// A COM port behind Hamlib, held for the whole run. For the scanner it is a
// serial port of the expected transceiver: the texts it sends are queued and
// a worker thread makes the blocking Hamlib calls, putting the replies into
// the receive side, so sending never waits for the rig. Each channel opened
// on it starts with an empty receive side; a reply that belongs to an
// earlier channel is dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hamlib/cat_translator.h"
#include "platform/hamlib/rig_control.h"
#include "platform/serial/serial_port.h"

namespace beacons {

class HamlibLink {
  public:
    // label: how error lines name the port, "COM1 (rigctld localhost:4532)".
    HamlibLink(std::unique_ptr<RigControl> rig, std::string label);
    ~HamlibLink();
    HamlibLink(const HamlibLink&) = delete;
    HamlibLink& operator=(const HamlibLink&) = delete;

    std::unique_ptr<SerialChannel> openChannel();
    // The description of the rig, then (when any) one line that names each
    // skipped operation once.
    std::vector<std::string> notes();

    // For the channels.
    Status send(unsigned channel, std::string_view bytes);
    Result<std::size_t> countWaiting(unsigned channel);
    Result<std::string> readWaiting(unsigned channel);
    void close(unsigned channel);

  private:
    struct Command {
        unsigned channel = 0;
        std::string text;
    };
    void work();
    Status failureLocked() const;

    std::unique_ptr<RigControl> rig_;
    CatTranslator translator_;
    std::string label_;
    std::mutex mutex_;
    std::condition_variable queued_;  // waited on without a time limit only
    std::deque<Command> commands_;
    std::string partial_;  // bytes of a command whose line end has not come yet
    std::string received_;
    unsigned openChannel_ = 0;  // 0: none open
    unsigned lastChannel_ = 0;
    bool overflow_ = false;
    bool lost_ = false;
    bool stopping_ = false;
    std::vector<std::string> skipped_;
    std::thread worker_;
};

}  // namespace beacons
