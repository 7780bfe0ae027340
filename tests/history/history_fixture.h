#pragma once
// Slot rows for the history tests: row i of a run differs from its
// neighbours in every column, so a row written half or mixed up shows.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "history/slot_record.h"

namespace beacons::historytest {

inline constexpr std::int64_t fixtureStart_ms = 1798088167123;  // 2026-12-24T04:56:07.123Z
inline constexpr std::int64_t bands_hz[] = {14100000, 18110000, 21150000, 24930000, 28200000};

inline history::SlotRecord fixtureSlot(std::int64_t scanId, int i) {
    history::SlotRecord slot;
    slot.scanId = scanId;
    slot.slotStart = {fixtureStart_ms + i * 10'000LL};
    slot.reading = {slot.slotStart.unix_ms + 9'700 + i % 100};
    slot.band_hz = bands_hz[(i / 18) % 5];
    slot.beacon = i % 18 + 1;
    slot.callsign = "K" + std::to_string(slot.beacon) + "AB";
    slot.location = "Place " + std::to_string(i);
    slot.signal = i % 32;
    if (i % 7 != 0) {
        slot.noise = i % 10;
    }
    slot.link = i % 2 ? "simulation" : "/dev/ttyUSB0";
    if (i % 5 != 0) {
        slot.clock = ClockQuality{i % 3 != 0, 1000 + i, 16'000'000 - i};
    }
    // Audio in three of four slots: heard, not heard, another beacon.
    if (i % 4 == 1) {
        slot.audio = history::SlotAudio{true,  0.5 + i / 200.0, -12.5 + i, 3.25 + i,
                                        i % 5, -40.5 + i,       false,     slot.beacon};
    } else if (i % 4 == 2) {
        slot.audio = history::SlotAudio{false, 0.125, std::nullopt, std::nullopt,
                                        0,     0.0,   false,        std::nullopt};
    } else if (i % 4 == 3) {
        slot.audio = history::SlotAudio{false, 0.25, std::nullopt, std::nullopt,
                                        1,     7.0,  true,         (slot.beacon % 18) + 1};
    }
    return slot;
}

// One value of a query, as text ("" for NULL or no row), on its own
// connection so a test can look at a file the code under test holds.
inline std::string queryText(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
    } else {
        out = std::string("open failed: ") + sqlite3_errmsg(db);
    }
    sqlite3_close(db);
    return out;
}

// Runs statements on a fresh read-write connection; false on any failure.
inline bool runSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace beacons::historytest
