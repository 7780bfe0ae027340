#pragma once
// The COM ports of the machine on host serial devices (termios).

#include <cstddef>

#include "platform/common/environment.h"
#include "platform/serial/serial_port.h"

namespace beacons {

inline constexpr std::size_t receiveCapacity = 256;

class PosixSerialPorts : public SerialPorts {
  public:
    explicit PosixSerialPorts(Environment environment) : environment_(std::move(environment)) {}

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override;

  private:
    Environment environment_;
};

}  // namespace beacons
