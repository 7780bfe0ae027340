// Writing the history and reading it back: every column of every row, the
// scans' ends, WAL mode, the migration of a version-1 file, and the
// summaries beaconview draws from.

#include <gtest/gtest.h>

#include <map>
#include <span>

#include "history/history_reader.h"
#include "history/history_schema.h"
#include "history/history_store.h"
#include "tests/history/history_fixture.h"
#include "tests/support/temp_files.h"

namespace beacons::history {
namespace {

using namespace historytest;

// Writes rows from fixtureSlot through HistoryStore and checks them from two sides: queryText
// looks at the raw tables, and HistoryReader gives the records and summaries back. Because a
// fixture row is computed from its number alone, expected figures can be worked out from i instead
// of being stored. Most tests follow one order: open the store, which creates or migrates the
// file, begin a scan, record slots, then open a reader, which refuses a file of an older schema.
// This helper compares two records field by field, and allSlots collects what it is given.
void expectSameSlot(const SlotRecord& got, const SlotRecord& want) {
    EXPECT_EQ(got.scanId, want.scanId);
    EXPECT_EQ(got.slotStart, want.slotStart);
    EXPECT_EQ(got.reading, want.reading);
    EXPECT_EQ(got.band_hz, want.band_hz);
    EXPECT_EQ(got.beacon, want.beacon);
    EXPECT_EQ(got.callsign, want.callsign);
    EXPECT_EQ(got.location, want.location);
    EXPECT_EQ(got.signal, want.signal);
    EXPECT_EQ(got.noise, want.noise);
    EXPECT_EQ(got.link, want.link);
    // ASSERT leaves the helper before an empty optional could be dereferenced; the calling test
    // goes on. With both sides equal here, testing got alone is enough below.
    ASSERT_EQ(got.clock.has_value(), want.clock.has_value());
    if (got.clock) {
        EXPECT_EQ(got.clock->synchronised, want.clock->synchronised);
        EXPECT_EQ(got.clock->estimatedError_us, want.clock->estimatedError_us);
        EXPECT_EQ(got.clock->maximumError_us, want.clock->maximumError_us);
    }
    ASSERT_EQ(got.audio.has_value(), want.audio.has_value());
    if (got.audio) {
        EXPECT_EQ(got.audio->heard, want.audio->heard);
        EXPECT_DOUBLE_EQ(got.audio->confidence, want.audio->confidence);
        // Optionals are compared exactly, and two empty ones are equal. That works for the
        // fixture's S/N figures, steps of 1 from -12.5 and 3.25, which a double holds without
        // rounding.
        EXPECT_EQ(got.audio->snr2500_db, want.audio->snr2500_db);
        EXPECT_EQ(got.audio->snrDetector_db, want.audio->snrDetector_db);
        EXPECT_EQ(got.audio->steps, want.audio->steps);
        EXPECT_DOUBLE_EQ(got.audio->offset_ms, want.audio->offset_ms);
        EXPECT_EQ(got.audio->wrongStation, want.audio->wrongStation);
        EXPECT_EQ(got.audio->identifiedBeacon, want.audio->identifiedBeacon);
    }
}

// An empty filter takes all rows. The walk's status is checked with EXPECT because ASSERT cannot
// be used in a function that returns a value; on a failure the rows read so far are still
// returned.
std::vector<SlotRecord> allSlots(HistoryReader& reader, const SlotFilter& filter = {}) {
    std::vector<SlotRecord> rows;
    Status s = reader.forEachSlot(filter, [&](const SlotRecord& r) {
        rows.push_back(r);
        return Status::success();
    });
    EXPECT_TRUE(s.ok()) << s.message();
    return rows;
}

TEST(HistoryStore, KeepsEveryColumnOfEveryRow) {
    testing::TempDir dir("history");
    const auto file = dir / "sub" / "history.sqlite";  // the folder is made
    std::vector<SlotRecord> written;
    {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_TRUE(store.ok()) << store.message();
        Result<std::int64_t> scan = (*store)->beginScan({fixtureStart_ms - 4000});
        ASSERT_TRUE(scan.ok()) << scan.message();
        // Ninety rows are one full cycle, 5 bands of 18 beacons, and run through each mix of
        // missing noise, missing clock and the four audio cases.
        for (int i = 0; i < 90; ++i) {
            written.push_back(fixtureSlot(*scan, i));
            ASSERT_TRUE((*store)->recordSlot(written.back()).ok());
        }
        ASSERT_TRUE(
            (*store)->endScan(*scan, {fixtureStart_ms + 940'000}, ScanEnding::Complete).ok());
        // A scan without slots is valid too, and its id must be higher than the first one's.
        Result<std::int64_t> second = (*store)->beginScan({fixtureStart_ms + 1'000'000});
        ASSERT_TRUE(second.ok());
        EXPECT_GT(*second, *scan);
        ASSERT_TRUE((*store)
                        ->endScan(*second, {fixtureStart_ms + 1'010'000}, ScanEnding::Interrupted)
                        .ok());
    }
    // WAL mode is kept in the file itself, so a separate connection sees it after the store has
    // closed.
    EXPECT_EQ(queryText(file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryText(file, "SELECT version FROM schema_version"), "3");
    EXPECT_EQ(queryText(file, "SELECT group_concat(ending) FROM scans"), "complete,interrupted");
    // The first scan began 4,000 ms before the fixture's start and ended 940,000 ms after it.
    EXPECT_EQ(queryText(file, "SELECT ended_ms - started_ms FROM scans WHERE id = 1"), "944000");
    // The view for people with the sqlite3 shell: UTC texts.
    EXPECT_EQ(queryText(file, "SELECT slot_start_utc FROM slots_utc WHERE id = 2"),
              "2026-12-24T04:56:17.123Z");
    // Noise is missing where i % 7 is 0: rows 0, 7, ... 84, which makes 13.
    EXPECT_EQ(queryText(file, "SELECT count(*) FROM slots WHERE n IS NULL"), "13");
    // No audio measured: every audio column NULL; not heard: no S/N.
    EXPECT_EQ(queryText(file,
                        "SELECT count(*) FROM slots WHERE audio_heard IS NULL AND "
                        "audio_confidence IS NULL AND audio_steps IS NULL AND "
                        "audio_offset_ms IS NULL AND audio_wrong_station IS NULL"),
              "23");
    // Not heard are the rows with i % 4 of 2 or 3, 22 of each. The 23 rows with i % 4 of 0 have
    // NULL in audio_heard and so do not match.
    EXPECT_EQ(queryText(file,
                        "SELECT count(*) FROM slots WHERE audio_heard = 0 AND "
                        "audio_snr2500_db IS NULL AND audio_snr_detector_db IS NULL"),
              "44");
    // Id 2 is row i = 1: heard, 1 % 5 = 1 step, -12.5 + 1 = -11.5 dB, and its own beacon number,
    // 2.
    EXPECT_EQ(queryText(file,
                        "SELECT audio_heard || ' ' || audio_steps || ' ' || "
                        "audio_snr2500_db || ' ' || audio_identified_beacon "
                        "FROM slots_utc WHERE id = 2"),
              "1 1 -11.5 2");

    Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.message();
    const std::vector<SlotRecord> rows = allSlots(**reader);
    ASSERT_EQ(rows.size(), written.size());
    // Comparing by index also checks the order: the reader has to return the rows as they were
    // written, oldest first.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expectSameSlot(rows[i], written[i]);
    }
}

// A file as the first release wrote it: no clock columns.
constexpr const char* versionOneFile = R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version VALUES (1);
CREATE TABLE scans (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER,
    ending TEXT CHECK (ending IN ('complete', 'interrupted', 'failed')));
CREATE TABLE slots (id INTEGER PRIMARY KEY, scan_id INTEGER NOT NULL REFERENCES scans(id),
    slot_start_ms INTEGER NOT NULL, reading_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL,
    beacon INTEGER NOT NULL CHECK (beacon BETWEEN 1 AND 18), callsign TEXT NOT NULL,
    location TEXT NOT NULL, s INTEGER NOT NULL, n INTEGER, link TEXT NOT NULL);
CREATE INDEX slots_by_time ON slots(slot_start_ms);
INSERT INTO scans VALUES (1, 1798088163123, 1798089107123, 'complete');
INSERT INTO slots VALUES (1, 1, 1798088167123, 1798088176823, 14100000, 1, '4U1UN', 'New York',
    17, 4, 'simulation');
)sql";

TEST(HistoryStore, BringsAVersionOneFileUpToDate) {
    testing::TempDir dir("history");
    const auto file = dir / "old.sqlite";
    ASSERT_TRUE(runSql(file, versionOneFile));

    // The reader alone leaves an old file as it is and says who updates it.
    Result<std::unique_ptr<HistoryReader>> early = HistoryReader::open(file);
    // The reader is tried before the store on purpose of order: once the store has opened the
    // file, it is migrated and this refusal can no longer be seen.
    ASSERT_FALSE(early.ok());
    EXPECT_NE(early.message().find("older history (schema 1)"), std::string::npos)
        << early.message();

    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
    ASSERT_TRUE(store.ok()) << store.message();
    EXPECT_EQ(queryText(file, "SELECT version FROM schema_version"), "3");
    // Row 1 has both a clock and audio, so it fills the columns that the old file lacked. Its scan
    // number is replaced below by the one the store gives out.
    SlotRecord later = fixtureSlot(2, 1);
    Result<std::int64_t> scan = (*store)->beginScan({fixtureStart_ms});
    ASSERT_TRUE(scan.ok());
    later.scanId = *scan;
    ASSERT_TRUE((*store)->recordSlot(later).ok());

    // The store is still open here, so the reader works beside a live writer.
    Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.message();
    const std::vector<SlotRecord> rows = allSlots(**reader);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].callsign, "4U1UN");
    EXPECT_EQ(rows[0].signal, 17);
    EXPECT_EQ(rows[0].noise, 4);
    EXPECT_FALSE(rows[0].clock.has_value());  // not recorded then: unknown, not "bad"
    expectSameSlot(rows[1], later);
    // The old row is in the day sums the migration made.
    EXPECT_EQ(
        queryText(file, "SELECT max_s || '/' || count FROM slot_days WHERE callsign = '4U1UN'"),
        "17/1");
}

// A file as version 2 wrote it: clock columns, the view and the sums, no audio.
constexpr const char* versionTwoFile = R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version VALUES (2);
CREATE TABLE scans (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER,
    ending TEXT CHECK (ending IN ('complete', 'interrupted', 'failed')));
CREATE TABLE slots (id INTEGER PRIMARY KEY, scan_id INTEGER NOT NULL REFERENCES scans(id),
    slot_start_ms INTEGER NOT NULL, reading_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL,
    beacon INTEGER NOT NULL CHECK (beacon BETWEEN 1 AND 18), callsign TEXT NOT NULL,
    location TEXT NOT NULL, s INTEGER NOT NULL, n INTEGER, link TEXT NOT NULL,
    clock_synchronised INTEGER, clock_estimated_error_us INTEGER, clock_maximum_error_us INTEGER);
CREATE INDEX slots_by_time ON slots(slot_start_ms);
CREATE INDEX slots_by_callsign ON slots(callsign COLLATE NOCASE, slot_start_ms);
CREATE VIEW slots_utc AS SELECT id, scan_id,
    strftime('%Y-%m-%dT%H:%M:%fZ', slot_start_ms / 1000.0, 'unixepoch') AS slot_start_utc,
    strftime('%Y-%m-%dT%H:%M:%fZ', reading_ms / 1000.0, 'unixepoch') AS reading_utc,
    band_hz, beacon, callsign, location, s, n, link,
    clock_synchronised, clock_estimated_error_us, clock_maximum_error_us FROM slots;
CREATE TABLE slot_hours (start_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL,
    beacon INTEGER NOT NULL, callsign TEXT NOT NULL, max_s INTEGER NOT NULL,
    sum_s INTEGER NOT NULL, count INTEGER NOT NULL, sum_n INTEGER NOT NULL,
    count_n INTEGER NOT NULL, PRIMARY KEY (start_ms, band_hz, beacon, callsign)) WITHOUT ROWID;
CREATE TABLE slot_days (start_ms INTEGER NOT NULL, band_hz INTEGER NOT NULL,
    beacon INTEGER NOT NULL, callsign TEXT NOT NULL, max_s INTEGER NOT NULL,
    sum_s INTEGER NOT NULL, count INTEGER NOT NULL, sum_n INTEGER NOT NULL,
    count_n INTEGER NOT NULL, PRIMARY KEY (start_ms, band_hz, beacon, callsign)) WITHOUT ROWID;
INSERT INTO scans VALUES (1, 1798088163123, 1798089107123, 'complete');
INSERT INTO slots VALUES (1, 1, 1798088167123, 1798088176823, 14100000, 1, '4U1UN', 'New York',
    17, 4, 'simulation', 1, 1200, 15000);
INSERT INTO slot_hours VALUES (1798088400000 - 3600000, 14100000, 1, '4U1UN', 17, 17, 1, 4, 1);
INSERT INTO slot_days VALUES (1798070400000, 14100000, 1, '4U1UN', 17, 17, 1, 4, 1);
)sql";

// Unlike version 1, this file already has the clock columns, the sums and the view slots_utc. The
// migration has to add the audio columns and make them visible in that view, while the old row
// keeps its clock figures.
TEST(HistoryStore, BringsAVersionTwoFileUpToDateWithoutAudio) {
    testing::TempDir dir("history");
    const auto file = dir / "two.sqlite";
    ASSERT_TRUE(runSql(file, versionTwoFile));
    Result<std::unique_ptr<HistoryReader>> early = HistoryReader::open(file);
    ASSERT_FALSE(early.ok());
    EXPECT_NE(early.message().find("older history (schema 2)"), std::string::npos)
        << early.message();

    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
    ASSERT_TRUE(store.ok()) << store.message();
    EXPECT_EQ(queryText(file, "SELECT version FROM schema_version"), "3");
    SlotRecord heard = fixtureSlot(2, 1);
    // Guards the choice of row: without audio in row 1 the new columns would go untested, and the
    // last line would dereference an empty optional.
    ASSERT_TRUE(heard.audio.has_value());
    Result<std::int64_t> scan = (*store)->beginScan({fixtureStart_ms});
    ASSERT_TRUE(scan.ok());
    heard.scanId = *scan;
    ASSERT_TRUE((*store)->recordSlot(heard).ok());

    Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.message();
    const std::vector<SlotRecord> rows = allSlots(**reader);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].signal, 17);
    ASSERT_TRUE(rows[0].clock.has_value());
    EXPECT_EQ(rows[0].clock->estimatedError_us, 1200);
    EXPECT_FALSE(rows[0].audio.has_value());  // not measured then: NULL, not "not heard"
    expectSameSlot(rows[1], heard);
    // The view shows the new columns, NULL for the old row.
    EXPECT_EQ(queryText(file, "SELECT count(*) FROM slots_utc WHERE audio_heard IS NULL"), "1");
    // The second row is the new one, and its steps have to come through the view, not just the
    // table.
    EXPECT_EQ(queryText(file, "SELECT audio_steps FROM slots_utc WHERE id = 2"),
              std::to_string(heard.audio->steps));
}

