// The real beacons in runs of many scans, under libfaketime: three scans in
// a row against rigsim over midnight and the new year, every history row
// checked against what rigsim's log says it answered; and a continuous run
// killed at random moments, which must leave a sound file of whole rows.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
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

// The order is that of a scan: slot / 18 gives the band, so slot 20 is on 18110000. The tests also
// rely on eight digits, for the tuning command and for the band labels.
const char* const frequencies[] = {"14100000", "18110000", "21150000", "24930000", "28200000"};
constexpr std::int64_t newYearsEve_ms = 1798675200000;  // 2026-12-31 00:00 UTC

// The default schedule's callsigns, so the map can place every beacon.
const char* const callsigns[] = {"4U1UN",  "VE8AT", "W6WX", "KH6RS", "ZL6B",  "VK6RBP",
                                 "JA2IGY", "RR9O",  "VR2B", "4S7B",  "ZS6DN", "5Z4B",
                                 "4X6TU",  "OH2B",  "CS3B", "LU4AA", "OA4B",  "YV5B"};

// Every other place holds a comma, which the CSV export must quote.
std::string placeOf(int beacon) {
    // Beacon 1 gives Town 1, N and beacon 2 gives Town 2. The longest, such as Town 17, N, has 10
    // characters and fits the 14 of the parameter file.
    return "Town " + std::to_string(beacon) + (beacon % 2 ? ", N" : "");
}

// Writes the 18 beacons, the five frequencies and then ten settings, one record to a line with
// every field quoted. The serial port and the output choice are the two settings in which the runs
// differ.
std::string parameterFile(const char* serialPort, const char* outputChoice) {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        std::string call = (std::string(callsigns[k - 1]) + "      ").substr(0, 6);
        std::string place = placeOf(k);
        // Pads with blanks to the fixed width. The history is expected to hold the place without
        // them, as placeOf() gives it.
        place.resize(14, ' ');
        text += "\"" + call + "\",\"" + place + "\"\r\n";
    }
    for (const char* f : frequencies) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {serialPort, "1", "200", outputChoice, "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

// Every row of a query as one text, columns joined by '|' (NULL as "NULL");
// ?1 is `parameter` when given.
std::vector<std::string> rowsOf(sqlite3* db, const std::string& sql,
                                const std::optional<std::string>& parameter = std::nullopt) {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        // Errors are returned as a row of text, so a comparison with the expected rows fails and
        // shows SQLite's message.
        out.push_back(std::string("query failed: ") + sqlite3_errmsg(db));
        return out;
    }
    if (parameter) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on how
        // long the caller's string lives.
        sqlite3_bind_text(s, 1, parameter->data(), static_cast<int>(parameter->size()),
                          SQLITE_TRANSIENT);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const auto* text = sqlite3_column_text(s, c);
            row +=
                (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        out.push_back(row);
    }
    // The loop also ends when a step fails. The rows read so far would then look like a complete
    // result, so the error is added as one more row.
    if (rc != SQLITE_DONE) {
        out.push_back(std::string("query failed: ") + sqlite3_errmsg(db));
    }
    sqlite3_finalize(s);
    return out;
}

// Opens the file read-only for each query, so a check cannot alter the history it looks at. The
// message set up first is what the caller gets if the file does not open.
std::vector<std::string> rows(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> out{"cannot open " + file.string()};
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        out = rowsOf(db, sql);
    }
    // Needed after a failed open too, since SQLite usually hands back a connection even then;
    // closing a null one does nothing.
    sqlite3_close(db);
    return out;
}

// Three scans in a row against rigsim, 23:48 on New Year's Eve to 00:40 on
// the new year's first day, run once for the suite (about two minutes); each
// case reads the database they filled, or what beaconview shows of it.
class ThreeScansOverMidnight : public ::testing::Test {
  protected:
    // Runs before the first case and leaves only the status behind. SetUp() then checks it, so
    // each case fails with the program's error text if the run went wrong.
    static void SetUpTestSuite() {
        folders_ = std::make_unique<DriveFolders>("beacons-e2e-monitor");
        writeBytes(folders_->c() / "BEACON.PAR", parameterFile("1", "5"));
        // The clock starts three seconds before 23:48:00, the time at which the first scan is
        // expected to begin. The last argument is the speed: the 52 minutes pass in under two at
        // thirty times.
        const std::string command = "BEACONS_ARGS='--scans 3' BEACONS_HISTORY='" +
                                    history().string() + "' " + BEACONS_E2E_RUNNER +
                                    " --to-files '" + BEACONS_E2E_BIN_DIR + "' '" +
                                    work().string() + "' '2026-12-31 23:47:57' 30";
        runStatus_ = std::system(command.c_str());
    }
    static void TearDownTestSuite() { folders_.reset(); }

