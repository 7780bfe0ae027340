// The exit restorer in a child process: what each way out puts back, in
// which order, and what a stop request does.
#include "platform/terminal/exit_restorer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_files.h"

namespace beacons {
namespace {

// One of the two numbers carries the result: a child killed by a signal keeps status at -1, and
// one that exits keeps signal at 0.
struct ChildEnd {
    int signal = 0;  // 0: ended by exit
    int status = -1;
    std::string written;  // what the child's pieces wrote
};

// Runs body in a child whose pieces write to a pipe.
ChildEnd inChild(const std::function<void(int out)>& body) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // SIGQUIT and SIGXCPU dump core by default; a limit of 0 keeps such files out of the
        // working directory.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::close(pipeFds[0]);
        // A body that returns falls through to exit(0), so the child cannot go on into the rest of
        // the parent's test.
        body(pipeFds[1]);
        std::exit(0);
    }
    ::close(pipeFds[1]);
    ChildEnd end;
    char buffer[256];
    // read() gives 0 only when no write end is left open, which is why the parent closes its own
    // copy first. Reading comes before waitpid(): a child blocked on a full pipe would otherwise
    // never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        end.written.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    } else {
        end.status = WEXITSTATUS(status);
    }
    return end;
}

TEST(ExitRestorer, EveryEndingSignalRunsThePiecesNewestFirst) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
                    SIGPROF, SIGRTMIN + 3}) {
        SCOPED_TRACE(sig);
        testing::TempDir dir("restorer");
        const std::string file = (dir / "LCK..ttyS9").string();
        testing::writeBytes(file, "x");
        const ChildEnd end = inChild([&](int out) {
            // Registered in the order first, lock, second, gone. setBytes() changes the text in
            // place, and the released piece writes nothing, so newest first leaves
            // "second;first;".
            static ExitRestore first = ExitRestore::bytes(out, "first;");
            static ExitRestore lock = ExitRestore::removeFile(file);
            static ExitRestore second = ExitRestore::bytes(out, "old;");
            second.setBytes("second;");
            static ExitRestore gone = ExitRestore::bytes(out, "released;");
            gone.release();
            ::raise(sig);
            ::_exit(7);  // not reached
        });
        // The child must die of the signal itself, so that its parent sees the true cause and not
        // an exit status.
        EXPECT_EQ(end.signal, sig);
        EXPECT_EQ(end.written, "second;first;");
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(ExitRestorer, NormalExitRunsThePiecesAndAHandleLeavesItsPieceOff) {
    const ChildEnd end = inChild([](int out) {
        // exit() from deep inside: the handle is still alive, its piece runs.
        ExitRestore kept = ExitRestore::bytes(out, "kept;");
        { ExitRestore scoped = ExitRestore::bytes(out, "scoped;"); }
        // exit() does not unwind the stack: kept's destructor does not run, while scoped's already
        // ran at its closing brace.
        std::exit(3);
    });
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(end.written, "kept;");
}

TEST(ExitRestorer, StopRequestIsNotedOnceAndASecondSignalEnds) {
    const ChildEnd end = inChild([](int out) {
        static std::atomic<int> requested{0};
        static ExitRestore piece = ExitRestore::bytes(out, "restored;");
        // From here the first of these signals stores its number in requested, and raise() returns
        // to the next line.
        requestStopOn({SIGINT, SIGTERM}, requested);
        ::raise(SIGTERM);
        const std::string noted = "noted " + std::to_string(requested.load()) + ";";
        if (::write(out, noted.data(), noted.size()) < 0) {
            ::_exit(9);
        }
        ::raise(SIGTERM);
        ::_exit(8);  // not reached
    });
    EXPECT_EQ(end.signal, SIGTERM);
    // The order proves both halves: "noted" comes from code still running after the first SIGTERM,
    // "restored;" from the second one ending the child.
    EXPECT_EQ(end.written, "noted " + std::to_string(SIGTERM) + ";restored;");
}

TEST(ExitRestorer, IgnoredSignalStaysIgnored) {
    const ChildEnd end = inChild([](int out) {
        ::signal(SIGUSR1, SIG_IGN);
        // Made after SIG_IGN is set: taking the signal over here would end the child by SIGUSR1
        // before it reached exit(4).
        ExitRestore piece = ExitRestore::bytes(out, "restored;");
        ::raise(SIGUSR1);
        std::exit(4);
    });
    EXPECT_EQ(end.status, 4);
    EXPECT_EQ(end.written, "restored;");
}

}  // namespace
}  // namespace beacons
