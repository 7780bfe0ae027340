#pragma once
// The command processor: runs one command line and waits until it has ended.
// It parses the line itself and never hands it to a shell, so nothing in a
// line (a typed path with ";" or "$(...)") can start another command.
//
// Built in: COPY source destination (DOS behaviour and messages) and TIME
// (show the time of day, ask for a new one, set the system clock). Anything
// else is a program: a DOS path runs that file; a bare name is looked for in
// the running program's own directory, then the current directory, then
// along PATH. Not found: "Bad command or file name". The child shares the
// terminal; its exit status is never looked at.

#include <string_view>

#include "platform/common/status.h"

namespace beacons {

class CommandProcessor {
  public:
    virtual ~CommandProcessor() = default;
    // Fails only when the processor itself cannot work (a program cannot be
    // started for lack of resources); a missing file or program is reported
    // on the screen in DOS words and is no failure.
    virtual Status run(std::string_view commandLine) = 0;
};

}  // namespace beacons
