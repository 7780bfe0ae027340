/*
 * Runs the emulated rig in one poll loop that waits for commands, the stop pipe and room in the
 * audio output, and wakes by itself for late replies and audio blocks. Bytes read pass through the
 * splitter to handle, which gets the answer, applies the fault options, sends or queues the reply
 * and logs the command. Commands change rig_, and pumpAudio takes the tuning of the next samples
 * from it. For audio, streamAudio has to be called before serve.
 */
#include "tools/rigsim/rig_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "tools/rigsim/propagation.h"
#include "tools/rigsim/rig_log.h"
#include "tools/rigsim/wall_time.h"

namespace beacons::rigsim {

namespace {

constexpr std::size_t readChunk = 512;
// The audio goes out in blocks of this length, each once its last sample is due.
constexpr double audioBlock_s = 0.1;

// A command ended by CR gets no note, as that is the ordinary case.
std::vector<std::string> lineNotes(const CatLine& line) {
    if (line.end == LineEnd::Lf) {
        return {"LF"};
    }
    if (line.end == LineEnd::None) {
        return {"OVERLONG"};
    }
    if (line.end == LineEnd::Semicolon) {
        return {"NO CR"};
    }
    return {};
}

}  // namespace

RigServer::RigServer(const RigsimOptions& options, int lineFd, int stopFd, std::FILE* log)
    : options_(options), lineFd_(lineFd), stopFd_(stopFd), log_(log), dice_(options.seed) {
    rig_.identity = options.identity;
}

// One clock reading supplies both the time of day of the first sample and the start that later
// blocks are timed from, so the two agree. The output is kept by address and must outlive the
// serving.
void RigServer::streamAudio(AudioOutput& out, std::FILE* audioLog) {
    const WallTime now = wallTimeNow();
    AudioOptions audio;
    audio.sampleRate_hz = options_.audioRate_hz;
    audio.fading = options_.audioFading;
    audio.clockError_ms = options_.audioClockError_ms;
    audio.interference = options_.audioInterference;
    audio.paths.clear = options_.clearPaths;
    audio.seed = options_.seed;
    audio_.emplace(audio, now.timeOfDay_s);
    audioOut_ = &out;
    audioLog_ = audioLog;
    audioStart_s_ = now.realtime_s;
}

// Gives the milliseconds to the nearest of the next late reply and the next audio block, 0 when
// one is overdue, and -1, poll's wait without limit, when there is neither.
int RigServer::pollTimeout_ms() const {
    const double now_s = wallTimeNow().realtime_s;
    std::optional<double> due_s;
    if (!pending_.empty()) {
        // The front is the earliest, because replies are queued in order and all with the same
        // delay.
        due_s = pending_.front().due_s;
    }
    if (audio_) {
        // The small addition makes up for rounding: 2400 samples at 8000 Hz are 0.3 s, and 0.3 /
        // 0.1 comes out just under 3. Floored to 2, it would name a block already sent as the next
        // one, and the loop would spin without waiting.
        const double blocks = std::floor(static_cast<double>(audio_->samplesDone()) /
                                             options_.audioRate_hz / audioBlock_s +
                                         1e-9);
        const double nextAudio_s = audioStart_s_ + (blocks + 1) * audioBlock_s;
        due_s = due_s ? std::min(*due_s, nextAudio_s) : nextAudio_s;
    }
    if (!due_s) {
        return -1;
    }
    const double wait_s = *due_s - now_s;
    // Rounded up, since waking a fraction of a millisecond early would find nothing due and poll
    // again with no wait.
    return wait_s <= 0 ? 0 : static_cast<int>(std::ceil(wait_s * 1000.0));
}

void RigServer::pumpAudio() {
    if (!audio_) {
        return;
    }
    const WallTime now = wallTimeNow();
    // Only whole blocks that have passed count: at 0.37 s the stream is taken up to 0.3 s. After a
    // delay, one call catches up on all the blocks missed.
    const double blocks = std::floor((now.realtime_s - audioStart_s_) / audioBlock_s);
    std::vector<AudioSlotRecord> records;
    const auto samples = audio_->samplesUntil(blocks * audioBlock_s,
                                              {rig_.frequency_hz, rig_.powerOn != 0}, records);
    if (!samples.empty()) {
        audioOut_->write(samples);
    }
    if (audioLog_ != nullptr && !records.empty()) {
        for (const AudioSlotRecord& r : records) {
            std::fputs(audioLogLine(now.stamp, r).c_str(), audioLog_);
        }
        std::fflush(audioLog_);
    }
}

ServeEnd RigServer::serve() {
    while (true) {
        const int audioFd = audioOut_ != nullptr ? audioOut_->pendingFd() : -1;
        // The audio entry is watched only while the output has a descriptor pending; otherwise
        // poll is told of two entries.
        pollfd fds[3] = {{lineFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {audioFd, POLLOUT, 0}};
        const int ready = poll(fds, audioFd >= 0 ? 3 : 2, pollTimeout_ms());
        // An interrupted poll carries on with ready at -1, so no revents are looked at; the byte a
        // stop signal left in the pipe is seen on the next round.
        if (ready < 0 && errno != EINTR) {
            return ServeEnd::LineLost;
        }
        if (ready > 0 && fds[1].revents != 0) {
            return ServeEnd::Stopped;
        }
        sendDue();
        if (audioFd >= 0 && fds[2].revents != 0) {
            audioOut_->flush();
        }
        // Runs before the line is read, so that samples already due are made with the old tuning
        // and not with that of a command just arriving.
        pumpAudio();
        // Input is taken before a hang-up counts, so commands sent just before the other side
        // closed are still handled.
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            if (!readLine()) {
                return ServeEnd::LineLost;
            }
            if (exitNow_) {
                return ServeEnd::ExitAfter;
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return ServeEnd::LineLost;
        }
    }
}

bool RigServer::readLine() {
    char buf[readChunk];
    const ssize_t n = ::read(lineFd_, buf, sizeof buf);
    // Nothing to read, or a signal, is no loss of the line; end of file and other errors are.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    for (const CatLine& line : splitter_.feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
        if (!handle(line)) {
            exitNow_ = true;
            // Commands after the last one counted are dropped, even from the same read, and are
            // neither answered nor logged.
            break;
        }
    }
    return true;
}

// Acts on one command and returns false once the exit-after count is reached. The stamp, the
// S-meter's time and the due time of a late reply all come from the one clock reading at the top.
bool RigServer::handle(const CatLine& line) {
    const WallTime now = wallTimeNow();
    ++commandCount_;
    std::vector<std::string> notes = lineNotes(line);
    // The noise is drawn only when the S-meter is asked, so other commands do not advance the dice
    // through it.
    const SMeterSource sMeter = [&](long frequency_hz) {
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        return sMeterReading(frequency_hz, now.timeOfDay_s, noise(dice_), {options_.clearPaths});
    };
    // Text cut for its length is refused without being looked up.
    CatAnswer answer = line.end == LineEnd::None
                           ? CatAnswer{CommandKind::Unknown, std::string("?;")}
                           : answerCommand(line.text, rig_, sMeter);
    if (answer.kind == CommandKind::Transmit) {
        // Put in front, so the log shows "REFUSED TRANSMIT,LF", whereas an unknown command shows
        // "LF,UNKNOWN".
        notes.insert(notes.begin(), "REFUSED TRANSMIT");
        std::fprintf(stderr, "rigsim: REFUSED TRANSMIT %s: this transceiver has no transmitter\n",
                     escapeBytes(line.text).c_str());
    } else if (answer.kind == CommandKind::Unknown) {
        notes.push_back("UNKNOWN");
    }

    std::string replyField = "-";
    if (answer.reply) {
        // A negative silentAfter turns this off. With 3, commands 1 to 3 are answered and the
        // fourth is the first left silent; a silenced command has still been carried out.
        const bool silenced =
            options_.noReply || (options_.silentAfter >= 0 && commandCount_ > options_.silentAfter);
        if (silenced) {
            replyField = "SILENT";
        } else {
            // Must come before the log line is built, because it adds its own notes.
            std::string bytes = withFaults(*answer.reply, notes);
            replyField = escapeBytes(bytes);
            if (options_.lateReply_ms > 0) {
                pending_.push_back({now.realtime_s + options_.lateReply_ms / 1000.0, bytes});
            } else {
                sendNow(bytes);
            }
        }
    }
    if (log_ != nullptr) {
        std::fputs(logLine(now.stamp, line.text, replyField, notes).c_str(), log_);
        std::fflush(log_);
    }
    // With exitAfter 5 the fifth command returns false, after its reply and log line have been
    // dealt with.
    return options_.exitAfter < 0 || commandCount_ < options_.exitAfter;
}

// The prefix goes on first, so the garbage bytes may land inside it as well. The reply logged is
// the one with these faults in it.
std::string RigServer::withFaults(std::string reply, std::vector<std::string>& notes) {
    if (options_.prefixError) {
        reply = "?;" + reply;
        notes.push_back("PREFIX");
    }
    if (options_.garbage) {
        std::uniform_int_distribution<int> count(1, 3);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = count(dice_); i > 0; --i) {
            // Made anew each round because the reply has grown by one byte; the upper bound
            // includes the position after the last byte.
            std::uniform_int_distribution<std::size_t> at(0, reply.size());
            reply.insert(reply.begin() + static_cast<std::ptrdiff_t>(at(dice_)),
                         static_cast<char>(byte(dice_)));
        }
        notes.push_back("GARBAGE");
    }
    if (options_.lateReply_ms > 0) {
        notes.push_back("LATE " + std::to_string(options_.lateReply_ms) + " ms");
    }
    return reply;
}

void RigServer::sendDue() {
    const double now_s = wallTimeNow().realtime_s;
    while (!pending_.empty() && pending_.front().due_s <= now_s) {
        sendNow(pending_.front().bytes);
        pending_.pop_front();
    }
}

// A transceiver sends whether anyone listens or not: what the line does not
// take is lost.
void RigServer::sendNow(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(lineFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full non-blocking line ends up here too, and the rest of the reply is dropped so that
        // the loop never waits on the line.
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace beacons::rigsim
