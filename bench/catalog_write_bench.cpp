// Rows per second of channel rows written through the database worker in
// batches of 2,000 (one transaction each, INSERT OR IGNORE, as a catalog sync
// writes them), beside raw sqlite3 inserts of the same rows in one
// transaction in this process: the limit. Target: the worker reaches at least
// 70% of the raw rate. TORVEL_BENCH_ROWS overrides the 1,000,000 rows.

#include "bench_scale.h"

#include "data/catalog_database.h"

#include "support/run_task.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace torvel;

namespace {

constexpr int kBatch = 2000;

qint64 rowCount() { return bench::benchRows(1'000'000); }

// The same rows for both paths: a typical live channel of an Xtream login.
std::vector<ChannelsCompanion> makeBatch(qint64 first, qint64 count)
{
    // Covers the numbers from first up to, but not including, first + count. A call with 2000 and
    // 2000 yields keys x:2000 to x:3999 with channel numbers 2001 to 4000, so consecutive batches
    // never share a key.
    std::vector<ChannelsCompanion> rows;
    rows.reserve(size_t(count));
    for (qint64 i = first; i < first + count; ++i) {
        auto c = ChannelsCompanion::insert(
            {.playlistId = 1,
             .key = QStringLiteral("x:%1").arg(i),
             .url = QStringLiteral("http://provider.example:8080/live/user/pass/%1.ts").arg(i),
             .gen = 1});
        c.number = i + 1;
        c.name = QStringLiteral("Channel %1 HD").arg(i);
        c.nameNorm = QStringLiteral("channel %1 hd").arg(i);
        c.logo = QStringLiteral("http://img.example/logos/%1.png").arg(i);
        c.epgXmlId = QStringLiteral("channel%1.example").arg(i);
        c.epgNameKey = QStringLiteral("channel%1hd").arg(i);
        c.streamId = QString::number(i);
        rows.push_back(std::move(c));
    }
    return rows;
}

// Has to run before a RawWriter opens the same path: this creates the file with its tables and
// adds playlist 1, which the channel rows name. The connection is closed again on return.
void prepareFile(const QString &path)
{
    auto db = CatalogDatabase::open(path);
    test::runTask(db->execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p', 'xtream')")));
}

using Clock = std::chrono::steady_clock;

// Raw inserts of one batch on an open transaction.
class RawWriter {
public:
    explicit RawWriter(const QString &path)
    {
        // Without the create flag SQLite does not make a missing file, so the path must already
        // hold a prepared database.
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // These settings come before BEGIN because SQLite ignores a change of foreign_keys inside
        // a transaction.
        sqlite3_exec(db_,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
                     "PRAGMA temp_store = MEMORY;",
                     nullptr, nullptr, nullptr);
        // Compiled once here and reused for all rows, outside the timed sections.
        sqlite3_prepare_v2(
            db_,
            "INSERT OR IGNORE INTO channels (playlist_id, \"key\", number, name, name_norm, logo, epg_xml_id, "
            "epg_name_key, stream_id, url, gen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &stmt_, nullptr);
    }
    ~RawWriter()
    {
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has an unfinalized one.
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    void exec(const char *sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    void write(const std::vector<ChannelsCompanion> &rows)
    {
        sqlite3_stmt *s = stmt_;
        for (const auto &c : rows) {
            // SQLITE_STATIC makes SQLite keep the pointers without copying, so these arrays must
            // live until the step below is done. The number, logo, guide id and stream id are
            // dereferenced unchecked and must be set, as makeBatch does.
            const QByteArray key = c.key.get().toUtf8(), name = c.name.get().toUtf8(), norm = c.nameNorm.get().toUtf8(),
                             logo = c.logo.get()->toUtf8(), xml = c.epgXmlId.get()->toUtf8(),
                             nameKey = c.epgNameKey.get().toUtf8(), sid = c.streamId.get()->toUtf8(),
                             url = c.url.get().toUtf8();
            // Parameter positions count from 1 and follow the column order of the INSERT; a new
            // column means changing both.
            sqlite3_bind_int64(s, 1, c.playlistId.get());
            sqlite3_bind_text(s, 2, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 3, *c.number.get());
            sqlite3_bind_text(s, 4, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 5, norm.constData(), int(norm.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 6, logo.constData(), int(logo.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 7, xml.constData(), int(xml.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 8, nameKey.constData(), int(nameKey.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 9, sid.constData(), int(sid.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 10, url.constData(), int(url.size()), SQLITE_STATIC);
            sqlite3_bind_int64(s, 11, c.gen.get());
            sqlite3_step(s);
            // Resetting readies the statement for the next row but keeps the old bindings, which
            // then point at freed arrays. That holds up because all eleven are bound anew before
            // the next step.
            sqlite3_reset(s);
        }
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

template <typename F>
double timed(F &&f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

qint64 countRows(const QString &path)
{
    auto db = CatalogDatabase::open(path);
    return test::runTask(db->execute(QStringLiteral("SELECT count(*) FROM channels"))).rows.at(0).at(0).toInt();
}

void BM_ChannelRowsWorkerVersusRaw(benchmark::State &state)
{
    const qint64 total = rowCount();
    for (auto _ : state) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX"));
        const QString rawPath = dir.filePath(QStringLiteral("raw.sqlite"));
        const QString workerPath = dir.filePath(QStringLiteral("worker.sqlite"));
        prepareFile(rawPath);
        prepareFile(workerPath);
        // The two paths take turns batch by batch, so that the load of a
        // shared machine weighs on both alike. The raw path keeps one
        // transaction open over all its batches.
        double raw = 0, worker = 0;
        {
            RawWriter rawWriter(rawPath);
            auto db = CatalogDatabase::open(workerPath);
            // A trivial query makes a round trip through the worker first, so that its start-up
            // does not fall into the first timed batch.
            test::runTask(db->execute(QStringLiteral("SELECT 1")));
            raw += timed([&] { rawWriter.exec("BEGIN"); });
            for (qint64 first = 0; first < total; first += kBatch) {
                // The last batch may be shorter: 5,000 rows come as 2,000, 2,000 and 1,000.
                // Building the rows is not timed for either path.
                const auto rows = makeBatch(first, std::min<qint64>(kBatch, total - first));
                raw += timed([&] { rawWriter.write(rows); });
                // The worker takes its rows by move, so the copy is made here, outside its
                // measured time.
                auto copy = rows;
                // Waits for the batch to finish before the next begins, so the worker never has
                // two queued.
                worker += timed([&] {
                    test::runTask(db->insertAll(std::move(copy), InsertMode::orIgnore), std::chrono::minutes(5));
                });
            }
            // The commit belongs to the raw time, as the worker's batches include theirs.
            raw += timed([&] { rawWriter.exec("COMMIT"); });
        }
        // Both connections are closed by now. INSERT OR IGNORE drops a conflicting row without an
        // error, so counting is what shows that all of them arrived.
        if (countRows(rawPath) != total || countRows(workerPath) != total) {
            state.SkipWithError("not every row was written");
            return;
        }
        state.SetIterationTime(worker);
        state.counters["raw_rows_per_s"] = double(total) / raw;
        state.counters["worker_rows_per_s"] = double(total) / worker;
        // Both paths write the same rows, so the ratio of times is the inverse ratio of rates: 7 s
        // raw against 10 s in the worker gives 0.7, exactly the target.
        state.counters["worker_share_of_raw"] = raw / worker;
        state.counters["rows"] = double(total);
    }
}
BENCHMARK(BM_ChannelRowsWorkerVersusRaw)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
