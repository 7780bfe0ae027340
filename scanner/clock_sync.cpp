/*
 * Turns the chosen clock method into one action: a command for the command processor, a message on
 * the screen, or nothing.
 */
#include "scanner/clock_sync.h"

namespace beacons {

Status setClockFromDcf77(CommandProcessor& commands) {
    return commands.run(dcf77Command);
}

Status setClockByHand(CommandProcessor& commands) {
    return commands.run(timeCommand);
}

ClockStepOutcome setClockOwnMethod(TextScreen& screen) {
    screen.clear();
    screen.moveCursor(8, 2);
    screen.write(ownMethodMessage);
    screen.endLine();
    screen.flush();
    return ClockStepOutcome::ProgramEnds;
}

// Only the own method yields ProgramEnds, returning straight from the switch. The commands leave
// their status in ran, which starts as success so that None falls through to Continue.
Result<ClockStepOutcome> runClockStep(ClockMethod method, CommandProcessor& commands,
                                      TextScreen& screen) {
    Status ran = Status::success();
    switch (method) {
        case ClockMethod::Dcf77:
            ran = setClockFromDcf77(commands);
            break;
        case ClockMethod::OwnMethod:
            return setClockOwnMethod(screen);
        case ClockMethod::ByHand:
            ran = setClockByHand(commands);
            break;
        case ClockMethod::None:
            break;
    }
    if (!ran) {
        return ran;
    }
    return ClockStepOutcome::Continue;
}

}  // namespace beacons
