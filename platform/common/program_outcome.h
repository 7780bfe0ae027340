#pragma once
// How a program's run ended, as its logic hands it back to main: the exit
// status, and the one error line main prints once the screen is put back.

#include <string>

namespace beacons {

struct ProgramOutcome {
    int exitStatus = 0;
    // Without the program's name or a line end; empty when nothing is to be
    // said (a normal end, or a failure already shown on the screen).
    std::string errorLine;
};

}  // namespace beacons
