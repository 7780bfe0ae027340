/*
 * Opens an existing history database, refuses schema versions it cannot read, and answers filtered
 * questions about the recorded slots. One builder turns a filter into SQL clauses and binds their
 * values; the callers bind what else their statement needs, step through the rows and copy them
 * into plain records. Grouped signal figures come from hour or day sums when the request fits
 * them, otherwise from the slots. Reading loops treat an end other than SQLITE_DONE as a failure,
 * so a partial result is not returned as a complete one.
 */
#include "history/history_reader.h"

#include "history/history_schema.h"
#include "history/history_store.h"

namespace beacons::history {

namespace {

// slotFromRow reads these columns by position, from scan_id at 0 to audio_identified_beacon at 20.
// Adding, removing or moving a name means renumbering there.
constexpr const char* slotColumns =
    "scan_id, slot_start_ms, reading_ms, band_hz, beacon, callsign, location, s, n, link, "
    "clock_synchronised, clock_estimated_error_us, clock_maximum_error_us, "
    "audio_heard, audio_confidence, audio_snr2500_db, audio_snr_detector_db, audio_steps, "
    "audio_offset_ms, audio_wrong_station, audio_identified_beacon";

// SQLite owns the text only until the next step or conversion, so it is copied. The byte count is
// asked for after the text, as it then refers to the UTF-8 form; NULL becomes an empty string.
std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                : std::string();
}

SlotRecord slotFromRow(sqlite3_stmt* s) {
    SlotRecord slot;
    slot.scanId = sqlite3_column_int64(s, 0);
    slot.slotStart = {sqlite3_column_int64(s, 1)};
    slot.reading = {sqlite3_column_int64(s, 2)};
    slot.band_hz = sqlite3_column_int64(s, 3);
    slot.beacon = sqlite3_column_int(s, 4);
    slot.callsign = columnText(s, 5);
    slot.location = columnText(s, 6);
    slot.signal = sqlite3_column_int(s, 7);
    // sqlite3_column_int returns 0 for NULL, so without this test a missing noise figure would
    // look like a measured 0.
    if (sqlite3_column_type(s, 8) != SQLITE_NULL) {
        slot.noise = sqlite3_column_int(s, 8);
    }
    slot.link = columnText(s, 9);
    // The first clock column decides for all three: if it is NULL the slot has no clock quality at
    // all.
    if (sqlite3_column_type(s, 10) != SQLITE_NULL) {
        slot.clock = ClockQuality{sqlite3_column_int(s, 10) != 0, sqlite3_column_int64(s, 11),
                                  sqlite3_column_int64(s, 12)};
    }
    // NULL here means no audio result. A 0 is a result, audio measured but not heard, and still
    // fills `slot.audio`.
    if (sqlite3_column_type(s, 13) != SQLITE_NULL) {
        SlotAudio a;
        a.heard = sqlite3_column_int(s, 13) != 0;
        a.confidence = sqlite3_column_double(s, 14);
        if (sqlite3_column_type(s, 15) != SQLITE_NULL) {
            a.snr2500_db = sqlite3_column_double(s, 15);
        }
        if (sqlite3_column_type(s, 16) != SQLITE_NULL) {
            a.snrDetector_db = sqlite3_column_double(s, 16);
        }
        a.steps = sqlite3_column_int(s, 17);
        a.offset_ms = sqlite3_column_double(s, 18);
        a.wrongStation = sqlite3_column_int(s, 19) != 0;
        if (sqlite3_column_type(s, 20) != SQLITE_NULL) {
            a.identifiedBeacon = sqlite3_column_int(s, 20);
        }
        slot.audio = a;
    }
    return slot;
}

}  // namespace

