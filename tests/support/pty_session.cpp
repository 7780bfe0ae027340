/*
 * Runs a program on a pseudo-terminal and plays the terminal's part for it. Output flows through
 * pump, which keeps the raw bytes and feeds them to libvterm, whose screen the row, cursor and
 * colour queries then read. Input flows the other way: keys and text gather in keyboardOut_ and
 * flushKeyboard writes them to the master side. Nothing reads in the background, so the screen
 * changes only while a wait, or a flush held up by a full pty, calls pump.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace beacons::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". Less than one
// millisecond left counts as 0.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Writes one code point as one to four bytes, six bits in each continuation byte. U+2500 takes the
// third branch: 0xE0 | 2, 0x80 | 0x14 and 0x80 | 0 give E2 94 80.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Later assignments win: the inherited environment first, then the fixed terminal settings, then
// options.env, so a test can override even TERM.
std::vector<std::string> environmentFor(const PtyOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    env["TERM"] = "xterm";
    env["LANG"] = "C.UTF-8";
    env["LC_ALL"] = "C.UTF-8";
    // Many terminal programs trust these variables over the real window size, so inherited values
    // could contradict the size given to the pty.
    env.erase("COLUMNS");
    env.erase("LINES");
    for (const auto& [name, value] : options.env) {
        env[name] = value;
    }
    std::vector<std::string> list;
    for (const auto& [name, value] : env) {
        list.push_back(name + "=" + value);
    }
    return list;
}

}  // namespace

// Only failures up to the fork give nullptr. A bad working directory or program shows up later, as
// exit status 126 or 127 from waitForExit. The argument and environment arrays are built before
// the fork, so the child has only to change directory and exec.
std::unique_ptr<PtySession> PtySession::spawn(const PtyOptions& options, std::string* error) {
    if (options.argv.empty()) {
        *error = "no program given";
        return nullptr;
    }
    std::unique_ptr<PtySession> session(new PtySession());
    std::vector<std::string> envList = environmentFor(options);
    std::vector<char*> argv;
    for (const std::string& a : options.argv) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // By reference, since envp must point into the strings of envList and not into loop copies.
    for (std::string& e : envList) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.cols);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        *error = std::string("forkpty: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0) {
        if (!options.workDir.empty() && ::chdir(options.workDir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // From here on the destructor closes the descriptor and ends the process.
    session->master_ = master;
    session->pid_ = pid;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    session->vt_ = vterm_new(options.rows, options.cols);
    vterm_set_utf8(session->vt_, 1);
    vterm_output_set_callback(session->vt_, &PtySession::onOutput, session.get());
    session->vtScreen_ = vterm_obtain_screen(session->vt_);
    // libvterm keeps a pointer to this table rather than a copy, so the table is a member and
    // lives as long as the session.
    session->callbacks_.settermprop = &PtySession::onTermProp;
    vterm_screen_set_callbacks(session->vtScreen_, &session->callbacks_, session.get());
    vterm_screen_reset(session->vtScreen_, 1);
    return session;
}

// Once the exit status is known the process has been reaped and its id may belong to another, so
// no signal is sent. Otherwise the kill is followed by a wait, which leaves no zombie behind.
PtySession::~PtySession() {
    if (pid_ > 0 && !exitStatus_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
    if (vt_ != nullptr) {
        vterm_free(vt_);
    }
}

// libvterm hands over the bytes meant for the program here; they stay queued until flushKeyboard
// runs.
void PtySession::onOutput(const char* bytes, std::size_t len, void* user) {
    static_cast<PtySession*>(user)->keyboardOut_.append(bytes, len);
}

int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<PtySession*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
}

// Does at most one read, of up to 4096 bytes, so callers loop. A timeout and an interrupted poll
// both count as Nothing.
PtySession::Pumped PtySession::pump(int wait_ms) {
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, wait_ms) <= 0) {
        return Pumped::Nothing;
    }
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return Pumped::Nothing;
    }
    if (n <= 0) {
        return Pumped::Closed;  // EIO once the program has closed its side
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
    return Pumped::Data;
}

std::string PtySession::row(int r) const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::string text;
    for (int c = 0; c < cols; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(vtScreen_, VTermPos{r - 1, c}, &cell);
        // An empty cell becomes a blank, which keeps later text in its column.
        if (cell.chars[0] == 0) {
            if (cell.width != 0) {
                text.push_back(' ');
            }
            continue;
        }
        // A cell can hold a base character followed by combining marks; a zero ends the list
        // unless it is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            appendUtf8(text, cell.chars[i]);
        }
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Each row ends in '\n', the last included, so a search for text that runs over a row's end must
// contain the newline.
std::string PtySession::screen() const {
    int rows = 0;
    int cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::string text;
    for (int r = 1; r <= rows; ++r) {
        text += row(r);
        text += '\n';
    }
    return text;
}

ScreenPos PtySession::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return ScreenPos{pos.row + 1, pos.col + 1};
}

// A direct RGB background also gives -1, as it has no palette index.
int PtySession::backgroundIndex(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vtScreen_, VTermPos{r - 1, c - 1}, &cell);
    if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) {
        return -1;
    }
    return cell.bg.indexed.idx;
}

// Looks at the screen before reading, so text already shown is found even with a timeout of 0.
// Text that is drawn and erased within one read goes unseen.
bool PtySession::waitForText(std::string_view text, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (screen().find(text) != std::string::npos) {
            return true;
        }
        const int left = remainingMs(deadline);
        if (left == 0 || pump(left) == Pumped::Closed) {
            return screen().find(text) != std::string::npos;
        }
    }
}

bool PtySession::waitForQuiet(int quiet_ms, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const int left = remainingMs(deadline);
        // Silence counts only if the full quiet_ms was waited. With quiet_ms 200 and 50 ms left, a
        // silent 50 ms proves too little and the result is false.
        const int wait = std::min(quiet_ms, left);
        const Pumped p = pump(wait);
        if (p == Pumped::Closed || (p == Pumped::Nothing && wait == quiet_ms)) {
            return true;
        }
        if (remainingMs(deadline) == 0) {
            return false;
        }
    }
}

// Reaps the program first, then reads on until the terminal closes or settles, then drains the
// rest. The status is stored, so a second call does not wait for the same process again.
std::optional<int> PtySession::waitForExit(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    bool closed = false;
    while (!exitStatus_) {
        int status = 0;
        // Once the program has closed the terminal it is on its way out.
        const pid_t done = ::waitpid(pid_, &status, closed ? 0 : WNOHANG);
        if (done == pid_) {
            // A program ended by SIGKILL, signal 9, gives 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        const int left = remainingMs(deadline);
        if (left == 0) {
            return std::nullopt;
        }
        // Reading the output also lets a program blocked on a full pty go on.
        closed = pump(std::min(left, 50)) == Pumped::Closed;
    }
    // A wrapper (faketime) may end before the program it started, which may
    // still be putting the terminal back: wait, briefly, until every process
    // has closed the terminal.
    const auto settled = std::min(deadline, Clock::now() + std::chrono::milliseconds(5000));
    while (Clock::now() < settled) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(settled - Clock::now()).count());
        // The cast can round the last fraction of a millisecond down to 0; at least 1 keeps the
        // loop from spinning.
        if (pump(std::max(left, 1)) == Pumped::Closed) {
            break;
        }
    }
    // Picks up output already waiting when the settling time ran out.
    while (pump(0) == Pumped::Data) {
    }
    return exitStatus_;
}

void PtySession::flushKeyboard() {
    std::string_view rest = keyboardOut_;
    while (!rest.empty()) {
        const ssize_t n = ::write(master_, rest.data(), rest.size());
        if (n <= 0) {
            // The program may itself be stuck writing to a full pty and so not reading its input;
            // pumping its output lets both sides go on.
            if (errno == EAGAIN || errno == EINTR) {
                (void)pump(10);
                continue;
            }
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // After any other write error the unsent bytes are dropped too, so they cannot run ahead of
    // the next key.
    keyboardOut_.clear();
}

// libvterm encodes the key by the modes the program has set and calls onOutput before returning,
// so the flush must come after.
void PtySession::sendKey(VTermKey key, VTermModifier mod) {
    vterm_keyboard_key(vt_, key, mod);
    flushKeyboard();
}

void PtySession::sendChar(char32_t c, VTermModifier mod) {
    vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(c), mod);
    flushKeyboard();
}

// Bypasses libvterm's key encoding: the bytes go out as given.
void PtySession::sendText(std::string_view utf8) {
    keyboardOut_.append(utf8);
    flushKeyboard();
}

void PtySession::sendBytes(std::string_view bytes) {
    keyboardOut_.append(bytes);
    flushKeyboard();
}

// The screen is resized before the program is told, so what it redraws lands on a screen of the
// new size.
void PtySession::resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

int PtySession::foregroundGroup() const {
    pid_t group = -1;
    ::ioctl(master_, TIOCGPGRP, &group);  // on a master: the program's side
    return static_cast<int>(group);
}

// ptsname returns a shared static buffer, so the name is copied at once; empty if there is none.
std::string PtySession::slavePath() const {
    const char* name = ::ptsname(master_);
    return name != nullptr ? name : "";
}

termios PtySession::modes() const {
    termios t{};
    ::tcgetattr(master_, &t);  // on a master this reads the program's side
    return t;
}

}  // namespace beacons::testing
