#pragma once
// The COM ports of the machine on host serial devices (termios).

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/common/environment.h"
#include "platform/serial/lock_file.h"
#include "platform/serial/serial_port.h"

namespace beacons {

inline constexpr std::size_t receiveCapacity = 256;

// Where the lock files of serial devices live.
inline const std::vector<std::string> standardLockDirectories = {"/run/lock", "/var/lock"};

// A port once opened is held for the whole run: its lock file stays until
// the ports object ends (or the program ends by a signal), though the device
// itself is closed between exchanges. A device that was there and is missing
// at a later opening "has gone away".
class PosixSerialPorts : public SerialPorts {
  public:
    explicit PosixSerialPorts(Environment environment,
                              std::vector<std::string> lockDirectories = standardLockDirectories)
        : environment_(std::move(environment)), lockDirectories_(std::move(lockDirectories)) {}

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override;

  private:
    struct Held {
        DeviceLock lock;
        bool opened = false;  // the device was there at least once
    };

    Environment environment_;
    std::vector<std::string> lockDirectories_;
    std::map<std::string, Held> held_;  // by device path
};

}  // namespace beacons
