/*
 * Opens the audio source the environment names and hands out its samples as timed mono blocks.
 * openAudioSource picks one of three openers, and each passes its open descriptor, child or ALSA
 * handle to a source object whose destructor releases it. The caller then repeats read(), which
 * waits briefly and returns a block, perhaps empty, or the end; ended_ makes the reason appear
 * just once. Pipes are dated by arrival, WAV files by their own pace from the moment of opening,
 * devices by counting back from now. The sources keep a reference to the Clock, which must outlive
 * them.
 */
#include "platform/audio/host_audio.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "audio/source/pcm_stream.h"
#include "audio/source/wav_header.h"
#include "platform/common/program_search.h"

extern char** environ;

namespace beacons {
namespace {

// The longest single wait for data, and so roughly how late a reached silence limit can be
// noticed.
constexpr int waitStep_ms = 200;
constexpr double blockLength_s = 0.1;

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Raw bytes from a descriptor that data arrive on as they are made (a pipe,
// a FIFO). A sample's time is not known, only when it arrived; a block's
// first sample was taken at the latest its arrival minus its length. The
// earliest such bound seen fixes the stream's start, so a late wake-up does
// not move the samples, and data that sat in the pipe pull the start back.
class ArrivalClock {
  public:
    // `before` counts the samples ahead of this block. At 8000 Hz, 800 samples arriving at 10.30 s
    // put the start at 10.20 s. If 800 more arrive at 10.35 s, the bound is 10.35 - 0.20 = 10.15
    // s, so the start moves back and this block is dated 10.25 s. Times already handed out are not
    // revised.
    double firstSample_s(double arrival_s, std::uint64_t before, std::size_t count, int rate_hz) {
        const double start_s =
            arrival_s - static_cast<double>(before + count) / static_cast<double>(rate_hz);
        start_s_ = std::min(start_s_, start_s);
        return start_s_ + static_cast<double>(before) / static_cast<double>(rate_hz);
    }

  private:
    // Infinity lets the first arrival set the start, whatever its time.
    double start_s_ = std::numeric_limits<double>::infinity();
};

// Common to the command and the FIFO: waits on the descriptor, turns bytes
// into samples, ends once with a line.
class StreamSource : public AudioSource {
  public:
    StreamSource(std::string name, int fd, int rate_hz, int channels, Clock& clock,
                 AudioLimits limits)
        : name_(std::move(name)),
          fd_(fd),
          rate_hz_(rate_hz),
          pcm_(channels),
          clock_(clock),
          limits_(limits),
          lastData_s_(clock.monotonic_s()) {}
    ~StreamSource() override { closeFd(); }

    int sampleRate_hz() const override { return rate_hz_; }
    const std::string& name() const override { return name_; }

    AudioRead read() override {
        if (ended_) {
            return {AudioReadState::Ended, {}, {}};
        }
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, waitStep_ms);
        if (polled < 0 && errno != EINTR) {
            return end(name_ + ": " + std::strerror(errno));
        }
        // An interrupted wait counts as a timeout here. Silence is judged only when no data are
        // waiting, so a caller that comes back late does not end a stream that still has bytes in
        // the pipe.
        if (polled <= 0) {
            if (clock_.monotonic_s() - lastData_s_ >= limits_.silence_s) {
                return end(silenceLine());
            }
            return {};
        }
        std::uint8_t bytes[8192];
        // poll also wakes when the writer has closed its end. read then still delivers what is
        // left in the pipe and returns 0 only after that, so no final samples are lost.
        const ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return {};
        }
        if (n < 0) {
            return end(name_ + ": " + std::strerror(errno));
        }
        if (n == 0) {
            Status tail = pcm_.finish();
            // endLine() runs before end() closes the descriptor; for a command it may take about
            // half a second while the child's exit is awaited.
            return end(endLine() + (tail ? "" : "; " + tail.message()));
        }
        // Taken after read returns, so it is never earlier than the true arrival, as the bound in
        // ArrivalClock requires.
        lastData_s_ = clock_.monotonic_s();
        // Must be taken before feed, which adds this block's samples to the count.
        const std::uint64_t before = pcm_.sampleCount();
        AudioRead got;
        pcm_.feed(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n)),
                  got.block.samples);
        got.block.firstSample_s =
            arrival_.firstSample_s(lastData_s_, before, got.block.samples.size(), rate_hz_);
        return got;
    }

  protected:
    virtual std::string endLine() = 0;
    virtual std::string silenceLine() {
        return "Audio from " + name_ + " stopped: no samples for " + seconds(limits_.silence_s);
    }
    // Closes the descriptor at once rather than in the destructor, so a program still writing
    // finds its pipe broken instead of blocking on a full one.
    AudioRead end(std::string line) {
        ended_ = true;
        closeFd();
        return {AudioReadState::Ended, {}, std::move(line)};
    }
    void closeFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // Makes a second call harmless: end() and both destructors may each come through here.
        fd_ = -1;
    }
    double heard_s() const {
        return static_cast<double>(pcm_.sampleCount()) / static_cast<double>(rate_hz_);
    }
    std::string name_;

  private:
    int fd_ = -1;
    int rate_hz_ = 0;
    audio::PcmStream pcm_;
    Clock& clock_;
    AudioLimits limits_;
    // Starts at the time of construction, so the silence limit also applies to a source that never
    // delivers anything.
    double lastData_s_ = 0;
    ArrivalClock arrival_;
    bool ended_ = false;
};

