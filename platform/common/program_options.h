#pragma once
// The programs' command lines, as Linux users expect them: --help and
// --version, the program's own long options, and for anything unknown one
// line with the usage on standard error and exit status 2. Words that are no
// options are passed over, as they always were.

#include <getopt.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace beacons {

struct ProgramOption {
    const char* name = "";  // long name, without the dashes
    bool takesValue = false;
};

struct ParsedOptions {
    enum class Verdict { Run, Help, Version, Wrong };
    Verdict verdict = Verdict::Run;
    // The program's own options in command-line order, with their values.
    std::vector<std::pair<std::string, std::string>> given;
    std::string problem;  // for Wrong: "unknown option '-x'"
};

// In command-line order: the first of --help, --version or a wrong option
// decides.
inline ParsedOptions parseProgramOptions(int argc, char** argv,
                                         std::span<const ProgramOption> own = {}) {
    enum : int { OptionHelp = 256, OptionVersion, OptionOwn };
    std::vector<option> table = {{"help", no_argument, nullptr, OptionHelp},
                                 {"version", no_argument, nullptr, OptionVersion}};
    for (std::size_t i = 0; i < own.size(); ++i) {
        table.push_back({own[i].name, own[i].takesValue ? required_argument : no_argument, nullptr,
                         OptionOwn + static_cast<int>(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    ParsedOptions parsed;
    auto wrong = [&](std::string problem) {
        parsed.verdict = ParsedOptions::Verdict::Wrong;
        parsed.problem = std::move(problem);
        return parsed;
    };
    // "-": every word in its place; ":": a missing value is told apart.
    opterr = 0;
    optind = 0;
    for (int opt = 0; (opt = ::getopt_long(argc, argv, "-:", table.data(), nullptr)) != -1;) {
        const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (opt == 1) {
            continue;  // not an option
        }
        if (opt == OptionHelp) {
            parsed.verdict = ParsedOptions::Verdict::Help;
            return parsed;
        }
        if (opt == OptionVersion) {
            parsed.verdict = ParsedOptions::Verdict::Version;
            return parsed;
        }
        if (opt == ':') {
            return wrong("option '" + word + "' needs a value");
        }
        if (opt == '?') {
            if (optopt > 0 && optopt < 256) {
                return wrong("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
            }
            return wrong("unknown option '" + word + "'");
        }
        const auto index = static_cast<std::size_t>(opt - OptionOwn);
        parsed.given.emplace_back(own[index].name, optarg != nullptr ? optarg : "");
    }
    return parsed;
}

// Prints what the verdict asks for and gives the exit status the program
// ends with; nothing when it runs. usageLine: "Usage: rigset [--help] ...".
inline std::optional<int> answerProgramOptions(const ParsedOptions& parsed,
                                               std::string_view program, std::string_view version,
                                               std::string_view usage, std::string_view usageLine) {
    switch (parsed.verdict) {
        case ParsedOptions::Verdict::Run:
            return std::nullopt;
        case ParsedOptions::Verdict::Help:
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return 0;
        case ParsedOptions::Verdict::Version:
            std::printf("%.*s (beacons) %.*s\n", static_cast<int>(program.size()), program.data(),
                        static_cast<int>(version.size()), version.data());
            return 0;
        case ParsedOptions::Verdict::Wrong:
            break;
    }
    std::fprintf(stderr, "%.*s: %s (%.*s)\n", static_cast<int>(program.size()), program.data(),
                 parsed.problem.c_str(), static_cast<int>(usageLine.size()), usageLine.data());
    return 2;
}

}  // namespace beacons
