#pragma once
// Small owners for the SQLite C handles, and the one place that turns an
// SQLite result code into a line a user understands.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/common/status.h"

namespace beacons::history {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// "the database is locked by another program", "the disk is full", ...
std::string describeSqliteFailure(int code, sqlite3* db);

// "<name>: <doing>: <what went wrong>"
Status sqliteFailure(std::string_view name, std::string_view doing, int code, sqlite3* db);

// Runs statements without results; the first failure comes back.
Status execute(sqlite3* db, std::string_view name, std::string_view doing, const char* sql);

Result<Statement> prepare(sqlite3* db, std::string_view name, const char* sql);

}  // namespace beacons::history
