#pragma once
// A program on a pseudo-terminal, its output read into a libvterm screen:
// end-to-end tests read rows back as text and type keys the way a terminal
// sends them. Every wait ends on a condition or a timeout, never after a
// fixed sleep.

#include <termios.h>
#include <vterm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beacons::testing {

struct PtyOptions {
    std::vector<std::string> argv;           // argv[0] is the program's path
    std::map<std::string, std::string> env;  // on top of the test's own environment
    std::string workDir;                     // empty: the test's own
    int rows = 25;
    int cols = 80;
};

struct ScreenPos {
    int row = 1;  // 1-based
    int col = 1;
};

class PtySession {
  public:
    // Starts the program with TERM=xterm and a UTF-8 locale; nullptr when
    // the pty or the process cannot be made (the reason in *error).
    static std::unique_ptr<PtySession> spawn(const PtyOptions& options, std::string* error);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // One row (1-based) as UTF-8, trailing blanks removed; all rows joined by '\n'.
    std::string row(int r) const;
    std::string screen() const;
    ScreenPos cursor() const;
    bool cursorVisible() const { return cursorVisible_; }
    // The palette index of a cell's background, -1 for the default colour.
    int backgroundIndex(int row, int col) const;
    // The program's process id, to send it signals.
    int pid() const { return pid_; }
    // The terminal's modes as the program left or set them.
    termios modes() const;
    // The terminal's foreground process group (a shell's current job).
    int foregroundGroup() const;
    // The program's side of the pty, to open it as a second writer.
    std::string slavePath() const;
    // Every byte the program wrote, as written.
    const std::string& output() const { return output_; }

    // Reads output until the text shows on the screen; false on timeout.
    bool waitForText(std::string_view text, int timeout_ms);
    // Reads output until none has come for quiet_ms; false if it never stops.
    bool waitForQuiet(int quiet_ms, int timeout_ms);
    // Waits for the program to end: its exit status, 128 + the signal that
    // ended it, or nothing on timeout.
    std::optional<int> waitForExit(int timeout_ms);

    // Keys as the terminal sends them (vterm chooses CSI or SS3 forms).
    void sendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    void sendChar(char32_t c, VTermModifier mod = VTERM_MOD_NONE);
    void sendText(std::string_view utf8);
    void sendBytes(std::string_view bytes);
    // The terminal's size changes (the program gets SIGWINCH).
    void resize(int rows, int cols);

  private:
    PtySession() = default;
    enum class Pumped { Data, Nothing, Closed };
    // Reads what arrives within wait_ms.
    Pumped pump(int wait_ms);
    void flushKeyboard();
    static void onOutput(const char* bytes, std::size_t len, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);

    int master_ = -1;
    int pid_ = -1;
    std::optional<int> exitStatus_;
    VTerm* vt_ = nullptr;
    VTermScreen* vtScreen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    std::string keyboardOut_;
    std::string output_;
    bool cursorVisible_ = true;
};

}  // namespace beacons::testing
