/*
 * Sorts the value of BEACONS_AUDIO into a command, a WAV path or a capture device without opening
 * it. The leading "|" is tested before the "/" and the ending, so a command whose words hold
 * slashes stays a command. The rate is read last and only for commands and devices, so a bad
 * BEACONS_AUDIO_RATE does not stop a WAV file.
 */
#include "platform/audio/audio_setting.h"

#include <cctype>
#include <charconv>

#include "audio/source/pcm_stream.h"
#include "common/text_rules.h"
#include "platform/audio/audio_source.h"

namespace beacons {

namespace {

bool endsWithWav(const std::string& text) {
    if (text.size() < 4) {
        return false;
    }
    std::string tail = text.substr(text.size() - 4);
    for (char& c : tail) {
        // tolower is undefined for a negative char, hence the detour through unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".wav";
}

Result<int> readRate(const Environment& env) {
    const auto text = env.get(audioRateVariable);
    if (!text || text->empty()) {
        return defaultCommandRate_hz;
    }
    int rate = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, rate);
    // from_chars stops at the first character that is no digit without calling it an error, so
    // "8000x" is caught only by at != end. A number too large for int comes back in error.
    if (error != std::errc{} || at != end) {
        return Status::failure(std::string(audioRateVariable) + "=" + *text +
                               " is not a sample rate in Hz");
    }
    if (Status usable = audio::checkSampleRate(rate); !usable) {
        return usable;
    }
    return rate;
}

}  // namespace

Result<std::optional<AudioSetting>> readAudioSetting(const Environment& env) {
    using Found = std::optional<AudioSetting>;
    const auto value = env.get(audioVariable);
    if (!value || value->find_first_not_of(" \t") == std::string::npos) {
        return Found{};
    }
    AudioSetting setting;
    setting.name = *value;
    // Only the very first character counts: a blank before the "|" makes the value a path or a
    // device name.
    if ((*value)[0] == '|') {
        setting.kind = AudioKind::Command;
        setting.words = splitWords(value->substr(1));
        if (setting.words.empty()) {
            return Status::failure("No audio command given after \"|\" in BEACONS_AUDIO");
        }
        setting.target = setting.words.front();
    } else if (value->find('/') != std::string::npos || endsWithWav(*value)) {
        setting.kind = AudioKind::WavFile;
        setting.target = *value;
    } else {
        setting.kind = AudioKind::Device;
        setting.target = *value;
    }
    if (setting.kind != AudioKind::WavFile) {
        auto rate = readRate(env);
        if (!rate) {
            return rate.status();
        }
        setting.sampleRate_hz = *rate;
    }
    return Found{setting};
}

}  // namespace beacons
