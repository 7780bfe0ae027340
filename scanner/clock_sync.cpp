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

Result<ClockStepOutcome> runClockStep(const std::string& clockSync, CommandProcessor& commands,
                                      TextScreen& screen) {
    Status ran = Status::success();
    if (clockSync == "1")
        ran = setClockFromDcf77(commands);
    else if (clockSync == "2")
        return setClockOwnMethod(screen);
    else if (clockSync == "3")
        ran = setClockByHand(commands);
    if (!ran)
        return ran;
    return ClockStepOutcome::Continue;
}

}  // namespace beacons
