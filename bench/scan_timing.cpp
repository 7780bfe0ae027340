// bench_scan: one whole real-time scan of beacons against rigsim (about 16
// minutes), then the timing of every command from rigsim's log, the
// scanner's CPU time over wall time and its peak resident memory.
//
//   bench_scan [--bin DIR] [--work DIR]    run the scan and report
//   bench_scan --analyse LOG               report on an existing rigsim log

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/scan_log_analysis.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace beacons::bench;

constexpr double maxDistanceTarget_ms = 2.0;
constexpr double cpuShareTarget_percent = 0.5;
constexpr double peakMemoryTarget_mib = 8.0;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// COM1, antenna 1, 200 Hz, screen + printout + file, no clock step.
std::string parameterFile() {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "\"BCN%02d \",\"Place %-8d\"\r\n", k, k);
        text += line;
    }
    for (const char* f : {"14100000", "18110000", "21150000", "24930000", "28200000"})
        text += "\"" + std::string(f) + "\"\r\n";
    for (const char* s : {"1", "1", "200", "7", "0", "0", "0", "0", "0", "0"})
        text += "\"" + std::string(s) + "\"\r\n";
    return text;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const fs::path& out) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out.string() + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct ChildUsage {
    int status = -1;
    double wall_s = 0;
    double cpu_s = 0;
    long peakRss_KiB = 0;
};

