#include "history/history_schema.h"

#include <array>
#include <string>

#include "history/sqlite_handle.h"

namespace beacons::history {

namespace {

// Times are UTC milliseconds since 1970; N is NULL when the noise query got
// no reply ("--"). The scans' ending is NULL while a scan runs.
constexpr const char* versionOneSql = R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version VALUES (1);
CREATE TABLE scans (
    id INTEGER PRIMARY KEY,
    started_ms INTEGER NOT NULL,
    ended_ms INTEGER,
    ending TEXT CHECK (ending IN ('complete', 'interrupted', 'failed'))
);
CREATE TABLE slots (
    id INTEGER PRIMARY KEY,
    scan_id INTEGER NOT NULL REFERENCES scans(id),
    slot_start_ms INTEGER NOT NULL,
    reading_ms INTEGER NOT NULL,
    band_hz INTEGER NOT NULL,
    beacon INTEGER NOT NULL CHECK (beacon BETWEEN 1 AND 18),
    callsign TEXT NOT NULL,
    location TEXT NOT NULL,
    s INTEGER NOT NULL,
    n INTEGER,
    link TEXT NOT NULL
);
CREATE INDEX slots_by_time ON slots(slot_start_ms);
)sql";

struct Migration {
    int from = 0;
    const char* sql = "";
};

// Each step takes the file from one version to the next. Rows written before
// the clock was recorded keep NULL there: not known, rather than "bad".
//
// Version 2 also keeps each beacon's hours and days summed up (strongest S,
// sums and counts of S and N), filled by a trigger in the slot's own
// transaction, so that a view of months reads thousands of rows instead of
// millions. The migration sums up the rows already there.
constexpr std::array<Migration, 2> migrations = {{
    {1, R"sql(
ALTER TABLE slots ADD COLUMN clock_synchronised INTEGER;
ALTER TABLE slots ADD COLUMN clock_estimated_error_us INTEGER;
ALTER TABLE slots ADD COLUMN clock_maximum_error_us INTEGER;
CREATE INDEX slots_by_callsign ON slots(callsign COLLATE NOCASE, slot_start_ms);
CREATE VIEW slots_utc AS SELECT
    id, scan_id,
    strftime('%Y-%m-%dT%H:%M:%fZ', slot_start_ms / 1000.0, 'unixepoch') AS slot_start_utc,
    strftime('%Y-%m-%dT%H:%M:%fZ', reading_ms / 1000.0, 'unixepoch') AS reading_utc,
    band_hz, beacon, callsign, location, s, n, link,
    clock_synchronised, clock_estimated_error_us, clock_maximum_error_us
FROM slots;
CREATE TABLE slot_hours (
    start_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL, beacon INTEGER NOT NULL,
    callsign TEXT NOT NULL, max_s INTEGER NOT NULL, sum_s INTEGER NOT NULL,
    count INTEGER NOT NULL, sum_n INTEGER NOT NULL, count_n INTEGER NOT NULL,
    PRIMARY KEY (start_ms, band_hz, beacon, callsign)
) WITHOUT ROWID;
CREATE TABLE slot_days (
    start_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL, beacon INTEGER NOT NULL,
    callsign TEXT NOT NULL, max_s INTEGER NOT NULL, sum_s INTEGER NOT NULL,
    count INTEGER NOT NULL, sum_n INTEGER NOT NULL, count_n INTEGER NOT NULL,
    PRIMARY KEY (start_ms, band_hz, beacon, callsign)
) WITHOUT ROWID;
INSERT INTO slot_hours SELECT slot_start_ms - slot_start_ms % 3600000, band_hz, beacon, callsign,
    max(s), sum(s), count(*), coalesce(sum(n), 0), count(n)
    FROM slots GROUP BY 1, band_hz, beacon, callsign;
INSERT INTO slot_days SELECT slot_start_ms - slot_start_ms % 86400000, band_hz, beacon, callsign,
    max(s), sum(s), count(*), coalesce(sum(n), 0), count(n)
    FROM slots GROUP BY 1, band_hz, beacon, callsign;
CREATE TRIGGER slots_summed_up AFTER INSERT ON slots BEGIN
    INSERT INTO slot_hours VALUES (NEW.slot_start_ms - NEW.slot_start_ms % 3600000, NEW.band_hz,
        NEW.beacon, NEW.callsign, NEW.s, NEW.s, 1, coalesce(NEW.n, 0), NEW.n IS NOT NULL)
    ON CONFLICT DO UPDATE SET max_s = max(max_s, excluded.max_s), sum_s = sum_s + excluded.sum_s,
        count = count + 1, sum_n = sum_n + excluded.sum_n, count_n = count_n + excluded.count_n;
    INSERT INTO slot_days VALUES (NEW.slot_start_ms - NEW.slot_start_ms % 86400000, NEW.band_hz,
        NEW.beacon, NEW.callsign, NEW.s, NEW.s, 1, coalesce(NEW.n, 0), NEW.n IS NOT NULL)
    ON CONFLICT DO UPDATE SET max_s = max(max_s, excluded.max_s), sum_s = sum_s + excluded.sum_s,
        count = count + 1, sum_n = sum_n + excluded.sum_n, count_n = count_n + excluded.count_n;
END;
UPDATE schema_version SET version = 2;
)sql"},
    // Version 3: what the slot's audio said. NULL in every audio column when
    // the slot had no audio measurement (no source, or a row from before).
    // Booleans are 0/1; the identified beacon is 1 to 18 like beacon.
    {2, R"sql(
ALTER TABLE slots ADD COLUMN audio_heard INTEGER;
ALTER TABLE slots ADD COLUMN audio_confidence REAL;
ALTER TABLE slots ADD COLUMN audio_snr2500_db REAL;
ALTER TABLE slots ADD COLUMN audio_snr_detector_db REAL;
ALTER TABLE slots ADD COLUMN audio_steps INTEGER;
ALTER TABLE slots ADD COLUMN audio_offset_ms REAL;
ALTER TABLE slots ADD COLUMN audio_wrong_station INTEGER;
ALTER TABLE slots ADD COLUMN audio_identified_beacon INTEGER;
DROP VIEW slots_utc;
CREATE VIEW slots_utc AS SELECT
    id, scan_id,
    strftime('%Y-%m-%dT%H:%M:%fZ', slot_start_ms / 1000.0, 'unixepoch') AS slot_start_utc,
    strftime('%Y-%m-%dT%H:%M:%fZ', reading_ms / 1000.0, 'unixepoch') AS reading_utc,
    band_hz, beacon, callsign, location, s, n, link,
    clock_synchronised, clock_estimated_error_us, clock_maximum_error_us,
    audio_heard, audio_confidence, audio_snr2500_db, audio_snr_detector_db, audio_steps,
    audio_offset_ms, audio_wrong_station, audio_identified_beacon
FROM slots;
UPDATE schema_version SET version = 3;
)sql"},
}};

}  // namespace

