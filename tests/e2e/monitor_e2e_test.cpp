// The real beacons in runs of many scans, under libfaketime: three scans in
// a row against rigsim over midnight and the new year, every history row
// checked against what rigsim's log says it answered; and a continuous run
// killed at random moments, which must leave a sound file of whole rows.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/rigsim_log.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using beacons::testing::DriveFolders;
using beacons::testing::readBytes;
using beacons::testing::readRigsimLog;
using beacons::testing::RigsimLogLine;
using beacons::testing::writeBytes;

const char* const frequencies[] = {"14100000", "18110000", "21150000", "24930000", "28200000"};
constexpr std::int64_t newYearsEve_ms = 1798675200000;  // 2026-12-31 00:00 UTC

std::string parameterFile(const char* serialPort, const char* outputChoice) {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        std::string call = ("DL" + std::to_string(k) + "AB    ").substr(0, 6);
        std::string place = "Town " + std::to_string(k);
        place.resize(14, ' ');
        text += "\"" + call + "\",\"" + place + "\"\r\n";
    }
    for (const char* f : frequencies)
        text += "\"" + std::string(f) + "\"\r\n";
    for (const char* s : {serialPort, "1", "200", outputChoice, "0", "0", "0", "0", "0", "0"})
        text += "\"" + std::string(s) + "\"\r\n";
    return text;
}

