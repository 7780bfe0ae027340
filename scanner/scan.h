#pragma once
// The timed scan: 5 bands x 18 beacons on the slot clock.

#include "params/parameter_set.h"
#include "platform/clock/clock.h"
#include "platform/common/status.h"
#include "platform/text/text_screen.h"
#include "scanner/result_table.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

// Fills the table and shows every entry while it is measured. Readings never
// end the scan; only a link failure (a port that cannot be opened, a device
// that vanished) comes back as a failure.
Status runScan(const ParameterSet& params, const TransceiverCommands& commands, SerialLink& link,
               TextScreen& screen, Clock& clock, ResultTable& table);

}  // namespace beacons
