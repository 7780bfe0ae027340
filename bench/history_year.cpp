// The history benchmark: a generated year of continuous monitoring (80 scans
// a day, 90 slots each) written through the history store, then opened and
// drawn by beaconview's own code. Prints the file's size per day and per
// year, the time a slot's insert takes (one transaction each, as the scanner
// writes), and the time to open and draw each view.
//   bench_history [--days N] [--file PATH]

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "beaconview/beaconview_program.h"
#include "history/history_store.h"

namespace {

using namespace beacons;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t start_ms = 1766534400000;  // 2025-12-24T00:00:00Z
constexpr std::int64_t day_ms = 86'400'000;
// One scan starts every 18 minutes, which leaves room for the 944 s a scan is given below.
constexpr int scansPerDay = 80;
constexpr std::int64_t bands_hz[] = {14100000, 18110000, 21150000, 24930000, 28200000};
constexpr const char* calls[] = {"4U1UN",  "VE8AT", "W6WX", "KH6RS", "ZL6B",  "VK6RBP",
                                 "JA2IGY", "RR9O",  "VR2B", "4S7B",  "ZS6DN", "5Z4B",
                                 "4X6TU",  "OH2B",  "CS3B", "LU4AA", "OA4B",  "YV5B"};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A scan's 90 rows: band b, beacon k in slot b + k of the cycle order, a
// strength that follows the time of day so the strips show something.
std::vector<history::SlotRecord> scanRows(std::int64_t scanId, std::int64_t scanStart_ms) {
    std::vector<history::SlotRecord> rows;
    rows.reserve(90);
    for (int b = 0; b < 5; ++b) {
        for (int k = 0; k < 18; ++k) {
            history::SlotRecord r;
            r.scanId = scanId;
            // Each band starts 19 slots, or 190 s, after the one before it. The last row, b = 4
            // and k = 17, therefore starts 930 s into the scan and is read at 939.6 s.
            r.slotStart = {scanStart_ms + (b * 19 + k) * 10'000LL};
            r.reading = {r.slotStart.unix_ms + 9'600};
            r.band_hz = bands_hz[b];
            r.beacon = k + 1;
            r.callsign = calls[k];
            r.location = "Location " + std::to_string(k + 1);
            // The hour of the day in UTC, taken from the scan's start, so all 90 rows of a scan
            // share it.
            const int hour = static_cast<int>(scanStart_ms / 3'600'000 % 24);
            // The remainder keeps the strength within 0 to 30: hour 12, k = 3 and b = 2 give 65 %
            // 31 = 3.
            r.signal = (hour * 3 + k * 5 + b * 7) % 31;
            // Two of a band's 18 rows, ten in a scan, get no noise figure, so the store and the
            // views also meet missing values.
            if ((k + b + hour) % 9 != 0) {
                r.noise = (k + hour) % 8;
            }
            r.link = "/dev/ttyUSB0";
            r.clock = ClockQuality{true, 300, 12'000};
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

struct Timed {
    double seconds = 0;
    std::size_t bytes = 0;
    int status = 0;
};

// Runs the viewer inside this process and times the whole call, from the arguments to the finished
// output. The output is collected in memory, so no terminal or disk speed for writing it enters
// the time.
Timed draw(const std::vector<std::string>& args, const std::filesystem::path& file,
           std::int64_t now_ms) {
    const Environment environment =
        Environment::fromMap({{"BEACONS_HISTORY", file.string()}, {"BEACONS_LOCATOR", "JN58td"}});
    const Drives drives{{}};
    StringByteSink out;
    view::ViewPlatform platform{drives, environment, out, false};
    // The viewer's present is set to the end of the generated data; otherwise the --since spans
    // would count back from the real date and could miss it.
    platform.nowUtc_ms = now_ms;
    platform.terminalColumns = 160;
    const auto t0 = Clock::now();
    const ProgramOutcome outcome = view::runBeaconview(args, platform);
    const double s = seconds(Clock::now() - t0);
    // A failed run is reported but still returned with its time, and the caller marks it by the
    // exit status.
    if (!outcome.errorLine.empty()) {
        std::fprintf(stderr, "beaconview: %s\n", outcome.errorLine.c_str());
    }
    return {s, out.bytes().size(), outcome.exitStatus};
}

// SQLite can hold recent writes in the -wal file, so the database and its side files are counted
// together. One that does not exist gives an error code and adds nothing.
std::uintmax_t fileSize(const std::filesystem::path& file) {
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file.string() + suffix, error);
        if (!error) {
            total += size;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int days = 365;
    std::filesystem::path file = std::filesystem::temp_directory_path() / "bench-history.sqlite";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--days") == 0) {
            days = std::stoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--file") == 0) {
            file = argv[i + 1];
        }
    }
    // Starts from an empty database. The side files must go with the main one, since SQLite would
    // otherwise find the log of an earlier run beside a new file. Removing a file that is absent
    // is not an error.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file.string() + suffix);
    }

    Result<std::unique_ptr<history::HistoryStore>> store = history::HistoryStore::open(file);
    if (!store) {
        std::fprintf(stderr, "%s\n", store.message().c_str());
        return 1;
    }
    // The year, a day per transaction (the scanner's own way is timed below).
    const auto fill0 = Clock::now();
    const std::int64_t scanSpacing_ms = day_ms / scansPerDay;
    for (int d = 0; d < days; ++d) {
        std::vector<history::SlotRecord> day;
        day.reserve(90 * scansPerDay);
        for (int s = 0; s < scansPerDay; ++s) {
            const std::int64_t scanStart = start_ms + d * day_ms + s * scanSpacing_ms;
            // The scan must be begun first, because its rows carry the id that this returns.
            Result<std::int64_t> id = (*store)->beginScan({scanStart});
            if (!id) {
                std::fprintf(stderr, "%s\n", id.message().c_str());
                return 1;
            }
            for (auto& row : scanRows(*id, scanStart)) {
                day.push_back(std::move(row));
            }
            (void)(*store)->endScan(*id, {scanStart + 944'000}, history::ScanEnding::Complete);
        }
        // A day's 80 scans hand over 7200 rows in one call. The scans have already been ended by
        // then; only the slots are gathered up.
        if (Status s = (*store)->recordSlots(day); !s) {
            std::fprintf(stderr, "%s\n", s.message().c_str());
            return 1;
        }
    }
    // Includes generating the rows as well as storing them.
    const double fill_s = seconds(Clock::now() - fill0);

    // The scanner's way: one transaction per slot, synchronous = FULL.
    const std::int64_t end_ms = start_ms + days * day_ms;
    Result<std::int64_t> id = (*store)->beginScan({end_ms});
    const std::vector<history::SlotRecord> last = scanRows(*id, end_ms);
    std::vector<double> insert_ms;
    // Five passes over the 90 rows give 450 timings, enough for a usable p90.
    for (int repeat = 0; repeat < 5; ++repeat) {
        for (const history::SlotRecord& row : last) {
            const auto t0 = Clock::now();
            if (Status s = (*store)->recordSlot(row); !s) {
                std::fprintf(stderr, "%s\n", s.message().c_str());
                return 1;
            }
            insert_ms.push_back(seconds(Clock::now() - t0) * 1000);
        }
    }
    // Destroys the store before the file is measured and the views open it for themselves.
    store.value().reset();
    // Sorted so that percentiles can be read by position: of 450 values the median is at index 225
    // and p90 at index 405.
    std::sort(insert_ms.begin(), insert_ms.end());

    const std::uintmax_t bytes = fileSize(file);
    const double rows = 90.0 * scansPerDay * days + static_cast<double>(insert_ms.size());
    std::printf("days: %d, scans: %d, rows: %.0f\n", days, days * scansPerDay + 1, rows);
    std::printf("generated in %.1f s (a day per transaction)\n", fill_s);
    // The yearly figure is scaled from the days generated, so a short run gives an estimate; the
    // extra scan's share is included in it.
    std::printf("file: %.1f MiB, %.0f KiB per day, %.0f MiB per 365 days, %.0f bytes per row\n",
                bytes / 1048576.0, bytes / 1024.0 / days, bytes / 1048576.0 / days * 365,
                bytes / rows);
    std::printf(
        "slot insert, one transaction each (%zu): median %.3f ms, p90 %.3f ms, max %.3f ms\n",
        insert_ms.size(), insert_ms[insert_ms.size() / 2], insert_ms[insert_ms.size() * 9 / 10],
        insert_ms.back());

    // 1000 s after the last scan's start, which is later than its last reading, so the newest rows
    // are already in the past.
    const std::int64_t now_ms = end_ms + 1'000'000;
    // One day more than was generated, because the present lies beyond the last full day: 365 days
    // give 366d.
    const std::string all = std::to_string(days + 1) + "d";
    const struct {
        const char* what;
        std::vector<std::string> args;
    } views[] = {
        {"--history (24 h)", {"--history"}},
        {"--history --since 7d", {"--history", "--since", "7d"}},
        {"--history, the whole year", {"--history", "--since", all}},
        {"--history --band 14, the whole year", {"--history", "--since", all, "--band", "14"}},
        {"--history --svg, the whole year", {"--history", "--since", all, "--svg", "-"}},
        {"--beacon VE8AT --svg, the whole year",
         {"--beacon", "VE8AT", "--since", all, "--svg", "-"}},
        {"--map (24 h)", {"--map", "-"}},
        {"--csv (24 h)", {"--csv"}},
        {"--json, 7 days", {"--json", "--since", "7d"}},
    };
    std::printf("open and draw (a fresh open each):\n");
    for (const auto& v : views) {
        const Timed t = draw(v.args, file, now_ms);
        std::printf("  %-40s %7.3f s  %9zu bytes%s\n", v.what, t.seconds, t.bytes,
                    t.status == 0 ? "" : "  FAILED");
    }
    return 0;
}
