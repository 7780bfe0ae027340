#pragma once
// Reads rigsim's command log of one scan and measures how far each command
// landed from its ideal moment: the tuning at the slot's start t, signal
// query q (1..10) at t + 3.0 + 0.1 (q - 1), the noise query at t + 8.0, with
// t = C + 190 (b - 1) + 10 (k - 1) (plus 10 s for every slot the scan has
// fallen behind), C the cycle start.

#include <string>
#include <vector>

namespace beacons::bench {

enum class CommandKind { Tuning, Signal, Noise };

struct CommandTiming {
    CommandKind kind = CommandKind::Signal;
    int slot = 0;           // 0..89
    double distance_s = 0;  // actual minus ideal
    // Actual minus the moment its own wait aimed at: for signal queries 2 to
    // 10 that is the previous query + 0.1 s (the mark is taken after each
    // send, so their lateness adds up in distance_s); otherwise distance_s.
    double waitError_s = 0;
};

struct ScanTiming {
    std::vector<CommandTiming> commands;
    int slots = 0;
    int lateSlots = 0;    // slots that began later than the on-time timetable
    std::string problem;  // empty when the log held a whole scan
};

// log: the text of rigsim's log (tab-separated, time of day first).
// Only tunings ("FA") and S-meter queries ("SM") count: Hamlib reads the
// frequency, mode and filter around its own calls, which the direct link
// never sends. slotLimit: the slots measured (a shorter window).
ScanTiming analyseScanLog(const std::string& log, int slotLimit = 90);

struct Spread {
    std::size_t count = 0;
    double median_s = 0;
    double p99_s = 0;
    double max_s = 0;
    double min_s = 0;
};

Spread spreadOf(std::vector<double> values);

}  // namespace beacons::bench
