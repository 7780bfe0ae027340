#pragma once
// The history file's layout and how an older file is brought up to date.
//
// Version 1: scans and slots. Version 2 adds the clock's state to each slot
// and a human-readable view with UTC time texts. Version 3 adds what the
// slot's audio said (heard, S/N, power steps, keying offset). A fresh file is created as
// version 1 and migrated, so the migration path runs on every new file.

#include <sqlite3.h>

#include <string_view>

#include "platform/common/status.h"

namespace beacons::history {

inline constexpr int currentSchemaVersion = 3;

// The version the file says it has; 0 for an empty file.
Result<int> schemaVersion(sqlite3* db, std::string_view name);

// Creates or migrates to the current version inside one transaction; a file
// written by a newer program is refused and left untouched.
Status bringSchemaUpToDate(sqlite3* db, std::string_view name);

// The refusal of a file from a newer program, shared with the reader.
Status newerSchemaRefusal(std::string_view name, int version);

}  // namespace beacons::history
