#pragma once
// Runs a host program as a child that shares the terminal, and waits for it.

#include <filesystem>
#include <string>
#include <vector>

namespace beacons {

enum class RunOutcome {
    Ran,             // the program ran and has ended (how it ended is its own affair)
    CannotStart,     // the file is there but cannot be executed
    OutOfResources,  // no process could be made (fork limit, memory)
};

struct RunReport {
    RunOutcome outcome = RunOutcome::Ran;
    std::string message;  // why it could not start
};

class ProgramRunner {
  public:
    virtual ~ProgramRunner() = default;
    virtual RunReport run(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments) = 0;
};

// posix_spawn and waitpid. While the child runs, this process ignores Ctrl-C
// and Ctrl-\ (they are the child's), as a shell does for its foreground job.
class PosixProgramRunner : public ProgramRunner {
  public:
    RunReport run(const std::filesystem::path& program,
                  const std::vector<std::string>& arguments) override;
};

}  // namespace beacons