class CommandSource : public StreamSource {
  public:
    CommandSource(std::string name, int fd, pid_t child, int rate_hz, Clock& clock,
                  AudioLimits limits)
        : StreamSource(std::move(name), fd, rate_hz, 1, clock, limits), child_(child) {}
    // The pipe is closed first, so a child stuck writing to it is released. Then the child is told
    // to stop and waited for, which keeps it from staying behind as a zombie. A child already
    // collected in endLine() has child_ at -1 and is skipped.
    ~CommandSource() override {
        closeFd();
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            reap(0);
        }
    }

  private:
    std::string endLine() override {
        std::string line = "Audio from " + name_ + " ended after " + seconds(heard_s());
        // It closed its output; give it a moment to say how it ended.
        for (int i = 0; i < 10 && child_ > 0; ++i) {
            if (reap(WNOHANG)) {
                break;
            }
            ::poll(nullptr, 0, 50);
        }
        // status_ stays empty when waitpid failed, and then no reason is added. Nor is one for
        // exit status 0.
        if (child_ < 0 && status_) {
            if (WIFEXITED(*status_) && WEXITSTATUS(*status_) != 0) {
                line += " (exit status " + std::to_string(WEXITSTATUS(*status_)) + ")";
            } else if (WIFSIGNALED(*status_)) {
                line += " (ended by signal " + std::to_string(WTERMSIG(*status_)) + ")";
            }
        }
        return line;
    }
    // True when the child is gone or can no longer be waited for, false when WNOHANG finds it
    // still running.
    bool reap(int flags) {
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(child_, &status, flags)) < 0 && errno == EINTR) {
        }
        if (done == child_ || done < 0) {
            if (done == child_) {
                status_ = status;
            }
            // The number may be given to another process once the child is collected, so it must
            // not be signalled again.
            child_ = -1;
            return true;
        }
        return false;
    }
    pid_t child_ = -1;
    std::optional<int> status_;
};

Result<std::unique_ptr<AudioSource>> openCommand(const AudioSetting& setting, Clock& clock,
                                                 AudioLimits limits) {
    // front() needs at least one word; readAudioSetting refuses a command without any.
    const std::string& program = setting.words.front();
    if (!findsProgram(program, processSearchPath())) {
        return Status::failure("Audio command " + program + " cannot be found");
    }
    int pipeFds[2];
    // Close-on-exec drops both pipe ends in the child. The copy made on its standard output does
    // not inherit the flag and is the one that stays.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return Status::failure("Audio command " + program + ": " + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Its input and its chatter stay off the terminal the scan draws on.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& word : setting.words) {
        // The pointers lead into setting.words, which has to stay unchanged until the spawn
        // returns.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's own write end is closed next as well: while it stayed open, read would never
    // report the end of the data.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawnp returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return Status::failure("Audio command " + program +
                               " cannot be started: " + std::strerror(spawned));
    }
    return std::unique_ptr<AudioSource>(std::make_unique<CommandSource>(
        setting.name, pipeFds[0], child, setting.sampleRate_hz, clock, limits));
}

