// Reading audio: WAV headers and raw S16 PCM, good and bad.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/source/pcm_stream.h"
#include "audio/source/wav_header.h"

namespace beacons::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as WAV files store numbers, whatever the byte order of the machine running
// the test.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters without the terminator, so a shorter name needs its blank, as in
// "fmt ".
void tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(t[i]));
    }
}

// The defaults describe a header that parses: 8000 Hz, mono, 16-bit PCM. The cases fill the
// members by position, so their order matters.
struct WavFormat {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    bool extraChunk = false;
    bool dataFirst = false;
};

// Builds a header that ends right after the data chunk's length: dataLength is only declared, and
// no sample bytes follow.
Bytes wav(const WavFormat& w, std::uint32_t dataLength) {
    Bytes b;
    tag(b, "RIFF");
    // The RIFF length stays 0, and the good cases still expect the header to parse, so the parser
    // must not depend on it.
    put32(b, 0);
    tag(b, "WAVE");
    const auto fmt = [&] {
        tag(b, "fmt ");
        put32(b, 16);
        put16(b, w.format);
        put16(b, w.channels);
        put32(b, w.rate);
        // Bytes per second, then bytes per frame: 48000 Hz stereo with 16 bits gives 192000 and 4.
        put32(b, w.rate * w.channels * w.bits / 8);
        put16(b, static_cast<std::uint16_t>(w.channels * w.bits / 8));
        put16(b, w.bits);
    };
    if (w.extraChunk) {
        tag(b, "LIST");
        // The declared length is 3 but four bytes follow, since chunks are padded to an even size.
        // A parser that skipped only 3 would read the next chunk's name one byte early.
        put32(b, 3);
        for (char c : {'a', 'b', 'c', '\0'}) {  // odd length, padded
            b.push_back(static_cast<std::uint8_t>(c));
        }
    }
    if (!w.dataFirst) {
        fmt();
    }
    tag(b, "data");
    put32(b, dataLength);
    // The format lands where samples would begin, so the parser meets the data chunk without
    // knowing its format.
    if (w.dataFirst) {
        fmt();
    }
    return b;
}

struct HeaderCase {
    const char* name;
    WavFormat format;
    std::string error;  // empty: parses
};

class WavHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// One body serves both outcomes: an empty error text means the header must parse, otherwise the
// message must match word for word.
TEST_P(WavHeaderTest, ParsesOrSaysWhy) {
    const HeaderCase& c = GetParam();
    const Bytes bytes = wav(c.format, 1000);
    const auto parsed = parseWavHeader(bytes);
    if (c.error.empty()) {
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        ASSERT_TRUE(parsed.value().has_value());
        EXPECT_EQ(parsed.value()->sampleRate_hz, static_cast<int>(c.format.rate));
        EXPECT_EQ(parsed.value()->channels, c.format.channels);
        // The builder stops at the first sample's place, so the offset must equal the header's
        // size, also with the padded chunk in front.
        EXPECT_EQ(parsed.value()->dataOffset, bytes.size());
        EXPECT_EQ(parsed.value()->dataLength, 1000U);
    } else {
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.message(), c.error);
    }
}

// Each case changes as little as it can from a good header, so its message points to one cause.
// The last argument names the tests after their cases; those names must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Headers, WavHeaderTest,
    ::testing::Values(
        HeaderCase{"mono", {}, ""}, HeaderCase{"stereo48k", {1, 2, 48000, 16, false, false}, ""},
        HeaderCase{"oddChunkBefore", {1, 1, 12000, 16, true, false}, ""},
        HeaderCase{"float",
                   {3, 1, 8000, 32, false, false},
                   "WAV file: the samples are not 16-bit PCM (format 3, 32 bits)"},
        HeaderCase{"eightBit",
                   {1, 1, 8000, 8, false, false},
                   "WAV file: the samples are not 16-bit PCM (format 1, 8 bits)"},
        HeaderCase{"noChannels", {1, 0, 8000, 16, false, false}, "WAV file: it has no channels"},
        HeaderCase{
            "zeroRate", {1, 1, 0, 16, false, false}, "WAV file: sample rate 0 Hz is not usable"},
        HeaderCase{"dataBeforeFormat",
                   {1, 1, 8000, 16, false, true},
                   "WAV file: the samples come before their format"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is long enough for the first tags, so the wrong first one must give an error and not a
// request for more bytes.
TEST(WavHeader, NotAWavFile) {
    const std::string text = "RIFX....WAVEfmt hello";
    const auto parsed = parseWavHeader(Bytes(text.begin(), text.end()));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.message(), "not a WAV file (no RIFF WAVE header)");
}

// Three results are told apart: an error, success without a value (more bytes needed), and success
// with a header. Every shorter beginning, the empty one included, must give the second.
TEST(WavHeader, AsksForMoreUntilTheDataChunk) {
    const Bytes whole = wav({}, 0xFFFFFFFF);  // a stream still being written
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const auto parsed = parseWavHeader(std::span(whole).first(n));
        ASSERT_TRUE(parsed.ok()) << n << ": " << parsed.message();
        EXPECT_FALSE(parsed.value().has_value()) << n;
    }
    const auto parsed = parseWavHeader(whole);
    ASSERT_TRUE(parsed.ok() && parsed.value().has_value());
    // The largest length comes back as declared, neither refused nor cut to the bytes at hand.
    EXPECT_EQ(parsed.value()->dataLength, 0xFFFFFFFFU);
}

