// The real beacons listening to rigsim's receiver audio through a FIFO, both
// under one libfaketime clock at twenty times the speed, with the history on:
// every slot's history row is checked against what rigsim's audio log says
// it sent. And a stream that ends mid-scan: later slots have no audio, the
// S-meter entries are all there.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;
using beacons::testing::DriveFolders;
using beacons::testing::readBytes;
using beacons::testing::splitLines;
using beacons::testing::writeBytes;

constexpr int speedUp = 20;
constexpr const char* fakedStart = "2026-12-22 11:59:57";
constexpr int slotCount = 90;
constexpr int clockError_ms = 150;
const char* const frequencies[] = {"14100000", "18110000", "21150000", "24930000", "28200000"};
// rigsim keys the network's own callsigns; the detector listens for those
// the parameter file names.
const char* const callsigns[] = {"4U1UN",  "VE8AT", "W6WX", "KH6RS", "ZL6B",  "VK6RBP",
                                 "JA2IGY", "RR9O",  "VR2B", "4S7B",  "ZS6DN", "5Z4B",
                                 "4X6TU",  "OH2B",  "CS3B", "LU4AA", "OA4B",  "YV5B"};

// A slot is plainly heard from this S/N in 2.5 kHz (the detector hears
// -15 dB nine times in ten) and plainly absent below the other: between
// them lies the detection edge, where either answer is right.
constexpr double clearlyHeard_db = -8.0;
constexpr double clearlyAbsent_db = -25.0;
// rigsim's level of a step within this much of its audible edge may be
// counted either way by a detector that sees one second of noise.
constexpr double stepEdge_db = 5.0;
constexpr double stepAudible_db = -26.0;

std::string parameterFile() {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        std::string call = (std::string(callsigns[k - 1]) + "      ").substr(0, 6);
        std::string place = "Town " + std::to_string(k);
        place.resize(14, ' ');
        text += "\"" + call + "\",\"" + place + "\"\r\n";
    }
    for (const char* f : frequencies) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {"1", "1", "200", "7", "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

// One line of rigsim's audio log (see rigsim --help).
struct SentSlot {
    long slotStart_s = 0;  // time of day
    int band = 0;          // 0: none
    int beacon = 0;        // 0: none
    double snr2500_db = -100.0;
    int steps = 0;
    double stepSnr_db[4] = {-100, -100, -100, -100};
    int clockError_ms = 0;
};

std::vector<SentSlot> readAudioLog(const fs::path& path) {
    std::vector<SentSlot> out;
    for (const std::string& line : splitLines(readBytes(path), "\n")) {
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) {
            f.push_back(field);
        }
        if (f.size() < 14) {
            continue;
        }
        SentSlot s;
        int h = 0, m = 0, sec = 0;
        std::sscanf(f[1].c_str(), "%d:%d:%d", &h, &m, &sec);
        s.slotStart_s = h * 3600L + m * 60L + sec;
        s.band = f[4] == "-" ? 0 : std::atoi(f[4].c_str());
        s.beacon = f[5] == "-" ? 0 : std::atoi(f[5].c_str());
        if (f[8] != "-") {
            s.snr2500_db = std::atof(f[8].c_str());
        }
        s.steps = std::atoi(f[9].c_str());
        if (f[10] != "-") {
            std::sscanf(f[10].c_str(), "%lf,%lf,%lf,%lf", &s.stepSnr_db[0], &s.stepSnr_db[1],
                        &s.stepSnr_db[2], &s.stepSnr_db[3]);
        }
        s.clockError_ms = std::atoi(f[11].c_str());
        out.push_back(s);
    }
    return out;
}

// A slot's history row, audio columns NULL when the slot had no audio.
struct SlotRow {
    long slotStart_s = 0;  // time of day (UTC, as TZ=UTC runs it)
    long band_hz = 0;
    int beacon = 0;
    int s = -1;
    std::optional<int> heard;
    std::optional<double> snr2500_db;
    std::optional<int> steps;
    std::optional<double> offset_ms;
    std::optional<int> identified;
};