    void SetUp() override {
        ASSERT_EQ(runStatus_, 0);
        // Two results are checked: the runner's own exit status above, and the status file it
        // wrote in the work folder.
        ASSERT_EQ(readBytes(work() / "status"), "0\n") << readBytes(work() / "err.txt");
    }

    static fs::path work() { return folders_->root(); }
    static fs::path history() { return work() / "history.sqlite"; }

  private:
    // Static, because gtest makes a new fixture object for each case while the folders and the
    // status have to last for the whole suite.
    static inline std::unique_ptr<DriveFolders> folders_;
    static inline int runStatus_ = -1;
};

TEST_F(ThreeScansOverMidnight, RowsMatchRigsimSlotBySlot) {
    const fs::path work = ThreeScansOverMidnight::work();
    const fs::path history = ThreeScansOverMidnight::history();
    EXPECT_EQ(readBytes(work / "err.txt"), "");
    // This machine's clock may be doubtful: then once before every scan.
    const std::string clock = readBytes(work / "clock.txt");
    // Either no scan gave a clock message or all three did, one line each.
    EXPECT_TRUE(clock.empty() || std::count(clock.begin(), clock.end(), '\n') == 3) << clock;

    // rigsim's log after the identification: per slot the tuning (band
    // start), ten signal queries and the noise query, in UTC (TZ=UTC) times
    // of day; the date follows from the times running on past midnight.
    const std::vector<RigsimLogLine> log = readRigsimLog(work / "rigsim.log");
    // The file holds the device's path, which each row's link column must repeat, so the line end
    // is taken off first.
    std::string device = readBytes(work / "path");
    while (!device.empty() && device.back() == '\n') {
        device.pop_back();
    }
    std::vector<std::string> expected;
    // The first seven lines are the identification; the first tuning follows at index 7.
    std::size_t i = 7;
    double lastTime_s = 0;
    std::int64_t day_ms = newYearsEve_ms;
    // Turns a time of day into milliseconds since 1970. A time more than an hour below the
    // previous one means that midnight has passed: 0.4 after 86399.5 adds a day, while a small
    // step back does not. It remembers the last time, so it must be called in the order of the
    // log.
    auto dated_ms = [&](double time_s) {
        if (time_s < lastTime_s - 3600) {
            day_ms += 86'400'000;
        }
        lastTime_s = time_s;
        return day_ms + static_cast<std::int64_t>(std::llround(time_s * 1000));
    };
    std::vector<std::int64_t> noiseQuery_ms;
    for (int scan = 0; scan < 3; ++scan) {
        for (int slot = 0; slot < 90 && i + 11 <= log.size(); ++slot) {
            // Only the first of a band's 18 slots is preceded by a tuning, so slots 0, 18, 36, 54
            // and 72 use up one more log line than the others.
            if (slot % 18 == 0) {
                ASSERT_EQ(log[i++].command, "FA000" + std::string(frequencies[slot / 18]) + ";");
            }
            int signal = 0;
            for (int q = 0; q < 10; ++q, ++i) {
                ASSERT_EQ(log[i].command, "SM;");
                // The result is not needed, but the call is: it keeps the last time and the day up
                // to date if midnight falls among the signal queries.
                dated_ms(log[i].time_s);
                // The row's S must be the highest of the ten readings. Two characters from index 4
                // of the reply are read as the number, so SM0012; would count as 12.
                signal = std::max(signal, std::atoi(log[i].reply.substr(4, 2).c_str()));
            }
            const RigsimLogLine& noise = log[i++];
            const std::int64_t query_ms = dated_ms(noise.time_s);
            noiseQuery_ms.push_back(query_ms);
            // Rounds down to the slot's start, since slots begin on full ten seconds: a noise
            // query at 23:48:09.400 belongs to the slot of 23:48:00.000.
            const std::int64_t start_ms = query_ms / 10'000 * 10'000;
            expected.push_back(
                std::to_string(scan + 1) + "|" + std::to_string(start_ms) + "|" +
                frequencies[slot / 18] + "|" + std::to_string(slot % 18 + 1) + "|" +
                callsigns[slot % 18] + "|" + placeOf(slot % 18 + 1) + "|" + std::to_string(signal) +
                "|" + std::to_string(std::atoi(noise.reply.substr(4, 2).c_str())) + "|" + device);
        }
    }
    // Three scans of five bands with 18 slots each. A log that is too short ends the loop early
    // and shows up here.
    ASSERT_EQ(expected.size(), 270u);
    const std::vector<std::string> got =
        rows(history,
             "SELECT scan_id, slot_start_ms, band_hz, beacon, callsign, location, s, "
             "n, link FROM slots ORDER BY id");
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < got.size(); ++r) {
        EXPECT_EQ(got[r], expected[r]) << "row " << r + 1;
    }

    // The reading comes in just after the noise query; the clock's state is
    // in every row.
    const std::vector<std::string> readings =
        rows(history, "SELECT reading_ms, clock_synchronised IS NOT NULL FROM slots ORDER BY id");
    ASSERT_EQ(readings.size(), noiseQuery_ms.size());
    for (std::size_t r = 0; r < readings.size(); ++r) {
        // stoll stops at the column separator, so it takes only reading_ms from the joined row.
        const std::int64_t reading_ms = std::stoll(readings[r]);
        EXPECT_GE(reading_ms, noiseQuery_ms[r]) << r;
        // The second is one of the faked clock, on which both rigsim's log and the history are
        // written.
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
    // The output goes to a file, so no terminal escape sequences may be in it.
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    std::size_t successes = 0;
    for (std::size_t at = screen.find("synchronization successful"); at != std::string::npos;
         at = screen.find("synchronization successful", at + 1)) {
        ++successes;
    }
    EXPECT_EQ(successes, 3u);
    const std::string file = readBytes(work / "A" / "BEACON.TXT");
    // One scan's 90 lines and not 270, because each scan replaces the file of the one before.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 90);
    // The third scan starts at 00:24:00. Its 89 earlier slots and four pauses between bands, of 10
    // s each, put the last slot at 00:39:30, and the search accepts any second up to 39.
    EXPECT_NE(file.find("00:39:3"), std::string::npos) << "the last scan's file";
}