// One reader stays open through all the writes. Each walk must see the row committed just before
// it, so the reader may not keep a read transaction open between queries: in WAL mode that would
// pin it to an old snapshot.
TEST(HistoryStore, ReaderSeesRowsWhileTheWriterHoldsTheFile) {
    testing::TempDir dir("history");
    const auto file = dir / "h.sqlite";
    Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE((*store)->beginScan({fixtureStart_ms}).ok());
    Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
    ASSERT_TRUE(reader.ok()) << reader.message();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE((*store)->recordSlot(fixtureSlot(1, i)).ok());
        EXPECT_EQ(allSlots(**reader).size(), static_cast<std::size_t>(i + 1));
    }
}

// Gives each test a reader over the same 180 rows, 10 s apart. Rows i and i + 90 share band and
// beacon, so each of the 90 pairs has exactly two slots, one in either half. The members' order
// matters: file_ is built from dir_, and reader_, declared last, is destroyed first, so the file
// is closed before dir_ goes.
class HistoryQueries : public ::testing::Test {
  protected:
    // The store lives only in this method and is closed before a test body runs. After a failed
    // ASSERT here GoogleTest skips the body, so tests may use reader_ without checking it for
    // null.
    void SetUp() override {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file_);
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE((*store)->beginScan({fixtureStart_ms}).ok());
        std::vector<SlotRecord> rows;
        for (int i = 0; i < 180; ++i) {  // two scans' worth
            rows.push_back(fixtureSlot(1, i));
        }
        // The rows go in with one call, the batch form of recordSlot.
        ASSERT_TRUE((*store)->recordSlots(rows).ok());
        Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file_);
        ASSERT_TRUE(reader.ok());
        reader_ = std::move(*reader);
    }
    testing::TempDir dir_{"history"};
    std::filesystem::path file_ = dir_ / "h.sqlite";
    std::unique_ptr<HistoryReader> reader_;
};

