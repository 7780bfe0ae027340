/*
 * Runs the viewer from its arguments to an outcome. History requests go to their own view;
 * otherwise the options choose help, the version, an SVG or the terminal grid. For the last two
 * the source is located, read and parsed, and audio is attached where there is some, before
 * anything is written. The first required step that fails ends the run, and its message goes back
 * in the outcome, not to the output.
 */
#include "beaconview/beaconview_program.h"

#include "beacons_version.h"
#include "beaconview/cell_text.h"
#include "beaconview/grid_audio.h"
#include "beaconview/grid_svg.h"
#include "beaconview/grid_text.h"
#include "beaconview/history_options.h"
#include "beaconview/history_program.h"
#include "beaconview/options.h"
#include "beaconview/result_file.h"
#include "beaconview/station.h"
#include "history/history_path.h"
#include "history/history_reader.h"
#include "platform/drives/files.h"

namespace beacons::view {

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

struct Source {
    std::filesystem::path hostPath;
    std::string shownName;
    bool named = false;  // on the command line: the read error names it already
};

// A path from the command line serves for reading and for showing alike. The default one is mapped
// to a host path by the drives but still shown under its own name.
Result<Source> locateSource(const Options& options, const Drives& drives) {
    if (options.resultPath) {
        return Source{*options.resultPath, *options.resultPath, true};
    }
    Result<std::filesystem::path> path = drives.hostPath(defaultResultFile);
    if (!path) {
        return Status::failure(std::string(defaultResultFile) + ": " + path.message());
    }
    return Source{*path, std::string(defaultResultFile)};
}

Result<ResultGrid> readGrid(const Source& source) {
    const FileRead read = readTextFile(source.hostPath);
    if (!read.ok) {
        // The whole message is filtered here, not just the name, because a read error may have the
        // file name inside it.
        return Status::failure(
            printableName(source.named ? read.message : source.shownName + ": " + read.message));
    }
    Result<ResultGrid> grid = parseResultFile(read.bytes);
    if (!grid) {
        return Status::failure(printableName(source.shownName) + ": " + grid.message());
    }
    return grid;
}

// NO_COLOR counts only when it is set and not empty; output that is not a terminal stays plain
// whatever it says.
bool colourWanted(const ViewPlatform& platform) {
    const std::optional<std::string> noColour = platform.environment.get("NO_COLOR");
    return platform.outIsTerminal && !(noColour && !noColour->empty());
}

// The cells' audio from the history, when there is one to read: the grid
// is whole without it, so a missing or unreadable history is no failure here.
void attachHistoryAudio(ResultGrid& grid, const Environment& environment) {
    Result<history::HistoryLocation> where = history::historyLocation(environment);
    if (!where || !where->enabled) {
        return;
    }
    Result<std::unique_ptr<history::HistoryReader>> reader =
        history::HistoryReader::open(where->path);
    if (reader) {
        attachAudio(grid, lastScanRows(**reader));
    }
}

ProgramOutcome failed(const std::string& line, int status = exitFailure) {
    return ProgramOutcome{status, line};
}

}  // namespace

ProgramOutcome runBeaconview(const std::vector<std::string>& args, ViewPlatform& platform) {
    // Asked first, on the raw arguments: the history view gets them as they came, and parseOptions
    // does not see them.
    if (asksForHistory(args)) {
        return runHistoryView(args, platform);
    }
    Result<Options> options = parseOptions(args);
    if (!options) {
        return failed(options.message() + " (see beaconview --help)", exitUsage);
    }
    if (options->action == Action::Help) {
        platform.out.writeBytes(usageText);
        return {};
    }
    if (options->action == Action::Version) {
        platform.out.writeBytes("beaconview " BEACONS_VERSION "\n");
        return {};
    }
    Result<Source> source = locateSource(*options, platform.drives);
    if (!source) {
        return failed(source.message());
    }
    Result<ResultGrid> grid = readGrid(*source);
    if (!grid) {
        return failed(grid.message());
    }
    // Done before the actions part ways, so that the picture and the terminal grid both get the
    // marks.
    attachHistoryAudio(*grid, platform.environment);

    if (options->action == Action::WriteSvg) {
        const std::string svg = renderGridSvg(*grid, source->shownName);
        if (options->svgPath == "-") {
            platform.out.writeBytes(svg);
            return {};
        }
        if (Status s = writeFileAtomically(options->svgPath, svg); !s) {
            return failed(printableName(options->svgPath) + ": " + s.message());
        }
        return {};
    }
    // Read only for the terminal grid, so a station setting that gives an error does not stop an
    // SVG from being written.
    Result<std::optional<Station>> station = stationFromEnvironment(platform.environment);
    if (!station) {
        return failed(station.message());
    }
    // Without a station these stay empty and each row ends after its cells. Index k is the
    // beacon's row in the grid, which the renderer uses for the path too.
    std::array<std::string, beaconTotal> paths;
    if (station.value()) {
        for (std::size_t k = 0; k < beaconTotal; ++k) {
            paths[k] = pathText(pathToBeacon(*station.value(), grid->beacons[k].callsign));
        }
    }
    platform.out.writeBytes(renderGridText(
        *grid, source->shownName, colourWanted(platform) ? Colour::Sgr : Colour::Plain, paths));
    return {};
}

}  // namespace beacons::view
