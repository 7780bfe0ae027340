// What a user meets when the history cannot be opened or written: one line
// that names the file and says why, and a file left as it was.

#include <gtest/gtest.h>

#include "history/history_reader.h"
#include "history/history_store.h"
#include "tests/history/history_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_files.h"

namespace beacons::history {
namespace {

using namespace historytest;
using testing::SmallDisk;

// Brings a history file into a state that HistoryStore cannot use, by wrong content, a lock, a
// read-only place or no room left, and checks the refusal and what is on disk afterwards. The
// opening tests prepare the file first and then expect HistoryStore::open to fail. The two
// full-file tests share a path: fillUntilFull records bigSlot rows until one fails and hands back
// the count and the message, the store is closed, and expectIntactAfterFull compares the file with
// that count over a connection of its own.
TEST(HistoryOpening, RefusesWhatItCannotUseWithOneClearLine) {
    struct Case {
        // Also a key: the loop below compares it with "folder in the way" twice, so that text must
        // change in all three places together.
        const char* what;
        std::function<void(const std::filesystem::path&)> prepare;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const auto& f) { testing::writeBytes(f, std::string(4096, 'x')); },
         "not an SQLite database"},
        {"someone else's database", [](const auto& f) { runSql(f, "CREATE TABLE t (x)"); },
         "an SQLite database, but not a beacons history"},
        {"newer schema",
         [](const auto& f) {
             // Opening makes a valid file at the current schema, and the store is closed again
             // before the version is raised. A failed ASSERT here leaves only the lambda, not the
             // test.
             ASSERT_TRUE(HistoryStore::open(f).ok());
             ASSERT_TRUE(runSql(f, "UPDATE schema_version SET version = 7"));
         },
         "written by a newer version of beacons (schema 7, this one knows up to 3)"},
        {"folder in the way", [](const auto& f) { testing::writeBytes(f.parent_path(), "x"); },
         "cannot create its folder"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir("history");
        std::filesystem::path file = dir / "h.sqlite";
        if (std::string(c.what) == "folder in the way") {
            // The parent must be a name not yet taken, since prepare puts a plain file there; in
            // the other cases the parent is the temporary folder itself.
            file = dir / "blocked" / "h.sqlite";
        }
        c.prepare(file);
        const std::string before = testing::readBytes(file);  // compared, never printed
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_FALSE(store.ok()) << c.what;
        // Position 0: the message has to begin with the path, not merely contain it.
        EXPECT_EQ(store.message().find(file.string() + ": "), 0u) << store.message();
        EXPECT_NE(store.message().find(c.expected), std::string::npos) << store.message();
        EXPECT_EQ(store.message().find('\n'), std::string::npos);
        EXPECT_TRUE(testing::readBytes(file) == before) << c.what << ": the file was changed";
        // With its folder blocked there is no file for a reader to judge.
        if (std::string(c.what) != "folder in the way") {
            Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
            ASSERT_FALSE(reader.ok()) << c.what;
            EXPECT_NE(reader.message().find(c.expected), std::string::npos) << reader.message();
        }
    }
}

TEST(HistoryOpening, ALockedFileIsNamedAsLocked) {
    testing::TempDir dir("history");
    const auto file = dir / "h.sqlite";
    ASSERT_TRUE(HistoryStore::open(file).ok());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // A rollback-journal file whose writer holds it exclusively, as an old
    // tool or a long sqlite3 shell session might.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // A short wait keeps the test quick, as the lock is not released until after the checks.
    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file, {.busyTimeout_ms = 50});
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.message().find("the database is locked by another program"), std::string::npos)
        << store.message();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The refusal must not outlast the lock: the same file opens once the other program has let
    // go.
    EXPECT_TRUE(HistoryStore::open(file).ok());
}

