/*
 * Runs one history command from arguments to output. The options, the station, the history's
 * location and the time window are settled before the database is opened, and each step that fails
 * ends the run with a message and an exit status. The export views then stream rows straight out,
 * while the drawn views query the reader, build a chart and render it as text or SVG. One filter
 * is shared by the queries and is widened to the chart's axis before the grouped ones.
 */
#include "beaconview/history_program.h"

#include "beaconview/cell_text.h"
#include "beaconview/grid_text.h"
#include "beaconview/history_chart.h"
#include "beaconview/history_export.h"
#include "beaconview/history_options.h"
#include "beaconview/history_svg.h"
#include "beaconview/history_text.h"
#include "beaconview/station.h"
#include "history/history_path.h"
#include "history/history_reader.h"
#include "platform/drives/files.h"

namespace beacons::view {

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
// The most time buckets a picture may have; it takes the place of the terminal's width when the
// axis is fitted.
constexpr int pictureBuckets = 480;
constexpr std::size_t exportChunk = 64 * 1024;

ProgramOutcome failed(const std::string& line, int status = exitFailure) {
    return ProgramOutcome{status, line};
}

// Follows the NO_COLOR convention: the variable turns colour off only when it is set and not
// empty. Output that is not a terminal gets none either way.
bool colourWanted(const ViewPlatform& platform) {
    const std::optional<std::string> noColour = platform.environment.get("NO_COLOR");
    return platform.outIsTerminal && !(noColour && !noColour->empty());
}

// A path of "-" means standard output. Files are replaced atomically, so a failed write does not
// leave half a picture under the name.
Status writeOutput(ViewPlatform& platform, const std::string& path, const std::string& bytes) {
    if (path == "-") {
        platform.out.writeBytes(bytes);
        return Status::success();
    }
    if (Status s = writeFileAtomically(path, bytes); !s) {
        return Status::failure(printableName(path) + ": " + s.message());
    }
    return Status::success();
}

struct Window {
    history::UtcTime from;
    history::UtcTime to;
};

Result<Window> windowOf(const HistoryOptions& options, std::int64_t now_ms) {
    const history::UtcTime to{now_ms};
    // Without a date, ago_ms must hold a value, which the option parser ensures.
    const history::UtcTime from =
        options.since.date ? *options.since.date : history::UtcTime{now_ms - *options.since.ago_ms};
    // Only a date can fail here, since a parsed duration is at least one minute.
    if (from >= to) {
        return Status::failure("--since " + history::formatMinute(from) +
                               " UTC is not in the past");
    }
    return Window{from, to};
}

int stripColumns(const ViewPlatform& platform, bool picture, bool withPaths) {
    if (picture) {
        return pictureBuckets;
    }
    const int label = static_cast<int>(heatLabelColumns(withPaths));
    // Leaves the row's label and one more column free. A terminal of 80 columns with a label of 12
    // has 67 left; a very narrow one still gets 10, so rows may then be wider than the screen.
    return std::max(platform.terminalColumns - label - 1, 10);
}

// Collects lines and writes them in chunks of about 64 KiB, so memory stays bounded however many
// rows match.
Status exportRows(history::HistoryReader& reader, const history::SlotFilter& filter,
                  HistoryView view, ByteSink& out) {
    // The header goes in before the walk, so a CSV export without matching rows still has its
    // header line. JSON output is then empty.
    std::string buffer = view == HistoryView::Csv ? csvHeader : "";
    Status walk = reader.forEachSlot(filter, [&](const history::SlotRecord& slot) {
        buffer += view == HistoryView::Csv ? csvLine(slot) : jsonLine(slot);
        if (buffer.size() >= exportChunk) {
            out.writeBytes(buffer);
            buffer.clear();
        }
        return Status::success();
    });
    // Writes the remainder even if the walk failed, so the rows read before the error still come
    // out; the caller then reports the error.
    out.writeBytes(buffer);
    return walk;
}

}  // namespace