// A WAV file read at the pace it was recorded, as if it were being captured
// now: the first sample is the moment of opening.
class WavFileSource : public AudioSource {
  public:
    WavFileSource(std::string name, int fd, audio::WavFormat format, std::uint64_t dataBytes,
                  Clock& clock)
        : name_(std::move(name)),
          fd_(fd),
          format_(format),
          remaining_(dataBytes),
          pcm_(format.channels),
          clock_(clock),
          start_s_(clock.monotonic_s()) {}
    ~WavFileSource() override { ::close(fd_); }

    int sampleRate_hz() const override { return format_.sampleRate_hz; }
    const std::string& name() const override { return name_; }

    AudioRead read() override {
        if (ended_) {
            return {AudioReadState::Ended, {}, {}};
        }
        const double rate = format_.sampleRate_hz;
        const std::uint64_t before = pcm_.sampleCount();
        // One block: at 8000 Hz 800 frames, which in stereo are 800 * 4 = 3200 bytes. The cap by
        // remaining_ stops at the end of the sample data, so anything stored behind it is not
        // played as sound.
        const auto frames = static_cast<std::uint64_t>(std::lround(blockLength_s * rate));
        const std::uint64_t frameBytes = 2 * static_cast<std::uint64_t>(format_.channels);
        std::vector<std::uint8_t> bytes(
            static_cast<std::size_t>(std::min(remaining_, frames * frameBytes)));
        std::size_t got = 0;
        // read may return fewer bytes than asked for, so it is repeated. A file that ends early
        // leaves a short block, which is still handed out.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd_, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                ended_ = true;
                return {
                    AudioReadState::Ended, {}, "Audio file " + name_ + ": " + std::strerror(errno)};
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        remaining_ -= got;
        AudioRead out;
        pcm_.feed(std::span<const std::uint8_t>(bytes.data(), got), out.block.samples);
        // Both this time and the sleep below are reckoned from start_s_ and the running count, not
        // from the previous block, so delays do not add up. At 8000 Hz the third block starts at
        // start_s_ + 0.2 s.
        out.block.firstSample_s = start_s_ + static_cast<double>(before) / rate;
        // Reached at the end of the data and also when the file stops early; `before` is then the
        // total played.
        if (out.block.samples.empty()) {
            ended_ = true;
            return {AudioReadState::Ended,
                    {},
                    "Audio file " + name_ + " ended after " +
                        seconds(static_cast<double>(before) / rate)};
        }
        // Not before the last of these samples would have been heard.
        clock_.sleepUntilMonotonic(start_s_ + static_cast<double>(pcm_.sampleCount()) / rate);
        return out;
    }

  private:
    std::string name_;
    int fd_ = -1;
    audio::WavFormat format_;
    std::uint64_t remaining_ = 0;
    audio::PcmStream pcm_;
    Clock& clock_;
    double start_s_ = 0;
    bool ended_ = false;
};

Result<std::unique_ptr<AudioSource>> openWav(const AudioSetting& setting, Clock& clock) {
    const std::string& path = setting.target;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Status::failure("Audio file " + path + " cannot be opened: " + std::strerror(errno));
    }
    struct stat st {};
    // A regular file is required because the code below relies on its size and on seeking.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A FIFO of raw samples is read through a command: |cat PATH.
        return Status::failure("Audio file " + path +
                               " is not a regular file (for a FIFO use |cat " + path + ")");
    }
    std::vector<std::uint8_t> head;
    std::optional<audio::WavFormat> format;
    // Reads until the header can be parsed. The parser gets everything read so far each time; an
    // empty result means it needs more bytes, a failure ends the attempt.
    while (!format) {
        std::uint8_t bytes[4096];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return Status::failure(
                "Audio file " + path +
                (n < 0 ? ": " + std::string(std::strerror(errno)) : " ends inside its WAV header"));
        }
        // The last chunk usually reaches into the samples, so after the loop the descriptor is set
        // back to dataOffset.
        head.insert(head.end(), bytes, bytes + n);
        auto parsed = audio::parseWavHeader(head);
        if (!parsed) {
            ::close(fd);
            return Status::failure("Audio file " + path + ": " + parsed.message());
        }
        format = *parsed;
    }
    if (Status usable = audio::checkSampleRate(format->sampleRate_hz); !usable) {
        ::close(fd);
        return Status::failure("Audio file " + path + ": " + usable.message());
    }
    ::lseek(fd, static_cast<off_t>(format->dataOffset), SEEK_SET);
    // The comparison guards the unsigned subtraction, which would wrap to a huge number if the
    // offset lay past the end of the file.
    const std::uint64_t available =
        static_cast<std::uint64_t>(st.st_size) > format->dataOffset
            ? static_cast<std::uint64_t>(st.st_size) - format->dataOffset
            : 0;
    // A length of 0 or all ones is taken as not stated, and the rest of the file is played. A
    // stated length is capped: 1000000 bytes claimed with 600000 present gives 600000.
    const bool lengthKnown = format->dataLength != 0 && format->dataLength != 0xFFFFFFFFu;
    const std::uint64_t data =
        lengthKnown ? std::min<std::uint64_t>(format->dataLength, available) : available;
    return std::unique_ptr<AudioSource>(
        std::make_unique<WavFileSource>(path, fd, *format, data, clock));
}

