// bench_scan: whole real-time scans of beacons against rigsim (about 16
// minutes), on the direct link and through rigctld at once, then for each
// the timing of every command from rigsim's log, the scanner's CPU time
// over wall time and its peak resident memory.
//
//   bench_scan [--bin DIR] [--work DIR] [--link direct|rigctld|both]
//              [--slots N] [--faketime] [--port PORT]    run the scans and report
//   bench_scan [--slots N] --analyse LOG                  report on a rigsim log
//
// --slots N ends the scans after their first N slots; --faketime shifts the
// clock (libfaketime, real rate) to 20 s before a cycle start.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    for (const char* f : {"14100000", "18110000", "21150000", "24930000", "28200000"}) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {"1", "1", "200", "7", "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const fs::path& out) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out.string() + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct ChildUsage {
    int status = -1;
    double wall_s = 0;
    double cpu_s = 0;
    long peakRss_KiB = 0;
};

enum class LinkKind { Direct, Rigctld };

struct RunOptions {
    fs::path bin;
    fs::path work;
    int slots = 90;      // the measured window: the first slots of the scan
    bool faked = false;  // libfaketime shifts the clock to just before a cycle start
    int rigctldPort = 4532;
};

// One scanner with its rigsim (and for the rigctld link the rigctld between
// them) in work/<link>/.
struct LinkRun {
    LinkKind kind = LinkKind::Direct;
    fs::path dir;
    pid_t rigsim = -1;
    pid_t rigctld = -1;
    pid_t scanner = -1;
    std::chrono::steady_clock::time_point start;
    ChildUsage usage;
};

const char* linkName(LinkKind kind) {
    return kind == LinkKind::Direct ? "direct" : "rigctld";
}

// Hamlib's model for the transceiver the scanner expects, as rigsim plays it.
constexpr const char* rigsimHamlibModel = "2010";

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

constexpr const char* libfaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// The environment that shifts a child's clock by libfaketime's offset (none:
// the real clock). Preloaded directly, not through the faketime wrapper, so
// that the child's own process id, CPU time and memory are measured.
std::vector<std::string> fakedClock(const std::string& offset, std::vector<std::string> env = {}) {
    if (!offset.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + libfaketime);
        env.push_back("FAKETIME=" + offset);
    }
    return env;
}

// S-meter queries in rigsim's log (the command is the second field).
int countMeterQueries(const std::string& log) {
    std::istringstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        count += tab != std::string::npos && line.compare(tab + 1, 2, "SM") == 0 ? 1 : 0;
    }
    return count;
}

