// beaconview over the history: the heat strips and the beacon chart as
// golden screens, the pictures parsed back and rendered by rsvg-convert, the
// exports read back, bearings in the grid, and every way to fail.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>

#include "beaconview/beaconview_program.h"
#include "beaconview/history_chart.h"
#include "beaconview/history_options.h"
#include "beaconview/strength_scale.h"
#include "history/history_reader.h"
#include "tests/beaconview/history_fixture.h"
#include "tests/beaconview/result_fixture.h"
#include "tests/platform/temp_dir.h"

namespace beacons::view {
namespace {

using namespace viewtest;

constexpr std::int64_t now_ms = historyStart_ms + 3'600'000;  // 01:00 UTC

struct ViewRun {
    ProgramOutcome outcome;
    std::string out;
};

class HistoryView : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(writeHistoryFixture(file)); }

    ViewRun run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                bool terminal = false) {
        env.emplace("BEACONS_HISTORY", file.string());
        const Environment environment = Environment::fromMap(std::move(env));
        StringByteSink out;
        ViewPlatform platform{drives, environment, out, terminal};
        platform.nowUtc_ms = now_ms;
        platform.terminalColumns = 80;
        ProgramOutcome outcome = runBeaconview(args, platform);
        return {outcome, out.bytes()};
    }

    std::vector<history::SlotRecord> rows() {
        std::vector<history::SlotRecord> all;
        Result<std::unique_ptr<history::HistoryReader>> reader = history::HistoryReader::open(file);
        EXPECT_TRUE(reader.ok());
        (void)(*reader)->forEachSlot({}, [&](const history::SlotRecord& r) {
            all.push_back(r);
            return Status::success();
        });
        return all;
    }

    testing::TempDir dir;
    std::filesystem::path file = dir / "history.sqlite";
    Drives drives{{{'A', dir.path() / "A"}}};
};

// Each line end shown as "|", so trailing blanks of a strip count.
std::string withLineEnds(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("|\n") : std::string(1, c);
    }
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

// rsvg-convert's exit status for an SVG text.
[[maybe_unused]] int renderPng(const std::string& svg, const std::filesystem::path& dir) {
    testing::writeFile(dir / "view.svg", svg);
    const std::string command = "rsvg-convert -o '" + (dir / "view.png").string() + "' '" +
                                (dir / "view.svg").string() + "' 2>/dev/null";
    return std::system(command.c_str());
}

TEST_F(HistoryView, HeatStripsAsAGoldenScreen) {
    const ViewRun r = run({"--history", "--since", "2h", "--band", "14"});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    EXPECT_EQ(withLineEnds(r.out),
              R"( Beacon history 2026-12-23 23:00 to 2026-12-24 01:00 UTC, 2 min a column|
|
 14.100 MHz|
 4U1UN                                  .        :        -           |
   audio                                                  0           |
 VE8AT                                  .        :        -           |
   audio                                                  !           |
 W6WX                                   :        -        =           |
 KH6RS                                  :        -        =           |
   audio                                                  3           |
 ZL6B                                   -        =        +           |
   audio                                                  x           |
 VK6RBP                                 =        +        #           |
 JA2IGY                                 =        +        #           |
   audio                                                  1           |
 RR9O                                   +        #        #           |
   audio                                                  x           |
 VR2B                                   +        #        .           |
 4S7B                                   #        .        :           |
   audio                                                  4           |
 ZS6DN                                  #        .        :           |
   audio                                                  x           |
 5Z4B                                   .        :        -           |
 4X6TU                                   .        :        -          |
   audio                                                   2          |
 OH2B                                    :        -        =          |
   audio                                                   x          |
 CS3B                                    -        =        +          |
 LU4AA                                   -        =        +          |
   audio                                                   0          |
 OA4B                                    =        +        #          |
   audio                                                   x          |
 XX9XX                                   =        +        #          |
          |           |           |           |           ||
          23:00       23:24       23:48       00:12       00:36|
|
 S scale:    none  . 0-4  : 5-9  - 10-14  = 15-19  + 20-24  # 25+|
 Each column: the strongest S of the beacon in its time.|
 Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon|)");
}

