#include "beaconview/options.h"

namespace beacons::view {

const char* const usageText =
    "Usage: beaconview [--svg PICTURE] [RESULTFILE]\n"
    "Shows a beacon scan's result file as a grid of the 18 beacons by the 5 bands,\n"
    "each cell the S and N figures, coloured by strength.\n"
    "RESULTFILE is a host file; without one, a:\\BEACON.TXT on drive A: (BEACONS_A).\n"
    "  --svg PICTURE  write the grid as an SVG picture to PICTURE (- for stdout)\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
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