// ALSA's own diagnostics would land on the scan's screen; the line the
// caller shows says it once.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Reads from an ALSA capture handle and closes it when destroyed. The handle must already be
// configured and started, as openDevice leaves it.
class AlsaSource : public AudioSource {
  public:
    AlsaSource(std::string name, snd_pcm_t* pcm, int rate_hz, int channels, Clock& clock,
               AudioLimits limits)
        : name_(std::move(name)),
          pcm_(pcm),
          rate_hz_(rate_hz),
          channels_(channels),
          mixer_(channels),
          clock_(clock),
          limits_(limits),
          lastData_s_(clock.monotonic_s()) {}
    ~AlsaSource() override { snd_pcm_close(pcm_); }

    int sampleRate_hz() const override { return rate_hz_; }
    const std::string& name() const override { return name_; }

    AudioRead read() override {
        if (ended_) {
            return {AudioReadState::Ended, {}, {}};
        }
        const int ready = snd_pcm_wait(pcm_, waitStep_ms);
        // A timeout returns 0 and goes on to the checks below. If recovery fails, the line names
        // the error that came first, not the recovery's.
        if (ready < 0 && recover(ready) < 0) {
            return end(ready);
        }
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            if (recover(static_cast<int>(avail)) < 0) {
                return end(static_cast<int>(avail));
            }
            return {};
        }
        if (avail == 0) {
            if (clock_.monotonic_s() - lastData_s_ >= limits_.silence_s) {
                return end("Audio device " + name_ + " gives no samples for " +
                           seconds(limits_.silence_s));
            }
            return {};
        }
        // ALSA counts in frames, one sample per channel: 800 stereo frames need 1600 values.
        std::vector<std::int16_t> raw(static_cast<std::size_t>(avail) *
                                      static_cast<std::size_t>(channels_));
        const snd_pcm_sframes_t n =
            snd_pcm_readi(pcm_, raw.data(), static_cast<snd_pcm_uframes_t>(avail));
        if (n < 0) {
            if (recover(static_cast<int>(n)) < 0) {
                return end(static_cast<int>(n));
            }
            return {};
        }
        // The frames read, and those still waiting behind them, were all
        // captured before now.
        snd_pcm_sframes_t behind = 0;
        // Without a usable delay the block is dated as if nothing waited behind it.
        if (snd_pcm_delay(pcm_, &behind) < 0 || behind < 0) {
            behind = 0;
        }
        const double now_s = clock_.monotonic_s();
        lastData_s_ = now_s;
        AudioRead got;
        // With 800 frames read and 80 still waiting at 8000 Hz, the first sample was taken 880 /
        // 8000 = 0.11 s ago.
        got.block.firstSample_s =
            now_s - static_cast<double>(n + behind) / static_cast<double>(rate_hz_);
        // The device was set to S16_LE, so these bytes are already in the little-endian order the
        // mixer is fed with.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
        mixer_.feed(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(n) * 2 *
                                                             static_cast<std::size_t>(channels_)),
                    got.block.samples);
        return got;
    }

  private:
    // An overrun loses samples but not the stream: the next block's time
    // shows the gap.
    int recover(int error) { return snd_pcm_recover(pcm_, error, 1); }
    AudioRead end(int error) {
        return end("Audio device " + name_ + " failed: " + snd_strerror(error));
    }
    // Only marks the end; the handle stays open until the destructor closes it.
    AudioRead end(std::string line) {
        ended_ = true;
        return {AudioReadState::Ended, {}, std::move(line)};
    }
    std::string name_;
    snd_pcm_t* pcm_ = nullptr;
    int rate_hz_ = 0;
    int channels_ = 1;
    audio::PcmStream mixer_;
    Clock& clock_;
    AudioLimits limits_;
    double lastData_s_ = 0;
    bool ended_ = false;
};

