// Walks the system as a newcomer does, on a pseudo-terminal read back through
// libvterm, and says plainly what it did not see.
//
//   first_start_check journey DRIVES COMMAND...
//       COMMAND is the README's run command, started with its drives in the
//       fresh folder DRIVES: RIGSET comes up on the default beacon list, the
//       modify path is walked with Esc and, in the transceiver settings, with
//       Enter through every group (no time-synchronization item marked),
//       "SAVE AND SCAN" starts the simulated scan, and the saved file equals
//       the distribution's. The run's rigsim is running with RIGSET's COM1
//       on it, and is gone once the run ends.
//   first_start_check first-start RIGSET DISTRIBUTION
//       For an installed package on a fresh account: RIGSET copies the default
//       parameter file through its recovery path into ~/.local/share/beacons,
//       shows its menu, the modify path is walked as above and "SAVE ONLY"
//       leaves the distribution's file; a second start's "start of scan"
//       starts a simulated scan.

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace {

using beacons::testing::PtyOptions;
using beacons::testing::PtySession;
using beacons::testing::readBytes;

// Generous: the journey's run command may still be building.
constexpr int startTimeout_ms = 15 * 60 * 1000;
constexpr int stepTimeout_ms = 20000;

class Walk {
  public:
    explicit Walk(PtySession& session) : s_(session) {}

    bool see(const std::string& text, int timeout_ms = stepTimeout_ms) {
        if (s_.waitForText(text, timeout_ms)) {
            return true;
        }
        std::fprintf(stderr, "did not see \"%s\"; the screen shows:\n%s\n", text.c_str(),
                     s_.screen().c_str());
        return false;
    }
    // The simulated scan has begun once the scanner's first messages show.
    bool seeScanStart() { return see("transceiver identified") && see("synchronization"); }
    void key(VTermKey k) { s_.sendKey(k); }
    // Ends the scanner with Ctrl-C; the editor ends with it.
    bool stop() {
        s_.sendBytes("\x03");
        if (s_.waitForExit(stepTimeout_ms)) {
            return true;
        }
        std::fprintf(stderr, "the programs did not end after Ctrl-C\n");
        ::kill(s_.pid(), SIGKILL);
        return false;
    }

  private:
    PtySession& s_;
};

std::unique_ptr<PtySession> start(const std::vector<std::string>& argv,
                                  const std::map<std::string, std::string>& env) {
    PtyOptions options;
    options.argv = argv;
    options.env = env;
    std::string error;
    auto session = PtySession::spawn(options, &error);
    if (!session) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0].c_str(), error.c_str());
    }
    return session;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (!std::filesystem::exists(a)) {
        std::fprintf(stderr, "%s is missing\n", a.c_str());
        return false;
    }
    if (readBytes(a) != readBytes(b)) {
        std::fprintf(stderr, "%s differs from %s\n", a.c_str(), b.c_str());
        return false;
    }
    return true;
}

std::string firstLine(const std::filesystem::path& file) {
    std::string text = readBytes(file);
    return text.substr(0, text.find('\n'));
}

