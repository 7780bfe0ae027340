#pragma once
// What the programs put back however they end: a normal end, exit(), any
// signal whose default ends the process, and a stop (SIGTSTP) with its
// continue. Each piece (the terminal's modes, mouse reporting and cursor,
// the window title, a serial device's line settings, a lock file) registers
// here; the signal handlers work through the pieces, newest first, with
// async-signal-safe calls only (write, poll, tcsetattr, tcflush, unlink).
//
// On SIGTSTP the terminal pieces are put back, the program stops, and on
// SIGCONT they are taken again; takeContinued() then tells a full-screen
// program to redraw. Signals the parent ignores stay ignored.

#include <termios.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>

namespace beacons {

class ExitRestore {
  public:
    ExitRestore() = default;
    ExitRestore(ExitRestore&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    ExitRestore& operator=(ExitRestore&& other) noexcept;
    ExitRestore(const ExitRestore&) = delete;
    ExitRestore& operator=(const ExitRestore&) = delete;
    // Leaves the list without running: the owner has put things back itself.
    ~ExitRestore() { release(); }

    // Bytes written to fd at the end and on a stop; resumeBytes on continuing.
    // Long texts are cut at bytesCapacity.
    static ExitRestore bytes(int fd, std::string_view atEnd, std::string_view resumeBytes = {});
    // The terminal on fd gets atEnd back (pending input dropped); on
    // continuing it gets resumeModes.
    static ExitRestore modes(int fd, const termios& atEnd, const termios& resumeModes);
    // A file removed at the end (not on a stop).
    static ExitRestore removeFile(const std::string& path);

    // New bytes for a bytes piece; a signal sees either the old or the new.
    void setBytes(std::string_view atEnd, std::string_view resumeBytes = {});
    // Off the list without running.
    void release();
    bool registered() const { return slot_ >= 0; }

    static constexpr std::size_t bytesCapacity = 512;

  private:
    explicit ExitRestore(int slot) : slot_(slot) {}
    int slot_ = -1;
};

// For these signals the handler only notes the first one in `requested`, so
// the program can finish (write what it has) and end by its own path, which
// restores; the same kind of signal again ends it at once, restored.
void requestStopOn(std::initializer_list<int> signals, std::atomic<int>& requested);
// Every signal ends the program again, as before requestStopOn.
void cancelStopRequests();

// True once after the program was stopped and continued.
bool takeContinued();

// Runs every registered piece as a program end would, then empties the list.
// Registered with atexit; tests call it to see what a signal would do.
void runExitRestoreNow();

}  // namespace beacons