// beaconview's views of the filled database. The scans lie in the faked
// future of this machine, so beaconview runs under a faked clock too: "now"
// is 00:44:30 on the new year's first day, just after the last scan.
constexpr const char* afterTheScans = "2027-01-01 00:44:30";
// 23:45 on New Year's Eve, the left edge of the charts: column 0 of the expected strips begins
// here.
constexpr std::int64_t windowStart_ms = newYearsEve_ms + (23 * 60 + 45) * 60'000LL;

struct ViewRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs one beaconview command to its end and returns its exit status and both streams. The files
// for the streams have fixed names in the work folder, so the next call overwrites them; calls on
// the same folder must not overlap.
ViewRun beaconview(const fs::path& work, const fs::path& history, const std::string& args,
                   const std::string& environment = "", const char* now = afterTheScans) {
    const fs::path out = work / "view.out";
    const fs::path err = work / "view.err";
    // faketime preloads its library, and a build with AddressSanitizer would refuse to start when
    // its own runtime is not loaded first; verify_asan_link_order=0 turns that check off. The
    // option is appended to those already set in the environment.
    const std::string command =
        environment + " BEACONS_HISTORY='" + history.string() +
        "' TZ=UTC ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
        "faketime -f '@" +
        now + "' '" + BEACONS_E2E_BIN_DIR + "/beaconview' " + args + " </dev/null >'" +
        out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. An ending by signal becomes -1, which
    // no expected status matches.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readBytes(out), readBytes(err)};
}

// RFC 4180: commas between fields, a quoted field doubles its quotes and may
// hold commas, CRLF ends a record.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Reads character by character, with quoted telling whether commas and line ends are data. The
    // exported text is thus checked by a reader of the tests' own and not by the program that
    // wrote it.
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // Two quotes inside a quoted field stand for one: the second is added and skipped.
                // A single quote ends the quoted part instead.
                field += text[++i];
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            // A quote opens a quoted field only at the field's beginning; later in an unquoted
            // field it is taken as an ordinary character.
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            // A string that has been moved from has no defined content, so it is cleared before
            // the next field is collected.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Steps over the line feed. A carriage return or line feed on its own does not end a
            // record and stays in the field.
            ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
        }
    }
    // Text left after the last record end, or a quote left open, gives a marked extra record, so a
    // file cut short cannot pass for a complete one.
    if (quoted || !field.empty() || !record.empty()) {
        record.push_back(field + "<no record end>");
        records.push_back(record);
    }
    return records;
}

