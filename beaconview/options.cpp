/*
 * Turns the argument list into an Options value or a failure with a one-line message. Parsing
 * rests on getopt_long, whose position and current value live in globals, so two calls must not
 * overlap. The words are copied into a C-style vector, scanned in the order given, and whatever
 * follows "--" is taken afterwards as a file name. At most one result file is accepted on either
 * path.
 */
#include "beaconview/options.h"

#include <getopt.h>

namespace beacons::view {

const char* const usageText =
    "Usage: beaconview [--svg PICTURE] [RESULTFILE]\n"
    "       beaconview --history [--since WHEN] [--band MHZ] [--svg PICTURE]\n"
    "       beaconview --beacon CALL [--since WHEN] [--band MHZ] [--svg PICTURE]\n"
    "       beaconview --csv | --json [--since WHEN] [--band MHZ]\n"
    "       beaconview --map PICTURE [--since WHEN] [--band MHZ]\n"
    "Shows a beacon scan's result file as a grid of the 18 beacons by the 5 bands,\n"
    "each cell the S and N figures, coloured by strength.\n"
    "RESULTFILE is a host file; without one, a:\\BEACON.TXT on drive A: (BEACONS_A).\n"
    "  --svg PICTURE  write the grid (or the history view) as an SVG picture (- for stdout)\n"
    "  --history      the history: per band, each beacon's strength over time\n"
    "  --beacon CALL  one beacon's S and N over time on each band\n"
    "  --csv, --json  the history's rows as CSV or as one JSON object per line\n"
    "  --map PICTURE  the beacons around the station (BEACONS_LOCATOR) by their latest readings\n"
    "  --since WHEN   90m, 24h (the default), 7d, or a UTC date: 2026-12-20[T06:00]\n"
    "  --band MHZ     one band only, like 14 or 14.1\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "The history is $XDG_DATA_HOME/beacons/history.sqlite, or BEACONS_HISTORY.\n"
    "With BEACONS_LOCATOR (a Maidenhead locator) beacons show bearing and distance.\n"
    "Colour only on a terminal, and not when NO_COLOR is set.\n";

Result<Options> parseOptions(const std::vector<std::string>& args) {
    // Codes start above the range of a char, so they cannot collide with 'h', ':', '?' or 1 in the
    // switch.
    enum : int { OptionSvg = 256, OptionVersion };
    static const option longOptions[] = {
        {"svg", required_argument, nullptr, OptionSvg},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OptionVersion},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long wants a C argument vector; it may not keep its strings.
    std::vector<std::string> words(args);
    words.insert(words.begin(), "beaconview");
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must not grow or change from here
    // on.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Options options;
    // "-": the other arguments come back in their place (code 1), so faults
    // are found in the order given; ":": a missing value is reported here.
    opterr = 0;
    optind = 0;  // a fresh scan on every call
    for (;;) {
        // Remembers the word about to be scanned, since getopt_long may move optind past it before
        // reporting a fault. After "--svg x.svg" optind is 3, and words[3] is the one to name.
        const int at = optind == 0 ? 1 : optind;
        const int opt = ::getopt_long(argc, argv.data(), "-:h", longOptions, nullptr);
        if (opt == -1) {
            break;
        }
        switch (opt) {
            case 'h':
                // Returns at once, so faults in later words go unreported, while an earlier one
                // has already ended the parse.
                options.action = Action::Help;
                return options;
            case OptionVersion:
                options.action = Action::Version;
                return options;
            case OptionSvg:
                options.action = Action::WriteSvg;
                options.svgPath = optarg;
                break;
            case 1:
                if (options.resultPath) {
                    return Status::failure("only one result file, please");
                }
                options.resultPath = optarg;
                break;
            case ':':
                // Can name --svg outright because no other entry in the table takes a value.
                return Status::failure("--svg needs the picture's file name");
            default:
                return Status::failure("unknown option " + words[static_cast<std::size_t>(at)]);
        }
    }
    // Whatever follows "--" is a file name.
    for (; optind < argc; ++optind) {
        if (options.resultPath) {
            return Status::failure("only one result file, please");
        }
        // For "-- -x.txt" optind is 2 here, and words[2] is taken with its dash.
        options.resultPath = words[static_cast<std::size_t>(optind)];
    }
    return options;
}

}  // namespace beacons::view
