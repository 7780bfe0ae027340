#include "tools/rigsim/rigsim_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace beacons::rigsim {

const char* const helpText =
    R"(usage: rigsim [options]

Emulates the transceiver on a pseudo-terminal (or on --device PATH). The first
line on standard output is the device path for the scanner (BEACONS_COM1=...).
It answers the CAT commands (text ended by ";" and CR; LF is accepted):
  PS1; AI0; FR0; MD3; ANn; FWnnnn; FAnnnnnnnnnnn;  taken, no answer
  ID;                                             answered with the identity
  SM; (or SM0;)                                   "SM" + four digits + ";"
  the same names without a value ask for the setting ("FA;" -> "FA...;")
The S-meter follows the beacon network: in each 10 s slot of the 180 s cycle
of the local time of day, beacon k (1..18) is on the air on band b (14.100,
18.110, 21.150, 24.930, 28.200 MHz) in slot ((k-1)+(b-1)) mod 18, for the
first 7 s of the slot, with a strength that drifts with the time of day;
otherwise the reading is the noise floor. It has no transmitter: TX..., KY...
and VX1 are refused with "?;" and logged as REFUSED TRANSMIT. Anything else
is answered "?;". It ends on SIGTERM or SIGINT.

options:
  --device PATH       serve this device instead of a new pseudo-terminal
  --path-file FILE    also write the device path to FILE
  --log FILE          log every command received to FILE (format below)
  --identity TEXT     answer "ID;" with TEXT instead of "ID015;"
  --prefix-error      put "?;" in front of every answer
  --no-reply          answer nothing
  --late-ms N         send every answer N ms late
  --garbage           mix random bytes into the answers
  --silent-after N    answer the first N commands only
  --exit-after N      exit after the Nth command (the device vanishes)
  --seed N            seed of the noise and garbage dice (default 1)
  --help              this text
  --version           the program's version

log: one line per command, four fields separated by tabs:
  hh:mm:ss.uuuuuu  command  reply  notes
  time: local time of day when the command's line end arrived
  command: as received, without its line end
  reply: the bytes sent back, "-" when the command has no answer, "SILENT"
    when an answer was due but --no-reply or --silent-after withheld it
  notes: "-" or a comma-separated list of REFUSED TRANSMIT, UNKNOWN, LF (ended
    by LF), OVERLONG (no line end in 64 characters), LATE <n> ms, GARBAGE,
    PREFIX
  Bytes 0x20..0x7E stand for themselves except "\", written "\\"; any other
  byte is written \xHH.
)";

namespace {

bool parseNumber(std::string_view text, long& value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || errno != 0 || parsed < 0)
        return false;
    value = parsed;
    return true;
}

}  // namespace

std::variant<RigsimOptions, HelpWanted, VersionWanted, std::string> parseOptions(int argc,
                                                                                 char** argv) {
    RigsimOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        if (const auto eq = arg.find('=');
            arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto takeValue = [&](std::string_view& out) {
            if (!hasValue) {
                if (i + 1 >= argc)
                    return false;
                value = argv[++i];
            }
            out = value;
            return true;
        };
        auto takeNumber = [&](long& out) {
            std::string_view text;
            return takeValue(text) && parseNumber(text, out);
        };
        std::string_view text;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            return HelpWanted{};
        } else if (arg == "--version" && !hasValue) {
            return VersionWanted{};
        } else if (arg == "--device" && takeValue(text)) {
            options.devicePath = text;
        } else if (arg == "--path-file" && takeValue(text)) {
            options.pathFile = text;
        } else if (arg == "--log" && takeValue(text)) {
            options.logPath = text;
        } else if (arg == "--identity" && takeValue(text)) {
            options.identity = text;
        } else if (arg == "--prefix-error" && !hasValue) {
            options.prefixError = true;
        } else if (arg == "--no-reply" && !hasValue) {
            options.noReply = true;
        } else if (arg == "--garbage" && !hasValue) {
            options.garbage = true;
        } else if (arg == "--late-ms" && takeNumber(number) && number <= 600000) {
            options.lateReply_ms = static_cast<int>(number);
        } else if (arg == "--silent-after" && takeNumber(number)) {
            options.silentAfter = number;
        } else if (arg == "--exit-after" && takeNumber(number)) {
            options.exitAfter = number;
        } else if (arg == "--seed" && takeNumber(number)) {
            options.seed = static_cast<unsigned long>(number);
        } else {
            return "rigsim: bad option " + std::string(argv[i]) + " (see rigsim --help)";
        }
    }
    return options;
}

}  // namespace beacons::rigsim