std::string joined(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) {
        // No separator is written while the result is still empty, so the first field must not be
        // empty. That holds here, as records begin with scan_id.
        out += (out.empty() ? "" : "|") + f;
    }
    return out;
}

// The database's rows as the exports give them: ISO UTC stamps to the
// millisecond, an unknown N empty.
const char* const exportedColumns =
    "SELECT scan_id, strftime('%Y-%m-%dT%H:%M:%S', slot_start_ms / 1000, 'unixepoch') || "
    "printf('.%03dZ', slot_start_ms % 1000), strftime('%Y-%m-%dT%H:%M:%S', reading_ms / 1000, "
    "'unixepoch') || printf('.%03dZ', reading_ms % 1000), band_hz, beacon, callsign, location, "
    "s, ifnull(n, ''), link, clock_synchronised, clock_estimated_error_us, "
    "clock_maximum_error_us, ifnull(audio_heard, ''), ifnull(audio_confidence, ''), "
    "ifnull(audio_snr2500_db, ''), ifnull(audio_snr_detector_db, ''), ifnull(audio_steps, ''), "
    "ifnull(audio_offset_ms, ''), ifnull(audio_wrong_station, ''), "
    "ifnull(audio_identified_beacon, '') FROM slots ORDER BY id";
// The same without the audio columns (this run has no audio).
const char* const exportedColumnsWithoutAudio =
    "SELECT scan_id, strftime('%Y-%m-%dT%H:%M:%S', slot_start_ms / 1000, 'unixepoch') || "
    "printf('.%03dZ', slot_start_ms % 1000), strftime('%Y-%m-%dT%H:%M:%S', reading_ms / 1000, "
    "'unixepoch') || printf('.%03dZ', reading_ms % 1000), band_hz, beacon, callsign, location, "
    "s, ifnull(n, ''), link, clock_synchronised, clock_estimated_error_us, "
    "clock_maximum_error_us FROM slots ORDER BY id";

// The lines of a strip (after its label) with every reading shown as '*':
// which time columns hold a reading, whatever its colour.
std::string shape(std::string_view cells) {
    std::string out(cells);
    for (char& c : out) {
        // Keeps blanks and line length, so only the places of the readings are compared and not
        // the characters chosen for their strength.
        c = c == ' ' ? ' ' : '*';
    }
    return out;
}

// The columns (1 min each from 23:45) holding a reading, per band and beacon,
// from the database.
std::map<std::pair<std::string, int>, std::string> expectedShapes(const fs::path& history,
                                                                  const std::string& where,
                                                                  std::size_t buckets) {
    // Strips are keyed by the band in Hz and the beacon's number. Beacon 1 on the first band is
    // heard at 23:48, 00:06 and 00:24, which puts stars at columns 3, 21 and 39.
    std::map<std::pair<std::string, int>, std::string> shapes;
    for (const std::string& row :
         rows(history, "SELECT band_hz, beacon, (slot_start_ms - " +
                           std::to_string(windowStart_ms) + ") / 60000 FROM slots " + where)) {
        const std::size_t a = row.find('|');
        const std::size_t b = row.find('|', a + 1);
        std::string& s = shapes[{row.substr(0, a), std::stoi(row.substr(a + 1, b - a - 1))}];
        // Makes a new strip full of blanks; for one that exists already it changes nothing.
        s.resize(buckets, ' ');
        // at() throws for a reading beyond the last column, so a slot outside the window is
        // noticed instead of being dropped.
        s.at(std::stoul(row.substr(b + 1))) = '*';
    }
    return shapes;
}

std::string bandLabel(const std::string& band_hz) {
    // 14100000 becomes 14.100 MHz with a blank in front; the last three digits are left out.
    return " " + band_hz.substr(0, 2) + "." + band_hz.substr(2, 3) + " MHz";
}