// Bad options and a window that is not in the past end with the usage status 2, other failures
// with 1. A station setting that cannot be read stops every view, including the exports, which do
// not use it.
ProgramOutcome runHistoryView(const std::vector<std::string>& args, ViewPlatform& platform) {
    Result<HistoryOptions> options = parseHistoryOptions(args);
    if (!options) {
        return failed(options.message() + " (see beaconview --help)", exitUsage);
    }
    Result<std::optional<Station>> station = stationFromEnvironment(platform.environment);
    if (!station) {
        return failed(station.message());
    }
    // The map is drawn from the station's position, so it cannot do without one. The other views
    // work without it and leave out the paths.
    if (options->view == HistoryView::Map && !station.value()) {
        return failed("--map needs the station's locator: set BEACONS_LOCATOR, like JN58td");
    }
    Result<history::HistoryLocation> where = history::historyLocation(platform.environment);
    if (!where) {
        return failed(where.message());
    }
    if (!where->enabled) {
        return failed("the history is turned off (BEACONS_HISTORY is set but empty)");
    }
    Result<Window> window = windowOf(*options, platform.nowUtc_ms);
    if (!window) {
        return failed(window.message(), exitUsage);
    }
    Result<std::unique_ptr<history::HistoryReader>> opened =
        history::HistoryReader::open(where->path);
    if (!opened) {
        return failed(printableName(opened.message()));
    }
    // Only borrowed: opened owns the reader and has to live until the last query.
    history::HistoryReader& reader = **opened;

    history::SlotFilter filter;
    filter.since = window->from;
    filter.until = window->to;
    filter.band_hz = options->band_hz;
    const Colour colour = colourWanted(platform) ? Colour::Sgr : Colour::Plain;
    const bool picture = !options->svgPath.empty();

    switch (options->view) {
        case HistoryView::Csv:
        case HistoryView::Json:
            if (Status s = exportRows(reader, filter, options->view, platform.out); !s) {
                return failed(printableName(s.message()));
            }
            return {};
        case HistoryView::Map: {
            Result<std::vector<history::SlotRecord>> latest = reader.latest(filter);
            if (!latest) {
                return failed(printableName(latest.message()));
            }
            const std::string svg = renderMapSvg(buildMapChart(*station.value(), *latest));
            if (Status s = writeOutput(platform, options->mapPath, svg); !s) {
                return failed(s.message());
            }
            return {};
        }
        case HistoryView::Beacon: {
            const TimeAxis axis =
                fitAxis(window->from, window->to, stripColumns(platform, picture, false));
            // The axis starts at or before the window, so the filter moves out to its edges.
            // Otherwise a first bucket from 10:00 would hold only readings since 10:07 and look
            // weaker than it was.
            filter.since = axis.origin;
            filter.until = axis.end();
            filter.callsign = options->callsign;
            Result<std::vector<history::SeriesPoint>> points =
                reader.series(filter, axis.origin, axis.bucket_ms);
            if (!points) {
                return failed(printableName(points.message()));
            }
            Result<std::vector<history::AudioBucket>> audio =
                reader.audio(filter, axis.origin, axis.bucket_ms);
            if (!audio) {
                return failed(printableName(audio.message()));
            }
            const BeaconChart chart =
                buildBeaconChart(options->callsign, axis, *points, station.value(), *audio);
            if (picture) {
                if (Status s = writeOutput(platform, options->svgPath, renderBeaconSvg(chart));
                    !s) {
                    return failed(s.message());
                }
                return {};
            }
            platform.out.writeBytes(renderBeaconText(chart, colour));
            return {};
        }
        case HistoryView::Heat:
            // The one view that leaves the switch; its work follows below, and all the others have
            // returned by then.
            break;
    }
    const TimeAxis axis = fitAxis(window->from, window->to,
                                  stripColumns(platform, picture, station.value().has_value()));
    filter.since = axis.origin;
    filter.until = axis.end();
    Result<std::vector<history::HeatCell>> cells = reader.heat(filter, axis.origin, axis.bucket_ms);
    if (!cells) {
        return failed(printableName(cells.message()));
    }
    // The names from the last day of the window: a year's worth would cost
    // a pass over every row for 18 callsigns.
    history::SlotFilter recent = filter;
    // Starts one day before the window's end, but not before the axis: for 7 days it is the last
    // 24 hours, for 6 hours the whole axis.
    recent.since = history::UtcTime{std::max(axis.origin.unix_ms, window->to.unix_ms - 86'400'000)};
    Result<std::vector<history::SlotRecord>> latest = reader.latest(recent);
    // If the last day has no rows, the names come from the whole window. A failed query skips this
    // and is reported below. A beacon absent from a last day that does have rows keeps its number
    // as its name.
    if (latest && latest->empty()) {
        latest = reader.latest(filter);
    }
    if (!latest) {
        return failed(printableName(latest.message()));
    }
    Result<std::vector<history::AudioBucket>> audio =
        reader.audio(filter, axis.origin, axis.bucket_ms);
    if (!audio) {
        return failed(printableName(audio.message()));
    }
    const HeatChart chart = buildHeatChart(axis, *cells, *latest, station.value(), *audio);
    if (picture) {
        if (Status s = writeOutput(platform, options->svgPath, renderHeatSvg(chart)); !s) {
            return failed(s.message());
        }
        return {};
    }
    platform.out.writeBytes(renderHeatText(chart, colour));
    return {};
}

}  // namespace beacons::view
