// Runs of many scans and their history on the fake machine: the rows each
// scan leaves (UTC stamps across midnight and the new year included), the
// clock's check before each scan, a history that cannot be opened, and a
// disk that fills up in mid-scan.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "history/utc_time.h"
#include "params/parameter_file.h"
#include "platform/audio/fake_audio_source.h"
#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/scan.h"
#include "scanner/scanner_program.h"
#include "tests/history/history_fixture.h"
#include "tests/scanner/scanner_fakes.h"
#include "tests/support/fake_serial.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_files.h"
#include "tools/rigsim/slot_audio.h"

namespace beacons {
namespace {

using historytest::queryText;
using historytest::runSql;
namespace fs = std::filesystem;

constexpr std::int64_t newYearsEve_ms = 1798675200000;  // 2026-12-31 00:00 UTC

std::string iso(std::int64_t ms) {
    return history::formatIso({ms});
}

std::string trimmed(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The default parameter file in simulation, writing the result file.
class MonitorRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ParameterParse parse =
            parseParameterBytes(testing::readBytes(BEACONS_DEFAULT_PARAMETER_FILE));
        ASSERT_TRUE(parse.complete());
        params = parse.params;
        params.setting(Setting::SerialPort) = "3";
        params.setting(Setting::OutputChoice) = "5";
        params.setting(Setting::ClockSync) = "0";
        writeParameters();
        platform.clockQuality = &quality;
        platform.history = history::HistoryLocation{true, historyFile};
    }
    void writeParameters() {
        testing::writeBytes(driveC.path() / "BEACON.PAR", formatParameterBytes(params));
    }
    std::string sql(const std::string& query) { return queryText(historyFile, query); }