TEST_F(ThreeScansOverMidnight, CsvExportReadsBackToTheDatabaseRows) {
    const ViewRun csv = beaconview(work(), history(), "--csv --since 2026-12-31");
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    const std::vector<std::vector<std::string>> records = parseCsv(csv.out);
    // The header and 270 rows, which is why row r is compared with record r + 1 below.
    ASSERT_EQ(records.size(), 271u);
    EXPECT_EQ(joined(records[0]),
              "scan_id|slot_start_utc|reading_utc|band_hz|beacon|callsign|location|s|n|link|"
              "clock_synchronised|clock_estimated_error_us|clock_maximum_error_us|audio_heard|"
              "audio_confidence|audio_snr2500_db|audio_snr_detector_db|audio_steps|"
              "audio_offset_ms|audio_wrong_station|audio_identified_beacon");
    const std::vector<std::string> expected = rows(history(), exportedColumns);
    ASSERT_EQ(expected.size(), 270u);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(joined(records[r + 1]), expected[r]) << "row " << r + 1;
    }
    // The comparison above joins fields without regard to their number, so one field is looked at
    // alone: column 6, the location, must hold the comma as data.
    EXPECT_EQ(records[1][6], "Town 1, N") << "a place with a comma, quoted";
}

TEST_F(ThreeScansOverMidnight, JsonExportGivesOneObjectPerRow) {
    // Relative to beaconview's "now": the last day reaches back before the scans.
    const ViewRun json = beaconview(work(), history(), "--json --since 24h");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const std::vector<std::string> lines = beacons::testing::splitLines(json.out, "\n");
    // The JSON has a single audio member where the CSV has eight audio columns, so the values are
    // compared without them; the list of keys still shows that the member is there.
    const std::vector<std::string> expected = rows(history(), exportedColumnsWithoutAudio);
    ASSERT_EQ(lines.size(), 270u);
    ASSERT_EQ(expected.size(), 270u);
    // SQLite's JSON functions parse each line.
    sqlite3* memory = nullptr;
    // The database stays empty. It only lends its JSON functions, and each exported line is bound
    // as the parameter of the query.
    ASSERT_EQ(sqlite3_open(":memory:", &memory), SQLITE_OK);
    // First come the checks of form: a valid object, its keys in order, and s and n as integers
    // rather than quoted numbers. The values follow in the order of exportedColumnsWithoutAudio,
    // so the rest of the row can be compared with the database's row as one text.
    const std::string fields =
        "SELECT json_valid(?1) AND json_type(?1) = 'object', (SELECT group_concat(key, ',') "
        "FROM json_each(?1)), json_type(?1, '$.s'), json_type(?1, '$.n'), "
        "json_extract(?1, '$.scan_id'), json_extract(?1, '$.slot_start_utc'), "
        "json_extract(?1, '$.reading_utc'), json_extract(?1, '$.band_hz'), "
        "json_extract(?1, '$.beacon'), json_extract(?1, '$.callsign'), "
        "json_extract(?1, '$.location'), json_extract(?1, '$.s'), "
        "ifnull(json_extract(?1, '$.n'), ''), json_extract(?1, '$.link'), "
        "json_extract(?1, '$.clock.synchronised'), "
        "json_extract(?1, '$.clock.estimated_error_us'), "
        "json_extract(?1, '$.clock.maximum_error_us')";
    for (std::size_t r = 0; r < lines.size(); ++r) {
        EXPECT_EQ(
            rowsOf(memory, fields, lines[r]),
            std::vector<std::string>{"1|scan_id,slot_start_utc,reading_utc,band_hz,beacon,"
                                     "callsign,location,s,n,link,clock,audio|integer|integer|" +
                                     expected[r]})
            << lines[r];
    }
    sqlite3_close(memory);
}

