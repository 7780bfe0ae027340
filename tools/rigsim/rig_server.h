#pragma once
// The emulator's serving loop: reads commands off the line, answers them
// (with the faults the options ask for) and logs each one.

#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "tools/rigsim/audio_output.h"
#include "tools/rigsim/audio_stream.h"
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
    // The receiver audio from now on, into out, with its log (may be null).
    void streamAudio(AudioOutput& out, std::FILE* audioLog);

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
    // Writes the audio blocks whose time has come.
    void pumpAudio();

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
    std::optional<AudioStream> audio_;
    AudioOutput* audioOut_ = nullptr;
    std::FILE* audioLog_ = nullptr;
    double audioStart_s_ = 0.0;  // realtime of the stream's first sample
};

}  // namespace beacons::rigsim