Result<std::unique_ptr<HistoryReader>> HistoryReader::open(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    // Checked before opening so that a missing file gets a plain message; the error_code overload
    // reports trouble without throwing.
    if (!std::filesystem::exists(path, error)) {
        return Status::failure(name + ": no history yet (beacons records every scan there)");
    }
    Result<Database> db = openDatabase(path, true, 2000);
    if (!db) {
        return db.status();
    }
    Result<int> version = schemaVersion(db->get(), name);
    if (!version) {
        return version.status();
    }
    if (*version > currentSchemaVersion) {
        return newerSchemaRefusal(name, *version);
    }
    // Has to come before the older-schema test, which 0 would also meet; a database at version 0
    // is answered like a missing file.
    if (*version == 0) {
        return Status::failure(name + ": no history yet (beacons records every scan there)");
    }
    if (*version < currentSchemaVersion) {
        return Status::failure(name + ": an older history (schema " + std::to_string(*version) +
                               "); the next scan of beacons brings it up to date");
    }
    return std::unique_ptr<HistoryReader>(new HistoryReader(std::move(*db), name));
}

// Joins `select`, the filter's clauses and `tail` into one statement and binds the filter's
// values. `select` must end where a WHERE can follow. The statement comes back not yet stepped,
// and parameters that the caller put into `select` are still unbound. `timeColumn` is pasted into
// the SQL and so has to be a column name from the code, not input.
Result<Statement> HistoryReader::query(const std::string& select, const SlotFilter& filter,
                                       const std::string& tail, const char* timeColumn) {
    // The clauses are built to suit the indexes: a bare "x IS NULL OR" test
    // would keep SQLite from using them.
    std::string sql = select + " WHERE 1";
    if (filter.since) {
        sql += std::string(" AND ") + timeColumn + " >= :since";
    }
    // The window includes `since` but excludes `until`, so adjoining windows share no slot.
    if (filter.until) {
        sql += std::string(" AND ") + timeColumn + " < :until";
    }
    if (filter.band_hz) {
        // Accepts frequencies within 500 kHz either way, ends included: 14,100,000 matches
        // 13,600,000 to 14,600,000.
        sql += " AND band_hz BETWEEN :band - 500000 AND :band + 500000";
    }
    if (filter.callsign) {
        sql += " AND callsign = :callsign COLLATE NOCASE";
    }
    sql += " " + tail;
    Result<Statement> statement = prepare(db_.get(), name_, sql.c_str());
    if (!statement) {
        return statement;
    }
    sqlite3_stmt* s = statement->get();
    // These conditions must match the ones that added the clauses, because a name absent from the
    // SQL has parameter index 0, which cannot be bound.
    if (filter.since) {
        sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":since"), filter.since->unix_ms);
    }
    if (filter.until) {
        sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":until"), filter.until->unix_ms);
    }
    if (filter.band_hz) {
        sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":band"), *filter.band_hz);
    }
    if (filter.callsign) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on the
        // filter's lifetime.
        sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, ":callsign"), filter.callsign->c_str(),
                          -1, SQLITE_TRANSIENT);
    }
    return statement;
}

Result<std::optional<TimeRange>> HistoryReader::range(const SlotFilter& filter) {
    Result<Statement> q =
        query("SELECT min(slot_start_ms), max(slot_start_ms) FROM slots", filter, "");
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    const int rc = sqlite3_step(s);
    // An aggregate without GROUP BY yields one row even when no slot matches, so anything but a
    // row is an error.
    if (rc != SQLITE_ROW) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    // NULL as minimum means no slot matched: a success that holds an empty optional.
    if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
        return std::optional<TimeRange>{};
    }
    return std::optional<TimeRange>{
        TimeRange{{sqlite3_column_int64(s, 0)}, {sqlite3_column_int64(s, 1)}}};
}

