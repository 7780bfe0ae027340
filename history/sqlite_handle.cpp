/*
 * Runs SQL for the history and turns a failing SQLite result code into one line of name, action
 * and reason, with SQLite's own message where no fixed text fits.
 */
#include "history/sqlite_handle.h"

namespace beacons::history {

std::string describeSqliteFailure(int code, sqlite3* db) {
    // The low byte is the primary code. An extended code such as 1544 (a read-only directory) is 6
    // * 256 + 8, and 8 is SQLITE_READONLY.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the database is locked by another program";
        case SQLITE_READONLY:
            return "the file is read-only";
        case SQLITE_NOTADB:
            return "not an SQLite database";
        case SQLITE_CORRUPT:
            return "the database is damaged";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return "permission denied";
        case SQLITE_CANTOPEN:
            return "cannot open the file (" + std::string(db ? sqlite3_errmsg(db) : "") + ")";
        case SQLITE_IOERR:
            return "input/output error";
        default:
            return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
}

Status sqliteFailure(std::string_view name, std::string_view doing, int code, sqlite3* db) {
    return Status::failure(std::string(name) + ": " + std::string(doing) + ": " +
                           describeSqliteFailure(code, db));
}

// SQL with several statements stops at the first that fails; the earlier ones stay in effect
// unless the caller rolls back a transaction around them.
Status execute(sqlite3* db, std::string_view name, std::string_view doing, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return sqliteFailure(name, doing, rc, db);
    }
    return Status::success();
}

Result<Statement> prepare(sqlite3* db, std::string_view name, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    // The flag tells SQLite that the statement will be kept and reused for long.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) {
        return sqliteFailure(name, "cannot read the history", rc, db);
    }
    return Statement(raw);
}

}  // namespace beacons::history