// Only 20 bytes are given, but the chunk's declared 5,000,000 bytes already put any data chunk
// beyond the first megabyte. The refusal must come at once, without waiting for those bytes.
TEST(WavHeader, HugeChunkWithoutDataIsRefused) {
    Bytes b;
    tag(b, "RIFF");
    put32(b, 0);
    tag(b, "WAVE");
    tag(b, "junk");
    put32(b, 5'000'000);
    const auto parsed = parseWavHeader(b);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.message(), "WAV file: no sample data in its first megabyte");
}

// The pieces must add up to the size of bytes: subspan may not reach past the end, and a shorter
// sum fails the check after the loop.
struct PcmCase {
    const char* name;
    int channels;
    Bytes bytes;
    std::vector<std::size_t> pieces;  // sizes the bytes arrive in
    std::vector<std::int16_t> samples;
    std::string endError;
};

class PcmStreamTest : public ::testing::TestWithParam<PcmCase> {};

TEST_P(PcmStreamTest, SamplesWhateverThePieces) {
    const PcmCase& c = GetParam();
    PcmStream stream(c.channels);
    std::vector<std::int16_t> samples;
    std::size_t at = 0;
    for (std::size_t piece : c.pieces) {
        // The same vector goes into every call, so feed has to append, and the stream has to carry
        // an unfinished sample over to the next piece.
        stream.feed(std::span(c.bytes).subspan(at, piece), samples);
        at += piece;
    }
    ASSERT_EQ(at, c.bytes.size());
    EXPECT_EQ(samples, c.samples);
    // Counted after mixing down: the stereo case's 8 bytes hold four values but count as 2
    // samples.
    EXPECT_EQ(stream.sampleCount(), c.samples.size());
    // Leftover bytes are reported only here; a clean end gives an empty message.
    EXPECT_EQ(stream.finish().message(), c.endError);
}

// The split case cuts 34 | 12 FE | FF, so both samples straddle a border. In stereo each pair is
// averaged: (0x10 + 0x30) / 2 = 0x20 and (-1 + 1) / 2 = 0, with the first cut inside a right-hand
// value.
INSTANTIATE_TEST_SUITE_P(
    Streams, PcmStreamTest,
    ::testing::Values(
        PcmCase{
            "littleEndian", 1, {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80}, {6}, {1, 32767, -32768}, ""},
        PcmCase{"splitInsideSamples", 1, {0x34, 0x12, 0xFE, 0xFF}, {1, 2, 1}, {0x1234, -2}, ""},
        PcmCase{"stereoMixedDown",
                2,
                {0x10, 0x00, 0x30, 0x00, 0xFF, 0xFF, 0x01, 0x00},
                {3, 5},
                {0x20, 0},
                ""},
        PcmCase{"endsInsideASample",
                1,
                {0x01, 0x00, 0x02},
                {3},
                {1},
                "audio stream ended inside a sample (1 stray bytes at the end)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries rates on both sides of the range, 4000 below its 6000 Hz and 384000 above its 192000 Hz;
// the limits themselves are not tried.
TEST(SampleRate, UsableRates) {
    EXPECT_TRUE(checkSampleRate(8000).ok());
    EXPECT_TRUE(checkSampleRate(48000).ok());
    EXPECT_EQ(checkSampleRate(4000).message(),
              "audio sample rate 4000 Hz is not usable (needs 6000 to 192000 Hz)");
    EXPECT_FALSE(checkSampleRate(384000).ok());
}

}  // namespace
}  // namespace beacons::audio
