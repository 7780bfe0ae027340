#pragma once
// The audio of each slot, for the scan: a reader thread takes the source's
// blocks as they come; measure() lays them against the slot clock, cuts out
// the slot from half a second before its ideal start to ten seconds after,
// and hands that to the detector. Pure: the source and the clock come in
// through their interfaces.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/detector/detector.h"
#include "platform/audio/audio_source.h"
#include "platform/clock/clock.h"

namespace beacons::audio {

struct CaptureWindow {
    double before_s = 0.5;
    double after_s = 10.0;
    // A slot with less of its window than this in hand is not measured.
    double minCoverage = 0.95;
    // Audio kept for slots not yet measured.
    double keep_s = 60.0;
};

// A slot's window of samples, cut out of the stream, ready for the detector.
struct SlotSamples {
    std::vector<std::int16_t> samples;
};

class SlotCapture {
  public:
    // callsigns: the network in schedule order, as for the Detector.
    SlotCapture(AudioSource& source, Clock& clock, std::vector<std::string> callsigns,
                CaptureWindow window = {});
    ~SlotCapture();
    SlotCapture(const SlotCapture&) = delete;
    SlotCapture& operator=(const SlotCapture&) = delete;

    // The slot that ideally starts at this time of day (seconds since local
    // midnight), with the beacon scheduled in it (index into callsigns).
    // Waits until the source's samples reach the end of the window or the
    // source ends; call it once the slot is over, within keep_s. No value
    // when the source no longer covers the slot (it ended, or the slot is
    // older than keep_s).
    std::optional<SlotMeasurement> measure(double idealStartTimeOfDay_s, int scheduledBeacon);

    // measure() in its two steps, for a caller that lets the detector work
    // beside it: the cut reads the clock and waits like measure(), and
    // belongs on the caller's thread; the analysis is the detector's work
    // alone and may run on another thread, one slot at a time.
    std::optional<SlotSamples> cutSlot(double idealStartTimeOfDay_s);
    SlotMeasurement analyse(const SlotSamples& slot, int scheduledBeacon);

    // Whether measure() for this slot would return without waiting for
    // samples: they reach the end of its window, or the source has ended.
    // Lets a caller with commands to keep on time wait in its own steps.
    bool ready(double idealStartTimeOfDay_s);

    // The line saying why the audio ended, once; empty otherwise.
    std::string takeProblem();

  private:
    // The slot's window on the monotonic scale.
    std::pair<double, double> windowOf(double idealStartTimeOfDay_s);
    void readLoop();
    std::vector<std::int16_t> cut(double from_s, std::size_t count, std::size_t& covered) const;

    AudioSource& source_;
    Clock& clock_;
    CaptureWindow window_;
    Detector detector_;
    int rate_hz_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<AudioBlock> blocks_;
    double reached_s_ = -1e300;  // monotonic time just past the last sample
    bool ended_ = false;
    bool stopping_ = false;
    std::string problem_;
    std::thread reader_;
};

}  // namespace beacons::audio
