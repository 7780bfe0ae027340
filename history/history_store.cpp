/*
 * Writes scans and their slots into one history file over a single SQLite connection. Opening runs
 * in a fixed order: folder, connection, page cap, schema check, WAL, migration, and last the three
 * prepared statements, because the slot INSERT names columns that the migrations add. A scan is
 * begun first, its id goes into its slots, and the same id ends it. The connection is opened
 * without SQLite's mutex and the statements are shared, so two threads must not use a store at
 * once.
 */
#include "history/history_store.h"

#include <system_error>

#include "history/history_schema.h"

namespace beacons::history {

namespace {

// The question marks are numbered 1 to 21 from left to right, and insert() binds by those numbers,
// so a column added or moved here must be renumbered there.
constexpr const char* insertSlotSql = R"sql(
INSERT INTO slots (scan_id, slot_start_ms, reading_ms, band_hz, beacon, callsign, location, s, n,
                   link, clock_synchronised, clock_estimated_error_us, clock_maximum_error_us,
                   audio_heard, audio_confidence, audio_snr2500_db, audio_snr_detector_db,
                   audio_steps, audio_offset_ms, audio_wrong_station, audio_identified_beacon)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql";

// The three texts are the ones the CHECK on scans.ending accepts; another text would make endScan
// fail.
const char* endingText(ScanEnding ending) {
    switch (ending) {
        case ScanEnding::Complete:
            return "complete";
        case ScanEnding::Interrupted:
            return "interrupted";
        case ScanEnding::Failed:
            return "failed";
    }
    return "failed";
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the string may change or go away before the
// statement is stepped.
void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Foreign keys on, and the write-ahead log: a rollback journal would block
// readers while a slot is written; the log does not.
Status setUpForWriting(sqlite3* raw, std::string_view name) {
    int rc = 0;
    // FULL: each slot's commit reaches the disk, so a power cut keeps it too.
    if (Status s = execute(raw, name, "cannot open the history",
                           "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL");
        !s) {
        return s;
    }
    // Asking for WAL gives back a row with the mode now in force. If the switch is not possible,
    // that row can name the old mode without an error, so the text itself has to be compared;
    // execute() would drop the row.
    sqlite3_stmt* journal = nullptr;
    rc = sqlite3_prepare_v2(raw, "PRAGMA journal_mode = WAL", -1, &journal, nullptr);
    Statement journalQuery(journal);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(journal);
    }
    if (rc != SQLITE_ROW) {
        return sqliteFailure(name, "cannot open the history", rc, raw);
    }
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(journal, 0));
    if (mode == nullptr || std::string_view(mode) != "wal") {
        return Status::failure(std::string(name) +
                               ": cannot open the history: the file system does not " +
                               "allow SQLite's write-ahead log");
    }
    return Status::success();
}

}  // namespace

Result<Database> openDatabase(const std::filesystem::path& path, bool readOnly,
                              int busyTimeout_ms) {
    const std::string name = path.string();
    sqlite3* raw = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails. Owning it before the check
    // closes it on that path too, after the error text has been read from it.
    Database db(raw);
    if (rc != SQLITE_OK) {
        return sqliteFailure(name, "cannot open the history", rc, raw);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyTimeout_ms);
    // SQLite falls back to reading when it may not write; a writer must know.
    if (!readOnly && sqlite3_db_readonly(raw, "main") == 1) {
        return sqliteFailure(name, "cannot open the history", SQLITE_READONLY, raw);
    }
    return db;
}

Result<std::unique_ptr<HistoryStore>> HistoryStore::open(const std::filesystem::path& path,
                                                         const StoreOptions& options) {
    const std::string name = path.string();
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return Status::failure(name + ": cannot create its folder: " + error.message());
        }
    }
    Result<Database> db = openDatabase(path, false, options.busyTimeout_ms);
    if (!db) {
        return db.status();
    }
    // The cap belongs to the connection and is not stored in the file, so it is set on each open,
    // and early enough to hold for the migration as well.
    if (options.maxPageCount) {
        const std::string pragma =
            "PRAGMA max_page_count = " + std::to_string(*options.maxPageCount);
        if (Status s = execute(db->get(), name, "cannot open the history", pragma.c_str()); !s) {
            return s;
        }
    }
    // A file that is not ours, or is from a newer program, is refused before
    // anything (even the journal mode) is written to it.
    Result<int> version = schemaVersion(db->get(), name);
    if (!version) {
        return version.status();
    }
    if (*version > currentSchemaVersion) {
        return newerSchemaRefusal(name, *version);
    }
    if (Status s = setUpForWriting(db->get(), name); !s) {
        return s;
    }
    // Reads the version again under the write lock, since another program may have migrated the
    // file after the check above.
    if (Status s = bringSchemaUpToDate(db->get(), name); !s) {
        return s;
    }
    // The connection moves into the store here, so the code below must use store->db_. Being
    // declared before the statements, db_ is destroyed after them.
    std::unique_ptr<HistoryStore> store(new HistoryStore(std::move(*db), name));
    Result<Statement> slot = prepare(store->db_.get(), name, insertSlotSql);
    Result<Statement> scan =
        prepare(store->db_.get(), name, "INSERT INTO scans (started_ms) VALUES (?)");
    Result<Statement> update =
        prepare(store->db_.get(), name, "UPDATE scans SET ended_ms = ?, ending = ? WHERE id = ?");
    if (!slot) {
        return slot.status();
    }
    if (!scan) {
        return scan.status();
    }
    if (!update) {
        return update.status();
    }
    store->insertSlot_ = std::move(*slot);
    store->insertScan_ = std::move(*scan);
    store->updateScan_ = std::move(*update);
    return store;
}

