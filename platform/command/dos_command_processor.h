#pragma once
// The command processor of the stand-in DOS machine (see
// command_processor.h): a table of built-in commands, and programs found on
// the drives, in the program's own directory, the current directory or PATH.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/command/command_processor.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"
#include "platform/common/environment.h"
#include "platform/drives/drives.h"
#include "platform/text/text_screen.h"

namespace beacons {

// The directories of a PATH variable, in order; an empty entry is the
// current directory.
std::vector<std::filesystem::path> searchPathFrom(const Environment& env);

class DosCommandProcessor : public CommandProcessor {
  public:
    // ownDirectory: where the running program lies (ownDirectory() in drives.h);
    // searchPath: the PATH directories (searchPathFrom).
    DosCommandProcessor(const Drives& drives, TextScreen& screen, ProgramRunner& runner,
                        LineInput& input, Clock& clock, ClockSetter& clockSetter,
                        std::filesystem::path ownDirectory,
                        std::vector<std::filesystem::path> searchPath = {});

    Status run(std::string_view commandLine) override;

  private:
    // The words after the command word, and the rest of the line as typed.
    struct Arguments {
        std::vector<std::string> words;
        std::string rest;
    };
    using Handler = Status (DosCommandProcessor::*)(const Arguments&);
    struct BuiltIn {
        std::string_view name;
        Handler handler;
    };
    static const std::vector<BuiltIn>& builtIns();

    Status copyCommand(const Arguments& arguments);
    Status timeCommand(const Arguments& arguments);
    Status runProgram(std::string_view name, const Arguments& arguments);
    std::optional<std::filesystem::path> findProgram(std::string_view name) const;
    // A DOS path names a drive that exists (its letter, or the current drive).
    bool driveExists(std::string_view dosPath) const;
    // One message line on the screen.
    void say(std::string_view line);

    const Drives& drives_;
    TextScreen& screen_;
    ProgramRunner& runner_;
    LineInput& input_;
    Clock& clock_;
    ClockSetter& clockSetter_;
    std::filesystem::path ownDirectory_;
    std::vector<std::filesystem::path> searchPath_;
};

}  // namespace beacons
