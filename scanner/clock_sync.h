#pragma once
// The clock step before the scan, chosen by the clockSync setting: DCF77 runs
// the receiver program, the own method (which the scanner does not have)
// ends the program, by hand lets the user type the time; none sets no clock.

#include <string>
#include <string_view>

#include "params/settings.h"
#include "platform/command/command_processor.h"
#include "platform/common/status.h"
#include "platform/text/text_screen.h"

namespace beacons {

inline constexpr std::string_view dcf77Command = "C:\\DCF.EXE";
inline constexpr std::string_view timeCommand = "TIME";
inline constexpr std::string_view ownMethodMessage =
    "Missing subprogram <MYTIMESET>. Program aborted";

enum class ClockStepOutcome {
    Continue,     // go on to the scan
    ProgramEnds,  // the own method: the message is on the screen, nothing more runs
};

// The child's exit status is never looked at; only a command processor that
// cannot work at all is a failure.
Status setClockFromDcf77(CommandProcessor& commands);
Status setClockByHand(CommandProcessor& commands);
ClockStepOutcome setClockOwnMethod(TextScreen& screen);

Result<ClockStepOutcome> runClockStep(ClockMethod method, CommandProcessor& commands,
                                      TextScreen& screen);

}  // namespace beacons
