#pragma once
// The link to the transceiver: the port is opened and closed around each
// exchange; commands go out as their text and one carriage return.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/status.h"
#include "platform/serial/serial_port.h"

namespace beacons {

class SerialLink {
  public:
    explicit SerialLink(SerialPorts& ports) : ports_(ports) {}

    // Opens the port that portSpec names before its colon ("COM1:9600,..."),
    // with an empty receive side.
    Status openLink(std::string_view portSpec, SerialDirection direction);
    // The text's bytes followed by 0x0D, nothing else.
    Status sendCommand(std::string_view text);
    Result<std::size_t> countWaiting();
    Result<std::string> readWaiting();
    void closeLink();
    // The port last opened, as messages name it ("COM1 (/dev/ttyS0)").
    const std::string& portLabel() const { return portLabel_; }
    // What the port says of itself beyond a device (see SerialPorts).
    std::vector<std::string> linkNotes(std::string_view portSpec);

  private:
    SerialPorts& ports_;
    std::string portLabel_;
    std::unique_ptr<SerialChannel> channel_;
};

}  // namespace beacons