std::vector<SlotRow> readHistory(const fs::path& file, std::string& problem) {
    std::vector<SlotRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        problem = "cannot open " + file.string();
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* q = nullptr;
    const char* sql =
        "SELECT slot_start_ms, band_hz, beacon, s, audio_heard, audio_snr2500_db, audio_steps, "
        "audio_offset_ms, audio_identified_beacon FROM slots ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    auto integer = [&](int c) -> std::optional<int> {
        if (sqlite3_column_type(q, c) == SQLITE_NULL) {
            return std::nullopt;
        }
        return sqlite3_column_int(q, c);
    };
    auto real = [&](int c) -> std::optional<double> {
        if (sqlite3_column_type(q, c) == SQLITE_NULL) {
            return std::nullopt;
        }
        return sqlite3_column_double(q, c);
    };
    while (sqlite3_step(q) == SQLITE_ROW) {
        SlotRow r;
        r.slotStart_s = static_cast<long>(sqlite3_column_int64(q, 0) / 1000 % 86400);
        r.band_hz = static_cast<long>(sqlite3_column_int64(q, 1));
        r.beacon = sqlite3_column_int(q, 2);
        r.s = integer(3).value_or(-1);
        r.heard = integer(4);
        r.snr2500_db = real(5);
        r.steps = integer(6);
        r.offset_ms = real(7);
        r.identified = integer(8);
        rows.push_back(r);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return rows;
}

struct AudioRun {
    std::unique_ptr<DriveFolders> folders;
    fs::path work;
    int status = -1;
    std::string errors;
    std::vector<std::string> screen;
    std::vector<SlotRow> rows;
    std::string historyProblem;
    // The audio log's stretch of each slot start: the last one, after a
    // tuning at the slot's start.
    std::map<long, SentSlot> sent;
};

// beacons reads the FIFO through the command given ("|cat FIFO" or one
// that stops early); rigsim writes it on the same faked clock.
AudioRun runWithAudio(const std::string& name, const std::string& audioCommand) {
    AudioRun run;
    run.folders = std::make_unique<DriveFolders>("beacons-e2e-audio-" + name);
    run.work = run.folders->root();
    writeBytes(run.folders->c() / "BEACON.PAR", parameterFile());
    const fs::path fifo = run.work / "audio.fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        return run;
    }
    std::string command = audioCommand;
    command.replace(command.find("FIFO"), 4, fifo.string());
    const std::string shell = "BEACONS_AUDIO='" + command + "' BEACONS_HISTORY='" +
                              (run.work / "history.sqlite").string() + "' " + BEACONS_E2E_RUNNER +
                              " --to-files '" + BEACONS_E2E_BIN_DIR + "' '" + run.work.string() +
                              "' '" + fakedStart + "' " + std::to_string(speedUp) + " --audio '" +
                              fifo.string() + "' --audio-log '" +
                              (run.work / "audio.log").string() + "' --audio-clock-error-ms " +
                              std::to_string(clockError_ms) + " --clear-paths";
    if (std::system(shell.c_str()) != 0) {
        return run;
    }
    run.status = std::atoi(readBytes(run.work / "status").c_str());
    run.errors = readBytes(run.work / "err.txt");
    run.screen = splitLines(readBytes(run.work / "screen.txt"), "\n");
    run.rows = readHistory(run.work / "history.sqlite", run.historyProblem);
    for (const SentSlot& s : readAudioLog(run.work / "audio.log")) {
        run.sent[s.slotStart_s] = s;
    }
    return run;
}

