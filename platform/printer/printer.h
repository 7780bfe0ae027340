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
};

std::unique_ptr<Printer> makeLpt1(const Environment& env);

}  // namespace beacons
