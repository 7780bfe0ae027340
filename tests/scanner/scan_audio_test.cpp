// A whole scan with the receiver's audio, on the virtual clock: each slot's
// audio text ends its screen line, the 63-character entries stay as they
// were, every command keeps its moment, the history hears what was sent, and
// sources that fail or end leave the scan going on its S-meter readings.

#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "audio/capture/slot_capture.h"
#include "platform/audio/fake_audio_source.h"
#include "scan_fixture.h"
#include "tools/rigsim/slot_audio.h"

namespace beacons::scantest {
namespace {

constexpr int rate_hz = 8000;
constexpr double noon_s = 43378.4;  // the cycle starts 12:03:00
constexpr const char* streamEnded = "Audio from fake ended";

class Readings final : public ScanObserver {
  public:
    void scanStarted(std::int64_t) override {}
    void slotMeasured(const SlotReading& reading) override { slots.push_back(reading); }
    std::vector<SlotReading> slots;
};

// What each slot of the audio holds: the stations on the air.
struct AudioSlot {
    std::vector<rigsim::AudioStation> stations;
};

// The audio of the first slots, stamped on the scan's monotonic scale, then
// the stream's end.
void feed(FakeAudioSource& source, const ScanRun& run, const std::vector<AudioSlot>& slots) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
        rigsim::SlotAudioSettings settings;
        settings.sampleRate_hz = rate_hz;
        settings.start_s = 0.0;
        settings.length_s = 10.0;
        settings.stations = slots[j].stations;
        settings.seed = 11 + j;
        const auto pcm = rigsim::toPcm16(rigsim::makeSlotAudio(settings).samples);
        const double start_s = run.slotStart_mono(static_cast<int>(j));
        constexpr std::size_t block = 800;
        for (std::size_t at = 0; at < pcm.size(); at += block) {
            AudioBlock b;
            b.firstSample_s = start_s + static_cast<double>(at) / rate_hz;
            b.samples.assign(
                pcm.begin() + static_cast<std::ptrdiff_t>(at),
                pcm.begin() + static_cast<std::ptrdiff_t>(std::min(pcm.size(), at + block)));
            source.push(std::move(b));
        }
    }
    source.endWith(streamEnded);
}