TEST_F(HistoryView, BeaconChartAsAGoldenScreen) {
    const ViewRun r = run({"--beacon", "4u1un", "--since", "1h"}, {{"BEACONS_LOCATOR", "JN58td"}});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    EXPECT_EQ(withLineEnds(r.out),
              R"( 4U1UN    297°  6486 km  2026-12-24 00:00 to 2026-12-24 01:00 UTC, 1 min a column|
|
 14.100 MHz|
 S        .                 :                 -                       |
 N                                                                    |
 audio                                        0                       |
 heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps|
          |           |           |           |           ||
          00:00       00:12       00:24       00:36       00:48|
|
 18.110 MHz|
 S           :                 -                 =                    |
 N           .                 .                 .                    |
 audio                                           0                    |
 heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps|
          |           |           |           |           ||
          00:00       00:12       00:24       00:36       00:48|
|
 21.150 MHz|
 S              -                 =                 +                 |
 N              .                 .                 .                 |
 audio                                              0                 |
 heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps|
          |           |           |           |           ||
          00:00       00:12       00:24       00:36       00:48|
|
 24.930 MHz|
 S                 +                 #                 #              |
 N                 .                 .                 .              |
 audio                                                 0              |
 heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps|
          |           |           |           |           ||
          00:00       00:12       00:24       00:36       00:48|
|
 28.200 MHz|
 S                    #                 .                 :           |
 N                    .                 .                 .           |
 audio                                                    0           |
 heard in 1 of 1 slot, best S/N -9 dB in 2.5 kHz, 0 of 4 steps|
          |           |           |           |           ||
          00:00       00:12       00:24       00:36       00:48|
|
 S scale:    none  . 0-4  : 5-9  - 10-14  = 15-19  + 20-24  # 25+|
 Each column: the mean S and N in its time.|
 Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon|)");
}

TEST_F(HistoryView, ColourOnlyOnATerminalWithoutNoColor) {
    const std::string sgr = "\x1b[" + std::string(levelStyle(5).sgr) + "m#";
    EXPECT_NE(run({"--history"}, {}, true).out.find(sgr), std::string::npos);
    EXPECT_EQ(run({"--history"}, {{"NO_COLOR", "1"}}, true).out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run({"--history"}).out.find('\x1b'), std::string::npos);
}

TEST_F(HistoryView, HeatPictureCellsMatchTheRows) {
    const ViewRun r = run({"--history", "--since", "2h", "--svg", "-"});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    // The picture's 480 columns over 2 h: 1-minute buckets from 23:00.
    std::map<std::tuple<std::int64_t, int, int>, int> want;
    for (const history::SlotRecord& row : rows()) {
        want[{row.band_hz, row.beacon,
              static_cast<int>((row.slotStart.unix_ms - (historyStart_ms - 3'600'000)) / 60'000)}] =
            row.signal;
    }
    static const std::regex cell(
        "<rect class=\"cell\" data-band=\"(\\d+)\" data-beacon=\"(\\d+)\" data-bucket=\"(\\d+)\" "
        "data-s=\"(\\d+)\"[^>]* fill=\"(#[0-9a-f]{6})\"/>");
    std::size_t cells = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), cell);
         it != std::sregex_iterator(); ++it, ++cells) {
        const std::smatch& m = *it;
        const auto key = std::tuple{std::stoll(m[1]), std::stoi(m[2]), std::stoi(m[3])};
        ASSERT_EQ(want.count(key), 1u) << m[0];
        EXPECT_EQ(std::stoi(m[4]), want[key]) << m[0];
        EXPECT_EQ(m[5].str(), levelStyle(strengthLevel(want[key])).fill) << m[0];
    }
    EXPECT_EQ(cells, want.size());
    EXPECT_EQ(cells, 270u);
    EXPECT_EQ(renderPng(r.out, dir.path()), 0) << "rsvg-convert refused the picture";
}

