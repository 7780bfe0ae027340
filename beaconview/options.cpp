#include "beaconview/options.h"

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
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.action = Action::Help;
            return options;
        }
        if (arg == "--version") {
            options.action = Action::Version;
            return options;
        }
        if (arg == "--svg") {
            if (i + 1 >= args.size())
                return Status::failure("--svg needs the picture's file name");
            options.action = Action::WriteSvg;
            options.svgPath = args[++i];
            continue;
        }
        if (arg.size() > 1 && arg.front() == '-')
            return Status::failure("unknown option " + arg);
        if (options.resultPath)
            return Status::failure("only one result file, please");
        options.resultPath = arg;
    }
    return options;
}

}  // namespace beacons::view
