#pragma once
// A small history for beaconview's tests: three scans 18 minutes apart from
// 2026-12-24 00:00 UTC on the default schedule's callsigns, figures that
// differ from slot to slot, and a location that needs quoting in CSV.

#include <filesystem>
#include <vector>

#include "history/history_store.h"

namespace beacons::viewtest {

inline constexpr std::int64_t historyStart_ms = 1798070400000;  // 2026-12-24T00:00:00Z
inline constexpr std::int64_t historyBands[] = {14100000, 18110000, 21150000, 24930000, 28200000};
inline constexpr const char* historyCalls[] = {
    "4U1UN", "VE8AT", "W6WX", "KH6RS", "ZL6B", "VK6RBP", "JA2IGY", "RR9O", "VR2B",
    "4S7B",  "ZS6DN", "5Z4B", "4X6TU", "OH2B", "CS3B",   "LU4AA",  "OA4B", "XX9XX"};

inline int historySignal(int scan, int band, int beacon) {
    return (band * 7 + beacon * 3 + scan * 5) % 32;
}

inline std::vector<history::SlotRecord> historyScan(std::int64_t scanId, int scan) {
    std::vector<history::SlotRecord> rows;
    const std::int64_t start = historyStart_ms + scan * 18 * 60'000LL;
    for (int b = 0; b < 5; ++b) {
        for (int k = 0; k < 18; ++k) {
            history::SlotRecord r;
            r.scanId = scanId;
            r.slotStart = {start + (b * 19 + k) * 10'000LL};
            r.reading = {r.slotStart.unix_ms + 9'650};
            r.band_hz = historyBands[b];
            r.beacon = k + 1;
            r.callsign = historyCalls[k];
            r.location = k == 17 ? "Nowhere, \"far\"" : "Place " + std::to_string(k + 1);
            r.signal = historySignal(scan, b, k);
            if (k != b) {
                r.noise = (k + b) % 10;
            }
            r.link = "simulation";
            if (scan > 0) {
                r.clock = ClockQuality{scan == 2, 500, scan == 2 ? 20'000 : 16'000'000};
            }
            // The last scan heard its audio: heard, not heard, not measured.
            if (scan == 2 && k % 3 == 0) {
                r.audio =
                    history::SlotAudio{true, 0.75, -8.5 + k, 12.25, k % 5, 40.0 - k, false, k + 1};
            } else if (scan == 2 && k % 3 == 1) {
                r.audio = history::SlotAudio{
                    false, 0.125, std::nullopt, std::nullopt,
                    0,     0.0,   k == 1,       k == 1 ? std::optional<int>(5) : std::nullopt};
            }
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

// Writes the three scans; false when the store fails.
inline bool writeHistoryFixture(const std::filesystem::path& file) {
    Result<std::unique_ptr<history::HistoryStore>> store = history::HistoryStore::open(file);
    if (!store) {
        return false;
    }
    for (int scan = 0; scan < 3; ++scan) {
        Result<std::int64_t> id = (*store)->beginScan({historyStart_ms + scan * 18 * 60'000LL});
        if (!id) {
            return false;
        }
        for (const history::SlotRecord& row : historyScan(*id, scan)) {
            if (!(*store)->recordSlot(row)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace beacons::viewtest
