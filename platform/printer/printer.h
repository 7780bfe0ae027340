#pragma once
// LPT1, the printer. BEACONS_LPT1 is a device or file path, or "|command" to
// pipe the printout into (default "|lp", the CUPS print command). Every write
// is checked: a failing print command, a missing device or a full disk is a
// failure, never silence.

#include <memory>
#include <string_view>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons {

class Printer {
  public:
    virtual ~Printer() = default;
    // Sends bytes to the printer. The device or command is opened on the
    // first write.
    virtual Status print(std::string_view bytes) = 0;
    // Ends the print job: closes the device or the command's input and, for a
    // command, waits for it and reports a non-zero exit as a failure.
    virtual Status finish() = 0;
    // Tells, printing nothing, whether the printer can work at all: the
    // command can be found, the device or file can be opened. A scan checks
    // before it starts, so a user hears of it before waiting 16 minutes.
    virtual Status check() { return Status::success(); }
};

// How long a printer may take: one that accepts nothing for noProgress_ms
// (a FIFO nobody reads, a device that is offline) has failed, and a print
// command still running commandEnd_ms after its input ended is stopped.
struct PrinterLimits {
    int noProgress_ms = 30000;
    int commandEnd_ms = 30000;
};

std::unique_ptr<Printer> makeLpt1(const Environment& env, PrinterLimits limits = {});

}  // namespace beacons
