/*
 * Takes a command line apart and carries it out. run() splits off the command word and tries it
 * against the table of built-ins, whose handlers get the remaining words; otherwise runProgram
 * looks for a host file and starts it through the runner. An absent drive or program ends as a
 * line on the screen and success, and runProgram fails only when the runner is out of resources.
 */
#include "platform/command/dos_command_processor.h"

#include <cctype>
#include <system_error>

#include "platform/command/command_words.h"

namespace beacons {
namespace fs = std::filesystem;

// An unset or empty PATH gives no directories at all, but an empty entry inside a longer one gives
// ".": "/bin::/opt" becomes "/bin", ".", "/opt".
std::vector<fs::path> searchPathFrom(const Environment& env) {
    std::vector<fs::path> dirs;
    std::string path = env.get("PATH").value_or("");
    if (path.empty()) {
        return dirs;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find(':', start);
        std::string entry = path.substr(start, end == std::string::npos ? end : end - start);
        dirs.emplace_back(entry.empty() ? "." : entry);
        if (end == std::string::npos) {
            break;
        }
        // After a trailing colon start equals the size, which substr still accepts, so that last
        // empty entry is added too.
        start = end + 1;
    }
    return dirs;
}

DosCommandProcessor::DosCommandProcessor(const Drives& drives, TextScreen& screen,
                                         ProgramRunner& runner, LineInput& input, Clock& clock,
                                         ClockSetter& clockSetter, fs::path ownDirectory,
                                         std::vector<fs::path> searchPath)
    : drives_(drives),
      screen_(screen),
      runner_(runner),
      input_(input),
      clock_(clock),
      clockSetter_(clockSetter),
      ownDirectory_(std::move(ownDirectory)),
      searchPath_(std::move(searchPath)) {}

const std::vector<DosCommandProcessor::BuiltIn>& DosCommandProcessor::builtIns() {
    static const std::vector<BuiltIn> table = {
        {"COPY", &DosCommandProcessor::copyCommand},
        {"TIME", &DosCommandProcessor::timeCommand},
    };
    return table;
}

Status DosCommandProcessor::run(std::string_view commandLine) {
    std::string_view line = trimBlanks(commandLine, commandBlanks);
    if (line.empty()) {
        return Status::success();
    }
    std::size_t wordEnd = line.find_first_of(commandBlanks);
    std::string_view command = line.substr(0, wordEnd);
    Arguments arguments;
    if (wordEnd != std::string_view::npos) {
        // copyCommand cuts the source off rest by its length, so rest must begin exactly where the
        // first word does; the trim sees to that.
        arguments.rest = trimBlanks(line.substr(wordEnd), commandBlanks);
        arguments.words = splitWords(arguments.rest);
    }
    // Built-ins win over programs of the same name; a program called TIME is reached only by a
    // path such as C:\TIME.
    for (const BuiltIn& builtIn : builtIns()) {
        if (equalsIgnoringCase(command, builtIn.name)) {
            return (this->*builtIn.handler)(arguments);
        }
    }
    return runProgram(command, arguments);
}

Status DosCommandProcessor::runProgram(std::string_view name, const Arguments& arguments) {
    const bool isDosPath = name.find_first_of(":\\/") != std::string_view::npos;
    std::optional<fs::path> program;
    if (isDosPath) {
        if (!driveExists(name)) {
            say("Invalid drive specification");
            return Status::success();
        }
        // Asked only for its message, so that a path which cannot be mapped shows its own reason
        // and not the general "Bad command or file name".
        if (auto host = drives_.hostPath(name); !host) {
            say(host.message());
            return Status::success();
        }
        if (auto found = drives_.programPath(name)) {
            program = *found;
        }
    } else {
        program = findProgram(name);
    }
    if (!program) {
        say("Bad command or file name");
        return Status::success();
    }
    // The child writes to the same terminal: what is buffered goes first.
    screen_.flush();
    RunReport report = runner_.run(*program, arguments.words);
    switch (report.outcome) {
        case RunOutcome::Ran:
            return Status::success();
        case RunOutcome::CannotStart:
            say("Cannot run " + std::string(name) + ": " + report.message);
            return Status::success();
        case RunOutcome::OutOfResources:
            return Status::failure("Cannot start " + std::string(name) + ": " + report.message);
    }
    return Status::success();
}

std::optional<fs::path> DosCommandProcessor::findProgram(std::string_view name) const {
    std::error_code ec;
    // The order decides which of several programs with one name runs. When current_path fails it
    // gives an empty path, which the loop skips.
    std::vector<fs::path> dirs{ownDirectory_, fs::current_path(ec)};
    dirs.insert(dirs.end(), searchPath_.begin(), searchPath_.end());
    for (const fs::path& dir : dirs) {
        if (dir.empty()) {
            continue;
        }
        if (auto found = findProgramIn(dir, name)) {
            return found;
        }
    }
    return std::nullopt;
}

bool DosCommandProcessor::driveExists(std::string_view dosPath) const {
    std::optional<char> letter = drives_.currentDrive();
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        letter = dosPath[0];
    }
    // With neither a letter in the path nor a current drive the answer is no, and "1:X" is turned
    // down before root is asked.
    return letter && std::isalpha(static_cast<unsigned char>(*letter)) &&
           drives_.root(*letter).has_value();
}

void DosCommandProcessor::say(std::string_view line) {
    screen_.write(line);
    screen_.endLine();
}

}  // namespace beacons
