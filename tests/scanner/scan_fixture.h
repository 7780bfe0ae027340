#pragma once
// A whole scan on the virtual clock against the in-process transceiver: the
// parameters, the link, a tall memory screen (no scrolling, so every row can
// be read back) and the timetable the commands must keep.

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/virtual_clock.h"
#include "platform/text/memory_text_screen.h"
#include "scanner/scan.h"
#include "tests/support/fake_serial.h"

namespace beacons::scantest {

inline constexpr double slotStartTolerance_s = 0.002;
inline constexpr int slotCount = 90;
inline constexpr int firstEntryRow = 12;  // after the start, countdown, success and empty rows

// What the transceiver answers in one slot.
struct SlotScript {
    std::vector<std::string> samples;  // replies to the ten signal queries, in order
    std::vector<testing::Reply> noise;
    double stall_s = 0;  // the noise query holds the line this long
};

inline SlotScript steadySlot(int signal, int noise) {
    char sample[16];
    SlotScript script;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(sample, sizeof sample, "SM00%02d;", i == 3 ? signal : signal / 2);
        script.samples.push_back(sample);
    }
    std::snprintf(sample, sizeof sample, "SM00%02d;", noise);
    script.noise.push_back({0.02, sample});
    return script;
}

// Slot j reads signal (j + 15) % 100 and noise (j + 5) % 100: slot 1 gives
// 15/05, the readings of the worked example.
inline SlotScript numberedSlot(int slot) {
    return steadySlot((slot + 15) % 100, (slot + 5) % 100);
}
inline std::string numberedReadings(int slot) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d/%02d", (slot + 15) % 100, (slot + 5) % 100);
    return text;
}

inline std::string hhmmss(double timeOfDay_s) {
    const long whole = std::lround(timeOfDay_s) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                  whole % 60);
    return text;
}

// The first whole third minute at or after the time of day.
inline double cycleStartAfter(double timeOfDay_s) {
    const double whole = std::floor(timeOfDay_s);
    return std::fmod(whole, 180.0) == 0 ? timeOfDay_s : (std::floor(whole / 180) + 1) * 180;
}

class ScanRun {
  public:
    explicit ScanRun(double startTimeOfDay_s, std::string serialPort = "1")
        : clock(startTimeOfDay_s), startTimeOfDay_s_(startTimeOfDay_s) {
        const char* frequencies[] = {"12345678", "20000000", "21150000", "24930000", "28200000"};
        for (std::size_t b = 0; b < bandCount; ++b) {
            params.frequency[b] = frequencies[b];
        }
        for (std::size_t k = 0; k < beaconCount; ++k) {
            char call[8], place[16];
            std::snprintf(call, sizeof call, "B%02zuXY ", k + 1);
            std::snprintf(place, sizeof place, "PLACE %-8zu", k + 1);
            params.callsign[k] = k == 0 ? "XX1XX " : call;
            params.location[k] = k == 0 ? "TOWN          " : place;
        }
        params.setting(Setting::SerialPort) = serialPort;
        commands = buildTransceiverCommands(params);
    }

    // Runs the scan with the transceiver answering slot j as script(j).
    Status run(std::function<SlotScript(int slot)> script, const ScanOptions& options = {}) {
        script_ = std::move(script);
        return runScan(params, commands, link, screen, clock, table, options);
    }

    // Monotonic time of the cycle start C.
    double cycleStart_mono() const {
        return cycleStartAfter(startTimeOfDay_s_) - startTimeOfDay_s_;
    }
    double cycleStart_tod() const { return std::fmod(cycleStartAfter(startTimeOfDay_s_), 86400); }

    // Monotonic start of slot j when every slot from lateFrom on is one slot late.
    double slotStart_mono(int slot, int lateFrom = slotCount) const {
        return cycleStart_mono() + 190.0 * (slot / 18) + 10.0 * (slot % 18) +
               (slot >= lateFrom ? 10.0 : 0.0);
    }

    // The finished entry of slot j, built from its parts.
    std::string expectedEntry(int slot, const std::string& readings,
                              int lateFrom = slotCount) const {
        const std::size_t b = static_cast<std::size_t>(slot / 18);
        const std::size_t k = static_cast<std::size_t>(slot % 18);
        const std::string& f = params.frequency[b];
        const double start_tod = startTimeOfDay_s_ + slotStart_mono(slot, lateFrom);
        return " " + params.callsign[k] + " " + params.location[k] + " " + f.substr(0, 2) + "." +
               f.substr(2, 3) + " MHz  " + hhmmss(start_tod + 4) + "  S-Meter S/N: " + readings;
    }

    // Every command, in order, at its moment: the tuning at band start, the
    // ten signal queries from just after 3.0 s spaced just over 0.1 s, the
    // noise query just after 8.0 s.
    void expectTimetable(int lateFrom = slotCount) const {
        std::size_t i = 0;
        auto expectSend = [&](const std::string& bytes, SerialDirection direction, double ideal_s,
                              bool strictlyAfter, const std::string& what) {
            ASSERT_LT(i, ports.sent.size()) << what;
            const testing::SentBytes& s = ports.sent[i++];
            EXPECT_EQ(s.bytes, bytes) << what;
            EXPECT_EQ(s.direction, direction) << what;
            if (strictlyAfter) {
                EXPECT_GT(s.time_s, ideal_s) << what;
            } else {
                EXPECT_GE(s.time_s, ideal_s - 1e-9) << what;
            }
            EXPECT_LE(s.time_s, ideal_s + slotStartTolerance_s) << what;
        };
        for (int slot = 0; slot < slotCount; ++slot) {
            const double t = slotStart_mono(slot, lateFrom);
            const std::string where = "slot " + std::to_string(slot);
            if (slot % 18 == 0) {
                expectSend(commands.tuneCommand[static_cast<std::size_t>(slot / 18)] + "\r",
                           SerialDirection::SendOnly, t, false, where + " tuning");
            }
            for (int q = 0; q < 10; ++q) {
                expectSend("SM;\r", SerialDirection::BothWays, t + 3.0 + 0.1 * q, true,
                           where + " sample " + std::to_string(q + 1));
            }
            expectSend("SM;\r", SerialDirection::BothWays, t + 8.0, true, where + " noise");
        }
        EXPECT_EQ(i, ports.sent.size()) << "nothing but these commands";
    }

    ParameterSet params;
    TransceiverCommands commands;
    VirtualClock clock;
    testing::FakeSerialPorts ports{
        clock, [this](const std::string& bytes, double) { return respond(bytes); }};
    SerialLink link{ports};
    MemoryTextScreen screen{120};
    ResultTable table{};
    // Per slot: did the screen show the entry up to "/" when the noise query went out?
    std::vector<bool> firstPartShownAtNoiseQuery;

  private:
    std::vector<testing::Reply> respond(const std::string& bytes) {
        if (bytes != "SM;\r" || !script_) {
            return {};
        }
        const int slot = queries_ / 11;
        const int query = queries_ % 11;
        ++queries_;
        if (query == 0) {
            current_ = script_(slot);
        }
        if (query < 10) {
            if (static_cast<std::size_t>(query) < current_.samples.size()) {
                return {{0.02, current_.samples[static_cast<std::size_t>(query)]}};
            }
            return {};
        }
        const std::string& shown = screen.transcript();
        firstPartShownAtNoiseQuery.push_back(!shown.empty() && shown.back() == '/');
        clock.advance(current_.stall_s);
        return current_.noise;
    }

    double startTimeOfDay_s_ = 0;
    std::function<SlotScript(int)> script_;
    SlotScript current_;
    int queries_ = 0;
};

}  // namespace beacons::scantest
