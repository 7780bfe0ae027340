#include "platform/terminal/exit_restorer.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace beacons {
namespace {

enum class Kind { Bytes, Modes, RemoveFile };
enum class Occasion { End, Stop, Resume };

constexpr int restorerSlots = 16;
// How long a handler waits for a terminal that reads nothing before it gives
// up on the bytes: a stalled terminal must not keep a program from ending.
constexpr int writeWait_ms = 1000;

struct Bytes {
    std::array<char, ExitRestore::bytesCapacity> data{};
    std::size_t size = 0;
};

// Free -> Claimed (being filled) -> Armed -> Free. A handler reads armed
// slots only; the bytes are double-buffered so an update never tears.
constexpr int slotFree = 0;
constexpr int slotClaimed = 1;
constexpr int slotArmed = 2;

struct Slot {
    std::atomic<int> state{slotFree};
    std::atomic<unsigned> sequence{0};
    Kind kind = Kind::Bytes;
    int fd = -1;
    std::array<Bytes, 2> atEnd{};
    std::array<Bytes, 2> onResume{};
    std::atomic<int> active{0};
    termios endModes{};
    termios resumeModes{};
    std::array<char, PATH_MAX> path{};
};

// Signal handlers can be handed nothing, so the list is file-wide.
std::array<Slot, restorerSlots> gSlots;
std::atomic<unsigned> gSequence{0};
std::atomic<int> gContinued{0};
std::array<struct sigaction, NSIG> gPrevious{};
// Signals that only ask the program to stop, and where it is told.
std::array<std::atomic<int>, NSIG> gStopOnly{};
std::atomic<std::atomic<int>*> gStopRequested{nullptr};

void copyInto(Bytes& to, std::string_view from) {
    to.size = std::min(from.size(), to.data.size());
    if (to.size > 0) {
        std::memcpy(to.data.data(), from.data(), to.size);
    }
}

void writeBounded(int fd, const Bytes& bytes) {
    const char* at = bytes.data.data();
    std::size_t left = bytes.size;
    while (left > 0) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, writeWait_ms);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (p.revents & POLLOUT) == 0) {
            return;
        }
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

void runSlot(Slot& s, Occasion occasion) {
    const int active = s.active.load();
    switch (s.kind) {
        case Kind::Bytes:
            writeBounded(s.fd, occasion == Occasion::Resume ? s.onResume[active] : s.atEnd[active]);
            break;
        case Kind::Modes:
            // Continued in the background (bg): the terminal is not ours to
            // set, and trying would stop the program again with SIGTTOU.
            if (occasion == Occasion::Resume && ::tcgetpgrp(s.fd) != ::getpgrp()) {
                break;
            }
            if (occasion != Occasion::Resume) {
                ::tcflush(s.fd, TCIFLUSH);  // typed keys do not reach the shell
            }
            ::tcsetattr(s.fd, TCSANOW, occasion == Occasion::Resume ? &s.resumeModes : &s.endModes);
            break;
        case Kind::RemoveFile:
            if (occasion == Occasion::End) {
                ::unlink(s.path.data());
            }
            break;
    }
}

// Newest first at the end and on a stop (the cursor moves before the modes
// go back), oldest first when the terminal is taken again.
void runAll(Occasion occasion) {
    bool done[restorerSlots] = {};
    for (;;) {
        int pick = -1;
        for (int i = 0; i < restorerSlots; ++i) {
            if (done[i] || gSlots[i].state.load() != slotArmed) {
                continue;
            }
            if (pick < 0) {
                pick = i;
                continue;
            }
            const bool newer = gSlots[i].sequence.load() > gSlots[pick].sequence.load();
            if (newer == (occasion != Occasion::Resume)) {
                pick = i;
            }
        }
        if (pick < 0) {
            return;
        }
        done[pick] = true;
        Slot& s = gSlots[pick];
        if (occasion == Occasion::End) {
            int armed = slotArmed;
            if (!s.state.compare_exchange_strong(armed, slotClaimed)) {
                continue;  // taken off meanwhile
            }
            runSlot(s, occasion);
            s.state.store(slotFree);
        } else {
            runSlot(s, occasion);
        }
    }
}

bool isFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP ||
           sig == SIGSYS;
}

extern "C" void onEndingSignal(int sig, siginfo_t* info, void* /*context*/) {
    std::atomic<int>* requested = gStopRequested.load();
    if (requested != nullptr && gStopOnly[static_cast<std::size_t>(sig)].exchange(0) != 0) {
        int none = 0;
        requested->compare_exchange_strong(none, sig);
        return;  // the program ends by its own path; a second one ends it here
    }
    runAll(Occasion::End);
    // What the signal did before: the default (end, maybe with a core) or a
    // handler installed before ours, such as a sanitizer's.
    ::sigaction(sig, &gPrevious[static_cast<std::size_t>(sig)], nullptr);
    // A fault comes back by itself when the handler returns; anything else
    // is sent again and delivered once the handler has returned.
    if (!isFault(sig) || info == nullptr || info->si_code <= 0) {
        ::raise(sig);
    }
}

