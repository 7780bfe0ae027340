/*
 * Starts a host program as a child and waits for it to end. The guard object ignores the keyboard
 * signals before the spawn and puts the old handling back on every return, after the wait or after
 * a failed start.
 */
#include "platform/command/program_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace beacons {
namespace {

// Ignores Ctrl-C and Ctrl-\ in this process for its lifetime; the child gets
// them with their ordinary meaning (unless they were ignored before).
class ForegroundChildSignals {
  public:
    ForegroundChildSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInt_);
        sigaction(SIGQUIT, &ignore, &oldQuit_);
    }
    ~ForegroundChildSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
    ForegroundChildSignals(const ForegroundChildSignals&) = delete;
    ForegroundChildSignals& operator=(const ForegroundChildSignals&) = delete;

    // The signals the child starts with at their default action.
    sigset_t childDefaults() const {
        // An ignored signal stays ignored across exec, so the child would be deaf to Ctrl-C unless
        // it is reset here. One that was already ignored before the guard is left so.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        if (oldInt_.sa_handler != SIG_IGN) {
            sigaddset(&set, SIGINT);
        }
        if (oldQuit_.sa_handler != SIG_IGN) {
            sigaddset(&set, SIGQUIT);
        }
        return set;
    }

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldQuit_ {};
};

}  // namespace

RunReport PosixProgramRunner::run(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, so words must stay alive and unchanged until the
    // spawn is done.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    ForegroundChildSignals signals;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults = signals.childDefaults();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // posix_spawn returns the error number itself and does not report through errno. Only
        // these two mean that no process could be made; the rest are blamed on the file.
        const bool resources = error == EAGAIN || error == ENOMEM;
        return {resources ? RunOutcome::OutOfResources : RunOutcome::CannotStart,
                std::strerror(error)};
    }
    int status = 0;
    // A signal handled here can interrupt the wait; without the retry the caller would take back
    // the terminal while the child still runs.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

}  // namespace beacons