TEST(HistoryOpening, AReadOnlyFileIsNamedAsReadOnly) {
    testing::TempDir dir("history");
    SmallDisk disk(dir / "disk", "size=1m");
    // Two ways lead to a read-only file: a small disk remounted read-only, or the file's mode. The
    // mode does not stop root, so root without a mount has neither.
    if (!disk.mounted() && ::geteuid() == 0) {
        GTEST_SKIP() << "root ignores file modes and no tmpfs can be mounted here";
    }
    const auto file = disk.mounted() ? dir / "disk" / "h.sqlite" : dir / "h.sqlite";
    {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_TRUE(store.ok()) << store.message();
        // The store is closed at the end of this block, because a file system with a file open for
        // writing cannot be remounted read-only.
        ASSERT_TRUE((*store)->beginScan({fixtureStart_ms}).ok());
        ASSERT_TRUE((*store)->recordSlot(fixtureSlot(1, 0)).ok());
    }
    if (disk.mounted()) {
        ASSERT_TRUE(disk.remountReadOnly());
    } else {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    }
    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.message().find("read-only"), std::string::npos) << store.message();
}

SlotRecord bigSlot(std::int64_t scanId, int i) {
    SlotRecord slot = fixtureSlot(scanId, i);
    slot.location = std::string(300, 'L') + std::to_string(i);  // fills pages fast
    return slot;
}

// Writes slots until one fails; the count of those that were recorded.
int fillUntilFull(HistoryStore& store, std::string& failure) {
    // Starting a scan writes too, so it can be what meets the full disk; then no slot was recorded
    // and the count is 0.
    Result<std::int64_t> scan = store.beginScan({fixtureStart_ms});
    if (!scan) {
        failure = scan.message();
        return 0;
    }
    // The bound ends the loop if no write ever fails. The -1 returned then fails the callers'
    // check for more than 5 rows.
    for (int i = 0; i < 1'000'000; ++i) {
        if (Status s = store.recordSlot(bigSlot(*scan, i)); !s) {
            failure = s.message();
            // Rows 0 to i - 1 went in, so a failure at i = 40 means 40 recorded.
            return i;
        }
    }
    return -1;
}

// Call this once the store is closed. Row ids start at 1, so a count and a highest id that both
// equal the recorded number leave no gap and no trace of the failed slot.
void expectIntactAfterFull(const std::filesystem::path& file, int recorded,
                           const std::string& failure) {
    EXPECT_NE(failure.find("cannot record the slot: the disk is full"), std::string::npos)
        << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    EXPECT_EQ(queryText(file, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryText(file, "SELECT count(*) FROM slots"), std::to_string(recorded));
    EXPECT_EQ(queryText(file, "SELECT max(id) FROM slots"), std::to_string(recorded));
}

TEST(HistoryFull, AFileAtItsSizeCapKeepsTheEarlierRows) {
    testing::TempDir dir("history");
    const auto file = dir / "h.sqlite";
    ASSERT_TRUE(HistoryStore::open(file).ok());
    // The first open has laid down the empty schema, so the cap leaves 8 pages for rows whatever
    // size the schema has.
    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(
        file, {.maxPageCount = std::stoi(queryText(file, "PRAGMA page_count")) + 8});
    ASSERT_TRUE(store.ok()) << store.message();
    std::string failure;
    const int recorded = fillUntilFull(**store, failure);
    ASSERT_GT(recorded, 5);
    // The store goes on answering, and the next slot fails the same way.
    EXPECT_FALSE((*store)->recordSlot(bigSlot(1, recorded)).ok());
    store.value().reset();
    expectIntactAfterFull(file, recorded, failure);
}

TEST(HistoryFull, AFullDiskKeepsTheEarlierRows) {
    testing::TempDir dir("history");
    SmallDisk disk(dir / "disk", "size=256k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here; the size-cap test covers the path";
    }
    const auto file = dir / "disk" / "h.sqlite";
    std::string failure;
    // Declared outside the block because the checks run after the store in it has closed.
    int recorded = 0;
    {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_TRUE(store.ok()) << store.message();
        recorded = fillUntilFull(**store, failure);
        ASSERT_GT(recorded, 5);
    }
    expectIntactAfterFull(file, recorded, failure);
}

}  // namespace
}  // namespace beacons::history