    ParameterSet params;
    testing::TempDir driveA;
    testing::TempDir driveC;
    testing::TempDir data{"beacons-monitor"};
    fs::path historyFile = data / "history.sqlite";
    Drives drives{{{'A', driveA.path()}, {'C', driveC.path()}}};
    MemoryTextScreen screen{120};  // tall: one scan never scrolls the notices away
    // Ten seconds before 23:48 on New Year's Eve: the first scan runs over
    // midnight, the later ones on the new year's first day.
    VirtualClock clock{23 * 3600.0 + 47 * 60 + 50, newYearsEve_ms};
    testing::FakeSerialPorts ports{clock};
    testing::FakeCommandProcessor commands;
    testing::FakePrinter printer;
    FakeClockQuality quality{ClockQuality{true, 300, 4000}};
    ScannerPlatform platform{drives, screen, clock, ports, commands, printer};
};

TEST_F(MonitorRun, ThreeScansLeaveEverySlotWithItsUtcStamps) {
    const ProgramOutcome outcome = runScanner(platform, ScannerRun{3});
    ASSERT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Normal)) << outcome.errorLine;

    // Each scan starts at the first cycle start after the one before ended.
    const std::int64_t starts_ms[] = {newYearsEve_ms + (23 * 3600 + 48 * 60) * 1000LL,
                                      newYearsEve_ms + (24 * 3600 + 6 * 60) * 1000LL,
                                      newYearsEve_ms + (24 * 3600 + 24 * 60) * 1000LL};
    ASSERT_EQ(sql("SELECT count(*) FROM scans"), "3");
    for (int n = 0; n < 3; ++n) {
        const std::string scan = "FROM scans WHERE id = " + std::to_string(n + 1);
        EXPECT_EQ(sql("SELECT started_ms " + scan), std::to_string(starts_ms[n])) << n;
        EXPECT_EQ(sql("SELECT ending " + scan), "complete");
        const std::int64_t ended = std::stoll(sql("SELECT ended_ms " + scan));
        EXPECT_GE(ended, starts_ms[n] + 939'000) << iso(ended);
        EXPECT_LT(ended, starts_ms[n] + 941'000) << iso(ended);
    }
    EXPECT_EQ(iso(starts_ms[0]), "2026-12-31T23:48:00.000Z");
    EXPECT_EQ(iso(starts_ms[1]), "2027-01-01T00:06:00.000Z");

    ASSERT_EQ(sql("SELECT count(*) FROM slots"), "270");
    for (int row = 0; row < 270; ++row) {
        const int n = row / 90, slot = row % 90, band = slot / 18, beacon = slot % 18;
        const std::string where = " FROM slots WHERE id = " + std::to_string(row + 1);
        const std::int64_t start_ms = starts_ms[n] + (190LL * band + 10LL * beacon) * 1000;
        ASSERT_EQ(sql("SELECT slot_start_ms" + where), std::to_string(start_ms))
            << "row " << row << ", " << iso(start_ms);
        // The noise reading comes in just after 8.9 s in simulation.
        const std::int64_t reading_ms = std::stoll(sql("SELECT reading_ms" + where));
        EXPECT_GE(reading_ms, start_ms + 8'900) << row;
        EXPECT_LT(reading_ms, start_ms + 10'000) << row;
        EXPECT_EQ(sql("SELECT scan_id || ' ' || band_hz || ' ' || beacon || ' ' || callsign || "
                      "'|' || location || '|' || s || ' ' || n || ' ' || link || ' ' || "
                      "clock_synchronised || ' ' || clock_estimated_error_us || ' ' || "
                      "clock_maximum_error_us" +
                      where),
                  std::to_string(n + 1) + " " + params.frequency[band] + " " +
                      std::to_string(beacon + 1) + " " + trimmed(params.callsign[beacon]) + "|" +
                      trimmed(params.location[beacon]) + "|15 5 simulation 1 300 4000")
            << row;
    }
    // Midnight falls 720 s into the first scan: bands 1 to 3 and the first
    // 15 slots of band 4 (570 s + 10 s each) are still on New Year's Eve.
    EXPECT_EQ(sql("SELECT count(*) FROM slots WHERE scan_id = 1 AND slot_start_ms < " +
                  std::to_string(newYearsEve_ms + 86'400'000)),
              "69");
    // Each scan's outputs as a single run makes them; the screen keeps all.
    EXPECT_EQ(occurrences(screen.transcript(), "synchronization successful"), 3);
    EXPECT_EQ(occurrences(screen.transcript(), "S-Meter S/N: 15/05"), 270);
    EXPECT_EQ(occurrences(testing::readBytes(driveA.path() / "BEACON.TXT"), "\r\n"), 90);
}

// The kernel's answer, faked: a doubtful clock is told on row 2 above the
// start message (the printer's warning keeps row 5), the scan runs all the
// same, and every row keeps the state.
TEST_F(MonitorRun, TheClockIsCheckedBeforeTheScanAndKeptInEveryRow) {
    const struct {
        const char* what;
        Result<ClockQuality> answer;
        const char* warning;  // on row 2; "" for none
        const char* state;    // the rows' three clock columns
    } cases[] = {
        {"unsynchronised", ClockQuality{false, 16'000'000, 16'000'000},
         " clock not synchronised (maximum error 16 s): start chrony or systemd-timesyncd",
         "0 16000000 16000000"},
        {"error too large", ClockQuality{true, 20'000, 250'000},
         " clock may be off by up to 250 ms (estimated 20 ms): start chrony or "
         "systemd-timesyncd",
         "1 20000 250000"},
        {"good", ClockQuality{true, 200, 5'000}, "", "1 200 5000"},
        {"unreadable", Status::failure("cannot read the clock's state: Operation not permitted"),
         " cannot read the clock's state: Operation not permitted", "  "},
    };
    params.setting(Setting::OutputChoice) = "7";
    writeParameters();
    printer.checkFailure = "Printer /dev/usb/lp0 is off line";
    for (const auto& c : cases) {
        quality.set(c.answer);
        fs::remove(historyFile);
        MemoryTextScreen tall(120);
        ScannerPlatform run{drives, tall, clock, ports, commands, printer};
        run.clockQuality = &quality;
        run.history = history::HistoryLocation{true, historyFile};
        const ProgramOutcome outcome = runScanner(run);
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Normal))
            << c.what << ": " << outcome.errorLine;
        // Rows 2 and 3 are the clock's: a long warning wraps onto the second.
        EXPECT_EQ(tall.rowText(clockNoticeRow) + tall.rowText(clockNoticeRow + 1), c.warning)
            << c.what;
        EXPECT_EQ(tall.rowText(noticeRow).substr(0, 30), " Warning: Printer /dev/usb/lp0")
            << c.what;
        EXPECT_EQ(tall.rowText(8), " transceiver identified, all O.K. , please wait...") << c.what;
        EXPECT_NE(tall.rowText(9).find("synchronization"), std::string::npos) << c.what;
        EXPECT_EQ(sql("SELECT count(*) FROM slots"), "90") << c.what;
        EXPECT_EQ(sql("SELECT count(DISTINCT coalesce(clock_synchronised, '') || ' ' || "
                      "coalesce(clock_estimated_error_us, '') || ' ' || "
                      "coalesce(clock_maximum_error_us, '')) FROM slots"),
                  "1")
            << c.what;
        EXPECT_EQ(sql("SELECT coalesce(clock_synchronised, '') || ' ' || "
                      "coalesce(clock_estimated_error_us, '') || ' ' || "
                      "coalesce(clock_maximum_error_us, '') FROM slots"),
                  c.state)
            << c.what;
    }
}

// A history that cannot be kept ends the run before the transceiver and the
// countdown, with one line that says why and how to scan without it.
TEST_F(MonitorRun, AnUnusableHistoryEndsTheRunBeforeTheCountdown) {
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> prepare;  // false: not possible here
        const char* cause;
    };
    testing::TempDir disks("beacons-monitor-ro");
    const std::vector<Case> cases = {
        {"not a database",
         [](const fs::path& f) {
             testing::writeBytes(f, std::string(4096, 'x'));
             return true;
         },
         "not an SQLite database"},
        {"newer schema",
         [](const fs::path& f) {
             return history::HistoryStore::open(f).ok() &&
                    runSql(f, "UPDATE schema_version SET version = 9");
         },
         "newer version of beacons"},
        {"folder in the way",
         [](const fs::path& f) {
             testing::writeBytes(f.parent_path(), "x");
             return true;
         },
         "cannot create its folder"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir("beacons-monitor-bad");
        const fs::path file = dir / "sub" / "history.sqlite";
        fs::create_directories(file.parent_path());
        if (std::string(c.what) == "folder in the way") {
            fs::remove(file.parent_path());
        }
        ASSERT_TRUE(c.prepare(file)) << c.what;
        MemoryTextScreen fresh;
        ScannerPlatform run{drives, fresh, clock, ports, commands, printer};
        run.history = history::HistoryLocation{true, file};
        const ProgramOutcome outcome = runScanner(run);
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure)) << c.what;
        EXPECT_NE(outcome.errorLine.find(c.cause), std::string::npos) << outcome.errorLine;
        EXPECT_NE(outcome.errorLine.find("set BEACONS_HISTORY empty"), std::string::npos)
            << outcome.errorLine;
        EXPECT_EQ(outcome.errorLine.find('\n'), std::string::npos) << outcome.errorLine;
        EXPECT_EQ(fresh.transcript(), "") << c.what << ": nothing shown, nothing waited for";
    }
    // No place for it at all, and a locked file.
    {
        MemoryTextScreen fresh;
        ScannerPlatform run{drives, fresh, clock, ports, commands, printer};
        run.history = history::historyLocation(Environment::fromMap({}));
        const ProgramOutcome outcome = runScanner(run);
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
        EXPECT_NE(outcome.errorLine.find("no place for the history"), std::string::npos);
        EXPECT_EQ(fresh.transcript(), "");
    }
    {
        ASSERT_TRUE(history::HistoryStore::open(historyFile).ok());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(historyFile.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        MemoryTextScreen fresh;
        ScannerPlatform run{drives, fresh, clock, ports, commands, printer};
        run.history = history::HistoryLocation{true, historyFile};
        run.historyOptions.busyTimeout_ms = 50;
        const ProgramOutcome outcome = runScanner(run);
        sqlite3_close(other);
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
        EXPECT_NE(outcome.errorLine.find("locked"), std::string::npos) << outcome.errorLine;
        EXPECT_EQ(fresh.transcript(), "");
    }
    // Read-only: root ignores file modes, so on a tmpfs remounted read-only.
    testing::SmallDisk disk(disks / "disk", "size=1m");
    if (disk.mounted()) {
        const fs::path file = disks / "disk" / "history.sqlite";
        ASSERT_TRUE(history::HistoryStore::open(file).ok());
        ASSERT_TRUE(disk.remountReadOnly());
        MemoryTextScreen fresh;
        ScannerPlatform run{drives, fresh, clock, ports, commands, printer};
        run.history = history::HistoryLocation{true, file};
        const ProgramOutcome outcome = runScanner(run);
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Failure));
        EXPECT_NE(outcome.errorLine.find("read-only"), std::string::npos) << outcome.errorLine;
        EXPECT_EQ(fresh.transcript(), "");
    }
    // Turned off: the scan runs and no file is made.
    platform.history = history::HistoryLocation{};
    fs::remove(historyFile);
    EXPECT_EQ(runScanner(platform).exitStatus, exitStatusOf(ScannerExit::Normal));
    EXPECT_FALSE(fs::exists(historyFile));
}

