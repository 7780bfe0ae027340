/*
 * Reads the command line of the history views into a HistoryOptions. asksForHistory is a quick
 * look for an option that selects a view, while parseHistoryOptions walks the arguments in order,
 * converts values and stops at the first bad one. Rules that involve several options are checked
 * after the walk, so the order of options does not matter for them.
 */
#include "beaconview/history_options.h"

#include <charconv>
#include <cmath>

namespace beacons::view {

namespace {

// Only options that select a view are listed. --since, --band and --svg merely refine one, so they
// do not ask for the history by themselves.
constexpr const char* historyViewOptions[] = {"--history", "--beacon", "--csv", "--json", "--map"};

std::optional<std::int64_t> parseBand(const std::string& text) {
    double mhz = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mhz);
    // The whole text must be a number from 1 to 60. The range test is negated because from_chars
    // also reads "nan", which fails every comparison and is refused this way.
    if (error != std::errc() || end != text.data() + text.size() || !(mhz >= 1.0 && mhz <= 60.0)) {
        return std::nullopt;
    }
    // Rounds because a product such as 14.1 times 1e6 may land just beside the whole number; 14.1
    // gives 14100000 Hz.
    return static_cast<std::int64_t>(std::llround(mhz * 1e6));
}

}  // namespace

std::optional<std::int64_t> parseDuration(std::string_view text) {
    if (text.size() < 2) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    // Parses all but the last character, which is the unit: "90m" is 90 times 60,000, or 5,400,000
    // ms. The limit of 100,000 keeps even days far from overflowing 64 bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size() - 1, count);
    if (error != std::errc() || end != text.data() + text.size() - 1 || count <= 0 ||
        count > 100'000) {
        return std::nullopt;
    }
    switch (text.back()) {
        case 'm':
            return count * 60'000;
        case 'h':
            return count * 3'600'000;
        case 'd':
            return count * 86'400'000;
        default:
            return std::nullopt;
    }
}

bool asksForHistory(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        for (const char* option : historyViewOptions) {
            if (arg == option) {
                return true;
            }
        }
    }
    return false;
}

Result<HistoryOptions> parseHistoryOptions(const std::vector<std::string>& args) {
    HistoryOptions options;
    int views = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i past the value, so the loop does not read it as an option. The next argument is
        // taken whatever it looks like, even with leading dashes.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--history") {
            options.view = HistoryView::Heat;
            ++views;
        } else if (arg == "--csv") {
            options.view = HistoryView::Csv;
            ++views;
        } else if (arg == "--json") {
            options.view = HistoryView::Json;
            ++views;
        } else if (arg == "--beacon" || arg == "--map" || arg == "--svg" || arg == "--since" ||
                   arg == "--band") {
            const std::optional<std::string> v = value();
            if (!v) {
                return Status::failure(arg + " needs a value");
            }
            if (arg == "--beacon") {
                options.view = HistoryView::Beacon;
                options.callsign = *v;
                ++views;
            } else if (arg == "--map") {
                options.view = HistoryView::Map;
                options.mapPath = *v;
                ++views;
            } else if (arg == "--svg") {
                options.svgPath = *v;
            } else if (arg == "--since") {
                if (std::optional<std::int64_t> ago = parseDuration(*v)) {
                    // Both members are set each time, so exactly one holds a value and the default
                    // of 24 hours or an earlier --since is replaced.
                    options.since = {ago, std::nullopt};
                } else if (std::optional<history::UtcTime> date = history::parseUtcDate(*v)) {
                    options.since = {std::nullopt, date};
                } else {
                    return Status::failure("--since takes 90m, 24h, 7d or a UTC date like " +
                                           std::string("2026-12-20 or 2026-12-20T06:00"));
                }
            } else {
                options.band_hz = parseBand(*v);
                if (!options.band_hz) {
                    return Status::failure("--band takes a frequency in MHz, like 14 or 14.1");
                }
            }
        } else {
            return Status::failure("unknown option " + arg);
        }
    }
    // Counts mentions, not different views, so the same option given twice is refused too. With
    // none, the view stays Heat.
    if (views > 1) {
        return Status::failure("one of --history, --beacon, --csv, --json and --map at a time");
    }
    if (!options.svgPath.empty() && options.view != HistoryView::Heat &&
        options.view != HistoryView::Beacon) {
        return Status::failure("--svg draws --history or --beacon");
    }
    return options;
}

}  // namespace beacons::view