// The screen line of a slot: its entry, then the audio's text.
std::string audioTextOf(const std::vector<std::string>& screen, int slot) {
    const std::string start = " " + (std::string(callsigns[slot % 18]) + "      ").substr(0, 6) +
                              " Town " + std::to_string(slot % 18 + 1);
    const std::string band = std::string(frequencies[slot / 18]).substr(0, 2) + "." +
                             std::string(frequencies[slot / 18]).substr(2, 3) + " MHz";
    for (const std::string& line : screen) {
        if (line.rfind(start, 0) == 0 && line.find(band) != std::string::npos &&
            line.size() >= 63) {
            return line.substr(63);
        }
    }
    return "(no line)";
}

class AudioScan : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { run_ = new AudioRun(runWithAudio("whole", "|cat FIFO")); }
    static void TearDownTestSuite() { delete run_; }
    void SetUp() override {
        ASSERT_EQ(run_->status, 0) << run_->errors;
        ASSERT_EQ(run_->historyProblem, "");
        ASSERT_EQ(run_->rows.size(), static_cast<std::size_t>(slotCount));
    }
    // What rigsim sent in the row's slot, on the row's band.
    static const SentSlot* sentFor(const SlotRow& row) {
        const auto found = run_->sent.find(row.slotStart_s);
        if (found == run_->sent.end()) {
            return nullptr;
        }
        return &found->second;
    }
    static AudioRun* run_;
};

AudioRun* AudioScan::run_ = nullptr;

TEST_F(AudioScan, HeardFlagsAndStepsAreWhatRigsimSent) {
    int clear = 0, agreeing = 0, edge = 0, heard = 0, absent = 0, strong = 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        const SlotRow& row = run_->rows[static_cast<std::size_t>(slot)];
        SCOPED_TRACE("slot " + std::to_string(slot) + " (" + callsigns[slot % 18] + " on " +
                     frequencies[slot / 18] + ")");
        EXPECT_EQ(row.band_hz, std::atol(frequencies[slot / 18]));
        EXPECT_EQ(row.beacon, slot % 18 + 1);
        const SentSlot* sent = sentFor(row);
        ASSERT_NE(sent, nullptr) << "no audio log line for the slot";
        // rigsim had the slot's own beacon on the air, on the band tuned.
        EXPECT_EQ(sent->band, slot / 18 + 1);
        EXPECT_EQ(sent->beacon, slot % 18 + 1);
        ASSERT_TRUE(row.heard.has_value()) << "the slot has no audio measurement";
        const bool isHeard = *row.heard != 0;
        // The S/N is there exactly where the beacon is heard.
        EXPECT_EQ(row.snr2500_db.has_value(), isHeard);
        if (sent->snr2500_db >= clearlyHeard_db || sent->snr2500_db <= clearlyAbsent_db) {
            ++clear;
            const bool shouldHear = sent->snr2500_db >= clearlyHeard_db;
            (shouldHear ? heard : absent) += 1;
            if (isHeard == shouldHear) {
                ++agreeing;
            } else {
                ADD_FAILURE() << "sent at " << sent->snr2500_db << " dB, heard " << isHeard
                              << " (counted against the 95 % below)";
            }
        } else {
            ++edge;
        }
        if (!isHeard) {
            EXPECT_EQ(row.steps.value_or(-1), 0);
            continue;
        }
        EXPECT_EQ(row.identified, slot % 18 + 1);
        if (row.snr2500_db && sent->snr2500_db < 20.0) {
            EXPECT_NEAR(*row.snr2500_db, sent->snr2500_db, 3.0);
        }
        ASSERT_TRUE(row.offset_ms.has_value());
        EXPECT_NEAR(*row.offset_ms, sent->clockError_ms, 25.0);
        EXPECT_EQ(sent->clockError_ms, clockError_ms);
        bool stepsClear = true;
        for (double step_db : sent->stepSnr_db) {
            stepsClear = stepsClear && std::fabs(step_db - stepAudible_db) >= stepEdge_db;
        }
        if (stepsClear && sent->snr2500_db >= clearlyHeard_db) {
            ++strong;
            EXPECT_EQ(row.steps, sent->steps) << "sent at " << sent->snr2500_db << " dB";
        }
    }
    // Clear paths: nearly every slot plainly one or the other, both kinds
    // there in numbers, and the heard flags right in 95 % of them at least.
    EXPECT_LE(edge, 5);
    EXPECT_GE(heard, 30);
    EXPECT_GE(absent, 15);
    EXPECT_GE(strong, 20);
    EXPECT_GE(agreeing * 100, clear * 95) << agreeing << " of " << clear;
}

