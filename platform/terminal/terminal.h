#pragma once
// The controlling terminal: raw mode for the dialog toolkit, mouse
// reporting, the window size, and the terminal's own modes restored on every
// way out (normal end, exit(), a fatal signal such as Ctrl-C or a hangup).

#include <memory>
#include <string>
#include <string_view>

#include "platform/common/status.h"
#include "platform/terminal/exit_restorer.h"

namespace beacons {

struct TerminalSize {
    int rows = 25;
    int cols = 80;
};

enum class ReadOutcome { Data, Timeout, Resized, Closed };

class Terminal {
  public:
    // The terminal on these descriptors; fails when either is not one.
    static Result<std::unique_ptr<Terminal>> open(int inFd = 0, int outFd = 1);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Raw input (no echo, no line editing, Ctrl-C still a signal), with the
    // restore armed for signals and exit().
    Status enterRawMode();
    // The modes as they were, cursor on, mouse off, colours reset.
    void restore();
    void setMouseReporting(bool on);
    // Where a signal that ends the program leaves the cursor (a cursor
    // move sequence), so the shell's prompt lands where a normal end puts it.
    void setExitCursor(std::string_view moveBytes);

    TerminalSize size() const;
    void write(std::string_view bytes);
    // Waits up to timeout_ms (negative: no limit) and appends what arrived.
    ReadOutcome read(std::string& into, int timeout_ms);

  private:
    Terminal(int inFd, int outFd);
    std::string endBytes() const;
    std::string resumeBytes() const;

    int inFd_ = 0;
    int outFd_ = 1;
    bool raw_ = false;
    bool mouse_ = false;
    termios saved_{};
    std::string exitCursor_;
    ExitRestore modesRestore_;
    ExitRestore bytesRestore_;
};

}  // namespace beacons
