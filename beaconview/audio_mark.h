#pragma once
// What the audio said, as one character that the grid, the strips and the
// pictures share: the power steps heard (0 to 4), not heard, or another
// beacon heard in the slot. Plain ASCII, so it reads the same in CP437.

#include <optional>
#include <string>

#include "history/history_reader.h"
#include "history/slot_record.h"

namespace beacons::view {

// The audio of one slot or of the slots of a time bucket.
struct AudioSummary {
    int measured = 0;
    int heard = 0;
    int wrongStation = 0;
    int maxSteps = 0;  // of the heard slots
    std::optional<double> bestSnr2500_db;
    bool any() const { return measured > 0; }
};

AudioSummary summaryOf(const std::optional<history::SlotAudio>& audio);
AudioSummary summaryOf(const history::AudioBucket& bucket);
// Both buckets' slots together.
void merge(AudioSummary& into, const AudioSummary& more);

// '0' to '4': heard, with that many power steps; '!': another beacon's keying
// instead (and the scheduled one not heard); 'x': not heard; ' ': no audio.
char audioCharacter(const AudioSummary& audio);

// The marks explained, for a legend line.
extern const char* const audioLegend;

// "heard in 2 of 3 slots, best S/N +4 dB in 2.5 kHz, 3 of 4 steps" (the
// most steps of a heard slot), and "; another beacon in 1" when there was one.
std::string audioTotalText(const AudioSummary& total);

// "+4 dB" (S/N in 2.5 kHz, rounded), "-12 dB"; empty without a figure.
std::string snrText(const std::optional<double>& snr_db);

}  // namespace beacons::view