// The capture reads in its own thread, in real time: the virtual clock must
// not run on before it has everything.
void awaitEnd(audio::SlotCapture& capture, const ScanRun& run) {
    for (int i = 0; i < 2000 && !capture.ready(run.cycleStart_tod() + 3600.0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(capture.ready(run.cycleStart_tod() + 3600.0)) << "the capture never read the end";
}

std::vector<std::string> lines(const std::string& transcript) {
    std::vector<std::string> out;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<std::string> callsigns(const ScanRun& run) {
    return {run.params.callsign.begin(), run.params.callsign.end()};
}

TEST(ScanAudio, EachSlotsTextEndsItsLineAndTheHistoryHearsWhatWasSent) {
    ScanRun run(noon_s);
    const std::string wrongCall = "B08XY ";  // beacon 8 on the air in slot 2
    const std::vector<AudioSlot> sent = {
        {{{run.params.callsign[0], 5.0, 700.0, 0.0, 0.0, false}}},
        {},  // band noise only
        {{{wrongCall, 10.0, 800.0, 0.0, 0.0, false}}},
        {{{run.params.callsign[3], 5.0, 650.0, 0.0, 150.0, false}}},
        {{{run.params.callsign[4], 5.0, 900.0, 0.0, 150.0, false}}},
        {{{run.params.callsign[5], 5.0, 750.0, 0.0, 150.0, false}}},
    };
    FakeAudioSource source(rate_hz);
    feed(source, run, sent);
    audio::SlotCapture capture(source, run.clock, callsigns(run));
    awaitEnd(capture, run);
    Readings readings;
    ScanOptions options;
    options.audio = &capture;
    options.observer = &readings;
    ASSERT_TRUE(run.run(numberedSlot, options).ok());

    // The audio never moves a command, nor the entries.
    run.expectTimetable();
    const std::vector<std::string> shown = lines(run.screen.transcript());
    const std::vector<std::string> heardText = {" heard ", " not heard", " not heard:B08XY",
                                                " heard ", " heard ",    " heard "};
    ASSERT_EQ(readings.slots.size(), static_cast<std::size_t>(slotCount));
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string entry = run.expectedEntry(slot, numberedReadings(slot));
        const auto b = static_cast<std::size_t>(slot / 18), k = static_cast<std::size_t>(slot % 18);
        EXPECT_EQ(run.table[b][k], entry);
        EXPECT_EQ(run.table[b][k].size(), 63u);
        const auto line = std::find_if(shown.begin(), shown.end(), [&](const std::string& l) {
            return l.rfind(entry, 0) == 0;
        });
        ASSERT_NE(line, shown.end()) << "slot " << slot;
        const std::string after = line->substr(entry.size());
        EXPECT_LE(line->size(), 80u) << "slot " << slot << ": the line wraps";
        const SlotReading& r = readings.slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(r.band, b);
        EXPECT_EQ(r.beacon, k);
        if (slot < static_cast<int>(sent.size())) {
            EXPECT_EQ(after.rfind(heardText[static_cast<std::size_t>(slot)], 0), 0u)
                << "slot " << slot << ": " << after;
            ASSERT_TRUE(r.audio.has_value()) << "slot " << slot;
            EXPECT_EQ(r.audio->heard,
                      !sent[static_cast<std::size_t>(slot)].stations.empty() && slot != 2)
                << "slot " << slot;
        } else {
            EXPECT_EQ(after, " no audio") << "slot " << slot;
            EXPECT_FALSE(r.audio.has_value()) << "slot " << slot;
        }
    }
    const history::SlotAudio& first = *readings.slots[0].audio;
    EXPECT_EQ(first.steps, 4);
    EXPECT_NEAR(first.offset_ms, 0.0, 20.0);
    ASSERT_TRUE(first.snr2500_db.has_value());
    EXPECT_NEAR(*first.snr2500_db, 5.0, 3.0);
    EXPECT_EQ(first.identifiedBeacon, 1);
    EXPECT_NEAR(readings.slots[3].audio->offset_ms, 150.0, 20.0);
    const history::SlotAudio& wrong = *readings.slots[2].audio;
    EXPECT_TRUE(wrong.wrongStation);
    EXPECT_EQ(wrong.identifiedBeacon, 8);

    // The stream's end: one line, when the audio in hand has run out (after
    // slot 6's line), and the scan goes on.
    const std::string& transcript = run.screen.transcript();
    EXPECT_EQ(countOf(transcript, streamEnded), 1u);
    const auto endLine = std::find_if(shown.begin(), shown.end(), [](const std::string& l) {
        return l.find(streamEnded) != std::string::npos;
    });
    ASSERT_NE(endLine, shown.end());
    EXPECT_EQ(*endLine, std::string(streamEnded) + " (the scan goes on without audio)");
    ASSERT_NE(endLine, shown.begin());
    EXPECT_EQ(std::prev(endLine)->rfind(run.expectedEntry(6, numberedReadings(6)), 0), 0u);
    // Three of four heard slots came 150 ms late: the clock is that fast.
    EXPECT_EQ(countOf(transcript,
                      "Warning: clock 150 ms fast by the beacons' keying (median of 4 "
                      "heard slots)"),
              1u)
        << transcript.substr(transcript.size() - 300);
}

TEST(ScanAudio, ASourceThatCannotOpenIsToldBeforeTheCountdownAndTheScanGoesOn) {
    ScanRun run(noon_s);
    ScanOptions options;
    options.audioNotice =
        "Warning: Audio device hw:9 cannot be opened. The scan goes on without audio.";
    ASSERT_TRUE(run.run(numberedSlot, options).ok());
    run.expectTimetable();
    EXPECT_EQ(run.screen.rowText(audioNoticeRow), " " + options.audioNotice);
    const std::string& transcript = run.screen.transcript();
    EXPECT_EQ(countOf(transcript, options.audioNotice), 1u);
    EXPECT_LT(transcript.find(options.audioNotice), transcript.find("seconds until start"));
    // Back below the start message; the entries as without audio.
    EXPECT_EQ(run.screen.rowText(9).rfind(" synchronization to 3rd minute.", 0), 0u);
    for (int slot = 0; slot < slotCount; ++slot) {
        EXPECT_EQ(run.screen.rowText(firstEntryRow + slot),
                  run.expectedEntry(slot, numberedReadings(slot)));
    }
}

TEST(ScanAudio, ClockWithinTheLimitIsNotWarnedOf) {
    ScanRun run(noon_s);
    FakeAudioSource source(rate_hz);
    feed(source, run, {{{{run.params.callsign[0], 5.0, 700.0, 0.0, 60.0, false}}}});
    audio::SlotCapture capture(source, run.clock, callsigns(run));
    awaitEnd(capture, run);
    ScanOptions options;
    options.audio = &capture;
    ASSERT_TRUE(run.run(numberedSlot, options).ok());
    EXPECT_EQ(countOf(run.screen.transcript(), " heard "), 1u);
    EXPECT_EQ(countOf(run.screen.transcript(), "Warning: clock"), 0u);
}

}  // namespace
}  // namespace beacons::scantest