// The disk fills up in mid-scan: one line says so, once; the scan measures
// every slot and writes its result file; the rows before stay whole.
TEST_F(MonitorRun, AFullDiskInMidScanIsToldOnceAndTheScanGoesOn) {
    enum class Fill { SizeCap, SmallTmpfs };
    for (Fill fill : {Fill::SizeCap, Fill::SmallTmpfs}) {
        testing::TempDir dir("beacons-monitor-full");
        std::unique_ptr<testing::SmallDisk> disk;
        fs::path file = dir / "history.sqlite";
        MemoryTextScreen watched(200);
        ScannerPlatform run{drives, watched, clock, ports, commands, printer};
        if (fill == Fill::SmallTmpfs) {
            disk = std::make_unique<testing::SmallDisk>(dir / "disk", "size=512k");
            if (!disk->mounted()) {
                continue;  // the size cap took the same path
            }
            file = dir / "disk" / "history.sqlite";
        }
        ASSERT_TRUE(history::HistoryStore::open(file).ok());
        if (fill == Fill::SizeCap) {
            run.historyOptions.maxPageCount = std::stoi(queryText(file, "PRAGMA page_count")) + 1;
        } else {
            // Room for the log's first frames and the index, not for a scan.
            const std::uint64_t left = 96 * 1024;
            std::ofstream filler(dir / "disk" / "filler", std::ios::binary);
            filler << std::string(disk->freeBytes() - left, 'f');
        }
        run.history = history::HistoryLocation{true, file};
        fs::remove(driveA.path() / "BEACON.TXT");
        const ProgramOutcome outcome = runScanner(run);
        const char* what = fill == Fill::SizeCap ? "size cap" : "small tmpfs";
        EXPECT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Normal))
            << what << ": " << outcome.errorLine;
        EXPECT_EQ(occurrences(watched.transcript(), "cannot record"), 1) << what << "\n"
                                                                         << watched.transcript();
        EXPECT_EQ(occurrences(watched.transcript(), "the scan goes on without the history"), 1);
        EXPECT_EQ(occurrences(watched.transcript(), "S-Meter S/N: 15/05"), 90) << what;
        EXPECT_EQ(occurrences(testing::readBytes(driveA.path() / "BEACON.TXT"), "\r\n"), 90)
            << what;
        const int rows = std::stoi(queryText(file, "SELECT count(*) FROM slots"));
        EXPECT_GT(rows, 0) << what;
        EXPECT_LT(rows, 90) << what;
        EXPECT_EQ(queryText(file, "PRAGMA integrity_check"), "ok") << what;
        // The rows that are there are the first slots, whole.
        EXPECT_EQ(queryText(file, "SELECT max(id) FROM slots"), std::to_string(rows));
        EXPECT_EQ(queryText(file, "SELECT count(*) FROM slots WHERE s = 15 AND n = 5"),
                  std::to_string(rows));
    }
}

