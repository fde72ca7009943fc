#pragma once
// Helpers for the catalog database tests: a database in a temporary folder,
// a second client in a thread of its own, a collector for watch streams, and
// a plain sqlite3 connection to look at a file from outside.

#include "data/catalog_database.h"
#include "data/catalog_reads.h"
#include "data/sections_dao.h"

#include "frame/support/qt_printers.h"
#include "support/build_folder.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <ostream>

namespace torvel::test {

// Runs the whole coroutine body on the worker and waits for it.
template <typename F>
auto runOn(CatalogDatabase &db, F body)
{
    return runTask(db.run(std::move(body)));
}

// The stream's deliveries, kept while the test looks at them.
template <typename T>
struct WatchLog {
    std::vector<T> values;
    bool ended = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> collectInto(QCoro::AsyncGenerator<T> gen, std::shared_ptr<WatchLog<T>> log)
{
    try {
        auto it = co_await gen.begin();
        while (it != gen.end()) {
            log->values.push_back(*it);
            co_await ++it;
        }
    } catch (...) {
        log->error = std::current_exception();
    }
    log->ended = true;
}

// Starts consuming a stream; the returned log fills as values arrive.
template <typename T>
std::shared_ptr<WatchLog<T>> startCollecting(QCoro::AsyncGenerator<T> gen)
{
    auto log = std::make_shared<WatchLog<T>>();
    collectInto(std::move(gen), log); // runs on by itself; ends with the stream
    return log;
}

// A client of the same worker, living in another thread (like the sync worker).
class OtherThreadClient {
public:
    explicit OtherThreadClient(std::shared_ptr<DatabaseWorker> worker)
    {
        thread_.start();
        context_.moveToThread(&thread_);
        blocking([&] { db_ = new CatalogDatabase(std::move(worker)); });
    }
    ~OtherThreadClient()
    {
        blocking([&] { delete db_; });
        thread_.quit();
        thread_.wait();
    }
    // Runs the statements one after another in the other thread and returns
    // once all have finished, without running this thread's event loop, so
    // that every notification they cause is queued here meanwhile.
    void executeAll(std::vector<QString> sqls)
    {
        std::promise<void> done;
        auto finished = done.get_future();
        QMetaObject::invokeMethod(&context_, [this, sqls = std::move(sqls), &done] {
            [](CatalogDatabase *db, std::vector<QString> list, std::promise<void> *p) -> QCoro::Task<void> {
                try {
                    for (const QString &sql : list)
                        co_await db->execute(sql);
                    p->set_value();
                } catch (...) {
                    p->set_exception(std::current_exception());
                }
            }(db_, sqls, &done);
        });
        finished.get();
    }

private:
    template <typename F>
    void blocking(F fn)
    {
        QMetaObject::invokeMethod(&context_, fn, Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    QObject context_;
    CatalogDatabase *db_ = nullptr;
};

// A plain connection to a file, to look at it from outside the worker.
class RawSqlite {
public:
    explicit RawSqlite(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    ~RawSqlite() { sqlite3_close_v2(db_); }
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            ADD_FAILURE() << "sql failed: " << (err ? err : "?") << " in " << sql.toStdString();
        sqlite3_free(err);
    }
    // Rows as "a|b|c" lines.
    QStringList lines(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                cells << (t ? QString::fromUtf8(t) : QString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(s);
        return out;
    }
    QString one(const QString &sql)
    {
        const QStringList l = lines(sql);
        return l.isEmpty() ? QString() : l.first();
    }

private:
    sqlite3 *db_ = nullptr;
};

// sqlite_master of a file as "type|name|tbl_name|sql" lines: every object of
// the schema as a set, ordered by type and name. Where a row stands in
// sqlite_master is no part of the schema (an index dropped and built again
// gets a later row).
inline QStringList schemaLines(const QString &path)
{
    RawSqlite raw(path);
    return raw.lines(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
}

// The schema every catalog file must have, as schemaLines() gives it.
inline QStringList goldenSchema()
{
    QFile f(QStringLiteral(TORVEL_TESTS_DIR "/data/catalog_schema.golden"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Checks a file's schema object by object against the golden one; a
// mismatch leaves the actual schema in the build folder.
inline void expectGoldenSchema(const QString &path)
{
    const QStringList actual = schemaLines(path);
    const QStringList golden = goldenSchema();
    if (actual != golden) {
        QFile out(torvel::test::buildFolder() + QStringLiteral("/catalog_schema.actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.join(QLatin1Char('\n')).toUtf8() + "\n");
    }
    ASSERT_EQ(actual.size(), golden.size());
    for (int i = 0; i < golden.size(); ++i)
        EXPECT_EQ(actual[i], golden[i]) << "line " << i + 1;
}

// A database in its own temporary folder.
struct TempDatabase {
    TempDir dir;
    QString path = dir.file(QStringLiteral("torvel.sqlite"));
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(path);
    // Waits for the opening (the first statement waits for it).
    void ready() { runTask(db->execute(QStringLiteral("SELECT 1"))); }
};

// Runs the worker's background work (such as older generations' deletion)
// to its end, as one job.
inline void finishBackgroundWork(CatalogDatabase &db)
{
    runOn(db, [worker = db.worker()](SqlConnection &c) { worker->finishBackground(c); });
}

// A test with a database in a temporary folder and short statement helpers.
struct DatabaseFixture : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
    qint64 scalar(const QString &sql, SqlArgs args = {})
    {
        return runOn(db, [sql, args](SqlConnection &c) { return c.scalar(sql, args).toInt(); });
    }
    // Rows as "a|b|c" lines of the cells' debug texts.
    QStringList texts(const QString &sql, SqlArgs args = {})
    {
        const SqlResult r = runTask(db.execute(sql, std::move(args)));
        QStringList out;
        for (const ResultRow &row : r.rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << row.at(i).debugText();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

// A database with one Xtream playlist (id 7) and its sections, read through
// the reader connection that the screens use.
struct CatalogReaderFixture : DatabaseFixture {
    static constexpr qint64 kPlaylist = 7;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    CatalogRepository repo{*reader};

    void SetUp() override
    {
        exec(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream')"), {kPlaylist});
        runTask(SectionsDao(db).ensureSections(kPlaylist));
    }
};

} // namespace torvel::test