TEST_F(ThreeScansOverMidnight, HistoryShowsEachBandsStripOnAUtcAxis) {
    const ViewRun heat = beaconview(work(), history(), "--history --since 2026-12-31T23:45");
    ASSERT_EQ(heat.status, 0) << heat.err;
    EXPECT_EQ(heat.err, "");
    EXPECT_EQ(heat.out.find('\x1b'), std::string::npos) << "plain text on a plain stream";
    const std::vector<std::string> lines = beacons::testing::splitLines(heat.out, "\n");
    ASSERT_GT(lines.size(), 5u * 22);
    EXPECT_EQ(lines[0], " Beacon history 2026-12-31 23:45 to 2027-01-01 00:45 UTC, 1 min a column");
    // One column for each minute of the hour from 23:45 to 00:45; the faked time 00:44:30 falls
    // into the last.
    constexpr std::size_t buckets = 60;
    const auto shapes = expectedShapes(history(), "", buckets);
    // Per band: a blank line, its name, 18 beacons, the ticks and the times.
    std::size_t at = 1;
    for (const char* band : frequencies) {
        ASSERT_LT(at + 21, lines.size());
        EXPECT_EQ(lines[at], "");
        EXPECT_EQ(lines[at + 1], bandLabel(band));
        for (int k = 1; k <= 18; ++k) {
            const std::string& line = lines[at + 1 + static_cast<std::size_t>(k)];
            std::string label = " " + std::string(callsigns[k - 1]);
            // A blank and the callsign, filled up to the ten characters after which the cells
            // begin.
            label.resize(10, ' ');
            EXPECT_EQ(line.substr(0, 10), label) << band;
            // substr throws when its start lies beyond the end, so the start is limited to the
            // line's length. A line that is too short then fails the comparison and not the whole
            // test.
            EXPECT_EQ(shape(line.substr(std::min<std::size_t>(10, line.size()))),
                      shapes.at({band, k}))
                << band << " " << callsigns[k - 1];
        }
        // A tick stands at every twelfth column, and a column is a minute, so the times below run
        // from 23:45 in steps of twelve minutes.
        EXPECT_EQ(lines[at + 20], std::string(10, ' ') +
                                      "|           |           |           |"
                                      "           |");
        EXPECT_EQ(lines[at + 21], std::string(10, ' ') +
                                      "23:45       23:57       00:09       "
                                      "00:21       00:33");
        // A blank line, the band's name, 18 beacons, the ticks and the times make 22 lines.
        at += 22;
    }
}

TEST_F(ThreeScansOverMidnight, BeaconShowsItsReadingsOnEachBand) {
    const ViewRun chart = beaconview(work(), history(), "--beacon VE8AT --since 2026-12-31T23:45");
    ASSERT_EQ(chart.status, 0) << chart.err;
    EXPECT_EQ(chart.err, "");
    const std::vector<std::string> lines = beacons::testing::splitLines(chart.out, "\n");
    ASSERT_GT(lines.size(), 5u * 6);
    EXPECT_EQ(lines[0], " VE8AT     2026-12-31 23:45 to 2027-01-01 00:45 UTC, 1 min a column");
    constexpr std::size_t buckets = 60;
    const auto signals = expectedShapes(history(), "WHERE callsign = 'VE8AT'", buckets);
    // An unknown N leaves its cell blank, so the N strip is expected only where the database has a
    // value, while the S strip has every reading.
    const auto noises =
        expectedShapes(history(), "WHERE callsign = 'VE8AT' AND n NOT NULL", buckets);
    std::size_t at = 1;
    for (const char* band : frequencies) {
        ASSERT_LT(at + 5, lines.size());
        EXPECT_EQ(lines[at + 1], bandLabel(band));
        EXPECT_EQ(lines[at + 2].substr(0, 10), " S        ");
        // VE8AT is the second callsign, hence beacon 2 in the key.
        EXPECT_EQ(shape(lines[at + 2].substr(10)), signals.at({band, 2})) << band;
        EXPECT_EQ(lines[at + 3].substr(0, 10), " N        ");
        EXPECT_EQ(shape(lines[at + 3].substr(10)), noises.at({band, 2})) << band;
        EXPECT_EQ(lines[at + 5].substr(0, 15), std::string(10, ' ') + "23:45") << band;
        // A band takes six lines here: its name is the second, S and N follow, and the times are
        // the last.
        at += 6;
    }
}

// A picture rsvg-convert draws without complaint.
void expectRenders(const fs::path& svg) {
    // The picture and rsvg-convert's messages are written beside the SVG, with their endings added
    // to its full name, so several pictures in one folder do not collide.
    const fs::path png = svg.string() + ".png";
    const std::string command = std::string("'") + BEACONS_E2E_RSVG + "' -o '" + png.string() +
                                "' '" + svg.string() + "' 2>'" + svg.string() + ".err'";
    EXPECT_EQ(std::system(command.c_str()), 0) << readBytes(svg.string() + ".err");
    // A successful exit alone would also be reached with a nearly empty image, so the file must
    // have some size as well.
    EXPECT_GT(readBytes(png).size(), 1000u) << png;
}