// The new row has ended_ms and ending NULL until endScan fills them in. The returned id is the
// row's primary key, which slots refer to by foreign key.
Result<std::int64_t> HistoryStore::beginScan(UtcTime start) {
    sqlite3_stmt* s = insertScan_.get();
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, start.unix_ms);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot record the scan", rc, db_.get());
    }
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_.get()));
}

Status HistoryStore::endScan(std::int64_t scanId, UtcTime end, ScanEnding ending) {
    sqlite3_stmt* s = updateScan_.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, end.unix_ms);
    sqlite3_bind_text(s, 2, endingText(ending), -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 3, scanId);
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot record the scan's end", rc, db_.get());
    }
    return Status::success();
}

// Leaves transactions to its callers: alone, the INSERT commits by itself; inside recordSlots it
// joins the open one. The trigger that sums up hours and days runs within the same step.
Status HistoryStore::insert(const SlotRecord& slot) {
    sqlite3_stmt* s = insertSlot_.get();
    sqlite3_reset(s);
    // A reset keeps the old bindings. Without this line, a slot with no noise reply that follows
    // one with N = 5 would be stored with that 5.
    sqlite3_clear_bindings(s);
    sqlite3_bind_int64(s, 1, slot.scanId);
    sqlite3_bind_int64(s, 2, slot.slotStart.unix_ms);
    sqlite3_bind_int64(s, 3, slot.reading.unix_ms);
    sqlite3_bind_int64(s, 4, slot.band_hz);
    sqlite3_bind_int(s, 5, slot.beacon);
    bindText(s, 6, slot.callsign);
    bindText(s, 7, slot.location);
    sqlite3_bind_int(s, 8, slot.signal);
    if (slot.noise) {
        sqlite3_bind_int(s, 9, *slot.noise);
    }
    bindText(s, 10, slot.link);
    if (slot.clock) {
        sqlite3_bind_int(s, 11, slot.clock->synchronised ? 1 : 0);
        sqlite3_bind_int64(s, 12, slot.clock->estimatedError_us);
        sqlite3_bind_int64(s, 13, slot.clock->maximumError_us);
    }
    // Unbound parameters stay NULL: no audio, or no S/N when not heard.
    if (slot.audio) {
        const SlotAudio& a = *slot.audio;
        sqlite3_bind_int(s, 14, a.heard ? 1 : 0);
        sqlite3_bind_double(s, 15, a.confidence);
        if (a.snr2500_db) {
            sqlite3_bind_double(s, 16, *a.snr2500_db);
        }
        if (a.snrDetector_db) {
            sqlite3_bind_double(s, 17, *a.snrDetector_db);
        }
        sqlite3_bind_int(s, 18, a.steps);
        sqlite3_bind_double(s, 19, a.offset_ms);
        sqlite3_bind_int(s, 20, a.wrongStation ? 1 : 0);
        if (a.identifiedBeacon) {
            sqlite3_bind_int(s, 21, *a.identifiedBeacon);
        }
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot record the slot", rc, db_.get());
    }
    return Status::success();
}

Status HistoryStore::recordSlot(const SlotRecord& slot) {
    // A lone INSERT outside BEGIN is its own transaction.
    return insert(slot);
}

// All rows or none: the first failing row undoes those before it. IMMEDIATE takes the write lock
// at once, so waiting for another writer happens before the first row and not halfway through.
Status HistoryStore::recordSlots(std::span<const SlotRecord> slots) {
    if (Status s = execute(db_.get(), name_, "cannot record the slots", "BEGIN IMMEDIATE"); !s) {
        return s;
    }
    for (const SlotRecord& slot : slots) {
        if (Status s = insert(slot); !s) {
            // The rollback's own result is ignored: the caller needs the insert's failure, and
            // SQLite may already have rolled back by itself, as it can on a full disk.
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return s;
        }
    }
    return execute(db_.get(), name_, "cannot record the slots", "COMMIT");
}

}  // namespace beacons::history