TEST_F(AudioScan, ScreenLinesCarryTheAudioAndTheClockIsWarnedOf) {
    for (int slot = 0; slot < slotCount; ++slot) {
        const SlotRow& row = run_->rows[static_cast<std::size_t>(slot)];
        const std::string text = audioTextOf(run_->screen, slot);
        const bool isHeard = row.heard.value_or(0) != 0;
        EXPECT_EQ(text.rfind(isHeard ? " heard " : " not heard", 0), 0u)
            << "slot " << slot << ": " << text;
        if (isHeard) {
            EXPECT_NE(text.find(" " + std::to_string(*row.steps) + "/4"), std::string::npos)
                << text;
        }
        EXPECT_GE(row.s, 0) << "slot " << slot;
    }
    // Keying 150 ms late on this clock: it is that much fast, told once,
    // and nothing else went wrong.
    const std::vector<std::string> errors = splitLines(run_->errors, "\n");
    ASSERT_EQ(errors.size(), 1u) << run_->errors;
    int said_ms = 0;
    ASSERT_EQ(std::sscanf(errors[0].c_str(), "Warning: clock %d ms fast by the beacons' keying",
                          &said_ms),
              1)
        << errors[0];
    EXPECT_NEAR(said_ms, clockError_ms, 25);
}

// A source whose command stops after 25 slots' worth of samples: one line
// says so, later slots say "no audio" and have no audio in the history, and
// every S-meter entry is there.
TEST(AudioScanEnding, StreamEndingMidScanLeavesTheSMeterEntries) {
    // From the start of rigsim's stream: the countdown's seconds, then the
    // first 25 slots (the band pauses of 10 s included).
    constexpr long bytes = 8000L * 2 * (3 + 25 * 10 + 10);
    const AudioRun run = runWithAudio("ended", "|head -c " + std::to_string(bytes) + " FIFO");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.historyProblem, "");
    ASSERT_EQ(run.rows.size(), static_cast<std::size_t>(slotCount));
    const std::vector<std::string> errors = splitLines(run.errors, "\n");
    ASSERT_GE(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors[0].rfind("Audio from |head -c " + std::to_string(bytes), 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(" ended after "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("(the scan goes on without audio)"), std::string::npos) << errors[0];
    int measured = 0;
    bool ended = false;
    for (int slot = 0; slot < slotCount; ++slot) {
        const SlotRow& row = run.rows[static_cast<std::size_t>(slot)];
        const std::string text = audioTextOf(run.screen, slot);
        EXPECT_GE(row.s, 0) << "slot " << slot;
        if (row.heard) {
            EXPECT_FALSE(ended) << "slot " << slot << " measured after the end";
            ++measured;
            EXPECT_NE(text, " no audio") << "slot " << slot;
        } else {
            ended = true;
            EXPECT_EQ(text, " no audio") << "slot " << slot;
        }
    }
    EXPECT_GE(measured, 22);
    EXPECT_LE(measured, 25);
    // The scan's printout and result file have all their entries.
    EXPECT_EQ(splitLines(readBytes(run.work / "printout.txt"), "\r\n").size(),
              static_cast<std::size_t>(slotCount));
    EXPECT_EQ(splitLines(readBytes(run.work / "A" / "BEACON.TXT"), "\r\n").size(),
              static_cast<std::size_t>(slotCount));
}

}  // namespace
