#pragma once
// The emulator's command line.

#include <optional>
#include <string>
#include <variant>

namespace beacons::rigsim {

struct RigsimOptions {
    std::string devicePath;  // empty: open a pseudo-terminal
    std::string pathFile;    // where to write the device path too
    std::string logPath;     // the command log
    std::string identity = "ID015;";
    bool prefixError = false;
    bool noReply = false;
    bool garbage = false;
    int lateReply_ms = 0;
    long silentAfter = -1;  // commands answered before going quiet; -1: always
    long exitAfter = -1;    // commands taken before the device vanishes; -1: never
    unsigned long seed = 1;
    // The receiver audio: empty for none, "-" for standard output.
    std::string audioPath;
    std::string audioLogPath;
    int audioRate_hz = 8000;
    bool audioFading = false;
    int audioClockError_ms = 0;
    bool audioInterference = false;
    // Every path plainly open or plainly closed, on the S-meter and in the audio.
    bool clearPaths = false;
};

struct HelpWanted {};
struct VersionWanted {};

// The options, a request for the help or version text, or the error line.
std::variant<RigsimOptions, HelpWanted, VersionWanted, std::string> parseOptions(int argc,
                                                                                 char** argv);

extern const char* const helpText;

}  // namespace beacons::rigsim
