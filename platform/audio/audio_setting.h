#pragma once
// What BEACONS_AUDIO names, read without touching any device: "|command"
// (split on blanks, never through a shell) giving raw signed 16-bit
// little-endian mono PCM at BEACONS_AUDIO_RATE Hz (default 8000); a path
// (it holds a "/" or ends in ".wav") to a WAV file or a FIFO carrying one;
// anything else is an ALSA capture device name ("default", "plughw:1,0").

#include <optional>
#include <string>
#include <vector>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons {

enum class AudioKind { Device, Command, WavFile };

struct AudioSetting {
    AudioKind kind = AudioKind::Device;
    // The value as the user gave it, for messages.
    std::string name;
    // Device name or file path; for a command, its words.
    std::string target;
    std::vector<std::string> words;
    // The rate asked for: a command's stated rate; for a device, the rate
    // it is opened at (BEACONS_AUDIO_RATE or 8000). A WAV file states its own.
    int sampleRate_hz = 8000;
};

// No value when BEACONS_AUDIO is unset or blank; a failure for a setting
// that cannot work (an empty command, a rate that is no number or unusable).
Result<std::optional<AudioSetting>> readAudioSetting(const Environment& env);

}  // namespace beacons
