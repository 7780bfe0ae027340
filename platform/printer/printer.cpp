/*
 * Sends a printout either into the standard input of a spawned command or to a device or file,
 * chosen by makeLpt1 from the environment. Both printers open their target on the first print,
 * push bytes through the same write loop on a non-blocking descriptor, and let go of it in finish,
 * which their destructors also call. Because the descriptors never block, a silent printer runs
 * into a time limit instead of hanging the program. The command printer also reaps its child
 * process and keeps a failure from print for all later calls; the device printer keeps none.
 */
#include "platform/printer/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/text_rules.h"
#include "platform/common/program_search.h"

extern char** environ;

namespace beacons {
namespace {

// Setting the time of day does not move this clock, so deadlines computed from it hold.
double monotonicNow_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// With no descriptors poll is a plain sleep. A signal may cut it short, which does no harm because
// the callers look at their deadline again.
void pauseBriefly() {
    constexpr int step_ms = 20;
    ::poll(nullptr, 0, step_ms);
}

// The current flags are read first so that the others survive; on false, errno tells why.
bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Writes everything, retrying short writes; returns 0 or the errno, ETIMEDOUT
// when the descriptor (non-blocking) takes nothing for noProgress_ms. A
// SIGPIPE from a print command that has gone away is held back while writing
// and taken off again, so the program hears of it as EPIPE only.
int writeAllNoSigpipe(int fd, std::string_view bytes, int noProgress_ms) {
    sigset_t pipeOnly;
    sigset_t previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    // A SIGPIPE that was already waiting was not caused by this write, so it is noted here and
    // left pending at the end.
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;

    int error = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The limit starts anew with each wait, so it bounds silence and not the whole job: at
            // 30000 ms, a printer that takes a few bytes every 20 s goes on for as long as it
            // needs.
            pollfd ready{fd, POLLOUT, 0};
            int polled = 0;
            while ((polled = ::poll(&ready, 1, noProgress_ms)) < 0 && errno == EINTR) {
            }
            if (polled == 0) {
                error = ETIMEDOUT;
                break;
            }
            continue;  // ready, or an error the next write reports
        }
        // A write that takes nothing without an error becomes EIO; repeating it could loop for
        // ever.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The failed write left a SIGPIPE pending. It has to be taken off before the old mask returns,
    // or it would be delivered then and by default end the program. The zero timeout keeps this
    // from waiting if none is there.
    if (error == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

// The printout piped into a command, started on the first print with its
// standard input a pipe and its output kept off the screen.
class CommandPrinter : public Printer {
  public:
    // words_ is split from the member commandLine_, not from the parameter already moved away;
    // this relies on commandLine_ being declared first.
    CommandPrinter(std::string commandLine, PrinterLimits limits)
        : commandLine_(std::move(commandLine)), words_(splitWords(commandLine_)), limits_(limits) {}
    // Ends a job the caller left open, so the child is not left behind; the status has nowhere to
    // go.
    ~CommandPrinter() override { (void)finish(); }

    Status print(std::string_view bytes) override {
        // A job that has failed stays failed: no second command is started.
        if (failure_) {
            return *failure_;
        }
        if (fd_ < 0) {
            if (Status started = start(); !started) {
                return remember(started);
            }
        }
        if (int error = writeAllNoSigpipe(fd_, bytes, limits_.noProgress_ms); error != 0) {
            // The command is reaped before the message is chosen, because after EPIPE its own exit
            // status says more than a broken pipe. One that quit with status 0 before reading
            // everything still fails, with the pipe error. After a timeout this adds the wait for
            // its end: with the default limits, up to 30 s of silence and then 30 s more.
            Status ended = finish();
            if (error == EPIPE && !ended) {
                return remember(ended);
            }
            if (error == ETIMEDOUT) {
                return remember(Status::failure("Printer command " + name() + " took nothing for " +
                                                seconds(limits_.noProgress_ms)));
            }
            return remember(Status::failure("Printer command " + name() +
                                            " did not take the printout: " + std::strerror(error)));
        }
        return Status::success();
    }

    Status check() override {
        if (words_.empty()) {
            return Status::failure("No printer command given in BEACONS_LPT1");
        }
        // The same search path as the start of the command itself.
        if (!findsProgram(words_.front(), processSearchPath())) {
            return Status::failure("Printer command " + name() + " cannot be found");
        }
        return Status::success();
    }

    Status finish() override {
        if (failure_) {
            return *failure_;
        }
        // Nothing was printed, or the job has already ended; a second finish is harmless.
        if (fd_ < 0) {
            return Status::success();
        }
        ::close(fd_);
        // Closing the write end is what gives the command its end of input. The -1 marks the job
        // as over, so the destructor does not close or wait again.
        fd_ = -1;
        int status = 0;
        const double giveUp_ms = monotonicNow_ms() + limits_.commandEnd_ms;
        for (;;) {
            // WNOHANG returns 0 while the command still runs, which leaves room to check the
            // deadline between pauses; a blocking wait could not be limited.
            const pid_t done = ::waitpid(child_, &status, WNOHANG);
            if (done == child_) {
                break;
            }
            if (done < 0 && errno != EINTR) {
                return remember(
                    Status::failure("Printer command " + name() + ": " + std::strerror(errno)));
            }
            if (monotonicNow_ms() >= giveUp_ms) {
                // It has the whole printout; one that never ends is stopped
                // rather than holding the program for ever.
                ::kill(child_, SIGKILL);
                // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
                while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
                }
                return remember(
                    Status::failure("Printer command " + name() + " did not end within " +
                                    seconds(limits_.commandEnd_ms) + " and was stopped"));
            }
            pauseBriefly();
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            return Status::success();
        }
        if (WIFEXITED(status)) {
            return Status::failure("Printer command " + name() + " failed (exit status " +
                                   std::to_string(WEXITSTATUS(status)) + ")");
        }
        return Status::failure("Printer command " + name() + " was ended by signal " +
                               std::to_string(WTERMSIG(status)));
    }

  private:
    // Once set, failure_ is what print and finish return from then on.
    Status remember(Status failure) {
        failure_ = failure;
        return failure;
    }

    // Rounds up, so a short limit never reads as 0 s: 1500 ms gives 2499 / 1000 = 2 s, and 30000
    // ms stays 30 s.
    static std::string seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

    std::string name() const { return words_.empty() ? std::string("\"\"") : words_.front(); }

    Status start() {
        if (words_.empty()) {
            return Status::failure("No printer command given in BEACONS_LPT1");
        }
        int fds[2];
        // Close-on-exec keeps the write end out of the command. If the command held a copy, it
        // would never see the end of its own input.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return Status::failure("Cannot start printer command " + name() + ": " +
                                   std::strerror(errno));
        }
        // Our copy of the read end is closed right after the spawn, whether it worked or not.
        // While it stayed open, writing to a command that had gone would fill the pipe instead of
        // failing with EPIPE.
        int error = spawn(fds[0]);
        ::close(fds[0]);
        if (error != 0) {
            ::close(fds[1]);
            return Status::failure("Cannot start printer command " + name() + ": " +
                                   std::strerror(error));
        }
        fd_ = fds[1];
        // A full pipe must show up as EAGAIN for noProgress_ms to apply. The flag belongs to the
        // write end alone, so the command still reads from an ordinary blocking input.
        if (!setNonBlocking(fd_)) {
            return Status::failure("Cannot start printer command " + name() + ": " +
                                   std::strerror(errno));
        }
        return Status::success();
    }