namespace {

constexpr std::int64_t hour_ms = 3'600'000;
constexpr std::int64_t day_ms = 86'400'000;

// True when the bucket length, the origin and the bounds that are set are multiples of the period.
// A bound inside an hour or day would cut through a sum row that can only be taken whole. Six-hour
// buckets (21,600,000 ms) pass for hours but not for days. Days are counted in UTC, so an origin
// at midnight in a zone one hour off fits hours only.
bool alignedTo(std::int64_t period_ms, const SlotFilter& filter, UtcTime origin,
               std::int64_t bucket_ms) {
    auto aligned = [&](std::int64_t t) { return t % period_ms == 0; };
    return aligned(bucket_ms) && aligned(origin.unix_ms) &&
           (!filter.since || aligned(filter.since->unix_ms)) &&
           (!filter.until || aligned(filter.until->unix_ms));
}

}  // namespace

// The hour or day sums when the buckets and the window are made of whole
// hours or days (they hold the same figures); the slots themselves otherwise.
HistoryReader::Source HistoryReader::sourceFor(const SlotFilter& filter, UtcTime origin,
                                               std::int64_t bucket_ms) const {
    // Days are tried first, since whatever fits whole days also fits whole hours and would never
    // get past the hour test.
    if (alignedTo(day_ms, filter, origin, bucket_ms)) {
        // Dividing total by total weights each row by its slots: sums 10 of 4 and 2 of 1 give 12/5
        // = 2.4, not the 2.25 of averaged means. The factor 1.0 prevents integer division. The
        // CASE yields NULL where no noise was counted, as avg(n) does on the slots.
        return {"slot_days", "start_ms", "max(max_s)", "sum(sum_s) * 1.0 / sum(count)",
                "CASE WHEN sum(count_n) > 0 THEN sum(sum_n) * 1.0 / sum(count_n) END"};
    }
    if (alignedTo(hour_ms, filter, origin, bucket_ms)) {
        return {"slot_hours", "start_ms", "max(max_s)", "sum(sum_s) * 1.0 / sum(count)",
                "CASE WHEN sum(count_n) > 0 THEN sum(sum_n) * 1.0 / sum(count_n) END"};
    }
    return {"slots", "slot_start_ms", "max(s)", "avg(s)", "avg(n)"};
}

// Gives the strongest signal for each band, beacon and bucket that has data; empty buckets produce
// no cell. Bucket numbers come from integer division: with origin 0 and hour buckets, a row at
// 7,260,000 ms falls into bucket 2.
Result<std::vector<HeatCell>> HistoryReader::heat(const SlotFilter& filter, UtcTime origin,
                                                  std::int64_t bucket_ms) {
    const Source from = sourceFor(filter, origin, bucket_ms);
    Result<Statement> q =
        query(std::string("SELECT band_hz, beacon, (") + from.timeColumn +
                  " - :origin) / :bucket AS bucket, " + from.maxSignal + " FROM " + from.table,
              filter, "GROUP BY band_hz, beacon, bucket ORDER BY band_hz, beacon, bucket",
              from.timeColumn);
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    // query binds only the filter. Left unbound, these two would be NULL and so would the bucket
    // numbers.
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":origin"), origin.unix_ms);
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":bucket"), bucket_ms);
    std::vector<HeatCell> cells;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        cells.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1),
                         sqlite3_column_int64(s, 2), sqlite3_column_int(s, 3)});
    }
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    return cells;
}

// Works like heat but without grouping by beacon, so a point is the mean over all beacons of a
// band that pass the filter.
Result<std::vector<SeriesPoint>> HistoryReader::series(const SlotFilter& filter, UtcTime origin,
                                                       std::int64_t bucket_ms) {
    const Source from = sourceFor(filter, origin, bucket_ms);
    Result<Statement> q = query(
        std::string("SELECT band_hz, (") + from.timeColumn + " - :origin) / :bucket AS bucket, " +
            from.meanSignal + ", " + from.meanNoise + " FROM " + from.table,
        filter, "GROUP BY band_hz, bucket ORDER BY band_hz, bucket", from.timeColumn);
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":origin"), origin.unix_ms);
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":bucket"), bucket_ms);
    std::vector<SeriesPoint> points;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        SeriesPoint p{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                      sqlite3_column_double(s, 2), std::nullopt};
        // Keeps a bucket without noise figures apart from one whose mean noise is 0.
        if (sqlite3_column_type(s, 3) != SQLITE_NULL) {
            p.noise = sqlite3_column_double(s, 3);
        }
        points.push_back(p);
    }
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    return points;
}

