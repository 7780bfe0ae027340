// The sources behind BEACONS_AUDIO on this host, each failure one clear line.
#include "platform/audio/host_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/clock/system_clock.h"

namespace beacons {
namespace {

// Opens sources from an environment held in a map, then reads them to their end and checks the
// samples, the block times and the line that says why a source failed or stopped. A test that
// plays a source passes through open(), which yields a source or a line, and then drain(), which
// keeps the samples and lines of all its reads. WAV cases write their own files in /tmp and remove
// them at the end; command cases run small programs such as head and sleep. Device cases need no
// sound hardware, since they use names expected to fail or pass error numbers directly.
struct Opened {
    std::unique_ptr<AudioSource> source;
    // Why opening failed; stays empty when it succeeded.
    std::string line;
};

// Folds the result into one struct so that a test can assert on the source and print the line if
// it is null. silence_s is how long a source may give no samples before it ends; only the silent
// command's test shortens it.
Opened open(std::map<std::string, std::string> env, SystemClock& clock, double silence_s = 5.0) {
    auto opened = openAudioSource(Environment::fromMap(std::move(env)), clock, {silence_s});
    if (!opened) {
        return {nullptr, opened.message()};
    }
    return {std::move(*opened), {}};
}

// Reads to the end: the samples, and every line the source gave.
struct Drained {
    std::vector<std::int16_t> samples;
    // One entry for each block that held samples, so front() is the time of the first sample of
    // all.
    std::vector<double> firstTimes_s;
    std::vector<std::string> lines;
};
// Goes on reading after the end on purpose: a source that repeated its closing line on later reads
// would leave more than one entry in lines, and the tests expect exactly one.
Drained drain(AudioSource& source, int extraReads = 3) {
    Drained d;
    // Bounds the loop, so a source that never reports Ended cannot hang the test; what was read so
    // far is returned.
    for (int guard = 0; guard < 10000; ++guard) {
        AudioRead r = source.read();
        if (r.state == AudioReadState::Ended) {
            if (!r.problem.empty()) {
                d.lines.push_back(r.problem);
            }
            // The test comes before the decrement: with 3, the first three Ended reads continue
            // and the fourth breaks; with 0, the first Ended read breaks.
            if (extraReads-- == 0) {
                break;
            }
            continue;
        }
        // A read may bring no samples while the source is still running; its time would belong to
        // no sample, so it is left out.
        if (!r.block.samples.empty()) {
            d.firstTimes_s.push_back(r.block.firstSample_s);
        }
        d.samples.insert(d.samples.end(), r.block.samples.begin(), r.block.samples.end());
    }
    return d;
}

std::string tempPath(const std::string& name) {
    // The process id keeps test runs going on at the same time from overwriting each other's
    // files.
    return "/tmp/beacons_audio_test_" + std::to_string(::getpid()) + "_" + name;
}

// Writes a 44-byte PCM header and then the samples, low byte first whatever the host's byte order.
// The bits argument goes only into the header: the samples always take two bytes, which is enough
// for a file that must be refused on its header.
void writeWav(const std::string& path, int rate_hz, int channels, int bits, int frames) {
    std::ofstream out(path, std::ios::binary);
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.put(static_cast<char>(v >> (8 * i) & 0xFF));
        }
    };
    auto le16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    // Bytes of sample data: 4000 stereo frames give 4000 * 2 * 2 = 16000.
    const std::uint32_t data = static_cast<std::uint32_t>(frames * channels * 2);
    out << "RIFF";
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header make 36, plus the data.
    le32(36 + data);
    out << "WAVEfmt ";
    le32(16);
    le16(1);
    le16(static_cast<std::uint16_t>(channels));
    le32(static_cast<std::uint32_t>(rate_hz));
    le32(static_cast<std::uint32_t>(rate_hz * channels * 2));
    le16(static_cast<std::uint16_t>(channels * 2));
    le16(static_cast<std::uint16_t>(bits));
    out << "data";
    le32(data);
    for (int f = 0; f < frames * channels; ++f) {
        // f counts single samples across the channels, so stereo frame n holds 2n and 2n + 1,
        // until the values start again at 0 after 99.
        le16(static_cast<std::uint16_t>(f % 100));
    }
}

TEST(AudioSetting, UnsetMeansNoAudio) {
    SystemClock clock;
    auto opened = openAudioSource(Environment::fromMap({}), clock);
    ASSERT_TRUE(opened);
    // No audio is a success holding a null source, so a caller must check the pointer as well as
    // the result.
    EXPECT_EQ(opened.value(), nullptr);
    auto blank = openAudioSource(Environment::fromMap({{"BEACONS_AUDIO", "  "}}), clock);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank.value(), nullptr);
}