void installStopHandler();

extern "C" void onStop(int) {
    const int savedErrno = errno;
    runAll(Occasion::Stop);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // stops here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
    installStopHandler();
    runAll(Occasion::Resume);
    gContinued.store(1);
    errno = savedErrno;
}

void installStopHandler() {
    struct sigaction stop {};
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
}

constexpr int endingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                 SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                 SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

void installOne(int sig, const struct sigaction& action) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
        return;  // a signal the parent ignores stays ignored
    }
    gPrevious[static_cast<std::size_t>(sig)] = old;
    ::sigaction(sig, &action, nullptr);
}

void installHandlersOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ending {};
        ending.sa_sigaction = onEndingSignal;
        ending.sa_flags = SA_SIGINFO;
        sigemptyset(&ending.sa_mask);
        // Another ending signal during the restore waits until it is done.
        for (const int sig : endingSignals) {
            sigaddset(&ending.sa_mask, sig);
        }
        for (const int sig : endingSignals) {
            installOne(sig, ending);
        }
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
            installOne(sig, ending);
        }
        struct sigaction old {};
        if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            installStopHandler();
        }
        std::atexit(runExitRestoreNow);
    });
}

int claim() {
    installHandlersOnce();
    for (int i = 0; i < restorerSlots; ++i) {
        int expected = slotFree;
        if (gSlots[i].state.compare_exchange_strong(expected, slotClaimed)) {
            gSlots[i].sequence.store(++gSequence);
            gSlots[i].active.store(0);
            return i;
        }
    }
    return -1;  // full: the piece goes unguarded rather than the program failing
}

}  // namespace

ExitRestore& ExitRestore::operator=(ExitRestore&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

ExitRestore ExitRestore::bytes(int fd, std::string_view atEnd, std::string_view resumeBytes) {
    const int i = claim();
    if (i < 0) {
        return ExitRestore{};
    }
    Slot& s = gSlots[static_cast<std::size_t>(i)];
    s.kind = Kind::Bytes;
    s.fd = fd;
    copyInto(s.atEnd[0], atEnd);
    copyInto(s.onResume[0], resumeBytes);
    s.state.store(slotArmed);
    return ExitRestore{i};
}

ExitRestore ExitRestore::modes(int fd, const termios& atEnd, const termios& resumeModes) {
    const int i = claim();
    if (i < 0) {
        return ExitRestore{};
    }
    Slot& s = gSlots[static_cast<std::size_t>(i)];
    s.kind = Kind::Modes;
    s.fd = fd;
    s.endModes = atEnd;
    s.resumeModes = resumeModes;
    s.state.store(slotArmed);
    return ExitRestore{i};
}

ExitRestore ExitRestore::removeFile(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return ExitRestore{};
    }
    const int i = claim();
    if (i < 0) {
        return ExitRestore{};
    }
    Slot& s = gSlots[static_cast<std::size_t>(i)];
    s.kind = Kind::RemoveFile;
    std::memcpy(s.path.data(), path.c_str(), path.size() + 1);
    s.state.store(slotArmed);
    return ExitRestore{i};
}

void ExitRestore::setBytes(std::string_view atEnd, std::string_view resumeBytes) {
    if (slot_ < 0) {
        return;
    }
    Slot& s = gSlots[static_cast<std::size_t>(slot_)];
    const int next = 1 - s.active.load();
    copyInto(s.atEnd[static_cast<std::size_t>(next)], atEnd);
    copyInto(s.onResume[static_cast<std::size_t>(next)], resumeBytes);
    s.active.store(next);
}

void ExitRestore::release() {
    if (slot_ < 0) {
        return;
    }
    Slot& s = gSlots[static_cast<std::size_t>(slot_)];
    int armed = slotArmed;
    s.state.compare_exchange_strong(armed, slotFree);  // a handler may have run it already
    slot_ = -1;
}

void requestStopOn(std::initializer_list<int> signals, std::atomic<int>& requested) {
    installHandlersOnce();
    gStopRequested.store(&requested);
    for (const int sig : signals) {
        if (sig > 0 && sig < NSIG) {
            gStopOnly[static_cast<std::size_t>(sig)].store(1);
        }
    }
}

void cancelStopRequests() {
    for (auto& flag : gStopOnly) {
        flag.store(0);
    }
}

bool takeContinued() {
    return gContinued.exchange(0) != 0;
}

void runExitRestoreNow() {
    runAll(Occasion::End);
}

}  // namespace beacons
