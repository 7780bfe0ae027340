#pragma once
// Whether the program a command line starts with can be started, asked before
// it is started so that the failure is told in words and in time.

#include <string>

namespace beacons {

// A name with a "/" must be an executable file; a bare name is looked for
// along `searchPath` (":"-separated, an empty entry is the current folder).
bool findsProgram(const std::string& name, const std::string& searchPath);

// The process's PATH, or the usual folders when it is not set.
std::string processSearchPath();

}  // namespace beacons
