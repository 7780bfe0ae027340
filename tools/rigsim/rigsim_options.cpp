/*
 * Turns the command line into a filled RigsimOptions, or into the reason there is none: a wish for
 * the help or version text, or an error line ready to print. parseOptions walks argv with
 * getopt_long, stores each value as it comes and returns at the first one it refuses, so a caller
 * gets complete options or none. Numbers go through parseNumber, and range limits are checked
 * where each option is stored. The check that spans several options waits until the scan is over,
 * so their order does not matter. The scan works on getopt's global variables, so two parses must
 * not run at once.
 */
#include "tools/rigsim/rigsim_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace beacons::rigsim {

// One raw string, so line breaks and quotes stand as typed, but a closing parenthesis directly
// followed by a double quote would end it early. Defaults and ranges are written out by hand: a
// change to a limit in parseOptions or to a default in RigsimOptions has to be repeated here.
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
  --clear-paths       every beacon and band path open all day (4 S-meter steps
                      or more over the noise floor) or closed all day (15
                      under it; about a third of them), so that each slot is
                      plainly heard or plainly not
  --seed N            seed of the noise, garbage and audio dice (default 1)
  --audio PATH        write the receiver audio to PATH (a FIFO or a file; "-"
                      for standard output, the device path then goes to
                      standard error): raw signed 16-bit little-endian mono
                      PCM, in real time as the clock runs
  --audio-rate N      its sample rate in Hz (default 8000)
  --audio-log FILE    log what each slot of the audio held (format below)
  --audio-fading      slow Rayleigh fading on the beacons
  --audio-clock-error-ms N
                      key the beacons N ms (-2000..2000) after the slot's ideal
                      start, as a station clock N ms ahead would see them
                      (behind: the slot starts with the keying cut short)
  --audio-interference
                      another beacon's callsign in every slot, on a tone
                      250..450 Hz away, at -12..+3 dB in 2.5 kHz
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

audio: each 10 s slot holds the beacon the S-meter model has on the air on
the band of the last FA tuning, in Morse at 22 wpm with its four dashes, at
the strength the S-meter answers come from; noise only when switched off or
tuned off the bands. Read it in beacons with BEACONS_AUDIO="|cat FIFO"
(BEACONS_AUDIO_RATE as --audio-rate). The audio log's format and the model's
details are in rigsim(1).
)";

