// The detector benchmark: generated slots (rigsim's audio) across S/N, with
// fading and interference on and off. Prints the figures as Markdown tables
// and writes the detection and false-detection rates against S/N as an SVG.
//
//     bench_detector [--trials N] [--threads N] [--svg FILE]
//
// Every S/N point draws from its own seed, so the figures do not depend on
// the number of threads; the detector's time is the CPU time of its calls.

#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/detector/detector.h"
#include "tools/rigsim/slot_audio.h"

namespace {

using beacons::audio::Detector;
using beacons::rigsim::AudioStation;
using beacons::rigsim::SlotAudioSettings;

// The index here is the beacon number throughout: the dice draw it, the generator gets the
// callsign at it, and the detector, built from this same list, is asked about it. Its length must
// match the 0 to 17 range drawn in runPoint.
const std::vector<std::string> callsigns = {"4U1UN",  "VE8AT", "W6WX", "KH6RS", "ZL6B",  "VK6RBP",
                                            "JA2IGY", "RR9O",  "VR2B", "4S7B",  "ZS6DN", "5Z4B",
                                            "4X6TU",  "OH2B",  "CS3B", "LU4AA", "OA4B",  "YV5B"};

constexpr int sampleRate_hz = 8000;
// A step counts as truly above the noise when it reaches this S/N in 2.5 kHz;
// steps within the tolerance of it may go either way in the tolerant count.
constexpr double stepTruth_db = -26.25;
// Applied both ways it gives the boundaries -24.75 dB and -27.75 dB.
constexpr double stepTolerance_db = 1.5;

struct Condition {
    const char* name;
    bool fading;
    bool interference;
};

// The tally of one condition at one S/N. Each trial makes two slots, one with the scheduled beacon
// and one with a wrong one, so detected and wrongHeard both have trials as their whole. The step
// and offset counts are taken from detected slots only and have detected as theirs.
struct Row {
    double snr_db = 0;
    int trials = 0;
    int detected = 0;
    int wrongHeard = 0;
    int stepsRight = 0;
    int stepsTolerant = 0;
    int offsetWithin20 = 0;
    double worstOffset_ms = 0;
    double snrErrorSum = 0;
    // Kept apart from detected because a heard beacon may come without a measured S/N.
    int snrErrorCount = 0;
};

// Counts the leading steps that reach the boundary and stops at the first that does not, so a
// later step above it adds nothing. Steps of -15, -25, -35 and -45 dB against -26.25 dB give 2.
// Lowering the boundary can only keep or raise the count.
int trueSteps(const std::array<double, 4>& steps, double boundary_db) {
    int n = 0;
    while (n < 4 && steps[static_cast<std::size_t>(n)] >= boundary_db) {
        ++n;
    }
    return n;
}

// Each worker adds to its own instance, so no lock is needed; main sums them after the join.
struct Timing {
    double analysed_s = 0;
    int slots = 0;
};

// The calling thread's own CPU time: waiting for a core and the work of other workers are not
// counted. Only the difference of two readings from the same thread has a meaning.
double threadCpu_s() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Runs one condition at one S/N. The caller must give it a detector and a timing that no other
// thread is using, and a freshly seeded generator if the point is to be repeatable. The sequence
// of draws is part of the result: adding or moving one changes every slot after it.
Row runPoint(Detector& detector, const Condition& cond, double snr_db, int trials,
             std::mt19937_64& dice, Timing& timing) {
    Row row;
    row.snr_db = snr_db;
    row.trials = trials;
    std::uniform_int_distribution<int> beacon(0, 17);
    std::uniform_real_distribution<double> tone(500.0, 2300.0);
    std::uniform_real_distribution<double> drift(-50.0, 50.0);
    std::uniform_real_distribution<double> offset(-500.0, 500.0);
    std::uniform_real_distribution<double> interfererLevel(-6.0, 6.0);
    for (int t = 0; t < trials; ++t) {
        for (bool scheduledOnAir : {true, false}) {
            const int scheduled = beacon(dice);
            int wrong = beacon(dice);
            // Redrawn until it differs, or a correct detection would be counted as a false one.
            while (wrong == scheduled) {
                wrong = beacon(dice);
            }
            SlotAudioSettings s;
            s.sampleRate_hz = sampleRate_hz;
            s.seed = dice();
            const double keying_ms = offset(dice);
            const double mainTone = tone(dice);
            if (scheduledOnAir) {
                // The braces fix the order of the draws from left to right, which plain function
                // arguments would not.
                s.stations.push_back({callsigns[static_cast<std::size_t>(scheduled)], snr_db,
                                      mainTone, drift(dice), keying_ms, cond.fading});
            } else {
                // The wrong beacon in the scheduled one's place.
                s.stations.push_back({callsigns[static_cast<std::size_t>(wrong)], snr_db, mainTone,
                                      drift(dice), keying_ms, cond.fading});
            }
            if (cond.interference) {
                int third = beacon(dice);
                // The interferer is never the scheduled beacon, so in a slot with the wrong beacon
                // any detection is still false. It may be the same beacon as the wrong one.
                while (third == scheduled) {
                    third = beacon(dice);
                }
                double other = tone(dice);
                // Keeps the two tones at least 150 Hz apart before their drifts are applied.
                while (std::abs(other - mainTone) < 150.0) {
                    other = tone(dice);
                }
                // The interferer is within 6 dB of the main station and has its own drift and
                // keying offset, so the two are not keyed in step.
                s.stations.push_back({callsigns[static_cast<std::size_t>(third)],
                                      snr_db + interfererLevel(dice), other, drift(dice),
                                      offset(dice), cond.fading});
            }
            const auto audio = beacons::rigsim::makeSlotAudio(s);
            const auto pcm = beacons::rigsim::toPcm16(audio.samples);
            // Making the audio stays outside the measured span, so only the detector's call is
            // charged.
            const double begin_s = threadCpu_s();
            const auto m = detector.analyse(std::span<const std::int16_t>(pcm), 0.0, scheduled);
            timing.analysed_s += threadCpu_s() - begin_s;
            ++timing.slots;
            // With the wrong beacon on air the only question is whether it was taken for the
            // scheduled one; the remaining figures have no true value to be compared with.
            if (!scheduledOnAir) {
                row.wrongHeard += m.heard ? 1 : 0;
                continue;
            }
            if (!m.heard) {
                continue;
            }
            ++row.detected;
            // Index 0 is the scheduled beacon, the first station pushed; an interferer comes after
            // it.
            const auto& steps = audio.stepSnr2500_db[0];
            const int truth = trueSteps(steps, stepTruth_db);
            row.stepsRight += m.stepsAboveNoise == truth ? 1 : 0;
            // The stricter boundary gives the lower count. For steps of -15, -25.5, -35 and -45
            // dB, low is 1 while truth and high are 2, so a measured 1 or 2 passes here but only 2
            // counts as right above.
            const int low = trueSteps(steps, stepTruth_db + stepTolerance_db);
            const int high = trueSteps(steps, stepTruth_db - stepTolerance_db);
            row.stepsTolerant += (m.stepsAboveNoise >= low && m.stepsAboveNoise <= high) ? 1 : 0;
            const double error = m.offset_ms - keying_ms;
            row.offsetWithin20 += std::abs(error) <= 20.0 ? 1 : 0;
            row.worstOffset_ms = std::max(row.worstOffset_ms, std::abs(error));
            // The sign is kept, so the mean shows a bias: positive when the detector reads too
            // high.
            if (m.snr2500_db) {
                row.snrErrorSum += *m.snr2500_db - snr_db;
                ++row.snrErrorCount;
            }
        }
    }
    return row;
}

// A point without any detection has a whole of 0 and shows as 0 % instead of dividing by zero.
double percent(int part, int whole) {
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

void writeSvg(const std::string& path, const std::vector<Condition>& conds,
              const std::vector<std::vector<Row>>& rows) {
    const double left = 70, top = 40, width = 560, height = 320;
    // Maps -25 to 10 dB onto the width: -15 dB lies at 70 + 10 / 35 * 560 = 230. The range must
    // follow the list of S/N points in main, or the curves leave the frame.
    const auto x = [&](double snr) { return left + (snr + 25.0) / 35.0 * width; };
    // SVG counts y downwards, so the percentage is turned over: 100 % lies at 40, 90 % at 72 and 0
    // % at 360.
    const auto y = [&](double pct) { return top + (100.0 - pct) / 100.0 * height; };
    // Indexed by condition, so there must be at least as many colours as conditions.
    const char* colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728"};
    std::ofstream svg(path);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"860\" height=\"420\" "
           "font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"860\" height=\"420\" fill=\"white\"/>\n"
        << "<text x=\"" << left
        << "\" y=\"24\" font-size=\"15\">Beacon detector: detection "
           "(solid) and wrong beacon heard (dashed)</text>\n";
    for (int snr = -25; snr <= 10; snr += 5) {
        svg << "<line x1=\"" << x(snr) << "\" y1=\"" << top << "\" x2=\"" << x(snr) << "\" y2=\""
            << top + height << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << x(snr) << "\" y=\"" << top + height + 16
            << "\" text-anchor=\"middle\">" << snr << "</text>\n";
    }
    for (int pct = 0; pct <= 100; pct += 10) {
        svg << "<line x1=\"" << left << "\" y1=\"" << y(pct) << "\" x2=\"" << left + width
            << "\" y2=\"" << y(pct) << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << left - 6 << "\" y=\"" << y(pct) + 4 << "\" text-anchor=\"end\">"
            << pct << " %</text>\n";
    }
    svg << "<text x=\"" << left + width / 2 << "\" y=\"" << top + height + 36
        << "\" text-anchor=\"middle\">S/N of the 100 W part in 2.5 kHz (dB)</text>\n"
        << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\""
        << height << "\" fill=\"none\" stroke=\"black\"/>\n";
    // The targets: 90 % at -15 dB, 1 % false.
    svg << "<circle cx=\"" << x(-15) << "\" cy=\"" << y(90)
        << "\" r=\"4\" fill=\"none\" "
           "stroke=\"black\"/>\n<line x1=\""
        << left << "\" y1=\"" << y(1) << "\" x2=\"" << left + width << "\" y2=\"" << y(1)
        << "\" stroke=\"black\" stroke-dasharray=\"2,3\"/>\n";
    // Each condition gives two curves in one colour and a legend entry 22 units below the last.
    // Four entries end at 126, clear of the fixed notes at 170 and 188.
    for (std::size_t c = 0; c < conds.size(); ++c) {
        std::string detected, wrong;
        for (const Row& r : rows[c]) {
            detected += std::to_string(x(r.snr_db)) + "," +
                        std::to_string(y(percent(r.detected, r.trials))) + " ";
            wrong += std::to_string(x(r.snr_db)) + "," +
                     std::to_string(y(percent(r.wrongHeard, r.trials))) + " ";
        }
        svg << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << colours[c]
            << "\" points=\"" << detected << "\"/>\n"
            << "<polyline fill=\"none\" stroke-width=\"2\" stroke-dasharray=\"6,4\" stroke=\""
            << colours[c] << "\" points=\"" << wrong << "\"/>\n"
            << "<line x1=\"650\" y1=\"" << 60 + 22 * c << "\" x2=\"680\" y2=\"" << 60 + 22 * c
            << "\" stroke-width=\"2\" stroke=\"" << colours[c] << "\"/>\n"
            << "<text x=\"686\" y=\"" << 64 + 22 * c << "\">" << conds[c].name << "</text>\n";
    }
    svg << "<text x=\"650\" y=\"170\">circle: 90 % target</text>\n"
        << "<text x=\"650\" y=\"188\">dotted: 1 % limit</text>\n</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    int trials = 100;
    int threads = 4;
    std::string svgPath = "detector_rates.svg";
    // Options are read in pairs of name and value. A last argument without a partner is not looked
    // at, and a pair with an unknown name is passed over.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--trials") == 0) {
            trials = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            threads = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--svg") == 0) {
            svgPath = argv[i + 1];
        }
    }
    // Text that is not a number becomes 0 in atoi and is turned away here too. At least one trial
    // also keeps the slot count in the final division above zero.
    if (trials < 1 || threads < 1) {
        std::fprintf(stderr, "bench_detector: --trials and --threads need a positive number\n");
        return 2;
    }
    const std::vector<Condition> conds = {{"steady", false, false},
                                          {"fading", true, false},
                                          {"interference", false, true},
                                          {"fading and interference", true, true}};
    std::vector<double> snrs;
    // The bound is a little over 10 so that 10 dB is included, which makes 15 points.
    for (double snr = -25.0; snr <= 10.01; snr += 2.5) {
        snrs.push_back(snr);
    }
    const std::size_t jobs = conds.size() * snrs.size();
    // Full size before the workers start: each job writes its own element and nothing is
    // reallocated, so the rows need no lock.
    std::vector<std::vector<Row>> rows(conds.size(), std::vector<Row>(snrs.size()));
    std::vector<Timing> timings(static_cast<std::size_t>(threads));
    // FFTW's planner is not thread-safe: every detector is made here first.
    std::vector<std::unique_ptr<Detector>> detectors;
    for (int t = 0; t < threads; ++t) {
        detectors.push_back(std::make_unique<Detector>(callsigns, sampleRate_hz));
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The worker's number is copied because the loop goes on changing it; all else is shared
        // by reference and must outlive the join.
        workers.emplace_back([&, t] {
            // The atomic increment hands each job to exactly one worker, and a fast worker simply
            // takes more of them.
            for (std::size_t job = next++; job < jobs; job = next++) {
                const std::size_t c = job / snrs.size();
                const std::size_t p = job % snrs.size();
                // With 15 points to a condition, job 17 is condition 1, point 2, and adds 1002 to
                // the seed. The factor of 1000 keeps the seeds distinct as long as there are no
                // more than 1000 points.
                std::mt19937_64 dice(20261222 + 1000 * c + p);
                rows[c][p] = runPoint(*detectors[static_cast<std::size_t>(t)], conds[c], snrs[p],
                                      trials, dice, timings[static_cast<std::size_t>(t)]);
            }
        });
    }
    // The rows and timings may be read only after every worker has ended.
    for (std::thread& w : workers) {
        w.join();
    }
    Timing timing;
    for (const Timing& t : timings) {
        timing.analysed_s += t.analysed_s;
        timing.slots += t.slots;
    }
    for (std::size_t c = 0; c < conds.size(); ++c) {
        std::printf("\n### %s (%d slots with the beacon, %d with a wrong one, per S/N)\n\n",
                    conds[c].name, trials, trials);
        std::printf(
            "| S/N dB | detected | wrong heard | steps right | steps right ±%.1f dB | "
            "offset ≤ 20 ms | worst offset ms | S/N bias dB |\n|---|---|---|---|---|---|---|---|\n",
            stepTolerance_db);
        for (const Row& r : rows[c]) {
            std::printf(
                "| %+.1f | %.0f %% | %.0f %% | %.0f %% | %.0f %% | %.0f %% | %.0f | %+.1f |\n",
                r.snr_db, percent(r.detected, r.trials), percent(r.wrongHeard, r.trials),
                percent(r.stepsRight, r.detected), percent(r.stepsTolerant, r.detected),
                percent(r.offsetWithin20, r.detected), r.worstOffset_ms,
                r.snrErrorCount ? r.snrErrorSum / r.snrErrorCount : 0.0);
        }
    }
    writeSvg(svgPath, conds, rows);
    // A slot is 10 s of audio, so 5 ms of CPU per slot is 0.05 % of one core.
    std::printf(
        "\nDetector time: %.1f ms of CPU per 10 s slot = %.2f %% of one core in real time "
        "(%d slots, %d Hz)\nPlot: %s\n",
        1000.0 * timing.analysed_s / timing.slots, 100.0 * timing.analysed_s / timing.slots / 10.0,
        timing.slots, sampleRate_hz, svgPath.c_str());
    return 0;
}