// Reads the slots whatever the bucket length, with no use of the hour or day sums. The tail starts
// with AND because it continues the WHERE clause that query has begun, and it leaves out slots
// without an audio result. Comparisons are 0 or 1 in SQLite, so summing them counts rows. Steps
// and SNR are taken from heard slots alone: with none heard, steps become 0 through coalesce while
// the SNR stays NULL and is left unset.
Result<std::vector<AudioBucket>> HistoryReader::audio(const SlotFilter& filter, UtcTime origin,
                                                      std::int64_t bucket_ms) {
    Result<Statement> q = query(
        "SELECT band_hz, beacon, (slot_start_ms - :origin) / :bucket AS bucket, count(*), "
        "sum(audio_heard <> 0), sum(audio_wrong_station <> 0), "
        "coalesce(max(CASE WHEN audio_heard <> 0 THEN audio_steps END), 0), "
        "max(CASE WHEN audio_heard <> 0 THEN audio_snr2500_db END) FROM slots",
        filter,
        "AND audio_heard IS NOT NULL GROUP BY band_hz, beacon, bucket "
        "ORDER BY band_hz, beacon, bucket");
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":origin"), origin.unix_ms);
    sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":bucket"), bucket_ms);
    std::vector<AudioBucket> buckets;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        AudioBucket a;
        a.band_hz = sqlite3_column_int64(s, 0);
        a.beacon = sqlite3_column_int(s, 1);
        a.bucket = sqlite3_column_int64(s, 2);
        a.measured = sqlite3_column_int(s, 3);
        a.heard = sqlite3_column_int(s, 4);
        a.wrongStation = sqlite3_column_int(s, 5);
        a.maxSteps = sqlite3_column_int(s, 6);
        if (sqlite3_column_type(s, 7) != SQLITE_NULL) {
            a.bestSnr2500_db = sqlite3_column_double(s, 7);
        }
        buckets.push_back(a);
    }
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    return buckets;
}

// The filter lands inside the subquery, whose parenthesis the tail closes. For each band and
// beacon the highest id wins, not the latest start time: of matching rows 7 and 9, row 9 is
// returned.
Result<std::vector<SlotRecord>> HistoryReader::latest(const SlotFilter& filter) {
    Result<Statement> q = query(
        std::string("SELECT ") + slotColumns + " FROM slots WHERE id IN (SELECT max(id) FROM slots",
        filter, "GROUP BY band_hz, beacon) ORDER BY band_hz, beacon");
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    std::vector<SlotRecord> rows;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        rows.push_back(slotFromRow(s));
    }
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    return rows;
}

// Hands over one record at a time instead of collecting them, so a long history need not fit in
// memory. The id settles the order of slots with equal start times. The record is a temporary; a
// visitor that wants to keep it must copy it.
Status HistoryReader::forEachSlot(const SlotFilter& filter,
                                  const std::function<Status(const SlotRecord&)>& visit) {
    Result<Statement> q = query(std::string("SELECT ") + slotColumns + " FROM slots", filter,
                                "ORDER BY slot_start_ms, id");
    if (!q) {
        return q.status();
    }
    sqlite3_stmt* s = q->get();
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // A failure from the visitor stops the reading and is passed on unchanged.
        if (Status status = visit(slotFromRow(s)); !status) {
            return status;
        }
    }
    if (rc != SQLITE_DONE) {
        return sqliteFailure(name_, "cannot read the history", rc, db_.get());
    }
    return Status::success();
}

}  // namespace beacons::history