    // Returns 0 or an error number, as posix_spawnp does, and sets child_ on success.
    int spawn(int inputFd) {
        std::vector<char*> argv;
        for (std::string& word : words_) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy at descriptor 0 does not inherit close-on-exec, so it stays open in the command
        // while the original closes.
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        // Ignored signals and the signal mask pass through exec, so the command is given the
        // default SIGPIPE and an empty mask whatever this program has set for itself.
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t noneBlocked;
        sigemptyset(&noneBlocked);
        posix_spawnattr_setsigmask(&attributes, &noneBlocked);
        // Without these flags the two signal sets above would have no effect.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        int error = posix_spawnp(&child_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }

    std::string commandLine_;
    std::vector<std::string> words_;
    PrinterLimits limits_;
    pid_t child_ = -1;
    // Zero or more while a command is running and taking input; child_ has a meaning only during
    // that time.
    int fd_ = -1;
    std::optional<Status> failure_;
};

// The printout written to a device or a file, opened for appending on the
// first print so a printer device is never truncated.
class DevicePrinter : public Printer {
  public:
    DevicePrinter(std::string path, PrinterLimits limits)
        : path_(std::move(path)), limits_(limits) {}
    ~DevicePrinter() override { (void)finish(); }

    Status print(std::string_view bytes) override {
        if (fd_ < 0) {
            // Non-blocking, so a FIFO nobody reads or an offline device
            // cannot hold the program: it gets the time limit instead.
            const double giveUp_ms = monotonicNow_ms() + limits_.noProgress_ms;
            // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader. A
            // reader that turns up within the limit is still served; any other error ends the loop
            // at once.
            while ((fd_ = openForAppend(O_CREAT)) < 0 && errno == ENXIO &&
                   monotonicNow_ms() < giveUp_ms) {
                pauseBriefly();
            }
            if (fd_ < 0 && errno == ENXIO) {
                return Status::failure("Printer " + path_ + " took nothing for " +
                                       std::to_string((limits_.noProgress_ms + 999) / 1000) +
                                       " s: nothing reads from it");
            }
            if (fd_ < 0) {
                return failure("Cannot open printer", errno);
            }
        }
        // The descriptor stays open after a failure, so a later print writes to it again.
        if (int error = writeAllNoSigpipe(fd_, bytes, limits_.noProgress_ms); error != 0) {
            if (error == ETIMEDOUT) {
                return Status::failure("Printer " + path_ + " took nothing for " +
                                       std::to_string((limits_.noProgress_ms + 999) / 1000) + " s");
            }
            return failure("Cannot print to", error);
        }
        return Status::success();
    }

