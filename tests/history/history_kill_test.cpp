// A writer killed with SIGKILL at random moments: the file passes SQLite's
// integrity check, holds every slot the writer had reported committed, and
// no row is half written or mixed with another.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "history/history_reader.h"
#include "history/history_store.h"
#include "tests/history/history_fixture.h"
#include "tests/support/temp_files.h"

namespace beacons::history {
namespace {

using namespace historytest;

// The child: appends fixture rows from `first` on, writing each committed
// row's number to the pipe. Never returns.
[[noreturn]] void writeForever(const std::filesystem::path& file, int first, int reportFd) {
    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
    if (!store) {
        ::_exit(3);
    }
    for (int i = first;; ++i) {
        SlotRecord slot = fixtureSlot(1, i);
        if (!(*store)->recordSlot(slot)) {
            ::_exit(4);
        }
        if (::write(reportFd, &i, sizeof i) != sizeof i) {
            ::_exit(5);
        }
    }
}

TEST(HistoryKill, KilledWritersLeaveWholeRowsOnly) {
    testing::TempDir dir("history");
    const auto file = dir / "h.sqlite";
    {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE((*store)->beginScan({fixtureStart_ms}).ok());
    }
    std::mt19937 random(std::random_device{}());
    int next = 0;
    for (int round = 0; round < 25; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            writeForever(file, next, fds[1]);
        }
        ::close(fds[1]);
        int committed = -1;
        int got = 0;
        // At least one row in, then a random number more (0 to 40) before the kill.
        const int extra = std::uniform_int_distribution<int>(0, 40)(random);
        for (int seen = 0; seen <= extra && ::read(fds[0], &got, sizeof got) == sizeof got;
             ++seen) {
            committed = got;
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(fds[0], &got, sizeof got) == sizeof got) {
            committed = got;
        }
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        ASSERT_GE(committed, next) << "round " << round;

        ASSERT_EQ(queryText(file, "PRAGMA integrity_check"), "ok") << "round " << round;
        Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
        ASSERT_TRUE(reader.ok()) << reader.message();
        int row = 0;
        Status walk = (*reader)->forEachSlot({}, [&](const SlotRecord& r) {
            const SlotRecord want = fixtureSlot(1, row);
            if (r.slotStart != want.slotStart || r.reading != want.reading ||
                r.band_hz != want.band_hz || r.beacon != want.beacon ||
                r.callsign != want.callsign || r.location != want.location ||
                r.signal != want.signal || r.noise != want.noise || r.link != want.link ||
                r.clock.has_value() != want.clock.has_value()) {
                return Status::failure("row " + std::to_string(row) + " is not as written");
            }
            ++row;
            return Status::success();
        });
        ASSERT_TRUE(walk.ok()) << walk.message();
        // Everything reported is there; at most the slot in progress beyond.
        ASSERT_GE(row, committed + 1);
        ASSERT_LE(row, committed + 2);
        next = row;
    }
}

}  // namespace
}  // namespace beacons::history