TEST_F(ThreeScansOverMidnight, PicturesRenderAndTheMapShowsEachBeaconsLatestReadings) {
    const fs::path heatSvg = work() / "heat.svg";
    const fs::path beaconSvg = work() / "beacon.svg";
    const fs::path mapSvg = work() / "map.svg";
    for (const std::string& args :
         {"--history --since 2026-12-31 --svg '" + heatSvg.string() + "'",
          "--beacon ZL6B --since 2026-12-31 --svg '" + beaconSvg.string() + "'",
          "--map '" + mapSvg.string() + "' --since 2026-12-31"}) {
        // The locator is passed in the environment of all three runs, and each must end without a
        // word on its error stream.
        const ViewRun run = beaconview(work(), history(), args, "BEACONS_LOCATOR=JO62");
        EXPECT_EQ(run.status, 0) << args << ": " << run.err;
        EXPECT_EQ(run.err, "") << args;
    }
    for (const fs::path& svg : {heatSvg, beaconSvg, mapSvg}) {
        expectRenders(svg);
    }
    const std::string heat = readBytes(heatSvg);
    for (const char* call : callsigns) {
        // The bracket in front makes sure that the callsign begins an element's text and is not
        // merely part of an attribute.
        EXPECT_NE(heat.find(std::string(">") + call), std::string::npos) << call;
    }

    // Every beacon on the map, named, with the last scan's S on each band.
    const std::string map = readBytes(mapSvg);
    EXPECT_EQ(map.find("No known site"), std::string::npos);
    for (const std::string& row :
         rows(history(),
              "SELECT callsign, group_concat(band_hz || '=' || s, ' ') FROM "
              "(SELECT * FROM slots WHERE scan_id = 3 ORDER BY band_hz) "
              "GROUP BY beacon ORDER BY beacon")) {
        const std::string call = row.substr(0, row.find('|'));
        // Cuts out the beacon's part of the picture, from its opening tag to the next closing tag.
        // The search below therefore sees this beacon's readings only, as long as the group has no
        // other group inside.
        const std::size_t from = map.find("<g class=\"beacon\" data-callsign=\"" + call + "\"");
        ASSERT_NE(from, std::string::npos) << call;
        const std::string group = map.substr(from, map.find("</g>", from) - from);
        EXPECT_NE(group.find(">" + call + "</text>"), std::string::npos) << group;
        std::string readings;
        for (std::size_t r = group.find("data-band=\""); r != std::string::npos;
             r = group.find("data-band=\"", r + 1)) {
            // 11 is the length of the text searched for, so this is where the band's digits begin;
            // the 8 used below is the same for data-s.
            const std::size_t band = r + 11;
            // The S is looked for behind its band. If no more follows in the group, the word none
            // is put in, which does not match the database's number.
            const std::size_t s = group.find("data-s=\"", band);
            readings +=
                (readings.empty() ? "" : " ") + group.substr(band, group.find('"', band) - band) +
                "=" +
                (s == std::string::npos ? "none"
                                        : group.substr(s + 8, group.find('"', s + 8) - s - 8));
        }
        // The readings were put together in the query's own form, band=S separated by blanks, so
        // the map must also draw its bands in rising order.
        EXPECT_EQ(call + "|" + readings, row);
    }
}

