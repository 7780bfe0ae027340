#pragma once
// The real rig: libhamlib, opened on a device or on rigctld (NET rigctl).

#include <memory>
#include <string>

#include "platform/common/status.h"
#include "platform/hamlib/hamlib_wiring.h"
#include "platform/hamlib/rig_control.h"

namespace beacons {

// label: "COM1 (rigctld localhost:4532)", for the error lines: a rigctld that
// is not running, a model Hamlib does not know, a device that cannot be
// opened, a transceiver that does not answer.
Result<std::unique_ptr<RigControl>> openHamlibRig(const HamlibWiring& wiring,
                                                  const std::string& label);

}  // namespace beacons
