#pragma once
// The emulator's serving loop: reads commands off the line, answers them
// (with the faults the options ask for) and logs each one.

#include <cstdio>
#include <deque>
#include <random>
#include <string>

#include "tools/rigsim/cat_commands.h"
#include "tools/rigsim/cat_lines.h"
#include "tools/rigsim/rigsim_options.h"

namespace beacons::rigsim {

enum class ServeEnd { Stopped, ExitAfter, LineLost };

class RigServer {
  public:
    // lineFd: the non-blocking line; stopFd: becomes readable on a stop
    // signal; log: may be null.
    RigServer(const RigsimOptions& options, int lineFd, int stopFd, std::FILE* log);

    ServeEnd serve();

  private:
    struct PendingReply {
        double due_s = 0;  // realtime
        std::string bytes;
    };

    int pollTimeout_ms() const;
    bool readLine();
    // false once the emulator is to exit after this command.
    bool handle(const CatLine& line);
    std::string withFaults(std::string reply, std::vector<std::string>& notes);
    void sendDue();
    void sendNow(const std::string& bytes);

    const RigsimOptions& options_;
    int lineFd_ = -1;
    int stopFd_ = -1;
    std::FILE* log_ = nullptr;
    RigState rig_;
    CatLineSplitter splitter_;
    std::mt19937 dice_;
    std::deque<PendingReply> pending_;
    long commandCount_ = 0;
    bool exitNow_ = false;
};

}  // namespace beacons::rigsim