// beaconview reads while a continuous run writes: a second run, simulated
// and sped up, on a copy of the database; every read mid-scan succeeds.
TEST_F(ThreeScansOverMidnight, ReadsWhileAContinuousRunWrites) {
    DriveFolders live("beacons-e2e-live");
    writeBytes(live.c() / "BEACON.PAR", parameterFile("3", "5"));
    const fs::path copy = live.root() / "history.sqlite";
    // The run adds rows of its own, so it gets a copy; the other cases count on the 270 rows of
    // the original.
    fs::copy_file(history(), copy);
    // The program goes on in the background after the shell has returned. setsid gives faketime
    // and beacons a process group of their own, whose number is left in the file pid, so both can
    // be signalled at once.
    const std::string start =
        "cd '" + live.root().string() + "' && { BEACONS_A=A BEACONS_C=C BEACONS_HISTORY='" +
        copy.string() +
        "' TZ=UTC FAKETIME_DONT_RESET=1 "
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
        "setsid faketime -f '@2027-01-01 00:41:58 x50' '" +
        BEACONS_E2E_BIN_DIR + "/beacons' --continuous </dev/null >out.txt 2>&1 & echo $! >pid; }";
    ASSERT_EQ(std::system(start.c_str()), 0);
    const pid_t group = std::stoi(readBytes(live.root() / "pid"));
    // Reads until the run's first scan is well under way (a scan is 18 s
    // at this speed), each counting the rows it sees.
    std::vector<std::size_t> seen;
    std::vector<std::string> failures;
    for (int attempt = 0; attempt < 400; ++attempt) {
        // The faked now lies almost a day ahead of the running scan's start, so the rows it is
        // writing are not in beaconview's future.
        const ViewRun csv =
            beaconview(live.root(), copy, "--csv --since 2026-12-31", "", "2027-01-02 00:00:00");
        if (csv.status != 0 || !csv.err.empty()) {
            // Failures are collected and not asserted at once, since leaving the test here would
            // leave the background run going.
            failures.push_back(std::to_string(csv.status) + ": " + csv.err);
        }
        // The header is not counted.
        seen.push_back(parseCsv(csv.out).size() - 1);
        // Half of a scan's 90 slots on top of the 270 rows already there is enough to have read in
        // the middle of the scan.
        if (seen.back() >= 270 + 45) {
            break;
        }
        ::usleep(100'000);
    }
    ::kill(-group, SIGTERM);
    // Signal 0 sends nothing and only asks whether the process is still there. It has up to ten
    // seconds to end by itself before the group is killed.
    for (int wait = 0; wait < 100 && ::kill(group, 0) == 0; ++wait) {
        ::usleep(100'000);
    }
    ::kill(-group, SIGKILL);
    EXPECT_EQ(failures, std::vector<std::string>{});
    // Committed rows stay, so no read may see fewer than the one before it.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Counts the reads that saw some but not yet half of the new scan. Without at least three of
    // them the test would not have shown that reading and writing overlapped.
    const auto midScan = std::count_if(seen.begin(), seen.end(),
                                       [](std::size_t n) { return n > 270 && n < 270 + 45; });
    EXPECT_GE(midScan, 3) << "reads while the scan went on; the last saw " << seen.back() << "\n"
                          << readBytes(live.root() / "out.txt");
    EXPECT_EQ(rows(copy, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// kill -9 at random moments of a continuous run (simulation, sped up): the
// file stays sound and holds whole rows only; each new run goes on from it.
TEST(KilledScans, AtRandomMomentsLeaveASoundFileOfWholeRows) {
    DriveFolders folders("beacons-e2e-killed");
    writeBytes(folders.c() / "BEACON.PAR", parameterFile("3", "5"));
    const fs::path history = folders.root() / "history.sqlite";
    // The seed differs in every run of the test, so the moments cannot be repeated; the messages
    // below therefore give the round and its delay.
    std::mt19937 random(std::random_device{}());
    // At a hundred times the speed this is 30 to 250 seconds of the program's own time, which
    // starts ten seconds before midnight.
    std::uniform_int_distribution<int> delay_ms(300, 2500);
    std::size_t before = 0;
    for (int round = 0; round < 5; ++round) {
        const int wait = delay_ms(random);
        // setsid: faketime and beacons in a group of their own, killed together.
        const fs::path script = folders.root() / "kill.sh";
        // The negative number makes kill reach the whole group, faketime and beacons together.
        // wait collects the killed job and its message is thrown away; the script then ends with
        // 0, so a non-zero status points to the folder and not to the kill.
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
        // The file is checked after each round and then used by the next one, so damage left by a
        // kill is found in the round that caused it.
        EXPECT_EQ(rows(history, "PRAGMA integrity_check"), std::vector<std::string>{"ok"})
            << "round " << round << " after " << wait << " ms";
        // Counts rows lacking something that a finished slot has. Even one would mean that a row
        // was stored before it was complete.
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
        // Equal counts are allowed, because a run may be killed before its first slot is stored.
        EXPECT_GE(now, before) << "earlier rows kept";
        before = now;
    }
    // The checks above hold for an empty table too, so at least one row must have been written for
    // them to mean anything.
    EXPECT_GT(before, 0u) << "the runs recorded something";
}

}  // namespace