// The virtual clock, which moves on only once the capture's reader thread
// (in real time) holds every block the fake source was given: the slots'
// audio is in hand when the scan asks for it.
class ClockAfterAudio : public Clock {
  public:
    ClockAfterAudio(VirtualClock& clock, const FakeAudioSource& source)
        : clock_(clock), source_(source) {}
    double timeOfDay_s() override { return clock_.timeOfDay_s(); }
    double monotonic_s() override { return clock_.monotonic_s(); }
    std::int64_t utcNow_ms() override { return clock_.utcNow_ms(); }
    void sleepUntilMonotonic(double target_s) override {
        for (int i = 0; i < 4000 && !source_.allTaken(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clock_.sleepUntilMonotonic(target_s);
    }

  private:
    VirtualClock& clock_;
    const FakeAudioSource& source_;
};

// The first slots of the first scan, each beacon keyed this late, stamped on
// the virtual clock's monotonic scale (the cycle starts 10 s in), then the
// stream's end.
void feedFirstScan(FakeAudioSource& source, const ParameterSet& params, int slots,
                   double keyingOffset_ms) {
    constexpr int rate_hz = 8000;
    constexpr double cycleStart_s = 10.0;
    for (int j = 0; j < slots; ++j) {
        rigsim::SlotAudioSettings settings;
        settings.sampleRate_hz = rate_hz;
        settings.length_s = 10.0;
        settings.stations = {{params.callsign[static_cast<std::size_t>(j)], 5.0, 700.0, 0.0,
                              keyingOffset_ms, false}};
        settings.seed = 40 + static_cast<std::uint64_t>(j);
        const auto pcm = rigsim::toPcm16(rigsim::makeSlotAudio(settings).samples);
        constexpr std::size_t block = 800;
        for (std::size_t at = 0; at < pcm.size(); at += block) {
            AudioBlock b;
            b.firstSample_s = cycleStart_s + 10.0 * j + static_cast<double>(at) / rate_hz;
            b.samples.assign(
                pcm.begin() + static_cast<std::ptrdiff_t>(at),
                pcm.begin() + static_cast<std::ptrdiff_t>(std::min(pcm.size(), at + block)));
            source.push(std::move(b));
        }
    }
    source.endWith("Audio from fake ended");
}

// The beacons' keying in one scan measures the clock: off by more than the
// limit, the next scan's clock notice says so before its countdown, in the
// place of the kernel's warning; within it, the kernel's warning stands.
TEST_F(MonitorRun, TheLastScansKeyingOffsetWarnsTheNextScan) {
    const struct {
        const char* what;
        double offset_ms;
        const char* secondNotice;  // rows 2 and 3 before the second countdown
    } cases[] = {
        {"fast", 300.0,
         " clock 300 ms fast by the beacons' keying in the last scan (median of 4 heard "
         "slots): start chrony or systemd-timesyncd"},
        {"slow", -250.0,
         " clock 250 ms slow by the beacons' keying in the last scan (median of 4 heard "
         "slots): start chrony or systemd-timesyncd"},
        {"within the limit", 60.0,
         " clock may be off by up to 250 ms (estimated 20 ms): start chrony or "
         "systemd-timesyncd"},
    };
    for (const auto& c : cases) {
        fs::remove(historyFile);
        VirtualClock virtualClock{23 * 3600.0 + 47 * 60 + 50, newYearsEve_ms};
        FakeAudioSource source(8000);
        feedFirstScan(source, params, 4, c.offset_ms);
        ClockAfterAudio paced(virtualClock, source);
        quality.set(ClockQuality{true, 20'000, 250'000});
        MemoryTextScreen tall(120);
        ScannerPlatform run{drives, tall, paced, ports, commands, printer};
        run.clockQuality = &quality;
        run.history = history::HistoryLocation{true, historyFile};
        run.audio = &source;
        const ProgramOutcome outcome = runScanner(run, ScannerRun{2});
        ASSERT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Normal))
            << c.what << ": " << outcome.errorLine;
        EXPECT_EQ(sql("SELECT count(*) FROM slots WHERE audio_heard = 1"), "4") << c.what;
        // The screen ends on the second scan: its notice on the clock's rows.
        EXPECT_EQ(tall.rowText(clockNoticeRow) + tall.rowText(clockNoticeRow + 1), c.secondNotice)
            << c.what;
        // The first scan had only the kernel's word; the audio's comes
        // between the first scan's end and the second countdown.
        const std::string& transcript = tall.transcript();
        const std::size_t firstCountdown = transcript.find("seconds until start");
        const std::size_t firstEnd = transcript.rfind("S-Meter S/N:");
        const std::size_t heardNote = transcript.find("by the beacons' keying in the last scan");
        if (std::fabs(c.offset_ms) > audioClockLimit_ms) {
            ASSERT_NE(heardNote, std::string::npos) << c.what;
            EXPECT_GT(heardNote, firstCountdown) << c.what;
            EXPECT_LT(heardNote, transcript.find("seconds until start", heardNote)) << c.what;
            EXPECT_LT(occurrences(transcript.substr(0, heardNote), "S-Meter S/N:"), 180);
            EXPECT_GE(occurrences(transcript.substr(0, heardNote), "S-Meter S/N:"), 90);
        } else {
            EXPECT_EQ(heardNote, std::string::npos) << c.what;
        }
        EXPECT_NE(firstEnd, std::string::npos);
        EXPECT_EQ(occurrences(transcript, "S-Meter S/N: 15/05"), 180) << c.what;
    }
}

// A capture device held by another program is told before each scan's
// countdown, and the scans go on with their S-meter readings.
TEST_F(MonitorRun, ABusyAudioDeviceIsToldBeforeEachScanAndTheScansGoOn) {
    const std::string busy = "Audio device plughw:1,0 is in use by another program";
    platform.audioProblem = busy;
    const ProgramOutcome outcome = runScanner(platform, ScannerRun{2});
    ASSERT_EQ(outcome.exitStatus, exitStatusOf(ScannerExit::Normal)) << outcome.errorLine;
    const std::string notice = " Warning: " + busy + ". The scan goes on without audio.";
    EXPECT_EQ(screen.rowText(audioNoticeRow), notice.substr(0, 1 + audioNoticeLimit_chars));
    const std::string& transcript = screen.transcript();
    EXPECT_EQ(occurrences(transcript, busy), 2);
    EXPECT_LT(transcript.find(busy), transcript.find("seconds until start"));
    EXPECT_EQ(occurrences(transcript, "S-Meter S/N: 15/05"), 180);
    EXPECT_EQ(sql("SELECT count(*) FROM slots WHERE audio_heard IS NULL AND s = 15"), "180");
}

}  // namespace
}  // namespace beacons
