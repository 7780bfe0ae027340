/*
 * Runs the simulator as a child process: the constructor spawns it with a pipe on its standard
 * output and takes the first line printed there as the device to talk to. connect() then opens
 * that device under the name COM1. The log is read afresh from disk at each call of log(), so
 * waitForLogLines() can watch it grow. waitExit() and the destructor share pid_, which is -1 when
 * there is no child left to signal or reap.
 */
#pragma once
// Starts bin/rigsim for a test, with its log and path file in a directory of
// its own, and connects to it through the real serial port code.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial/posix_serial_ports.h"

extern char** environ;

namespace beacons::testing {

// Waits (a few seconds at most) for what another process or the kernel does.
inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) {
            return true;
        }
        poll(nullptr, 0, 1);
    }
    // One last look, for a condition that came true during the final pause.
    return condition();
}

inline std::string rigsimPath() {
    const char* build = std::getenv("BEACONS_BUILD_DIR");
    return std::string(build != nullptr ? build : ".") + "/bin/rigsim";
}

// A file that does not exist yet gives no lines, so a caller can poll for the log before the child
// has created it.
inline std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        out.push_back(field);
    }
    return out;
}

// One rigsim process with its log in a directory of its own.
class Rigsim {
  public:
    explicit Rigsim(std::vector<std::string> extra) {
        // mkdtemp() writes the final name over the X's, so this has to be an array and not a
        // pointer to a literal.
        char dir[] = "/tmp/rigsim-test-XXXXXX";
        dir_ = mkdtemp(dir);
        logPath = dir_ + "/rig.log";
        pathFile = dir_ + "/rig.path";
        std::vector<std::string> args = {rigsimPath(), "--log", logPath, "--path-file", pathFile};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) {
            // Leaves devicePath empty and pid_ at -1, so the destructor has no process to stop.
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ + "/stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn() returns its error and may leave pid_ undefined then, hence the reset.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        devicePath = firstLine(out[0]);
        ::close(out[0]);
    }
    ~Rigsim() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaping waits for the child's end, so it cannot write to the directory while that is
            // being removed; rmdir() needs it empty.
            waitpid(pid_, nullptr, 0);
        }
        for (const char* f : {"/rig.log", "/rig.path", "/stderr"}) {
            unlink((dir_ + f).c_str());
        }
        rmdir(dir_.c_str());
    }
    // A copy would signal the same process and remove the same directory a second time.
    Rigsim(const Rigsim&) = delete;
    Rigsim& operator=(const Rigsim&) = delete;

    std::unique_ptr<SerialChannel> connect() {
        PosixSerialPorts ports(Environment::fromMap({{"BEACONS_COM1", devicePath}}));
        auto channel = ports.open("COM1", SerialDirection::BothWays);
        EXPECT_TRUE(channel.ok()) << channel.message();
        return channel ? std::move(*channel) : nullptr;
    }
    std::vector<std::string> log() const { return fileLines(logPath); }
    bool waitForLogLines(std::size_t count) const {
        return eventually([&] { return log().size() >= count; });
    }
    std::string stderrText() const {
        std::ifstream in(dir_ + "/stderr");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The exit status once it has ended by itself, or -1.
    int waitExit() {
        int status = 0;
        if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) {
            return -1;
        }
        // The number may be reused once the child is reaped; the destructor must not signal it.
        pid_ = -1;
        // Death by a signal gives -1, the same as running out of time.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string devicePath;
    std::string logPath;
    std::string pathFile;

  private:
    static std::string firstLine(int fd) {
        std::string line;
        eventually([&] {
            char c = 0;
            pollfd p{fd, POLLIN, 0};
            // A poll without waiting comes before each one-byte read, so a silent child cannot
            // block the read and eventually() keeps its time limit. What arrived stays in line
            // between rounds.
            while (poll(&p, 1, 0) > 0 && ::read(fd, &c, 1) == 1) {
                if (c == '\n') {
                    return true;
                }
                line += c;
            }
            return false;
        });
        return line;
    }

    std::string dir_;
    pid_t pid_ = -1;
};

}  // namespace beacons::testing
