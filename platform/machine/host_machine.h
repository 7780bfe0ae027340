#pragma once
// The real machine of beacons, rigset and install, built in one place: the
// drives from the environment, the system clock and its setter, programs
// started by posix_spawn, TIME's answers from standard input, and the command
// processor over all of them.

#include <memory>
#include <string_view>

#include "platform/clock/system_clock.h"
#include "platform/command/command_processor.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"
#include "platform/common/environment.h"
#include "platform/common/program_outcome.h"
#include "platform/drives/drives.h"
#include "platform/text/text_screen.h"

namespace beacons {

class HostMachine {
  public:
    HostMachine();

    const Environment& environment() const { return environment_; }
    Drives& drives() { return drives_; }
    SystemClock& clock() { return clock_; }

    // A command processor writing its messages on `screen`, which outlives it.
    std::unique_ptr<CommandProcessor> commandProcessor(TextScreen& screen);

  private:
    Environment environment_;
    Drives drives_;
    SystemClock clock_;
    SystemClockSetter clockSetter_;
    PosixProgramRunner runner_;
    StdinLineInput lineInput_;
};

// A file-size limit makes a write fail with EFBIG instead of killing the
// program, so a full file ends in the one error line.
void failWritesPastFileSizeLimit();

// Prints the outcome's error line, if any, under the program's name; returns
// the exit status for main to return.
int finishProgram(std::string_view program, const ProgramOutcome& outcome);

}  // namespace beacons
