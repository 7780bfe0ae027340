#pragma once
// The timed scan: 5 bands x 18 beacons on the slot clock.

#include <string>

#include "params/parameter_set.h"
#include "platform/clock/clock.h"
#include "platform/common/status.h"
#include "platform/common/stop_request.h"
#include "platform/text/text_screen.h"
#include "scanner/result_table.h"
#include "scanner/serial_link.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

struct ScanOptions {
    // A warning shown on a free row above the start message (empty: none).
    std::string notice;
    // Asked between the steps of every slot; a stop ends the scan.
    StopRequest* stop = nullptr;
};

// Fills the table and shows every entry while it is measured. Readings never
// end the scan; only a link failure (a port that cannot be opened, a device
// that vanished) or a stop request comes back as a failure. An entry is put
// in the table only when its slot is complete, so a scan cut short leaves
// the entries it did not finish empty.
Status runScan(const ParameterSet& params, const TransceiverCommands& commands, SerialLink& link,
               TextScreen& screen, Clock& clock, ResultTable& table,
               const ScanOptions& options = {});

// The free rows above the start message of row 8, one notice each, so that
// none runs into another (on a terminal each is cut to its row; on standard
// error it goes whole, up to noticeLimit_chars).
inline constexpr int clockWarningRow = 4;
inline constexpr int noticeRow = 5;  // the printer's warning
inline constexpr int skippedOperationsRow = 6;
inline constexpr int linkModelRow = 7;
inline constexpr std::size_t noticeLimit_chars = 3 * 80 - 2;

}  // namespace beacons