// Every row of a query as one text, columns joined by '|'.
std::vector<std::string> rows(const fs::path& file, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    const auto* text = sqlite3_column_text(s, c);
                    row += (c ? "|" : "") +
                           std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                out.push_back(row);
            }
        } else {
            out.push_back(std::string("query failed: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

TEST(ContinuousScans, ThreeScansOverMidnightMatchRigsimSlotBySlot) {
    DriveFolders folders("beacons-e2e-monitor");
    const fs::path work = folders.root();
    writeBytes(folders.c() / "BEACON.PAR", parameterFile("1", "5"));
    const fs::path history = work / "history.sqlite";
    const std::string command = "BEACONS_ARGS='--scans 3' BEACONS_HISTORY='" + history.string() +
                                "' " + BEACONS_E2E_RUNNER + " --to-files '" + BEACONS_E2E_BIN_DIR +
                                "' '" + work.string() + "' '2026-12-31 23:47:57' 30";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(readBytes(work / "status"), "0\n") << readBytes(work / "err.txt");
    EXPECT_EQ(readBytes(work / "err.txt"), "");
    // This machine's clock may be doubtful: then once before every scan.
    const std::string clock = readBytes(work / "clock.txt");
    EXPECT_TRUE(clock.empty() || std::count(clock.begin(), clock.end(), '\n') == 3) << clock;

    // rigsim's log after the identification: per slot the tuning (band
    // start), ten signal queries and the noise query, in UTC (TZ=UTC) times
    // of day; the date follows from the times running on past midnight.
    const std::vector<RigsimLogLine> log = readRigsimLog(work / "rigsim.log");
    std::string device = readBytes(work / "path");
    while (!device.empty() && device.back() == '\n')
        device.pop_back();
    std::vector<std::string> expected;
    std::size_t i = 7;
    double lastTime_s = 0;
    std::int64_t day_ms = newYearsEve_ms;
    auto dated_ms = [&](double time_s) {
        if (time_s < lastTime_s - 3600)
            day_ms += 86'400'000;
        lastTime_s = time_s;
        return day_ms + static_cast<std::int64_t>(std::llround(time_s * 1000));
    };
    std::vector<std::int64_t> noiseQuery_ms;
    for (int scan = 0; scan < 3; ++scan)
        for (int slot = 0; slot < 90 && i + 11 <= log.size(); ++slot) {
            if (slot % 18 == 0) {
                ASSERT_EQ(log[i++].command, "FA000" + std::string(frequencies[slot / 18]) + ";");
            }
            int signal = 0;
            for (int q = 0; q < 10; ++q, ++i) {
                ASSERT_EQ(log[i].command, "SM;");
                dated_ms(log[i].time_s);
                signal = std::max(signal, std::atoi(log[i].reply.substr(4, 2).c_str()));
            }
            const RigsimLogLine& noise = log[i++];
            const std::int64_t query_ms = dated_ms(noise.time_s);
            noiseQuery_ms.push_back(query_ms);
            const std::int64_t start_ms = query_ms / 10'000 * 10'000;
            expected.push_back(std::to_string(scan + 1) + "|" + std::to_string(start_ms) + "|" +
                               frequencies[slot / 18] + "|" + std::to_string(slot % 18 + 1) +
                               "|DL" + std::to_string(slot % 18 + 1) + "AB|Town " +
                               std::to_string(slot % 18 + 1) + "|" + std::to_string(signal) + "|" +
                               std::to_string(std::atoi(noise.reply.substr(4, 2).c_str())) + "|" +
                               device);
        }
    ASSERT_EQ(expected.size(), 270u);
    const std::vector<std::string> got =
        rows(history,
             "SELECT scan_id, slot_start_ms, band_hz, beacon, callsign, location, s, "
             "n, link FROM slots ORDER BY id");
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < got.size(); ++r)
        EXPECT_EQ(got[r], expected[r]) << "row " << r + 1;

    // The reading comes in just after the noise query; the clock's state is
    // in every row.
    const std::vector<std::string> readings =
        rows(history, "SELECT reading_ms, clock_synchronised IS NOT NULL FROM slots ORDER BY id");
    ASSERT_EQ(readings.size(), noiseQuery_ms.size());
    for (std::size_t r = 0; r < readings.size(); ++r) {
        const std::int64_t reading_ms = std::stoll(readings[r]);
        EXPECT_GE(reading_ms, noiseQuery_ms[r]) << r;
        EXPECT_LT(reading_ms, noiseQuery_ms[r] + 1000) << r;
        EXPECT_EQ(readings[r].substr(readings[r].find('|')), "|1") << r;
    }
    // The scans: 23:48 on New Year's Eve, then 00:06 and 00:24 on the new
    // year's first day, each complete, ended at its last slot's boundary
    // (a busy machine may make slots late: then later, never earlier).
    EXPECT_EQ(rows(history,
                   "SELECT strftime('%Y-%m-%d %H:%M:%S', started_ms / 1000, 'unixepoch'), "
                   "ending, ended_ms - started_ms >= 939000, ended_ms - (SELECT max(reading_ms) "
                   "FROM slots WHERE scan_id = scans.id) BETWEEN 0 AND 2500 FROM scans"),
              (std::vector<std::string>{"2026-12-31 23:48:00|complete|1|1",
                                        "2027-01-01 00:06:00|complete|1|1",
                                        "2027-01-01 00:24:00|complete|1|1"}));
    // Each scan's outputs as always: plain lines, the result file replaced.
    const std::string screen = readBytes(work / "screen.txt");
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    std::size_t successes = 0;
    for (std::size_t at = screen.find("synchronization successful"); at != std::string::npos;
         at = screen.find("synchronization successful", at + 1))
        ++successes;
    EXPECT_EQ(successes, 3u);
    const std::string file = readBytes(work / "A" / "BEACON.TXT");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 90);
    EXPECT_NE(file.find("00:39:3"), std::string::npos) << "the last scan's file";
}

// kill -9 at random moments of a continuous run (simulation, sped up): the
// file stays sound and holds whole rows only; each new run goes on from it.
TEST(ContinuousScans, KilledAtRandomMomentsLeavesASoundFileOfWholeRows) {
    DriveFolders folders("beacons-e2e-killed");
    writeBytes(folders.c() / "BEACON.PAR", parameterFile("3", "5"));
    const fs::path history = folders.root() / "history.sqlite";
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_ms(300, 2500);
    std::size_t before = 0;
    for (int round = 0; round < 5; ++round) {
        const int wait = delay_ms(random);
        // setsid: faketime and beacons in a group of their own, killed together.
        const fs::path script = folders.root() / "kill.sh";
        writeBytes(script, "cd '" + folders.root().string() +
                               "' || exit 1\n"
                               "BEACONS_A=A BEACONS_C=C BEACONS_HISTORY='" +
                               history.string() +
                               "' TZ=UTC FAKETIME_DONT_RESET=1 "
                               "ASAN_OPTIONS=verify_asan_link_order=0 "
                               "setsid faketime -f '@2026-12-31 23:59:50 x100' '" +
                               BEACONS_E2E_BIN_DIR +
                               "/beacons' --continuous </dev/null >out.txt 2>&1 &\n"
                               "pid=$!\nsleep " +
                               std::to_string(wait / 1000.0) +
                               "\nkill -9 -- -$pid\n{ wait $pid; } 2>/dev/null\nexit 0\n");
        ASSERT_EQ(std::system(("bash '" + script.string() + "'").c_str()), 0);
        EXPECT_EQ(rows(history, "PRAGMA integrity_check"), std::vector<std::string>{"ok"})
            << "round " << round << " after " << wait << " ms";
        EXPECT_EQ(rows(history,
                       "SELECT count(*) FROM slots WHERE n IS NULL OR s IS NULL OR "
                       "callsign = '' OR location = '' OR link != 'simulation' OR "
                       "clock_synchronised IS NULL OR reading_ms < slot_start_ms"),
                  std::vector<std::string>{"0"})
            << "round " << round;
        // Within each scan the rows are its first slots, in order.
        EXPECT_EQ(rows(history,
                       "SELECT count(*) FROM (SELECT beacon, row_number() OVER "
                       "(PARTITION BY scan_id ORDER BY id) AS k FROM slots) "
                       "WHERE beacon != (k - 1) % 18 + 1"),
                  std::vector<std::string>{"0"});
        const std::size_t now = std::stoul(rows(history, "SELECT count(*) FROM slots").front());
        EXPECT_GE(now, before) << "earlier rows kept";
        before = now;
    }
    EXPECT_GT(before, 0u) << "the runs recorded something";
}

}  // namespace
