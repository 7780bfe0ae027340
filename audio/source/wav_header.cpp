/*
 * Walks the chunks at the front of a byte span until the sample data are found, and keeps nothing
 * between calls. The walk starts at byte 12, behind the RIFF and WAVE tags; a format chunk fills
 * in the result, chunks of other kinds are stepped over, and the data chunk completes the result
 * and ends the walk. When the span ends first the answer is an empty value, so the caller must
 * pass a longer span that starts at byte 0 again.
 */
#include "audio/source/wav_header.h"

#include <string>
#include <string_view>

namespace beacons::audio {
namespace {

// No bounds check: the caller makes sure that at + 3 lies inside the span. Each byte is widened
// before its shift, as a top byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (b[at + i] != static_cast<std::uint8_t>(tag[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatExtensible = 0xFFFE;
// A header this long without a data chunk is not one a sound tool wrote.
constexpr std::size_t longestHeader = 1 << 20;

}  // namespace

Result<std::optional<WavFormat>> parseWavHeader(std::span<const std::uint8_t> bytes) {
    using Parsed = std::optional<WavFormat>;
    if (bytes.size() < 12) {
        return Parsed{};
    }
    if (!tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE")) {
        return Status::failure("not a WAV file (no RIFF WAVE header)");
    }

    std::optional<WavFormat> format;
    std::size_t at = 12;
    // With a 16-byte format chunk at 12, body is 20 and next is 36; a data chunk there puts the
    // samples at 44. Given only 43 bytes, 36 + 8 is too many and the loop ends.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (tagIs(bytes, at, "fmt ")) {
            if (length < 16) {
                return Status::failure("WAV file: its format chunk is too short");
            }
            if (body + 16 > bytes.size()) {
                return Parsed{};
            }
            std::uint16_t tag = le16(bytes, body);
            const std::uint16_t channels = le16(bytes, body + 2);
            const std::uint32_t rate = le32(bytes, body + 4);
            const std::uint16_t bits = le16(bytes, body + 14);
            if (tag == formatExtensible) {
                if (length < 40) {
                    return Status::failure("WAV file: its extended format chunk is too short");
                }
                if (body + 26 > bytes.size()) {
                    return Parsed{};
                }
                tag = le16(bytes, body + 24);  // the sub-format's first two bytes
            }
            if (tag != formatPcm || bits != 16) {
                return Status::failure("WAV file: the samples are not 16-bit PCM (format " +
                                       std::to_string(tag) + ", " + std::to_string(bits) +
                                       " bits)");
            }
            if (channels == 0) {
                return Status::failure("WAV file: it has no channels");
            }
            if (rate == 0 || rate > 1'000'000) {
                return Status::failure("WAV file: sample rate " + std::to_string(rate) +
                                       " Hz is not usable");
            }
            // A second format chunk before the data replaces the first. The two zeros stand until
            // the data chunk is met.
            format = WavFormat{static_cast<int>(rate), channels, 0, 0};
        } else if (tagIs(bytes, at, "data")) {
            if (!format) {
                return Status::failure("WAV file: the samples come before their format");
            }
            format->dataOffset = body;
            format->dataLength = length;
            return Parsed{format};
        }
        // Chunks are padded to an even length.
        const std::size_t next = body + length + (length & 1U);
        // Tested as soon as the length is known: a chunk that claims 2 MB fails at once, and the
        // caller need not read to its end.
        if (next > longestHeader) {
            return Status::failure("WAV file: no sample data in its first megabyte");
        }
        at = next;
    }
    if (at > longestHeader) {
        return Status::failure("WAV file: no sample data in its first megabyte");
    }
    return Parsed{};
}

}  // namespace beacons::audio
