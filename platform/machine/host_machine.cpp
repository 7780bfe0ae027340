/*
 * Assembles the host's drives, clocks, program runner and line input into a command processor, and
 * gives main its signal setup and its exit status.
 */
#include "platform/machine/host_machine.h"

#include <csignal>

#include "platform/command/dos_command_processor.h"
#include "platform/text/error_line.h"

namespace beacons {

// environment_ is declared before drives_, so it is already built when the drives are read from
// it; reordering the members would break that.
HostMachine::HostMachine()
    : environment_(Environment::process()),
      drives_(Drives::fromEnvironment(environment_, distributionDirectory())) {}

std::unique_ptr<CommandProcessor> HostMachine::commandProcessor(TextScreen& screen) {
    return std::make_unique<DosCommandProcessor>(drives_, screen, runner_, lineInput_, clock_,
                                                 clockSetter_, ownDirectory(),
                                                 searchPathFrom(environment_));
}

void failWritesPastFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

int finishProgram(std::string_view program, const ProgramOutcome& outcome) {
    if (!outcome.errorLine.empty()) {
        writeErrorLine(program, outcome.errorLine);
    }
    return outcome.exitStatus;
}

}  // namespace beacons