// The value of NAME in a running process's environment.
std::optional<std::string> environmentOf(int pid, const std::string& name) {
    const std::string all = readBytes("/proc/" + std::to_string(pid) + "/environ");
    const std::string key = name + "=";
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        if (all.compare(at, key.size(), key) == 0) {
            return all.substr(at + key.size(), end - at - key.size());
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The run command's rigsim: running, and the device that RIGSET (the run
// command's child) has as COM1. Its process id, or nothing when it is not so.
std::optional<int> emulatorOnCom1(const std::filesystem::path& drives, int runCommand) {
    const std::filesystem::path pidFile = drives / "rigsim.pid";
    const std::filesystem::path pathFile = drives / "rigsim.path";
    if (!std::filesystem::exists(pidFile) || !std::filesystem::exists(pathFile)) {
        std::fprintf(stderr, "the run command started no rigsim\n");
        return std::nullopt;
    }
    const int emulator = std::atoi(firstLine(pidFile).c_str());
    const std::string device = firstLine(pathFile);
    if (emulator <= 0 || ::kill(emulator, 0) != 0 || !std::filesystem::exists(device)) {
        std::fprintf(stderr, "rigsim (process %d, device %s) is not running\n", emulator,
                     device.c_str());
        return std::nullopt;
    }
    const std::string self = std::to_string(runCommand);
    // The run command's children: rigsim and RIGSET.
    std::istringstream children(readBytes("/proc/" + self + "/task/" + self + "/children"));
    std::optional<std::string> com1;
    for (int child = 0; children >> child;) {
        if (child != emulator) {
            com1 = environmentOf(child, "BEACONS_COM1");
        }
    }
    if (com1 != device) {
        std::fprintf(stderr, "RIGSET's COM1 is \"%s\", not rigsim's %s\n",
                     com1 ? com1->c_str() : "(unset)", device.c_str());
        return std::nullopt;
    }
    return emulator;
}

// The transceiver settings passed with Enter on every group and on " OK ",
// as a user who changes nothing does: the default clock method marks no item
// and must come out of the pass unchanged.
bool plainPassThroughSettings(Walk& w) {
    if (!(w.see("transceiver settings") && w.see("(•) SIM") && w.see("( ) DCF77-Time") &&
          w.see("( ) own method") && w.see("( ) phone or radio"))) {
        return false;
    }
    for (int control = 1; control <= 6; ++control) {
        w.key(VTERM_KEY_ENTER);
    }
    return w.see("SAVE PARAMETERS AND RUN SCAN");
}

// From the menu through the beacon list and frequencies (Esc), then the plain
// pass through the settings; ends on the save-or-scan question.
bool walkModifyPath(Walk& w) {
    w.key(VTERM_KEY_ENTER);
    bool ok = w.see("callsign and location of beacons") && w.see("4U1UN") && w.see("New York") &&
              w.see("YV5B") && w.see("Venezuela");
    if (ok) {
        w.key(VTERM_KEY_ESCAPE);
        ok = w.see("frequencies of the beacons") && w.see("14100000") && w.see("28200000");
    }
    if (ok) {
        w.key(VTERM_KEY_ESCAPE);
        ok = plainPassThroughSettings(w);
    }
    return ok;
}

bool journey(const std::filesystem::path& drives, const std::vector<std::string>& command) {
    std::filesystem::remove_all(drives);
    auto session = start(command, {{"BEACONS_RUN_DRIVES", drives.string()}});
    if (!session) {
        return false;
    }
    Walk w(*session);
    bool ok = w.see("new parameters or run ?", startTimeout_ms) && w.see("check/modify parameters");
    const std::optional<int> emulator = ok ? emulatorOnCom1(drives, session->pid()) : std::nullopt;
    ok = ok && emulator;
    ok = ok && walkModifyPath(w);
    if (ok) {
        w.key(VTERM_KEY_TAB);  // to "SAVE AND SCAN"
        w.key(VTERM_KEY_ENTER);
        ok = w.seeScanStart();
    }
    ok = w.stop() && ok;
    if (emulator && ::kill(*emulator, 0) == 0) {
        std::fprintf(stderr, "rigsim (process %d) still runs after the run command ended\n",
                     *emulator);
        ::kill(*emulator, SIGTERM);
        ok = false;
    }
    // Nothing was changed, so the saved file is the distribution's.
    return ok && sameFile(drives / "C" / "BEACON.PAR", drives / "A" / "BEACON.PAR");
}

bool firstStart(const std::string& rigset, const std::filesystem::path& distribution) {
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        std::fprintf(stderr, "HOME is not set\n");
        return false;
    }
    const std::filesystem::path data = std::filesystem::path(home) / ".local/share/beacons";
    if (std::filesystem::exists(data)) {
        std::fprintf(stderr, "%s exists already: not a fresh account\n", data.c_str());
        return false;
    }
    {
        auto session = start({rigset}, {});
        if (!session) {
            return false;
        }
        Walk w(*session);
        bool ok = w.see("new parameters or run ?") && walkModifyPath(w);
        if (ok) {
            w.key(VTERM_KEY_ENTER);  // SAVE ONLY
            ok = session->waitForExit(stepTimeout_ms).has_value();
            if (!ok) {
                std::fprintf(stderr, "rigset did not end after SAVE ONLY\n");
            }
        }
        if (!ok || !sameFile(data / "C" / "BEACON.PAR", distribution / "BEACON.PAR")) {
            return false;
        }
    }
    auto session = start({rigset}, {});
    if (!session) {
        return false;
    }
    Walk w(*session);
    bool ok = w.see("new parameters or run ?") && w.see("start of scan");
    if (ok) {
        w.key(VTERM_KEY_TAB);  // to "start of scan"
        w.key(VTERM_KEY_ENTER);
        ok = w.seeScanStart();
    }
    ok = w.stop() && ok;
    return ok && sameFile(data / "C" / "BEACON.PAR", distribution / "BEACON.PAR");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool ok = false;
    if (args.size() >= 3 && args[0] == "journey") {
        ok = journey(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    } else if (args.size() == 3 && args[0] == "first-start") {
        ok = firstStart(args[1], args[2]);
    } else {
        std::fprintf(stderr,
                     "usage: first_start_check journey DRIVES COMMAND...\n"
                     "       first_start_check first-start RIGSET DISTRIBUTION\n");
        return 2;
    }
    std::puts(ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return ok ? 0 : 1;
}