TEST_F(HistoryView, BeaconPictureHasBothLinesOnEveryBand) {
    const ViewRun r = run({"--beacon", "VE8AT", "--since", "2h", "--svg", "-"});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    static const std::regex line(
        "<polyline class=\"(signal|noise)\" data-band=\"(\\d+)\"[^>]* points=\"([^\"]*)\"/>");
    std::map<std::pair<std::string, std::int64_t>, std::vector<double>> ys;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line);
         it != std::sregex_iterator(); ++it) {
        std::vector<double>& points = ys[{(*it)[1], std::stoll((*it)[2])}];
        std::istringstream in((*it)[3].str());
        for (std::string xy; in >> xy;) {
            points.push_back(std::stod(xy.substr(xy.find(',') + 1)));
        }
    }
    ASSERT_EQ(ys.size(), 10u);  // S and N on five bands
    for (int b = 0; b < 5; ++b) {
        const std::vector<double>& s = ys[{"signal", historyBands[b]}];
        ASSERT_EQ(s.size(), 3u) << b;  // one slot a scan
        // Higher S is higher up: the picture's y order is the figures' reverse.
        for (int i = 0; i + 1 < 3; ++i) {
            EXPECT_EQ(s[static_cast<std::size_t>(
                i)]<s[static_cast<std::size_t>(i + 1)], historySignal(i, b, 1)>
                          historySignal(i + 1, b, 1))
                << "band " << b << " scans " << i << "," << i + 1;
        }
        // VE8AT is beacon 2; on band 2 (k == b) it has no noise reply.
        const std::size_t noisePoints = ys[{"noise", historyBands[b]}].size();
        EXPECT_EQ(noisePoints, b == 1 ? 0u : 3u) << b;
    }
    EXPECT_EQ(renderPng(r.out, dir.path()), 0) << "rsvg-convert refused the picture";
}

TEST_F(HistoryView, MapPlacesTheBeaconsByBearingAndDistance) {
    const ViewRun r = run({"--map", "-"}, {{"BEACONS_LOCATOR", "JN58td"}});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    static const std::regex beacon(
        "<g class=\"beacon\" data-callsign=\"([^\"]+)\" data-bearing=\"([\\d.]+)\" "
        "data-distance=\"([\\d.]+)\">\n<circle cx=\"([\\d.]+)\" cy=\"([\\d.]+)\"[^>]*/>\n"
        "((?:<rect class=\"reading\"[^>]*/>\n)*)");
    std::map<std::string, std::smatch> found;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), beacon);
         it != std::sregex_iterator(); ++it) {
        found[(*it)[1]] = *it;
    }
    ASSERT_EQ(found.size(), 18u);  // every known site, read or not
    const std::smatch& un = found["4U1UN"];
    EXPECT_NEAR(std::stod(un[2]), 297.0, 1.0);
    EXPECT_NEAR(std::stod(un[3]), 6486.0, 5.0);
    // North-west of the centre (410, 410), at 6486 km of the 20015 to the rim.
    const double dx = std::stod(un[4]) - 410, dy = std::stod(un[5]) - 410;
    EXPECT_NEAR(std::hypot(dx, dy), 360 * 6486.0 / 20015.0, 1.0);
    EXPECT_LT(dx, 0);
    EXPECT_LT(dy, 0);
    // Its five squares carry the latest scan's figures.
    static const std::regex reading("data-band=\"(\\d+)\" data-s=\"(\\d+)\"");
    const std::string squares = un[6];
    int bands = 0;
    for (auto it = std::sregex_iterator(squares.begin(), squares.end(), reading);
         it != std::sregex_iterator(); ++it, ++bands) {
        EXPECT_EQ(std::stoi((*it)[2]), historySignal(2, bands, 0));
    }
    EXPECT_EQ(bands, 5);
    EXPECT_NE(r.out.find("No known site for: XX9XX"), std::string::npos);
    for (const char* point : {">N</text>", ">E</text>", ">S</text>", ">W</text>"}) {
        EXPECT_NE(r.out.find(point), std::string::npos) << point;
    }
    EXPECT_EQ(renderPng(r.out, dir.path()), 0) << "rsvg-convert refused the picture";
}

