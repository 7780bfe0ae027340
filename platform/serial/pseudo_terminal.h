#pragma once
// A pseudo-terminal pair in raw mode, for the transceiver emulator and the
// tests: the far end opens slavePath() as its serial device, we talk on the
// master. A descriptor on the slave is held open as long as the pair lives,
// so the master never sees a hangup while the far end closes and reopens
// the port between its exchanges.

#include <string>

#include "platform/common/status.h"

namespace beacons {

class PseudoTerminal {
  public:
    static Result<PseudoTerminal> open();

    PseudoTerminal(PseudoTerminal&& other) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    int masterFd() const { return master_; }  // non-blocking
    // The held slave descriptor: its settings are the slave's settings.
    int slaveFd() const { return slave_; }
    const std::string& slavePath() const { return slavePath_; }

  private:
    PseudoTerminal() = default;
    void closeAll();

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Raw, 9600 bit/s, 8N1, modem lines ignored, no flow control.
Status makeRawLine(int fd);

}  // namespace beacons