// Runs the scan; false with a message on stderr when it could not.
bool runScan(const fs::path& bin, const fs::path& work, ChildUsage& usage) {
    fs::create_directories(work / "A");
    fs::create_directories(work / "C");
    std::ofstream(work / "C" / "BEACON.PAR", std::ios::binary) << parameterFile();
    fs::remove(work / "path");
    const pid_t rigsim = spawn({(bin / "rigsim").string(), "--path-file", (work / "path").string(),
                                "--log", (work / "rigsim.log").string()},
                               {}, work / "rigsim.out");
    if (rigsim < 0) {
        std::fprintf(stderr, "bench_scan: cannot start %s\n", (bin / "rigsim").c_str());
        return false;
    }
    for (int i = 0; i < 500 && readFile(work / "path").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string device = readFile(work / "path");
    while (!device.empty() && (device.back() == '\n' || device.back() == '\r'))
        device.pop_back();
    if (device.empty()) {
        std::fprintf(stderr, "bench_scan: rigsim gave no device path\n");
        kill(rigsim, SIGTERM);
        waitpid(rigsim, nullptr, 0);
        return false;
    }
    std::fprintf(stderr, "bench_scan: scanning against %s; this takes about 16 minutes\n",
                 device.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t scanner =
        spawn({(bin / "beacons").string()},
              {"BEACONS_A=" + (work / "A").string(), "BEACONS_C=" + (work / "C").string(),
               "BEACONS_COM1=" + device, "BEACONS_LPT1=" + (work / "printout.txt").string()},
              work / "screen.txt");
    bool ran = scanner > 0;
    if (ran) {
        rusage ru{};
        int status = 0;
        wait4(scanner, &status, 0, &ru);
        usage.wall_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usage.cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
        usage.peakRss_KiB = ru.ru_maxrss;
    }
    kill(rigsim, SIGTERM);
    waitpid(rigsim, nullptr, 0);
    return ran;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

enum class Measure { FromTimetable, FromOwnWait };

void printSpread(const char* name, const std::vector<CommandTiming>& commands, bool all,
                 CommandKind kind, Measure measure = Measure::FromTimetable) {
    std::vector<double> distances_ms;
    double earliest_ms = 1e9;
    for (const auto& c : commands) {
        if (all || c.kind == kind) {
            const double d_s = measure == Measure::FromTimetable ? c.distance_s : c.waitError_s;
            distances_ms.push_back(std::fabs(d_s) * 1000);
            earliest_ms = std::min(earliest_ms, d_s * 1000);
        }
    }
    const Spread s = spreadOf(distances_ms);
    std::printf("| %-14s | %5zu | %8.3f | %8.3f | %8.3f | %+9.3f |\n", name, s.count, s.median_s,
                s.p99_s, s.max_s, earliest_ms);
}

int report(const std::string& log, const ChildUsage* usage) {
    const ScanTiming timing = analyseScanLog(log);
    if (!timing.problem.empty())
        std::printf("warning: %s\n", timing.problem.c_str());
    std::printf(
        "distance of each command from its ideal moment, ms (|actual - ideal|;\n"
        "earliest is the signed smallest actual - ideal, negative would be early)\n\n");
    std::printf("| command        | count |   median |      p99 |      max |  earliest |\n");
    std::printf("|----------------|-------|----------|----------|----------|-----------|\n");
    printSpread("tuning", timing.commands, false, CommandKind::Tuning);
    printSpread("signal queries", timing.commands, false, CommandKind::Signal);
    printSpread("noise query", timing.commands, false, CommandKind::Noise);
    printSpread("all", timing.commands, true, CommandKind::Signal);
    std::printf(
        "\nsignal queries against their own wait (query 1: t + 3.0 s; queries 2 to 10: the "
        "previous\nquery + 0.1 s), ms; a log stamp that came late makes the next query look "
        "early\n\n");
    std::printf("| command        | count |   median |      p99 |      max |  earliest |\n");
    std::printf("|----------------|-------|----------|----------|----------|-----------|\n");
    printSpread("signal queries", timing.commands, false, CommandKind::Signal,
                Measure::FromOwnWait);
    double max_ms = 0;
    std::size_t over = 0;
    for (const auto& c : timing.commands) {
        max_ms = std::max(max_ms, std::fabs(c.distance_s) * 1000);
        over += std::fabs(c.distance_s) * 1000 > maxDistanceTarget_ms ? 1 : 0;
    }
    std::printf("\ncommands more than %.1f ms from their moment: %zu of %zu\n",
                maxDistanceTarget_ms, over, timing.commands.size());
    std::printf("\nslots: %d, late: %d (%.1f %%)\n", timing.slots, timing.lateSlots,
                timing.slots ? 100.0 * timing.lateSlots / timing.slots : 0.0);
    std::printf("max distance %.3f ms (target <= %.1f ms: %s)\n", max_ms, maxDistanceTarget_ms,
                verdict(max_ms <= maxDistanceTarget_ms));
    if (usage) {
        const double share = 100.0 * usage->cpu_s / usage->wall_s;
        const double peak_mib = static_cast<double>(usage->peakRss_KiB) / 1024;
        std::printf(
            "scanner exit status %d, wall %.1f s, CPU %.3f s = %.4f %% (target <= %.1f %%: %s)\n",
            usage->status, usage->wall_s, usage->cpu_s, share, cpuShareTarget_percent,
            verdict(share <= cpuShareTarget_percent));
        std::printf("peak resident memory %.2f MiB (target <= %.0f MiB: %s)\n", peak_mib,
                    peakMemoryTarget_mib, verdict(peak_mib <= peakMemoryTarget_mib));
    }
    return timing.problem.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path bin = BEACONS_BENCH_BIN_DIR;
    fs::path work = fs::temp_directory_path() / ("beacons-bench-" + std::to_string(getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--analyse" && i + 1 < argc)
            return report(readFile(argv[++i]), nullptr);
        if (arg == "--bin" && i + 1 < argc)
            bin = argv[++i];
        else if (arg == "--work" && i + 1 < argc)
            work = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_scan [--bin DIR] [--work DIR] | --analyse LOG\n");
            return 2;
        }
    }
    ChildUsage usage;
    if (!runScan(bin, work, usage))
        return 1;
    std::printf("work folder: %s\n\n", work.c_str());
    return report(readFile(work / "rigsim.log"), &usage);
}