namespace {

// Takes a whole decimal number from zero up and leaves value untouched on failure. strtol skips
// leading blanks and accepts a plus sign, so " 7" and "+7" both give 7.
bool parseNumber(std::string_view text, long& value) {
    const std::string copy(text);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would make a good number
    // look bad.
    errno = 0;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    // Empty text needs its own test: strtol stops at once on the terminator and returns 0, which
    // would pass as a number. For "12x" the end pointer rests on the x, and a number too long for
    // long sets errno.
    if (copy.empty() || *end != '\0' || errno != 0 || parsed < 0) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

std::variant<RigsimOptions, HelpWanted, VersionWanted, std::string> parseOptions(int argc,
                                                                                 char** argv) {
    // The codes start above every character value, so none can collide with 'h' or with the '?'
    // and ':' that getopt_long returns for errors.
    enum : int {
        OptionDevice = 256,
        OptionPathFile,
        OptionLog,
        OptionIdentity,
        OptionPrefixError,
        OptionNoReply,
        OptionGarbage,
        OptionLateMs,
        OptionSilentAfter,
        OptionExitAfter,
        OptionSeed,
        OptionVersion,
        OptionAudio,
        OptionAudioRate,
        OptionAudioLog,
        OptionAudioFading,
        OptionAudioClockError,
        OptionAudioInterference,
        OptionClearPaths,
    };
    // getopt_long also accepts any unambiguous beginning of a name: "--se 5" works as "--seed 5",
    // while "--s" fits silent-after too and is refused. A new name can therefore break a short
    // form that worked before. The row of nulls ends the table.
    static const option longOptions[] = {
        {"device", required_argument, nullptr, OptionDevice},
        {"path-file", required_argument, nullptr, OptionPathFile},
        {"log", required_argument, nullptr, OptionLog},
        {"identity", required_argument, nullptr, OptionIdentity},
        {"prefix-error", no_argument, nullptr, OptionPrefixError},
        {"no-reply", no_argument, nullptr, OptionNoReply},
        {"garbage", no_argument, nullptr, OptionGarbage},
        {"late-ms", required_argument, nullptr, OptionLateMs},
        {"silent-after", required_argument, nullptr, OptionSilentAfter},
        {"exit-after", required_argument, nullptr, OptionExitAfter},
        {"seed", required_argument, nullptr, OptionSeed},
        {"audio", required_argument, nullptr, OptionAudio},
        {"audio-rate", required_argument, nullptr, OptionAudioRate},
        {"audio-log", required_argument, nullptr, OptionAudioLog},
        {"audio-fading", no_argument, nullptr, OptionAudioFading},
        {"audio-clock-error-ms", required_argument, nullptr, OptionAudioClockError},
        {"audio-interference", no_argument, nullptr, OptionAudioInterference},
        {"clear-paths", no_argument, nullptr, OptionClearPaths},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OptionVersion},
        {nullptr, 0, nullptr, 0},
    };
    auto badOption = [](std::string_view arg) {
        return "rigsim: bad option " + std::string(arg) + " (see rigsim --help)";
    };
    RigsimOptions options;
    // "+": options end at the first other argument, which is then refused;
    // ":": a missing value is reported here, silently for getopt itself.
    opterr = 0;
    optind = 0;  // a fresh scan on every call
    for (;;) {
        // Remembers which argument is about to be read, because getopt_long moves optind past it.
        // With "rigsim --seed" and no value, at is 1 while optind becomes 2, and the error still
        // names argv[1]. An optind of 0 makes getopt start over at argument 1.
        const int at = optind == 0 ? 1 : optind;
        const int opt = ::getopt_long(argc, argv, "+:h", longOptions, nullptr);
        if (opt == -1) {
            break;
        }
        // A value that is no number names itself (or "--name=value").
        long value = 0;
        switch (opt) {
            // Serves both -h and --help. It returns at once, so a bad option after it goes
            // unnoticed, while one before it has already been reported.
            case 'h':
                return HelpWanted{};
            case OptionVersion:
                return VersionWanted{};
            case OptionDevice:
                options.devicePath = optarg;
                break;
            case OptionPathFile:
                options.pathFile = optarg;
                break;
            case OptionLog:
                options.logPath = optarg;
                break;
            case OptionIdentity:
                options.identity = optarg;
                break;
            case OptionPrefixError:
                options.prefixError = true;
                break;
            case OptionNoReply:
                options.noReply = true;
                break;
            case OptionGarbage:
                options.garbage = true;
                break;
            case OptionLateMs:
                // The upper limit is ten minutes, which also keeps the cast to int from losing
                // anything.
                if (!parseNumber(optarg, value) || value > 600000) {
                    return badOption(argv[optind - 1]);
                }
                options.lateReply_ms = static_cast<int>(value);
                break;
            case OptionSilentAfter:
                // Zero is accepted and differs from the default of -1, which stands for no limit.
                // As parseNumber refuses negatives, that -1 cannot be typed; leaving the option
                // out is the way to get it.
                if (!parseNumber(optarg, value)) {
                    return badOption(argv[optind - 1]);
                }
                options.silentAfter = value;
                break;
            case OptionExitAfter:
                if (!parseNumber(optarg, value)) {
                    return badOption(argv[optind - 1]);
                }
                options.exitAfter = value;
                break;
            case OptionSeed:
                if (!parseNumber(optarg, value)) {
                    return badOption(argv[optind - 1]);
                }
                options.seed = static_cast<unsigned long>(value);
                break;
            case OptionAudio:
                // An empty audioPath means no audio, so an empty value would otherwise switch the
                // option off without a word.
                if (*optarg == '\0') {
                    return badOption(argv[optind - 1]);
                }
                options.audioPath = optarg;
                break;
            case OptionAudioRate:
                if (!parseNumber(optarg, value) || value < 6000 || value > 192000) {
                    return badOption(argv[optind - 1]);
                }
                options.audioRate_hz = static_cast<int>(value);
                break;
            case OptionAudioLog:
                options.audioLogPath = optarg;
                break;
            case OptionAudioFading:
                options.audioFading = true;
                break;
            case OptionAudioClockError: {
                // parseNumber refuses negatives, so the sign is taken off first and put back after
                // the range check: "-1500" is read as 1500 and stored as -1500. "--5" fails
                // because "-5" is left, and a lone "-" fails because nothing is left.
                const bool negative = *optarg == '-';
                if (!parseNumber(optarg + (negative ? 1 : 0), value) || value > 2000) {
                    return badOption(argv[optind - 1]);
                }
                options.audioClockError_ms = static_cast<int>(negative ? -value : value);
                break;
            }
            case OptionAudioInterference:
                options.audioInterference = true;
                break;
            case OptionClearPaths:
                options.clearPaths = true;
                break;
            default:  // an unknown option, or one without its value
                return badOption(argv[at]);
        }
    }
    // In "rigsim --seed 1 foo --help" the scan stops with optind at 3, so foo is reported and
    // --help is never looked at.
    if (optind < argc) {
        return badOption(argv[optind]);
    }
    // Compares values with their defaults rather than noting which options were given, so
    // "--audio-rate 8000" passes without --audio. The 8000 must stay equal to the default in
    // RigsimOptions, or every run without audio would be refused. clearPaths is left out because
    // it acts on the S-meter too.
    const bool audioTuned = !options.audioLogPath.empty() || options.audioRate_hz != 8000 ||
                            options.audioFading || options.audioClockError_ms != 0 ||
                            options.audioInterference;
    if (options.audioPath.empty() && audioTuned) {
        return std::string("rigsim: the --audio-... options need --audio PATH");
    }
    return options;
}

}  // namespace beacons::rigsim