void stop(pid_t& pid, int signal) {
    if (pid <= 0) {
        return;
    }
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Starts rigsim (and rigctld) for one link; false with a message on stderr.
bool startLink(const RunOptions& options, const std::string& offset, LinkRun& run) {
    fs::create_directories(run.dir / "A");
    fs::create_directories(run.dir / "C");
    std::ofstream(run.dir / "C" / "BEACON.PAR", std::ios::binary) << parameterFile();
    fs::remove(run.dir / "path");
    run.rigsim = spawn({(options.bin / "rigsim").string(), "--path-file",
                        (run.dir / "path").string(), "--log", (run.dir / "rigsim.log").string()},
                       fakedClock(offset), run.dir / "rigsim.out");
    if (run.rigsim < 0) {
        std::fprintf(stderr, "bench_scan: cannot start %s\n", (options.bin / "rigsim").c_str());
        return false;
    }
    for (int i = 0; i < 500 && readFile(run.dir / "path").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string device = trimmed(readFile(run.dir / "path"));
    if (device.empty()) {
        std::fprintf(stderr, "bench_scan: rigsim gave no device path\n");
        return false;
    }
    if (run.kind == LinkKind::Rigctld) {
        // rigctld keeps the real clock: it stamps nothing that is measured.
        const std::string port = std::to_string(options.rigctldPort);
        run.rigctld = spawn({"/usr/bin/rigctld", "-m", rigsimHamlibModel, "-r", device, "-T",
                             "127.0.0.1", "-t", port},
                            {}, run.dir / "rigctld.out");
        if (run.rigctld < 0) {
            std::fprintf(stderr, "bench_scan: cannot start /usr/bin/rigctld\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::string com1 = run.kind == LinkKind::Direct
                                 ? device
                                 : "rigctld:127.0.0.1:" + std::to_string(options.rigctldPort);
    run.start = std::chrono::steady_clock::now();
    run.scanner =
        spawn({(options.bin / "beacons").string()},
              fakedClock(offset, {"BEACONS_A=" + (run.dir / "A").string(),
                                  "BEACONS_C=" + (run.dir / "C").string(), "BEACONS_COM1=" + com1,
                                  "BEACONS_LPT1=" + (run.dir / "printout.txt").string(),
                                  "BEACONS_HISTORY=" + (run.dir / "history.sqlite").string()}),
              run.dir / "screen.txt");
    if (run.scanner < 0) {
        std::fprintf(stderr, "bench_scan: cannot start %s\n", (options.bin / "beacons").c_str());
        return false;
    }
    return true;
}

// Waits for the scanner's end, or ends it once the window's slots are in
// rigsim's log (the noise query of the last slot measured).
void finishLink(const RunOptions& options, LinkRun& run) {
    const int wanted = options.slots * 11;
    rusage ru{};
    int status = 0;
    for (;;) {
        const pid_t done = wait4(run.scanner, &status, WNOHANG, &ru);
        if (done == run.scanner) {
            break;
        }
        if (options.slots < 90 && countMeterQueries(readFile(run.dir / "rigsim.log")) >= wanted) {
            kill(run.scanner, SIGTERM);
            wait4(run.scanner, &status, 0, &ru);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    run.usage.wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count();
    run.usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.usage.cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    run.usage.peakRss_KiB = ru.ru_maxrss;
    run.scanner = -1;
    // rigctld finishes its clients' sessions before it heeds SIGTERM.
    stop(run.rigctld, SIGKILL);
    stop(run.rigsim, SIGTERM);
}

// The offset that puts the faked clock 20 s before the next cycle start (the
// identification through Hamlib takes a few seconds), or none.
std::string clockOffset(bool faked) {
    if (!faked) {
        return {};
    }
    const long now_s = static_cast<long>(std::time(nullptr));
    long ahead_s = 180 - now_s % 180 - 20;
    if (ahead_s < 0) {
        ahead_s += 180;
    }
    return "+" + std::to_string(ahead_s) + "s";
}

// Runs both links side by side, each against its own rigsim, so that both
// see the same machine at the same time.
bool runScans(const RunOptions& options, std::vector<LinkRun>& runs) {
    const std::string offset = clockOffset(options.faked);
    bool started = true;
    for (LinkRun& run : runs) {
        run.dir = options.work / linkName(run.kind);
        started = started && startLink(options, offset, run);
    }
    if (started) {
        const double window_min =
            options.slots >= 90 ? 15.7
                                : (190.0 * (options.slots / 18) + 10.0 * (options.slots % 18)) / 60;
        std::fprintf(stderr, "bench_scan: %zu scan(s) at once, %d slots (about %.1f minutes%s)\n",
                     runs.size(), options.slots, window_min,
                     offset.empty() ? ", after the wait for the next cycle start" : "");
    }
    for (LinkRun& run : runs) {
        if (run.scanner > 0) {
            finishLink(options, run);
        }
        stop(run.rigctld, SIGKILL);
        stop(run.rigsim, SIGTERM);
    }
    return started;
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

int report(const std::string& log, const ChildUsage* usage, int slots = 90) {
    const ScanTiming timing = analyseScanLog(log, slots);
    if (!timing.problem.empty()) {
        std::printf("warning: %s\n", timing.problem.c_str());
    }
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
    RunOptions options;
    options.bin = BEACONS_BENCH_BIN_DIR;
    options.work = fs::temp_directory_path() / ("beacons-bench-" + std::to_string(getpid()));
    std::vector<LinkKind> links = {LinkKind::Direct, LinkKind::Rigctld};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--analyse" && hasValue) {
            return report(readFile(argv[++i]), nullptr, options.slots);
        }
        if (arg == "--bin" && hasValue) {
            options.bin = argv[++i];
        } else if (arg == "--work" && hasValue) {
            options.work = argv[++i];
        } else if (arg == "--slots" && hasValue) {
            options.slots = std::clamp(std::atoi(argv[++i]), 1, 90);
        } else if (arg == "--port" && hasValue) {
            options.rigctldPort = std::atoi(argv[++i]);
        } else if (arg == "--faketime") {
            options.faked = true;
        } else if (arg == "--link" && hasValue) {
            const std::string which = argv[++i];
            links = which == "direct"    ? std::vector<LinkKind>{LinkKind::Direct}
                    : which == "rigctld" ? std::vector<LinkKind>{LinkKind::Rigctld}
                                         : links;
        } else {
            std::fprintf(stderr,
                         "usage: bench_scan [--bin DIR] [--work DIR] [--slots N] [--faketime]\n"
                         "                  [--link direct|rigctld|both] [--port PORT]\n"
                         "       bench_scan [--slots N] --analyse LOG\n");
            return 2;
        }
    }
    std::vector<LinkRun> runs;
    for (LinkKind kind : links) {
        runs.emplace_back();
        runs.back().kind = kind;
    }
    if (!runScans(options, runs)) {
        return 1;
    }
    std::printf("work folder: %s\n", options.work.c_str());
    int status = 0;
    for (const LinkRun& run : runs) {
        std::printf("\n## %s link\n\n", linkName(run.kind));
        status |= report(readFile(run.dir / "rigsim.log"), &run.usage, options.slots);
    }
    return status;
}
