// rigsim: the transceiver emulator. See rigsim --help (rigsim_options.cpp)
// for the commands, the options and the log format (also in rig_log.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "beacons_version.h"
#include "platform/serial/pseudo_terminal.h"
#include "tools/rigsim/rig_server.h"
#include "tools/rigsim/rigsim_options.h"

namespace {

using beacons::PseudoTerminal;
using namespace beacons::rigsim;

// At file scope because a signal handler is given nothing but the signal number. The handler
// writes to the second end and the server polls the first.
int stopPipe[2] = {-1, -1};

// Only write is called, which is allowed inside a signal handler. errno is put back because the
// interrupted code may be about to read its own. If the pipe is full the byte is lost without
// harm, as those already in it wake the server.
void onStopSignal(int) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], "x", 1);
    errno = saved;
}

// The pipe must exist before the handlers are installed, since they write to it. With SIGPIPE
// ignored, writing to a pipe nobody reads any more returns an error instead of ending the process.
bool installStopSignals() {
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0 &&
           sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// Written whole under a temporary name first, so a reader never sees half a path.
bool writePathFile(const std::string& file, const std::string& path) {
    // The temporary file lies beside the final one, so the rename stays within one file system and
    // replaces the old file in one step.
    const std::string temporary = file + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fprintf(out, "%s\n", path.c_str()) > 0;
    // fclose stands first so that the file is closed even when the print failed. It also writes
    // out the buffer, so a full disk can show up only here, and the rename must wait for it.
    return std::fclose(out) == 0 && written && std::rename(temporary.c_str(), file.c_str()) == 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "rigsim: %s\n", message.c_str());
    return 1;
}

// Sets up signals, line, logs and audio in turn and publishes the path only after them, so a
// failed start never announces a line. Returns the exit code: 1 when setup fails or the line is
// lost, 0 after a stop signal or the exit-after count.
int run(const RigsimOptions& options) {
    if (!installStopSignals()) {
        return fail(std::string("cannot set up signals: ") + std::strerror(errno));
    }

    // Declared at this level so that the pseudo-terminal, and with it the descriptor in lineFd,
    // lasts until serving is over.
    std::optional<PseudoTerminal> pty;
    int lineFd = -1;
    std::string path = options.devicePath;
    if (path.empty()) {
        auto opened = PseudoTerminal::open();
        if (!opened) {
            return fail(opened.message());
        }
        pty.emplace(std::move(*opened));
        lineFd = pty->masterFd();
        path = pty->slavePath();
    } else {
        // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps a
        // slow line from holding up the server's single loop.
        lineFd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (lineFd < 0) {
            return fail(path + ": " + std::strerror(errno));
        }
        if (auto raw = beacons::makeRawLine(lineFd); !raw.ok()) {
            return fail(path + ": " + raw.message());
        }
    }

    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "w");
        if (log == nullptr) {
            return fail(options.logPath + ": " + std::strerror(errno));
        }
    }
    std::optional<AudioOutput> audio;
    std::FILE* audioLog = nullptr;
    if (!options.audioPath.empty()) {
        auto opened = AudioOutput::open(options.audioPath);
        if (!opened) {
            return fail(opened.message());
        }
        audio.emplace(std::move(*opened));
        // The audio log is opened only along with an audio output; without one its path is
        // ignored.
        if (!options.audioLogPath.empty()) {
            audioLog = std::fopen(options.audioLogPath.c_str(), "w");
            if (audioLog == nullptr) {
                return fail(options.audioLogPath + ": " + std::strerror(errno));
            }
        }
    }
    if (!options.pathFile.empty() && !writePathFile(options.pathFile, path)) {
        return fail(options.pathFile + ": " + std::strerror(errno));
    }
    // Standard output may carry the audio: the path then goes to standard error.
    std::FILE* pathOut = options.audioPath == "-" ? stderr : stdout;
    std::fprintf(pathOut, "%s\n", path.c_str());
    std::fflush(pathOut);

    // The server works with the log, the audio output and the descriptor opened above, so they are
    // closed only after serve has returned.
    RigServer server(options, lineFd, stopPipe[0], log);
    if (audio) {
        server.streamAudio(*audio, audioLog);
    }
    const ServeEnd end = server.serve();
    if (log != nullptr) {
        std::fclose(log);
    }
    if (audioLog != nullptr) {
        std::fclose(audioLog);
    }
    // Only a descriptor opened here by path is closed by hand; the other belongs to pty.
    if (!pty) {
        ::close(lineFd);
    }
    if (end == ServeEnd::LineLost) {
        return fail(path + ": the line has gone away");
    }
    if (end == ServeEnd::ExitAfter) {
        std::fprintf(stderr, "rigsim: exiting after %ld commands\n", options.exitAfter);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = parseOptions(argc, argv);
    if (std::holds_alternative<HelpWanted>(parsed)) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (std::holds_alternative<VersionWanted>(parsed)) {
        std::puts("rigsim (beacons) " BEACONS_VERSION);
        return 0;
    }
    // Bad options exit with 2, which sets them apart from the 1 of a run that failed.
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 2;
    }
    return run(std::get<RigsimOptions>(parsed));
}
