#pragma once
// beaconview's side of the history: read-only queries, made to stay fast on a
// year of readings (the heat strips and series are summed up inside SQLite,
// in time buckets, rather than row by row here).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/slot_record.h"
#include "history/sqlite_handle.h"
#include "platform/common/status.h"

namespace beacons::history {

struct SlotFilter {
    std::optional<UtcTime> since;         // slot start at or after
    std::optional<UtcTime> until;         // slot start before
    std::optional<std::int64_t> band_hz;  // within 500 kHz: "14 MHz" finds 14.100
    std::optional<std::string> callsign;  // any case
};

struct TimeRange {
    UtcTime first;
    UtcTime last;
};

// The strongest S of one beacon on one band within one time bucket.
struct HeatCell {
    std::int64_t band_hz = 0;
    int beacon = 0;
    std::int64_t bucket = 0;  // (slot start - origin) / bucket length
    int maxSignal = 0;
};

// The mean S and N of one band within one time bucket.
struct SeriesPoint {
    std::int64_t band_hz = 0;
    std::int64_t bucket = 0;
    double signal = 0;
    std::optional<double> noise;  // none when no slot of the bucket had a noise reply
};

// What the audio said of one beacon on one band within one time bucket, over
// the slots that had an audio measurement.
struct AudioBucket {
    std::int64_t band_hz = 0;
    int beacon = 0;
    std::int64_t bucket = 0;
    int measured = 0;                      // slots with audio
    int heard = 0;                         // of them heard
    int wrongStation = 0;                  // of them another beacon's keying instead
    int maxSteps = 0;                      // the most power steps of a heard slot
    std::optional<double> bestSnr2500_db;  // the best S/N of a heard slot
};

class HistoryReader {
  public:
    // Refuses a missing file ("no history yet"), a file from a newer or an
    // older schema, and anything that is not a history.
    static Result<std::unique_ptr<HistoryReader>> open(const std::filesystem::path& path);

    // First and last slot start; none for no rows.
    Result<std::optional<TimeRange>> range(const SlotFilter& filter);
    Result<std::vector<HeatCell>> heat(const SlotFilter& filter, UtcTime origin,
                                       std::int64_t bucket_ms);
    Result<std::vector<SeriesPoint>> series(const SlotFilter& filter, UtcTime origin,
                                            std::int64_t bucket_ms);
    // Only the slots with audio: the hour and day sums do not keep it.
    Result<std::vector<AudioBucket>> audio(const SlotFilter& filter, UtcTime origin,
                                           std::int64_t bucket_ms);
    // The newest row of each band and beacon.
    Result<std::vector<SlotRecord>> latest(const SlotFilter& filter);
    // Every row in time order; the visitor's failure stops the walk.
    Status forEachSlot(const SlotFilter& filter,
                       const std::function<Status(const SlotRecord&)>& visit);

    const std::string& name() const { return name_; }

  private:
    HistoryReader(Database db, std::string name) : db_(std::move(db)), name_(std::move(name)) {}
    struct Source {
        const char* table;
        const char* timeColumn;
        const char* maxSignal;
        const char* meanSignal;
        const char* meanNoise;
    };
    Source sourceFor(const SlotFilter& filter, UtcTime origin, std::int64_t bucket_ms) const;
    Result<Statement> query(const std::string& select, const SlotFilter& filter,
                            const std::string& tail, const char* timeColumn = "slot_start_ms");

    Database db_;
    std::string name_;
};

}  // namespace beacons::history
