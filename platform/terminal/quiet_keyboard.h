#pragma once
// The keyboard while the scanner runs on a terminal: typed characters are not
// echoed into the result lines and Ctrl-S/Ctrl-Q do not stop the output (a
// frozen screen would hold the slot clock), nor does Ctrl-Z stop it; Ctrl-C
// and Ctrl-\ still end it. The terminal's own modes come back at the end, on every
// signal, for a stop, and for a child program (release/retake).

#include <termios.h>

#include <memory>

#include "platform/terminal/exit_restorer.h"

namespace beacons {

class QuietKeyboard {
  public:
    // Quiets the terminal on standard input (or, when only standard output
    // is one, that terminal); nullptr when the program runs on no terminal.
    static std::unique_ptr<QuietKeyboard> onStandardTerminal();
    ~QuietKeyboard();
    QuietKeyboard(const QuietKeyboard&) = delete;
    QuietKeyboard& operator=(const QuietKeyboard&) = delete;

    // The modes as found, for a child program (TIME, C:\DCF.EXE).
    void release();
    // Quiet again once the child has ended.
    void retake();

    // The quiet form of a terminal's modes.
    static termios quietModes(const termios& found);

  private:
    QuietKeyboard(int fd, const termios& found) : fd_(fd), found_(found) {}
    int fd_ = -1;
    termios found_{};
    bool quiet_ = false;
    ExitRestore restore_;
};

}  // namespace beacons
