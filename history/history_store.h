#pragma once
// The scanner's side of the history: open (creating or migrating the file),
// one row per slot in its own transaction, and the scans' start and end.
// WAL mode, so beaconview reads while the scanner writes; a killed writer
// loses at most the slot it was writing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "history/slot_record.h"
#include "history/sqlite_handle.h"
#include "platform/common/status.h"

namespace beacons::history {

struct StoreOptions {
    int busyTimeout_ms = 2000;          // another writer's transaction may hold the file that long
    std::optional<int> maxPageCount{};  // a cap on the file's size, in pages
};

class HistoryStore {
  public:
    // Every failure is one line naming the file: locked, read-only, not a
    // database, from a newer schema, no room to create it.
    static Result<std::unique_ptr<HistoryStore>> open(const std::filesystem::path& path,
                                                      const StoreOptions& options = {});

    Result<std::int64_t> beginScan(UtcTime start);
    Status endScan(std::int64_t scanId, UtcTime end, ScanEnding ending);

    // One transaction: the row is there whole or not at all.
    Status recordSlot(const SlotRecord& slot);
    // Many rows in one transaction: imports and the benchmark's generated year.
    Status recordSlots(std::span<const SlotRecord> slots);

    const std::string& name() const { return name_; }

  private:
    HistoryStore(Database db, std::string name) : db_(std::move(db)), name_(std::move(name)) {}
    Status insert(const SlotRecord& slot);

    Database db_;
    std::string name_;
    Statement insertSlot_;
    Statement insertScan_;
    Statement updateScan_;
};

// Opens a file SQLite-wise with the pragmas the history wants; shared with
// the reader. readOnly never creates nor writes.
Result<Database> openDatabase(const std::filesystem::path& path, bool readOnly, int busyTimeout_ms);

}  // namespace beacons::history
