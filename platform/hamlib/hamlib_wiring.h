#pragma once
// A COM port wired to Hamlib instead of a device: BEACONS_COMn is
// "rigctld:HOST[:PORT]" (a running rigctld, port 4532 by default) or
// "hamlib:MODEL:DEVICE[:BAUD]" (libhamlib opens the transceiver itself).

#include <optional>
#include <string>
#include <string_view>

#include "platform/common/status.h"

namespace beacons {

inline constexpr int rigctldDefaultPort = 4532;
// Hamlib's NET rigctl model: the client side of rigctld.
inline constexpr int netRigctlModel = 2;

enum class HamlibForm { Rigctld, Direct };

struct HamlibWiring {
    HamlibForm form = HamlibForm::Direct;
    int model = 0;         // Hamlib's model number
    std::string pathname;  // "localhost:4532" or "/dev/ttyUSB0"
    int baud = 0;          // 0: the model's own default
    // "rigctld localhost:4532" or "/dev/ttyUSB0": how messages name it.
    std::string connection() const;
};

// No value: the text names a device, not Hamlib. A malformed Hamlib form is
// a failure whose line says what is wrong with it.
Result<std::optional<HamlibWiring>> parseHamlibWiring(std::string_view text);

}  // namespace beacons