    Status check() override {
        // An existing device or file is opened and closed again; a new file
        // is only looked for room, so the check leaves nothing behind.
        int fd = openForAppend(0);
        if (fd >= 0) {
            ::close(fd);
            return Status::success();
        }
        // Unlike print, the check does not wait for a reader to turn up.
        if (errno == ENXIO) {
            return Status::failure("Printer " + path_ + ": nothing reads from it");
        }
        if (errno != ENOENT) {
            return failure("Cannot open printer", errno);
        }
        // The directory a new file would go into: "out/page.txt" gives "out", "page.txt" gives "."
        // and "/page.txt" gives "/". Looking at the first character is allowed because makeLpt1
        // never passes an empty path.
        std::string dir =
            path_.substr(0, path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/'));
        if (dir.empty()) {
            dir = path_.front() == '/' ? "/" : ".";
        }
        if (::access(dir.c_str(), W_OK) != 0) {
            return failure("Cannot open printer", errno);
        }
        return Status::success();
    }

    Status finish() override {
        if (fd_ < 0) {
            return Status::success();
        }
        int error = 0;
        // fsync brings out errors that write did not report, such as a disk failing later. EINVAL
        // and EROFS only say that this kind of descriptor cannot be synced, as with many devices.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
            error = errno;
        }
        // The descriptor is closed even when fsync failed, and the first error is the one
        // reported.
        if (::close(fd_) != 0 && error == 0) {
            error = errno;
        }
        fd_ = -1;
        if (error != 0) {
            return failure("Cannot print to", error);
        }
        return Status::success();
    }

  private:
    Status failure(const std::string& what, int error) const {
        return Status::failure(what + " " + path_ + ": " + std::strerror(error));
    }

    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. The mode counts
    // only when print passes O_CREAT, and the umask still reduces it.
    int openForAppend(int extraFlags) const {
        return ::open(path_.c_str(),
                      O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags, 0666);
    }

    std::string path_;
    PrinterLimits limits_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<Printer> makeLpt1(const Environment& env, PrinterLimits limits) {
    std::string setting = env.get("BEACONS_LPT1").value_or("");
    // Set but empty counts as not set, which also makes the front() below valid.
    if (setting.empty()) {
        setting = "|lp";
    }
    if (setting.front() == '|') {
        return std::make_unique<CommandPrinter>(setting.substr(1), limits);
    }
    return std::make_unique<DevicePrinter>(setting, limits);
}

}  // namespace beacons
