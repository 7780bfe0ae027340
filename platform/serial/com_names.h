#pragma once
// DOS port names to host devices: "COMn" is the device that BEACONS_COMn
// names, /dev/ttyS<n-1> when the variable is not set.

#include <string>
#include <string_view>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons {

struct ComDevice {
    std::string comName;     // "COM1", as the program named it, upper case
    std::string devicePath;  // "/dev/ttyS0"
    // "COM1 (/dev/ttyS0)": how error lines name the port.
    std::string label() const { return comName + " (" + devicePath + ")"; }
};

Result<ComDevice> comDevice(std::string_view comName, const Environment& environment);

}  // namespace beacons