TEST(AudioSetting, KindsAndRates) {
    struct Case {
        std::string value;
        std::string rate;
        AudioKind kind;
        int rate_hz;
    } cases[] = {
        {"default", "", AudioKind::Device, 8000},
        {"plughw:1,0", "48000", AudioKind::Device, 48000},
        {"|sox -q x.wav -t raw -", "12000", AudioKind::Command, 12000},
        {"/tmp/slot.wav", "", AudioKind::WavFile, 8000},
        {"slot.WAV", "", AudioKind::WavFile, 8000},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> env{{"BEACONS_AUDIO", c.value}};
        if (!c.rate.empty()) {
            env["BEACONS_AUDIO_RATE"] = c.rate;
        }
        auto setting = readAudioSetting(Environment::fromMap(env));
        ASSERT_TRUE(setting) << c.value << ": " << setting.message();
        ASSERT_TRUE(setting.value().has_value()) << c.value;
        EXPECT_EQ(setting.value()->kind, c.kind) << c.value;
        // For a WAV file the rate is not compared here, as it comes from the file's header when
        // the source is opened.
        if (c.kind != AudioKind::WavFile) {
            EXPECT_EQ(setting.value()->sampleRate_hz, c.rate_hz) << c.value;
        }
    }
    auto command = readAudioSetting(Environment::fromMap({{"BEACONS_AUDIO", "|a  b\tc"}}));
    ASSERT_TRUE(command);
    // The bar is dropped and the rest is split at blanks and tabs; two blanks in a row make no
    // empty word.
    EXPECT_EQ(command.value()->words, (std::vector<std::string>{"a", "b", "c"}));
}

