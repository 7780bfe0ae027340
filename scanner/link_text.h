#pragma once
// How the history names the link a scan measured through: the host device
// behind the COM port ("/dev/ttyUSB0", or the port's wiring text as it is
// set), or "simulation". The one place that names it, so every row of a run
// says the same.

#include <string>

#include "params/parameter_set.h"
#include "platform/common/environment.h"

namespace beacons {

inline constexpr const char* simulationLinkText = "simulation";

// wiring: the machine's environment (BEACONS_COMn); without one the COM
// name stands for the device.
std::string linkText(const ParameterSet& params, const Environment* wiring);

}  // namespace beacons
