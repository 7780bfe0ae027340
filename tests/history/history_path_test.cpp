// Where the history file goes, from the environment.

#include "history/history_path.h"

#include <gtest/gtest.h>

namespace beacons::history {
namespace {

// Feeds made-up environments to historyLocation and checks the three possible outcomes: a path,
// history switched off, or an error. BEACONS_HISTORY is decisive when set, even to an empty text,
// which means off; next comes an absolute XDG_DATA_HOME, then HOME.
TEST(HistoryPath, FollowsTheEnvironment) {
    using Env = std::map<std::string, std::string>;
    const struct {
        Env env;
        // False only when no variable gives a place; history switched off is still a success, with
        // enabled false and an empty path.
        bool ok;
        bool enabled;
        const char* path;
    } cases[] = {
        {{{"HOME", "/home/op"}}, true, true, "/home/op/.local/share/beacons/history.sqlite"},
        {{{"HOME", "/home/op"}, {"XDG_DATA_HOME", "/data"}},
         true,
         true,
         "/data/beacons/history.sqlite"},
        // A relative XDG_DATA_HOME is not valid and falls back to HOME.
        {{{"HOME", "/home/op"}, {"XDG_DATA_HOME", "data"}},
         true,
         true,
         "/home/op/.local/share/beacons/history.sqlite"},
        {{{"HOME", "/home/op"}, {"XDG_DATA_HOME", ""}},
         true,
         true,
         "/home/op/.local/share/beacons/history.sqlite"},
        {{{"HOME", "/home/op"}, {"BEACONS_HISTORY", "/tmp/h.sqlite"}}, true, true, "/tmp/h.sqlite"},
        {{{"HOME", "/home/op"}, {"XDG_DATA_HOME", "/data"}, {"BEACONS_HISTORY", ""}},
         true,
         false,
         ""},
        {{{"BEACONS_HISTORY", ""}}, true, false, ""},
        {{}, false, false, ""},
    };
    for (const auto& c : cases) {
        const Result<HistoryLocation> where = historyLocation(Environment::fromMap(c.env));
        ASSERT_EQ(where.ok(), c.ok) << c.path;
        if (!where) {
            // The message has to name the variable with which the user can choose a file.
            EXPECT_NE(where.message().find("BEACONS_HISTORY"), std::string::npos);
            // A failed result holds no location to compare.
            continue;
        }
        EXPECT_EQ(where.value().enabled, c.enabled) << c.path;
        EXPECT_EQ(where.value().path.string(), c.path);
    }
}

}  // namespace
}  // namespace beacons::history