// RFC 4180 fields of one line (without its CRLF).
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

TEST_F(HistoryView, CsvReadsBackAsTheRows) {
    const ViewRun r = run({"--csv"});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    const std::vector<std::string> lines = testing::splitLines(r.out, "\r\n");
    const std::vector<history::SlotRecord> want = rows();
    ASSERT_EQ(lines.size(), want.size() + 1);
    EXPECT_EQ(lines[0],
              "scan_id,slot_start_utc,reading_utc,band_hz,beacon,callsign,location,s,n,link,"
              "clock_synchronised,clock_estimated_error_us,clock_maximum_error_us,"
              "audio_heard,audio_confidence,audio_snr2500_db,audio_snr_detector_db,audio_steps,"
              "audio_offset_ms,audio_wrong_station,audio_identified_beacon");
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::vector<std::string> f = csvFields(lines[i + 1]);
        const history::SlotRecord& w = want[i];
        ASSERT_EQ(f.size(), 21u) << lines[i + 1];
        EXPECT_EQ(f[0], std::to_string(w.scanId));
        EXPECT_EQ(history::parseUtcDate(f[1].substr(0, 19))->unix_ms,
                  w.slotStart.unix_ms / 1000 * 1000);
        EXPECT_EQ(f[2], history::formatIso(w.reading));
        EXPECT_EQ(f[3], std::to_string(w.band_hz));
        EXPECT_EQ(f[4], std::to_string(w.beacon));
        EXPECT_EQ(f[5], w.callsign);
        EXPECT_EQ(f[6], w.location);
        EXPECT_EQ(f[7], std::to_string(w.signal));
        EXPECT_EQ(f[8], w.noise ? std::to_string(*w.noise) : "");
        EXPECT_EQ(f[9], w.link);
        EXPECT_EQ(f[10], w.clock ? (w.clock->synchronised ? "1" : "0") : "");
        EXPECT_EQ(f[12], w.clock ? std::to_string(w.clock->maximumError_us) : "");
        // No audio measured: every audio field empty; not heard: no S/N.
        const std::optional<history::SlotAudio>& a = w.audio;
        EXPECT_EQ(f[13], a ? (a->heard ? "1" : "0") : "") << lines[i + 1];
        EXPECT_EQ(f[14].empty(), !a);
        if (a) {
            EXPECT_DOUBLE_EQ(std::stod(f[14]), a->confidence);
        }
        EXPECT_EQ(f[15].empty(), !a || !a->snr2500_db);
        if (a && a->snr2500_db) {
            EXPECT_DOUBLE_EQ(std::stod(f[15]), *a->snr2500_db);
        }
        EXPECT_EQ(f[17], a ? std::to_string(a->steps) : "");
        EXPECT_EQ(f[18].empty(), !a);
        if (a) {
            EXPECT_DOUBLE_EQ(std::stod(f[18]), a->offset_ms);
        }
        EXPECT_EQ(f[19], a ? (a->wrongStation ? "1" : "0") : "");
        EXPECT_EQ(f[20], a && a->identifiedBeacon ? std::to_string(*a->identifiedBeacon) : "");
    }
}

