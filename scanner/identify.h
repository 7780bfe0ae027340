#pragma once
// Identification and set-up of the transceiver, run once before the scan.

#include <string>

#include "platform/clock/clock.h"
#include "platform/common/status.h"
#include "platform/text/text_screen.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

enum class IdentifyOutcome {
    Identified,  // "transceiver identified ! Program will continue...." shown
    Refused,     // "wrong or missing transceiver" / "program aborted" shown, 20 s waited
};

// A failure (the port cannot be opened, a receive error) comes back as the
// Result's status; the identification messages are then not shown.
Result<IdentifyOutcome> identifyTransceiver(const TransceiverCommands& commands,
                                            const std::string& serialPort, SerialLink& link,
                                            TextScreen& screen, Clock& clock);

}  // namespace beacons
