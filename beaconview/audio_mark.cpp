/*
 * Reduces slot audio to counts, a step figure and a best S/N, and turns these into a mark or a
 * line of text. A single slot and a time bucket become the same kind of summary, so merging, the
 * mark and the text need not know which it was. The steps are clamped to 0 to 4 on the way in, and
 * the mark relies on that to be one digit.
 */
#include "beaconview/audio_mark.h"

#include <algorithm>
#include <cmath>

namespace beacons::view {

AudioSummary summaryOf(const std::optional<history::SlotAudio>& audio) {
    AudioSummary summary;
    if (!audio) {
        return summary;
    }
    summary.measured = 1;
    summary.heard = audio->heard ? 1 : 0;
    summary.wrongStation = audio->wrongStation ? 1 : 0;
    // Steps and S/N of an unheard slot are dropped, so they cannot enter a later maximum.
    if (audio->heard) {
        summary.maxSteps = std::clamp(audio->steps, 0, 4);
        summary.bestSnr2500_db = audio->snr2500_db;
    }
    return summary;
}

AudioSummary summaryOf(const history::AudioBucket& bucket) {
    return {bucket.measured, bucket.heard, bucket.wrongStation, std::clamp(bucket.maxSteps, 0, 4),
            bucket.bestSnr2500_db};
}

void merge(AudioSummary& into, const AudioSummary& more) {
    // Must come before the counts are added: into.heard still has to tell whether into had heard
    // slots of its own.
    if (more.heard > 0) {
        into.maxSteps = into.heard > 0 ? std::max(into.maxSteps, more.maxSteps) : more.maxSteps;
    }
    into.measured += more.measured;
    into.heard += more.heard;
    into.wrongStation += more.wrongStation;
    if (more.bestSnr2500_db &&
        (!into.bestSnr2500_db || *into.bestSnr2500_db < *more.bestSnr2500_db)) {
        into.bestSnr2500_db = more.bestSnr2500_db;
    }
}

char audioCharacter(const AudioSummary& audio) {
    if (!audio.any()) {
        return ' ';
    }
    // One heard slot outweighs the rest: 1 heard and 2 with another beacon still give a digit.
    if (audio.heard > 0) {
        return static_cast<char>('0' + audio.maxSteps);
    }
    return audio.wrongStation > 0 ? '!' : 'x';
}

const char* const audioLegend =
    "Audio: 0-4 heard, its power steps above noise; x not heard; ! another beacon";

std::string audioTotalText(const AudioSummary& total) {
    std::string line = "heard in " + std::to_string(total.heard) + " of " +
                       std::to_string(total.measured) + (total.measured == 1 ? " slot" : " slots");
    if (total.heard > 0) {
        if (total.bestSnr2500_db) {
            line += ", best S/N " + snrText(total.bestSnr2500_db) + " in 2.5 kHz";
        }
        line += ", " + std::to_string(total.maxSteps) + " of 4 steps";
    }
    if (total.wrongStation > 0) {
        line += "; another beacon in " + std::to_string(total.wrongStation);
    }
    return line;
}

std::string snrText(const std::optional<double>& snr_db) {
    if (!snr_db) {
        return "";
    }
    // Halves round away from zero: 3.5 gives +4 dB, while -0.4 gives 0 dB without a sign.
    const long rounded = std::lround(*snr_db);
    return (rounded > 0 ? "+" : "") + std::to_string(rounded) + " dB";
}

}  // namespace beacons::view