// Every way of naming a source that cannot work: one line, saying which.
TEST(AudioSource, OpeningFailuresAreOneClearLine) {
    const std::string wav11k = tempPath("rate.wav");
    // The same 4000 Hz as the BEACONS_AUDIO_RATE case below, so a rate from a file's header must
    // be refused in the same words as one from the setting.
    writeWav(wav11k, 4000, 1, 16, 100);
    const std::string wav8bit = tempPath("bits.wav");
    writeWav(wav8bit, 8000, 1, 8, 100);
    const std::string text = tempPath("text.wav");
    // The unnamed stream is destroyed at the end of this statement, so the text is on file before
    // the source is opened.
    std::ofstream(text) << "not a wave file at all, just text\n";
    struct Case {
        std::map<std::string, std::string> env;
        std::string expected;
    } cases[] = {
        {{{"BEACONS_AUDIO", "|"}}, "No audio command given"},
        {{{"BEACONS_AUDIO", "|cat"}, {"BEACONS_AUDIO_RATE", "44k"}},
         "BEACONS_AUDIO_RATE=44k is not a sample rate in Hz"},
        {{{"BEACONS_AUDIO", "|cat"}, {"BEACONS_AUDIO_RATE", "4000"}},
         "audio sample rate 4000 Hz is not usable"},
        {{{"BEACONS_AUDIO", "|no-such-audio-program -r 8000"}},
         "Audio command no-such-audio-program cannot be found"},
        {{{"BEACONS_AUDIO", "beacons_no_such_pcm"}},
         "Audio device beacons_no_such_pcm cannot be opened: "},
        {{{"BEACONS_AUDIO", "plughw:97,0"}}, "Audio device plughw:97,0 cannot be opened: "},
        {{{"BEACONS_AUDIO", tempPath("missing.wav")}},
         "Audio file " + tempPath("missing.wav") + " cannot be opened: No such file"},
        {{{"BEACONS_AUDIO", wav11k}}, "audio sample rate 4000 Hz is not usable"},
        {{{"BEACONS_AUDIO", wav8bit}}, "not 16-bit PCM"},
        {{{"BEACONS_AUDIO", text}}, "not a WAV file"},
        {{{"BEACONS_AUDIO", "/tmp"}}, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SystemClock clock;
        Opened o = open(c.env, clock);
        EXPECT_EQ(o.source, nullptr) << c.expected;
        // Only part of the line is compared, because the system's own error text may follow it.
        EXPECT_NE(o.line.find(c.expected), std::string::npos) << o.line;
        EXPECT_EQ(o.line.find('\n'), std::string::npos) << o.line;
    }
    std::remove(wav11k.c_str());
    std::remove(wav8bit.c_str());
    std::remove(text.c_str());
}

// ALSA's error numbers at each step, as the user reads them: a device that
// another program holds is named as such, not as "Device or resource busy".
TEST(AudioSource, DeviceProblemsSayWhatToDo) {
    // A busy device gives the same line whichever step failed; other errors name the step and then
    // the system's reason.
    struct Case {
        int error;
        const char* step;
        std::string expected;
    } cases[] = {
        {-EBUSY, "cannot be opened", "Audio device plughw:1,0 is in use by another program"},
        {-EBUSY, "refuses the capture settings",
         "Audio device plughw:1,0 is in use by another program"},
        {-ENOENT, "cannot be opened", "Audio device plughw:1,0 cannot be opened: No such file"},
        {-EINVAL, "cannot take a sample rate",
         "Audio device plughw:1,0 cannot take a sample rate: Invalid argument"},
    };
    for (const Case& c : cases) {
        const std::string line = audioDeviceProblem("plughw:1,0", c.step, c.error);
        // Searching backwards from position 0 can match only at the start, so the line must begin
        // with the expected text.
        EXPECT_EQ(line.rfind(c.expected, 0), 0u) << line;
        // On the scan's one notice row, with "Warning: " before it.
        EXPECT_LE(line.size() + 9, 78u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

TEST(AudioSource, WavFileIsPlayedAtItsPaceThenEndsOnce) {
    const std::string path = tempPath("stereo.wav");
    writeWav(path, 16000, 2, 16, 4000);  // 0.25 s
    SystemClock clock;
    // Taken before opening, so that the pace check covers the whole life of the source.
    const double before_s = clock.monotonic_s();
    Opened o = open({{"BEACONS_AUDIO", path}}, clock);
    ASSERT_NE(o.source, nullptr) << o.line;
    EXPECT_EQ(o.source->sampleRate_hz(), 16000);
    Drained d = drain(*o.source);
    EXPECT_EQ(d.samples.size(), 4000U);  // stereo mixed down to mono
    // The mean of 2 and 3 is 2.5, and the mixed sample drops the half.
    EXPECT_EQ(d.samples[1], 2);          // frame 1 holds 2 and 3: their mean
    ASSERT_EQ(d.lines.size(), 1U);
    // 4000 frames at 16000 Hz last 0.25 s, which the line gives to one decimal as 0.2.
    EXPECT_EQ(d.lines[0], "Audio file " + path + " ended after 0.2 s");
    // Not faster than recorded: a quarter second has passed.
    EXPECT_GE(clock.monotonic_s() - before_s, 0.24);
    ASSERT_FALSE(d.firstTimes_s.empty());
    EXPECT_NEAR(d.firstTimes_s.front(), before_s, 0.05);
    std::remove(path.c_str());
}

TEST(AudioSource, CommandSamplesTimedByTheirArrival) {
    SystemClock clock;
    const double before_s = clock.monotonic_s();
    // 0.5 s of samples at 8000 Hz, all at once.
    Opened o = open({{"BEACONS_AUDIO", "|head -c 8000 /dev/zero"}}, clock);
    ASSERT_NE(o.source, nullptr) << o.line;
    Drained d = drain(*o.source);
    // 8000 bytes at two bytes a sample; at the default 8000 Hz that is the 0.5 s named in the
    // closing line.
    EXPECT_EQ(d.samples.size(), 4000U);
    ASSERT_FALSE(d.firstTimes_s.empty());
    // Samples that arrive at once were made before they arrived: the start
    // is put back by their length, and the blocks follow on without gaps.
    EXPECT_LT(d.firstTimes_s.front(), before_s);
    ASSERT_EQ(d.lines.size(), 1U);
    EXPECT_EQ(d.lines[0], "Audio from |head -c 8000 /dev/zero ended after 0.5 s");
}

// Both programs exist, so opening succeeds and the trouble shows only on reading. Three bytes are
// one whole sample and half of another, and one sample at 8000 Hz still rounds to 0.0 s.
TEST(AudioSource, CommandEndingMidScanSaysHowOnce) {
    struct Case {
        std::string command;
        std::string expected;
    } cases[] = {
        {"|false", "ended after 0.0 s (exit status 1)"},
        {"|head -c 3 /dev/zero", "ended after 0.0 s; audio stream ended inside a sample"},
    };
    for (const Case& c : cases) {
        SystemClock clock;
        Opened o = open({{"BEACONS_AUDIO", c.command}}, clock);
        ASSERT_NE(o.source, nullptr) << o.line;
        Drained d = drain(*o.source);
        ASSERT_EQ(d.lines.size(), 1U) << c.command;
        EXPECT_NE(d.lines[0].find(c.expected), std::string::npos) << d.lines[0];
    }
}

TEST(AudioSource, SilentCommandEndsAfterTheSilence) {
    SystemClock clock;
    // The command would run for 30 s, so it is the 0.5 s limit that must end the source.
    Opened o = open({{"BEACONS_AUDIO", "|sleep 30"}}, clock, 0.5);
    ASSERT_NE(o.source, nullptr) << o.line;
    Drained d = drain(*o.source, 0);
    ASSERT_EQ(d.lines.size(), 1U);
    EXPECT_EQ(d.lines[0], "Audio from |sleep 30 stopped: no samples for 0.5 s");
}

}  // namespace
}  // namespace beacons