Status newerSchemaRefusal(std::string_view name, int version) {
    return Status::failure(std::string(name) + ": written by a newer version of beacons (schema " +
                           std::to_string(version) + ", this one knows up to " +
                           std::to_string(currentSchemaVersion) + "); update beacons");
}

Result<int> schemaVersion(sqlite3* db, std::string_view name) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT count(*) FROM sqlite_schema WHERE name = 'schema_version'", -1, &raw, nullptr);
    Statement tableQuery(raw);
    if (rc != SQLITE_OK || (rc = sqlite3_step(raw)) != SQLITE_ROW) {
        return sqliteFailure(name, "cannot open the history", rc, db);
    }
    const bool hasTable = sqlite3_column_int(raw, 0) > 0;
    if (!hasTable) {
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &raw, nullptr);
        Statement anyQuery(raw);
        if (rc != SQLITE_OK || (rc = sqlite3_step(raw)) != SQLITE_ROW) {
            return sqliteFailure(name, "cannot open the history", rc, db);
        }
        if (sqlite3_column_int(raw, 0) > 0) {
            return Status::failure(std::string(name) +
                                   ": an SQLite database, but not a beacons history");
        }
        return 0;
    }
    rc = sqlite3_prepare_v2(db, "SELECT max(version) FROM schema_version", -1, &raw, nullptr);
    Statement versionQuery(raw);
    if (rc != SQLITE_OK || (rc = sqlite3_step(raw)) != SQLITE_ROW ||
        sqlite3_column_type(raw, 0) != SQLITE_INTEGER) {
        return Status::failure(std::string(name) + ": the history's schema version is missing");
    }
    return sqlite3_column_int(raw, 0);
}

Status bringSchemaUpToDate(sqlite3* db, std::string_view name) {
    // IMMEDIATE: the write lock first, so two programs opening a fresh file
    // cannot both create it.
    if (Status s = execute(db, name, "cannot open the history", "BEGIN IMMEDIATE"); !s) {
        return s;
    }
    auto rollback = [&](Status failure) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    };
    Result<int> version = schemaVersion(db, name);
    if (!version) {
        return rollback(version.status());
    }
    if (*version > currentSchemaVersion) {
        return rollback(newerSchemaRefusal(name, *version));
    }
    if (*version == 0) {
        if (Status s = execute(db, name, "cannot create the history", versionOneSql); !s) {
            return rollback(s);
        }
        *version = 1;
    }
    for (const Migration& step : migrations) {
        if (step.from != *version) {
            continue;
        }
        if (Status s = execute(db, name, "cannot bring the history up to date", step.sql); !s) {
            return rollback(s);
        }
        *version = step.from + 1;
    }
    if (Status s = execute(db, name, "cannot open the history", "COMMIT"); !s) {
        return rollback(s);
    }
    return Status::success();
}

}  // namespace beacons::history