Result<std::unique_ptr<AudioSource>> openDevice(const AudioSetting& setting, Clock& clock,
                                                AudioLimits limits) {
    // The handler is global to the library, so it is set before the first call that could print.
    snd_lib_error_set_handler(quietAlsa);
    const std::string& name = setting.target;
    // Until AlsaSource takes over, each failing step has to close the handle itself. Null means
    // the open failed and there is nothing to close.
    auto failed = [&](snd_pcm_t* pcm, const std::string& what, int error) {
        if (pcm != nullptr) {
            snd_pcm_close(pcm);
        }
        return Status::failure(audioDeviceProblem(name, what, error));
    };
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a device another program holds fails at once.
    int error = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (error < 0) {
        return failed(nullptr, "cannot be opened", error);
    }
    snd_pcm_hw_params_t* hw = nullptr;
    // The structure lives on this function's stack: it needs no freeing and must not be kept after
    // the return.
    snd_pcm_hw_params_alloca(&hw);
    unsigned int rate = static_cast<unsigned int>(setting.sampleRate_hz);
    unsigned int channels = 1;
    // snd_pcm_hw_params_any must come first: it fills in everything the device can do, and each
    // later call narrows that.
    if ((error = snd_pcm_hw_params_any(pcm, hw)) < 0 ||
        (error = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (error = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0) {
        return failed(pcm, "cannot give 16-bit samples", error);
    }
    // The device may settle on another count than 1. The variable then holds the real one, and the
    // source mixes down from it.
    if ((error = snd_pcm_hw_params_set_channels_near(pcm, hw, &channels)) < 0) {
        return failed(pcm, "cannot give its channels", error);
    }
    // Likewise the rate may move, say from 8000 to 44100. The source is given the real rate, since
    // its times depend on it.
    if ((error = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0) {
        return failed(pcm, "cannot take a sample rate", error);
    }
    // At 8000 Hz this asks for 8000 frames of buffer in periods of 800. Both are wishes: the
    // results are not checked, and read() takes whatever amount is available.
    snd_pcm_uframes_t buffer = rate;  // a second in hand
    snd_pcm_uframes_t period = rate / 10;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    if ((error = snd_pcm_hw_params(pcm, hw)) < 0) {
        return failed(pcm, "refuses the capture settings", error);
    }
    // Checks the rate the device settled on, which may differ from the one asked for.
    if (Status usable = audio::checkSampleRate(static_cast<int>(rate)); !usable) {
        snd_pcm_close(pcm);
        return Status::failure("Audio device " + name + ": " + usable.message());
    }
    // read() fetches only frames that are already available, so capture has to be started here or
    // none would ever appear.
    if ((error = snd_pcm_start(pcm)) < 0) {
        return failed(pcm, "cannot start capturing", error);
    }
    return std::unique_ptr<AudioSource>(std::make_unique<AlsaSource>(
        setting.name, pcm, static_cast<int>(rate), static_cast<int>(channels), clock, limits));
}

}  // namespace

// ALSA reports errors as negative errno values, hence -EBUSY. For that one the step is left out,
// since the cause says enough.
std::string audioDeviceProblem(const std::string& device, const std::string& step, int error) {
    if (error == -EBUSY) {
        return "Audio device " + device + " is in use by another program";
    }
    return "Audio device " + device + " " + step + ": " + snd_strerror(error);
}

Result<std::unique_ptr<AudioSource>> openAudioSource(const Environment& env, Clock& clock,
                                                     AudioLimits limits) {
    auto setting = readAudioSetting(env);
    if (!setting) {
        return setting.status();
    }
    // No audio wanted is a success holding a null pointer, so callers must test the pointer as
    // well as the Result.
    if (!*setting) {
        return std::unique_ptr<AudioSource>();
    }
    switch ((*setting)->kind) {
        case AudioKind::Command:
            return openCommand(**setting, clock, limits);
        case AudioKind::WavFile:
            return openWav(**setting, clock);
        case AudioKind::Device:
            break;
    }
    return openDevice(**setting, clock, limits);
}

}  // namespace beacons
