#pragma once
// The COM ports as the wiring says: a port whose BEACONS_COMn names a Hamlib
// form goes through a HamlibLink, opened once and held for the whole run;
// any other goes to the serial devices.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/common/environment.h"
#include "platform/hamlib/hamlib_link.h"
#include "platform/hamlib/hamlib_wiring.h"
#include "platform/serial/serial_port.h"

namespace beacons {

class RoutedSerialPorts : public SerialPorts {
  public:
    using RigOpener = std::function<Result<std::unique_ptr<RigControl>>(const HamlibWiring&,
                                                                        const std::string& label)>;

    // The real rig opener unless a test hands in its own.
    RoutedSerialPorts(Environment environment, SerialPorts& devices, RigOpener opener = {});

    Result<std::unique_ptr<SerialChannel>> open(std::string_view comName,
                                                SerialDirection direction) override;
    std::vector<std::string> linkNotes(std::string_view comName) override;

  private:
    Environment environment_;
    SerialPorts& devices_;
    RigOpener opener_;
    std::map<std::string, std::unique_ptr<HamlibLink>> links_;
};

}  // namespace beacons