// One JSON value at a path, through SQLite's own JSON functions; "invalid"
// when the text is not JSON.
std::string jsonAt(const std::string& json, const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT CASE WHEN json_valid(?1) THEN json_extract(?1, ?2) ELSE 'invalid' END", -1, &s,
        nullptr);
    sqlite3_bind_text(s, 1, json.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    std::string out = "(step failed)";
    if (sqlite3_step(s) == SQLITE_ROW) {
        out = sqlite3_column_type(s, 0) == SQLITE_NULL
                  ? "null"
                  : reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

TEST_F(HistoryView, JsonLinesReadBackAsTheRows) {
    const ViewRun r = run({"--json"});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    const std::vector<std::string> lines = testing::splitLines(r.out, "\n");
    const std::vector<history::SlotRecord> want = rows();
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::string& line = lines[i];
        const history::SlotRecord& w = want[i];
        EXPECT_EQ(jsonAt(line, "$.scan_id"), std::to_string(w.scanId)) << line;
        EXPECT_EQ(jsonAt(line, "$.slot_start_utc"), history::formatIso(w.slotStart));
        EXPECT_EQ(jsonAt(line, "$.band_hz"), std::to_string(w.band_hz));
        EXPECT_EQ(jsonAt(line, "$.beacon"), std::to_string(w.beacon));
        EXPECT_EQ(jsonAt(line, "$.callsign"), w.callsign);
        EXPECT_EQ(jsonAt(line, "$.location"), w.location);
        EXPECT_EQ(jsonAt(line, "$.s"), std::to_string(w.signal));
        EXPECT_EQ(jsonAt(line, "$.n"), w.noise ? std::to_string(*w.noise) : "null");
        EXPECT_EQ(jsonAt(line, "$.clock.synchronised"),
                  w.clock ? (w.clock->synchronised ? "1" : "0") : "null");
        const std::optional<history::SlotAudio>& a = w.audio;
        EXPECT_EQ(jsonAt(line, "$.audio.heard"), a ? (a->heard ? "1" : "0") : "null") << line;
        EXPECT_EQ(jsonAt(line, "$.audio.steps"), a ? std::to_string(a->steps) : "null");
        EXPECT_EQ(jsonAt(line, "$.audio.snr2500_db"),
                  a && a->snr2500_db ? jsonAt(std::to_string(*a->snr2500_db), "$") : "null");
        EXPECT_EQ(jsonAt(line, "$.audio.identified_beacon"),
                  a && a->identifiedBeacon ? std::to_string(*a->identifiedBeacon) : "null");
    }
}

TEST_F(HistoryView, SinceAndBandChooseTheRows) {
    const struct {
        std::vector<std::string> args;
        std::size_t rows;
    } cases[] = {
        {{"--json"}, 270},
        // By the slot's start: the 00:18 scan's slots from 00:30 on (21), then 00:36's.
        {{"--json", "--since", "2026-12-24T00:30"}, 111},
        {{"--json", "--since", "2026-12-24T00:34"}, 90},
        {{"--json", "--since", "45m"}, 184},  // from 00:15: 4 slots of the first scan
        {{"--json", "--since", "10m"}, 10},   // from 00:50: the last band's last 10
        {{"--json", "--band", "21"}, 54},
        {{"--json", "--band", "21.15", "--since", "2026-12-24T00:30"}, 18},
        {{"--json", "--since", "2m"}, 0},
    };
    for (const auto& c : cases) {
        const ViewRun r = run(c.args);
        ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
        EXPECT_EQ(testing::splitLines(r.out, "\n").size(), c.rows) << c.args.back();
    }
}

TEST_F(HistoryView, EveryFailureIsOneLineAndTheRightStatus) {
    using Env = std::map<std::string, std::string>;
    const struct {
        std::vector<std::string> args;
        Env env;
        int status;
        const char* message;
    } cases[] = {
        {{"--history", "--bogus"}, {}, 2, "unknown option --bogus (see beaconview --help)"},
        {{"--bogus"}, {}, 2, "unknown option --bogus (see beaconview --help)"},
        {{"--history", "--since", "yesterday"}, {}, 2, "--since takes 90m, 24h, 7d or a UTC date"},
        {{"--history", "--band", "x"}, {}, 2, "--band takes a frequency in MHz"},
        {{"--history", "--csv"}, {}, 2, "one of --history, --beacon, --csv, --json and --map"},
        {{"--csv", "--svg", "-"}, {}, 2, "--svg draws --history or --beacon"},
        {{"--beacon"}, {}, 2, "--beacon needs a value"},
        {{"--history", "--since", "2027-01-01"}, {}, 2, "is not in the past"},
        {{"--map", "-"}, {}, 1, "--map needs the station's locator: set BEACONS_LOCATOR"},
        {{"--history"}, {{"BEACONS_LOCATOR", "JN5"}}, 1, "BEACONS_LOCATOR: bad locator \"JN5\""},
        {{"--history"}, {{"BEACONS_HISTORY", ""}}, 1, "the history is turned off"},
        {{"--history"}, {{"BEACONS_HISTORY", "/nonexistent/h.sqlite"}}, 1, "no history yet"},
    };
    for (const auto& c : cases) {
        const ViewRun r = run(c.args, c.env);
        EXPECT_EQ(r.outcome.exitStatus, c.status) << c.message;
        EXPECT_NE(r.outcome.errorLine.find(c.message), std::string::npos) << r.outcome.errorLine;
        EXPECT_EQ(r.outcome.errorLine.find('\n'), std::string::npos);
        EXPECT_EQ(r.out, "") << c.message;
    }
}

TEST_F(HistoryView, TheGridShowsBearingAndDistanceWithALocator) {
    std::array<std::string, 90> lines = fixtureLines();
    for (std::size_t n = 0; n < 90; n += 18) {
        lines[n].replace(lines[n].find("K01AB "), 6, "4U1UN ");
    }
    testing::writeFile(dir / "A" / "BEACON.TXT", joined(lines));
    const ViewRun r = run({}, {{"BEACONS_LOCATOR", "jn58TD"}});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    const std::vector<std::string> rows = testing::splitLines(r.out, "\n");
    ASSERT_GT(rows.size(), 4u);
    EXPECT_EQ(rows[3].substr(rows[3].size() - 15), " 297\xC2\xB0  6486 km");
    EXPECT_EQ(rows[4].find("km"), std::string::npos) << "no site for K02AB, no figures";
    for (const std::string& row : rows) {  // UTF-8: the degree sign is two bytes, one column
        EXPECT_LE(row.size(), 81u) << row;
    }
    EXPECT_EQ(run({}).out.find(" km"), std::string::npos);
    EXPECT_EQ(run({}, {{"BEACONS_LOCATOR", "XYZ"}}).outcome.exitStatus, 1);
}

// The mark the fixture's last scan leaves for beacon k (0-based).
char fixtureMark(int k) {
    if (k % 3 == 0) {
        return static_cast<char>('0' + k % 5);
    }
    if (k % 3 == 1) {
        return k == 1 ? '!' : 'x';
    }
    return ' ';
}

// The result file a scan of the fixture wrote.
std::string resultFileOf(int scan) {
    std::string file;
    for (const history::SlotRecord& r : historyScan(1, scan)) {
        char callsign[8], location[16];
        std::snprintf(callsign, sizeof callsign, "%-6s", r.callsign.c_str());
        std::snprintf(location, sizeof location, "%-14s",
                      ("Place " + std::to_string(r.beacon)).c_str());
        const std::string tune = "FA000" + std::to_string(r.band_hz) + ";";
        file += "\"" +
                entryFirstPart(callsign, location, frequencyField(tune), "00:36:04", r.signal) +
                (r.noise ? twoDigits(*r.noise) : "--") + "\"\r\n";
    }
    return file;
}

TEST_F(HistoryView, TheGridMarksTheLastScansAudio) {
    testing::writeFile(dir / "A" / "BEACON.TXT", resultFileOf(2));
    const ViewRun r = run({});
    ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    const std::vector<std::string> rows = testing::splitLines(r.out, "\n");
    ASSERT_EQ(rows.size(), 23u);
    const std::vector<history::SlotRecord> lastScan = historyScan(1, 2);
    for (int k = 0; k < 18; ++k) {
        for (int b = 0; b < 5; ++b) {
            const history::SlotRecord& w = lastScan[static_cast<std::size_t>(b * 18 + k)];
            const std::string figures =
                twoDigits(w.signal) + "/" + (w.noise ? twoDigits(*w.noise) : "--");
            EXPECT_EQ(rows[static_cast<std::size_t>(3 + k)].substr(25 + 8 * b, 7),
                      figures + " " + fixtureMark(k))
                << "band " << b << " beacon " << k;
        }
    }
    EXPECT_EQ(rows.back(),
              " Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon");

    const ViewRun svg = run({"--svg", "-"});
    ASSERT_EQ(svg.outcome.exitStatus, 0) << svg.outcome.errorLine;
    static const std::regex mark("<text class=\"audio\"[^>]*>(.)</text>");
    std::string marks;
    for (auto it = std::sregex_iterator(svg.out.begin(), svg.out.end(), mark);
         it != std::sregex_iterator(); ++it) {
        marks += (*it)[1].str();
    }
    EXPECT_EQ(marks.size(), 60u);  // 12 beacons with audio on 5 bands
    EXPECT_EQ(std::count(marks.begin(), marks.end(), '!'), 5);
    EXPECT_EQ(renderPng(svg.out, dir.path()), 0) << "rsvg-convert refused the picture";

    // An older scan's file: its readings are not the history's newest.
    testing::writeFile(dir / "A" / "BEACON.TXT", resultFileOf(0));
    EXPECT_EQ(run({}).out.find("Audio:"), std::string::npos);
    EXPECT_EQ(run({}, {{"BEACONS_HISTORY", ""}}).out.find("Audio:"), std::string::npos);
    const ViewRun noHistory = run({}, {{"BEACONS_HISTORY", (dir / "none.sqlite").string()}});
    EXPECT_EQ(noHistory.outcome.exitStatus, 0) << "the grid needs no history";
    EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite"));
}

TEST_F(HistoryView, TheBeaconChartTellsItsAudioBandByBand) {
    const struct {
        const char* callsign;
        const char* audioRow;  // under 14.100 MHz, trailing blanks cut; "" for none
        const char* total;
    } cases[] = {
        {"KH6RS", " audio                                        3",
         " heard in 1 of 1 slot, best S/N -6 dB in 2.5 kHz, 3 of 4 steps"},
        {"VE8AT", " audio                                        !",
         " heard in 0 of 1 slot; another beacon in 1"},
        {"ZL6B", " audio                                        x", " heard in 0 of 1 slot"},
        {"W6WX", "", ""},
    };
    for (const auto& c : cases) {
        const ViewRun r = run({"--beacon", c.callsign, "--since", "1h", "--band", "14"});
        ASSERT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
        std::vector<std::string> rows = testing::splitLines(r.out, "\n");
        ASSERT_GT(rows.size(), 6u) << c.callsign;
        for (std::string& row : rows) {
            row.erase(row.find_last_not_of(' ') + 1);
        }
        if (*c.audioRow == '\0') {
            EXPECT_EQ(r.out.find("audio"), std::string::npos) << c.callsign;
            EXPECT_EQ(r.out.find("Audio:"), std::string::npos) << c.callsign;
            continue;
        }
        EXPECT_EQ(rows[5], c.audioRow) << c.callsign;
        EXPECT_EQ(rows[6], c.total) << c.callsign;
        EXPECT_EQ(rows.back(),
                  " Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon");
    }
}

TEST_F(HistoryView, PicturesMarkTheAudioOfTheirBuckets) {
    const ViewRun heat = run({"--history", "--since", "2h", "--svg", "-"});
    ASSERT_EQ(heat.outcome.exitStatus, 0) << heat.outcome.errorLine;
    // The picture's 1-minute buckets from 23:00: one slot each.
    std::map<std::tuple<std::int64_t, int, int>, char> want;
    for (const history::SlotRecord& row : rows()) {
        if (row.audio) {
            want[{row.band_hz, row.beacon,
                  static_cast<int>((row.slotStart.unix_ms - (historyStart_ms - 3'600'000)) /
                                   60'000)}] = fixtureMark(row.beacon - 1);
        }
    }
    static const std::regex bar(
        "<rect class=\"audio\" data-band=\"(\\d+)\" data-beacon=\"(\\d+)\" data-bucket=\"(\\d+)\" "
        "data-mark=\"(.)\"");
    std::map<std::tuple<std::int64_t, int, int>, char> found;
    for (auto it = std::sregex_iterator(heat.out.begin(), heat.out.end(), bar);
         it != std::sregex_iterator(); ++it) {
        found[{std::stoll((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])}] = (*it)[4].str()[0];
    }
    EXPECT_EQ(found, want);
    EXPECT_EQ(found.size(), 60u);
    EXPECT_NE(heat.out.find(">Audio: 0-4 heard"), std::string::npos);
    EXPECT_EQ(renderPng(heat.out, dir.path()), 0) << "rsvg-convert refused the picture";

    const ViewRun beacon = run({"--beacon", "VE8AT", "--since", "2h", "--svg", "-"});
    ASSERT_EQ(beacon.outcome.exitStatus, 0) << beacon.outcome.errorLine;
    static const std::regex chartBar(
        "<rect class=\"audio\" data-band=\"(\\d+)\" data-bucket=\"(\\d+)\" data-mark=\"(.)\"");
    std::map<std::int64_t, std::string> marks;
    for (auto it = std::sregex_iterator(beacon.out.begin(), beacon.out.end(), chartBar);
         it != std::sregex_iterator(); ++it) {
        marks[std::stoll((*it)[1])] += (*it)[3].str();
    }
    EXPECT_EQ(marks.size(), 5u);
    for (const auto& [band, bandMarks] : marks) {
        EXPECT_EQ(bandMarks, "!") << band;
    }
    EXPECT_NE(beacon.out.find(">heard in 0 of 1 slot; another beacon in 1</text>"),
              std::string::npos);
    EXPECT_EQ(renderPng(beacon.out, dir.path()), 0) << "rsvg-convert refused the picture";
    // A beacon without audio: no marks, no audio legend.
    const ViewRun quiet = run({"--beacon", "W6WX", "--since", "2h", "--svg", "-"});
    EXPECT_EQ(quiet.out.find("class=\"audio"), std::string::npos);
    EXPECT_EQ(quiet.out.find("Audio:"), std::string::npos);
}

TEST(HistoryOptions, DurationsAndAxes) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } durations[] = {{"90m", 5'400'000},    {"24h", 86'400'000},  {"7d", 604'800'000},
                     {"0h", std::nullopt},  {"h", std::nullopt},  {"24", std::nullopt},
                     {"-2h", std::nullopt}, {"2w", std::nullopt}, {"1.5h", std::nullopt}};
    for (const auto& d : durations) {
        EXPECT_EQ(parseDuration(d.text), d.ms) << d.text;
    }

    const struct {
        std::int64_t span_ms;
        int columns;
        std::int64_t bucket_ms;
        int buckets;
    } axes[] = {
        {86'400'000, 69, 30 * 60'000, 48},  // a day on 80 columns: half hours
        {7 * 86'400'000LL, 69, 180 * 60'000, 56},
        {7'200'000, 480, 60'000, 120},
        {365 * 86'400'000LL, 480, 1'440 * 60'000, 365},
        {60'000, 69, 60'000, 1},
    };
    for (const auto& a : axes) {
        const TimeAxis axis = fitAxis({historyStart_ms}, {historyStart_ms + a.span_ms}, a.columns);
        EXPECT_EQ(axis.bucket_ms, a.bucket_ms) << a.span_ms;
        EXPECT_EQ(axis.buckets, a.buckets) << a.span_ms;
        EXPECT_LE(axis.origin.unix_ms, historyStart_ms);
        EXPECT_GE(axis.end().unix_ms, historyStart_ms + a.span_ms);
    }
}

}  // namespace
}  // namespace beacons::view
