#pragma once
// The COM ports as the wiring says: a port whose BEACONS_COMn names a Hamlib
// form goes through a HamlibLink, opened once and held for the whole run
// (for hamlib:MODEL:DEVICE with the device's lock file, as a serial port
// has it, so that other programs know the device is taken); any other goes
// to the serial devices.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/common/environment.h"
#include "platform/hamlib/hamlib_link.h"
#include "platform/hamlib/hamlib_wiring.h"
#include "platform/serial/lock_file.h"
#include "platform/serial/posix_serial_ports.h"
#include "platform/serial/serial_port.h"

namespace beacons {

class RoutedSerialPorts : public SerialPorts {
  public:
    using RigOpener = std::function<Result<std::unique_ptr<RigControl>>(const HamlibWiring&,
                                                                        const std::string& label)>;

    // The real rig opener unless a test hands in its own.
    RoutedSerialPorts(Environment environment, SerialPorts& devices, RigOpener opener = {},
                      std::vector<std::string> lockDirectories = standardLockDirectories);

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override;
    std::vector<std::string> linkNotes(std::string_view comName) override;

  private:
    Environment environment_;
    SerialPorts& devices_;
    RigOpener opener_;
    std::vector<std::string> lockDirectories_;
    // Declared before the links: a lock goes only after its link has closed.
    std::map<std::string, DeviceLock> locks_;
    std::map<std::string, std::unique_ptr<HamlibLink>> links_;
};

}  // namespace beacons