TEST_F(HistoryQueries, FiltersByTimeBandAndCallsign) {
    SlotFilter filter;
    // The limits are the start times of rows 20 and 100. They cut rows 18 and 19 off the first run
    // on this band and leave out the second run, which starts at row 108.
    filter.since = UtcTime{fixtureStart_ms + 20 * 10'000};
    filter.until = UtcTime{fixtureStart_ms + 100 * 10'000};
    filter.band_hz = 18000000;  // 18.110 MHz: rows 18..35 and 108..125
    std::vector<SlotRecord> rows = allSlots(*reader_, filter);
    ASSERT_EQ(rows.size(), 16u);  // 20..35
    // Row 20 is beacon 20 % 18 + 1 = 3, and row 35 is beacon 35 % 18 + 1 = 18.
    EXPECT_EQ(rows.front().beacon, 3);
    EXPECT_EQ(rows.back().beacon, 18);

    SlotFilter byCall;
    byCall.callsign = "k5ab";  // any case
    rows = allSlots(*reader_, byCall);
    // One beacon comes round every 18 rows: 180 / 18 = 10.
    ASSERT_EQ(rows.size(), 10u);
    for (const SlotRecord& r : rows) {
        EXPECT_EQ(r.beacon, 5);
    }

    Result<std::optional<TimeRange>> range = reader_->range(filter);
    ASSERT_TRUE(range.ok() && range.value().has_value());
    EXPECT_EQ(range.value()->first.unix_ms, fixtureStart_ms + 20 * 10'000);
    // The range is that of the rows found, not the filter's own limits: it ends at row 35,
    // although until reaches to row 100.
    EXPECT_EQ(range.value()->last.unix_ms, fixtureStart_ms + 35 * 10'000);
    byCall.callsign = "NOBODY";
    range = reader_->range(byCall);
    ASSERT_TRUE(range.ok());
    // A filter that matches nothing is a success without a value, not an error.
    EXPECT_FALSE(range.value().has_value());
}

TEST_F(HistoryQueries, HeatTakesTheStrongestOfEachBucket) {
    // Buckets of 900 s hold 90 slots each: one whole scan's cycle of bands.
    Result<std::vector<HeatCell>> heat = reader_->heat({}, {fixtureStart_ms}, 900'000);
    ASSERT_TRUE(heat.ok()) << heat.message();
    ASSERT_EQ(heat.value().size(), 180u);  // 5 bands x 18 beacons x 2 buckets, one row each
    for (const HeatCell& c : heat.value()) {
        // Turns a cell back into its row number. Bucket 1, 21.150 MHz (index 2) and beacon 4 give
        // 90 + 2 * 18 + 3 = 129, whose signal is 129 % 32 = 1. With one row to a cell, the maximum
        // is simply that row's signal.
        const int i =
            static_cast<int>(c.bucket) * 90 +
            static_cast<int>(std::find(std::begin(bands_hz), std::end(bands_hz), c.band_hz) -
                             std::begin(bands_hz)) *
                18 +
            c.beacon - 1;
        EXPECT_EQ(c.maxSignal, fixtureSlot(1, i).signal);
    }
    // One bucket over everything: the maximum of 10 rows (beacon 1, band 1:
    // rows 0 and 90, S 0 and 26).
    heat = reader_->heat({}, {fixtureStart_ms}, 86'400'000);
    ASSERT_TRUE(heat.ok());
    ASSERT_EQ(heat.value().size(), 90u);
    // Taking the front relies on the cells' order, lowest band and beacon first.
    EXPECT_EQ(heat.value().front().maxSignal, 26);
}

TEST_F(HistoryQueries, SeriesAveragesAndLatestRowsPerBeacon) {
    SlotFilter filter;
    filter.callsign = "K1AB";
    // The 180 rows span 1,790 s, so a bucket of 1,800 s from the first slot holds them all. The
    // ten rows of this beacon fall on five bands, two on each.
    Result<std::vector<SeriesPoint>> series = reader_->series(filter, {fixtureStart_ms}, 1'800'000);
    ASSERT_TRUE(series.ok()) << series.message();
    ASSERT_EQ(series.value().size(), 5u);  // one bucket per band; rows i and i+90
    EXPECT_EQ(series.value()[0].band_hz, 14100000);
    // 90 % 32 is 26, so the mean of the two signals is 13.
    EXPECT_DOUBLE_EQ(series.value()[0].signal, (0 + 90 % 32) / 2.0);
    // Row 0 has no noise (0 % 7 == 0): the mean is of row 90's alone.
    ASSERT_TRUE(series.value()[0].noise.has_value());
    // Row 90 does have a noise figure, and it is 90 % 10 = 0. A measured zero has to come back as
    // a value, not as missing.
    EXPECT_DOUBLE_EQ(*series.value()[0].noise, 0.0);

    Result<std::vector<SlotRecord>> latest = reader_->latest({});
    ASSERT_TRUE(latest.ok()) << latest.message();
    // One row for each pair of band and beacon, not one per beacon: 5 * 18.
    ASSERT_EQ(latest.value().size(), 90u);
    for (const SlotRecord& r : latest.value()) {
        EXPECT_GE(r.slotStart.unix_ms, fixtureStart_ms + 90 * 10'000);  // from the second scan
    }
}

TEST_F(HistoryQueries, AudioSumsUpTheSlotsThatHadAudio) {
    // The short bucket holds at most one slot of a band and beacon; the long one brings rows i and
    // i + 90 together, so real summing is checked too.
    for (const std::int64_t bucket_ms : {std::int64_t{900'000}, std::int64_t{86'400'000}}) {
        SCOPED_TRACE(bucket_ms);
        // The rows' own figures, summed up the slow way.
        std::map<std::tuple<std::int64_t, int, std::int64_t>, AudioBucket> want;
        for (int i = 0; i < 180; ++i) {
            const SlotRecord row = fixtureSlot(1, i);
            if (!row.audio) {
                continue;
            }
            const std::int64_t bucket = (row.slotStart.unix_ms - fixtureStart_ms) / bucket_ms;
            // A new key starts as a zeroed bucket. The right side of the assignment below is
            // evaluated in full before w is overwritten, so it still reads the old counts.
            AudioBucket& w = want[{row.band_hz, row.beacon, bucket}];
            w = {row.band_hz,
                 row.beacon,
                 bucket,
                 w.measured + 1,
                 w.heard + (row.audio->heard ? 1 : 0),
                 w.wrongStation + (row.audio->wrongStation ? 1 : 0),
                 w.maxSteps,
                 w.bestSnr2500_db};
            // Only heard slots may raise the steps and the S/N. Row 3 has a step but was not
            // heard, so it counts as measured and adds nothing to maxSteps.
            if (row.audio->heard) {
                w.maxSteps = std::max(w.maxSteps, row.audio->steps);
                if (!w.bestSnr2500_db || *w.bestSnr2500_db < *row.audio->snr2500_db) {
                    w.bestSnr2500_db = row.audio->snr2500_db;
                }
            }
        }
        Result<std::vector<AudioBucket>> audio = reader_->audio({}, {fixtureStart_ms}, bucket_ms);
        ASSERT_TRUE(audio.ok()) << audio.message();
        // Cells whose slots had no audio must be absent from the answer, not present with zeros.
        ASSERT_EQ(audio.value().size(), want.size());
        for (const AudioBucket& a : audio.value()) {
            // An unexpected key would add an empty entry here, and its measured count of 0 would
            // then fail the comparison.
            const AudioBucket& w = want[{a.band_hz, a.beacon, a.bucket}];
            EXPECT_EQ(a.measured, w.measured) << a.band_hz << " " << a.beacon;
            EXPECT_EQ(a.heard, w.heard);
            EXPECT_EQ(a.wrongStation, w.wrongStation);
            EXPECT_EQ(a.maxSteps, w.maxSteps);
            EXPECT_EQ(a.bestSnr2500_db, w.bestSnr2500_db);
        }
    }
    // A filter chooses the rows as for the other queries: beacon 2 on
    // 14.100 MHz in one bucket, row 1 heard and row 91 another beacon.
    SlotFilter filter;
    filter.callsign = "k2ab";
    filter.band_hz = 14100000;
    Result<std::vector<AudioBucket>> one = reader_->audio(filter, {fixtureStart_ms}, 86'400'000);
    ASSERT_TRUE(one.ok());
    ASSERT_EQ(one.value().size(), 1u);
    // Row 1 was heard with 1 step at -11.5 dB. Row 91 (91 % 4 = 3) was not heard and counts as a
    // wrong station, so it leaves the steps and S/N alone.
    EXPECT_EQ(one.value()[0].measured, 2);
    EXPECT_EQ(one.value()[0].heard, 1);
    EXPECT_EQ(one.value()[0].wrongStation, 1);
    EXPECT_EQ(one.value()[0].maxSteps, 1);
    EXPECT_EQ(one.value()[0].bestSnr2500_db, -12.5 + 1);
}

// The hour and day sums the trigger keeps must give what the rows give, for
// whole-hour and whole-day buckets, with and without filters.
TEST(HistorySums, AgreeWithTheRows) {
    testing::TempDir dir("history");
    const auto file = dir / "h.sqlite";
    {
        Result<std::unique_ptr<HistoryStore>> store = HistoryStore::open(file);
        ASSERT_TRUE(store.ok());
        ASSERT_TRUE((*store)->beginScan({fixtureStart_ms}).ok());
        std::vector<SlotRecord> rows;
        // Every 4 minutes for four days; 3 beacons on 3 bands, so each comes
        // back every 36 minutes and an hour holds one or two of its slots.
        for (int i = 0; i < 1500; ++i) {
            // The fixture supplies signal and noise; time, beacon, callsign and band are replaced
            // so that the slots spread over days. Row 4, for example, becomes beacon 2 on 18.110
            // MHz, 16 minutes after the start.
            SlotRecord r = fixtureSlot(1, i);
            r.slotStart.unix_ms = fixtureStart_ms + i * 240'000LL;
            r.beacon = i % 3 + 1;
            r.callsign = "K" + std::to_string(r.beacon) + "AB";
            r.band_hz = bands_hz[i / 3 % 3];
            rows.push_back(r);
        }
        // The sums have to come out the same for a batch and for single writes. The change at row
        // 700 falls inside an hour, so that hour's sums are fed both ways.
        ASSERT_TRUE((*store)->recordSlots(std::span(rows).first(700)).ok());
        for (const SlotRecord& r : std::span(rows).subspan(700)) {  // the scanner's way too
            ASSERT_TRUE((*store)->recordSlot(r).ok());
        }
    }
    Result<std::unique_ptr<HistoryReader>> reader = HistoryReader::open(file);
    ASSERT_TRUE(reader.ok());
    const std::int64_t day = 86'400'000, hour = 3'600'000;
    // Cuts the start down to midnight UTC, which is a multiple of a day in Unix time. Buckets
    // counted from here line up with the stored hours and days, and no slot gets a negative
    // bucket.
    const UtcTime dayStart{fixtureStart_ms - fixtureStart_ms % day};
    SlotFilter banded;
    banded.band_hz = 21150000;
    SlotFilter windowed;
    // The rows reach almost 9 hours into the fifth day, so this window drops slots at both ends.
    // Slots start at 7.123 s past a minute, so none lies exactly on a limit.
    windowed.since = UtcTime{dayStart.unix_ms + day};
    windowed.until = UtcTime{dayStart.unix_ms + 4 * day};
    windowed.callsign = "k3ab";
    const struct {
        const char* what;
        SlotFilter filter;
        std::int64_t bucket_ms;
    } cases[] = {
        {"days", {}, day},
        {"3 hours", {}, 3 * hour},
        {"a week", {}, 7 * day},
        {"one band", banded, hour},
        {"a window, one beacon", windowed, 2 * hour},
    };
    for (const auto& c : cases) {
        // Whole hours or days from a day's start: the sums answer; the
        // figures from the rows themselves are the reference.
        Result<std::vector<HeatCell>> summed = (*reader)->heat(c.filter, dayStart, c.bucket_ms);
        // The series has no beacon in its key: it averages all beacons of a band in a bucket, so
        // its reference sums are kept by band and bucket alone.
        Result<std::vector<SeriesPoint>> series =
            (*reader)->series(c.filter, dayStart, c.bucket_ms);
        ASSERT_TRUE(summed.ok() && series.ok()) << c.what;
        std::map<std::tuple<std::int64_t, int, std::int64_t>, int> maxima;
        std::map<std::pair<std::int64_t, std::int64_t>, std::array<double, 4>> sums;
        Status walk = (*reader)->forEachSlot(c.filter, [&](const SlotRecord& r) {
            const std::int64_t b = (r.slotStart.unix_ms - dayStart.unix_ms) / c.bucket_ms;
            // The first slot of a cell sets the maximum; later ones can only raise it.
            auto [it, fresh] = maxima.try_emplace({r.band_hz, r.beacon, b}, r.signal);
            if (!fresh) {
                it->second = std::max(it->second, r.signal);
            }
            std::array<double, 4>& sum = sums[{r.band_hz, b}];
            // The four places are the sum of S, the number of slots, the sum of noise and the
            // number of slots with noise. A slot without noise adds 0 to both of the last two and
            // so does not pull the mean down.
            sum[0] += r.signal;
            sum[1] += 1;
            sum[2] += r.noise.value_or(0);
            sum[3] += r.noise ? 1 : 0;
            return Status::success();
        });
        ASSERT_TRUE(walk.ok());
        // Without this, a filter that found nothing would let two empty answers agree.
        ASSERT_FALSE(maxima.empty()) << c.what;
        // Equal sizes rule out missing cells; the loop below then checks the figures of those that
        // came back.
        ASSERT_EQ(summed.value().size(), maxima.size()) << c.what;
        for (const HeatCell& cell : summed.value()) {
            // The extra parentheses keep the commas in the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(cell.maxSignal, (maxima[{cell.band_hz, cell.beacon, cell.bucket}])) << c.what;
        }
        ASSERT_EQ(series.value().size(), sums.size()) << c.what;
        for (const SeriesPoint& p : series.value()) {
            const std::array<double, 4>& sum = sums[{p.band_hz, p.bucket}];
            EXPECT_NEAR(p.signal, sum[0] / sum[1], 1e-9) << c.what;
            // The mean noise must be absent exactly when no slot in the bucket had a figure, which
            // also keeps the division below from dividing by zero.
            ASSERT_EQ(p.noise.has_value(), sum[3] > 0) << c.what;
            if (p.noise) {
                EXPECT_NEAR(*p.noise, sum[2] / sum[3], 1e-9) << c.what;
            }
        }
    }
    // Both tables must count each slot once, whichever way it was written: 700 from the batch and
    // 800 one by one.
    EXPECT_EQ(queryText(file, "SELECT sum(count) FROM slot_hours"), "1500");
    EXPECT_EQ(queryText(file, "SELECT sum(count) FROM slot_days"), "1500");
}

}  // namespace
}  // namespace beacons::history
