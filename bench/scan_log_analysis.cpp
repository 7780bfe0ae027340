/*
 * Works out from a log of timed rig commands how punctual a scan was. The log's lines are put on
 * one running clock, thinned to tunings and meter queries, and cut into slots purely by order and
 * count, so one query too many or too few shifts all that follow. Each command is then compared
 * with the moment it was due. When the log falls short, a problem is set and the slots measured so
 * far remain.
 */
#include "bench/scan_log_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace beacons::bench {

namespace {

struct Line {
    double time_s = 0;
    std::string command;
};

// Time of day of each line, unwrapped across midnight.
std::vector<Line> readLines(const std::string& log) {
    std::vector<Line> lines;
    std::istringstream in(log);
    std::string text;
    double dayOffset_s = 0;
    double previous_s = -1;
    while (std::getline(in, text)) {
        int h = 0, m = 0;
        double s = 0;
        char command[128] = {};
        if (std::sscanf(text.c_str(), "%d:%d:%lf\t%127[^\t]", &h, &m, &s, command) != 4) {
            continue;
        }
        double t = h * 3600.0 + m * 60.0 + s;
        // Only a step back of more than half a day is taken for midnight: 23:59:58 followed by
        // 00:00:01 becomes 86401 s, while a line slightly out of order stays on its day.
        if (previous_s >= 0 && t + dayOffset_s < previous_s - 43200) {
            dayOffset_s += 86400;
        }
        t += dayOffset_s;
        previous_s = t;
        lines.push_back({t, command});
    }
    return lines;
}

bool isTuning(const std::string& command) {
    return command.rfind("FA", 0) == 0;
}

bool isMeterQuery(const std::string& command) {
    return command.rfind("SM", 0) == 0;
}

// The tunings and S-meter queries of the scan. A tuning is the first of a
// run of frequency commands (Hamlib reads the frequency before it sets it,
// and may read it back); of several tunings before a query only the last
// counts, so the identification's reads drop out.
std::vector<Line> timedCommands(const std::vector<Line>& all) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Line& line = all[i];
        // Meter queries before the first tuning are dropped, so a result that is not empty begins
        // with a tuning.
        if (isMeterQuery(line.command) && !lines.empty()) {
            lines.push_back(line);
        } else if (isTuning(line.command) && (i == 0 || !isTuning(all[i - 1].command))) {
            if (!lines.empty() && isTuning(lines.back().command)) {
                lines.back() = line;
            } else {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

}  // namespace

ScanTiming analyseScanLog(const std::string& log, int slotLimit) {
    ScanTiming timing;
    const std::vector<Line> lines = timedCommands(readLines(log));
    std::size_t i = 0;
    if (lines.empty()) {
        timing.problem = "no tuning command in the log";
        return timing;
    }
    const double cycleStart_s = std::floor(lines[i].time_s / 180) * 180;
    for (int slot = 0; slot < slotLimit && i < lines.size(); ++slot) {
        // A band takes 18 slots and the next begins one slot later in the cycle, hence 190 s: slot
        // 18 is due at 190 s and slot 19 at 200 s.
        const double onTime_s = cycleStart_s + 190.0 * (slot / 18) + 10.0 * (slot % 18);
        std::vector<CommandTiming> found;
        std::vector<double> at;
        if (slot % 18 == 0) {
            if (!isTuning(lines[i].command)) {
                timing.problem = "slot " + std::to_string(slot + 1) + ": no tuning";
                return timing;
            }
            found.push_back({CommandKind::Tuning, slot, 0});
            at.push_back(lines[i++].time_s);
        }
        // Signal and noise queries are the same command, so position tells them apart: ten for
        // signal, then one for noise.
        for (int q = 0; q < 11 && i < lines.size(); ++q) {
            found.push_back({q < 10 ? CommandKind::Signal : CommandKind::Noise, slot, 0});
            at.push_back(lines[i++].time_s);
        }
        if (found.size() < (slot % 18 == 0 ? 12u : 11u)) {
            timing.problem = "the log ends in slot " + std::to_string(slot + 1);
            return timing;
        }
        // The slot's own start: the boundary its first signal query follows.
        const std::size_t firstSignal = slot % 18 == 0 ? 1 : 0;
        // The first signal query is due 3 s into a slot, so 3 s are taken off and the rest is
        // rounded to the nearest 10 s: a query at 43383.2 s gives 43380.
        const double start_s = std::floor((at[firstSignal] - 3.0) / 10 + 0.5) * 10;
        if (start_s > onTime_s + 5) {
            ++timing.lateSlots;
        }
        for (std::size_t c = 0; c < found.size(); ++c) {
            double ideal_s = start_s;
            if (found[c].kind == CommandKind::Signal) {
                ideal_s = start_s + 3.0 + 0.1 * static_cast<double>(c - firstSignal);
            } else if (found[c].kind == CommandKind::Noise) {
                ideal_s = start_s + 8.0;
            }
            found[c].distance_s = at[c] - ideal_s;
            const bool chained = found[c].kind == CommandKind::Signal && c > firstSignal;
            // Later signal queries are measured from the one before plus 0.1 s, so a single late
            // query does not count against its successors. If the first is 0.2 s late and the
            // second follows 0.1 s after it, the second has a distance of 0.2 s but a wait error
            // of 0.
            found[c].waitError_s = chained ? at[c] - (at[c - 1] + 0.1) : found[c].distance_s;
            timing.commands.push_back(found[c]);
        }
        ++timing.slots;
    }
    if (timing.slots < slotLimit) {
        timing.problem = "only " + std::to_string(timing.slots) + " slots in the log";
    }
    return timing;
}

Spread spreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty()) {
        return spread;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, without interpolation: of 200 values, 0.99 gives index 197, the 198th
    // smallest.
    auto at = [&](double share) {
        const std::size_t index =
            static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())) - 1);
        return values[std::min(index, values.size() - 1)];
    };
    spread.count = values.size();
    spread.median_s = at(0.5);
    spread.p99_s = at(0.99);
    spread.max_s = values.back();
    spread.min_s = values.front();
    return spread;
}

}  // namespace beacons::bench
