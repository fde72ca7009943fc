// What a section's commit leaves behind, on a real database file. The
// full-text index, kept section by section, compared with a full rebuild of
// the same catalog: after first syncs, a re-sync that renames, drops and
// adds items, a failed sync, a discarded generation and a removed playlist,
// every query gives the same hits with the same ranks. And a sync cut off
// at any point (the process gone between batches, after the flips, during
// the background deletion) leaves a file that shows the catalog of the last
// flip, finds its names, keeps the schema, and syncs again.

#include "sync/section_writer.h"

#include "data/search_dao.h"
#include "data/section_indexes.h"
#include "data/support/db_support.h"

#include <QFile>

using namespace torvel;
using namespace torvel::test;

namespace {

constexpr qint64 kFirst = 7;
constexpr qint64 kSecond = 8;

// The words of the names, among them every kind of term the search tests
// look for: accents, a hyphen, digits, Arabic with and without hamza.
const QStringList kWords = {"alpha",
                            "beta",
                            "same",
                            "zeta",
                            "Café",
                            "cafe",
                            "BBC",
                            "one",
                            "two",
                            "Jean-Luc",
                            "picard",
                            "24",
                            "Noir",
                            "Society",
                            "Cafeteria",
                            QString::fromUtf8("أحمد"),
                            QString::fromUtf8("قناة"),
                            QString::fromUtf8("إبراهيم")};

const QStringList kQueries = {"alpha",
                              "beta",
                              "same",
                              "zeta",
                              "cafe",
                              "caf",
                              "ca",
                              "bbc one",
                              "one",
                              "two",
                              "jean-luc",
                              "picard 24",
                              "noir",
                              "society",
                              "z",
                              QString::fromUtf8("احمد"),
                              QString::fromUtf8("قناه"),
                              QString::fromUtf8("ابراهيم"),
                              "alpha beta same"};

// Item i's name in a variant of the catalog: two or three words.
QString nameOf(int i, int variant)
{
    const int n = int(kWords.size());
    QString name = kWords[(i * 7 + variant) % n] + QLatin1Char(' ') + kWords[(i * 3 + 1) % n];
    if (i % 3 == variant % 3)
        name += QLatin1Char(' ') + kWords[(i + variant * 5) % n];
    return name;
}

// A section's items in a variant: variant 1 renames some, drops the first
// tenth and adds new keys at the end.
std::vector<CatalogItem> itemsOf(Section s, int count, int variant)
{
    std::vector<CatalogItem> items;
    const int from = variant == 0 ? 0 : count / 10;
    const int to = variant == 0 ? count : count + count / 5;
    for (int i = from; i < to; ++i) {
        const QString key = QStringLiteral("x:%1").arg(i);
        const QString name = nameOf(i, i % 4 == 0 ? variant : 0);
        const QString cat = QStringLiteral("g%1").arg(i % 3);
        switch (s) {
        case Section::live:
            items.push_back(
                Channel({.key = parseItemKey(key), .name = name, .url = "http://h/" + key, .categoryExtIds = {cat}}));
            break;
        case Section::movie:
            items.push_back(Movie({.key = parseItemKey(key), .name = name, .categoryExtId = cat}));
            break;
        case Section::series:
            items.push_back(Series({.key = parseItemKey(key), .name = name, .categoryExtId = cat}));
            break;
        }
    }
    return items;
}

struct SectionCommitTest : DatabaseFixture {
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream'), (?, 'p8', 'xtream')",
             {kFirst, kSecond});
    }

    std::unique_ptr<CatalogSyncRun> makeRun(qint64 id) { return makeRun(db, id); }
    static std::unique_ptr<CatalogSyncRun> makeRun(CatalogDatabase &on, qint64 id)
    {
        CatalogSyncRequest request{.playlist = Playlist{.id = id, .kind = PlaylistKind::xtream}};
        auto run = std::make_unique<CatalogSyncRun>(
            on, request, [](const SyncProgress &) {}, [](const SectionSyncReport &) {}, [](const QString &) {},
            [] { return utcFromMicros(1'000'000); });
        runTask(run->loadCategoriesBefore());
        return run;
    }

    static QCoro::Task<std::unique_ptr<SectionWriter>> fill(CatalogSyncRun &run, Section s, int count, int variant)
    {
        auto writer = co_await openSectionWriter(run, s, {});
        for (CatalogItem &item : itemsOf(s, count, variant))
            co_await writer->add(std::move(item));
        co_await writer->flush();
        co_return writer;
    }

    // A whole sync of the three sections (sizes across a batch boundary).
    void sync(qint64 id, int variant) { sync(db, id, variant); }
    static void sync(CatalogDatabase &on, qint64 id, int variant)
    {
        auto run = makeRun(on, id);
        for (const auto &[s, count] : {std::pair{Section::live, 2300}, {Section::movie, 900}, {Section::series, 150}}) {
            auto writer = runTask(fill(*run, s, count, variant));
            runTask(run->commitSection(*writer));
        }
    }

    // Every query's hits with the engine's rank, from a plain connection to a file.
    static QStringList answers(const QString &path)
    {
        RawSqlite raw(path);
        QStringList out;
        for (const QString &q : kQueries) {
            QString match = buildMatchQuery(q);
            match.replace(QLatin1Char('\''), QStringLiteral("''"));
            out << "query " + q;
            out << raw.lines("SELECT s.playlist_id, s.type, s.item_id, s.category_id, s.name_fold, "
                             "printf('%.17g', bm25(search_fts)) FROM search_fts JOIN search_items s ON s.id = "
                             "search_fts.rowid WHERE search_fts MATCH '" +
                             match + "' ORDER BY s.id");
        }
        return out;
    }

    // What the screens get: every query's page of every section of both playlists.
    static QStringList pages(CatalogDatabase &on)
    {
        QStringList out;
        SearchDao dao(on);
        for (const QString &q : kQueries)
            for (const qint64 id : {kFirst, kSecond})
                for (const Section s : {Section::live, Section::movie, Section::series}) {
                    const SearchPage page = runTask(dao.searchPage(id, q, {}, s, 30));
                    QStringList hits;
                    for (const SearchHit &h : page.hits)
                        hits << h.toString();
                    out << QStringLiteral("%1 %2 %3: %4 %5")
                               .arg(q)
                               .arg(id)
                               .arg(storedText(s))
                               .arg(page.total)
                               .arg(hits.join(QLatin1Char(',')));
                }
        return out;
    }

    // The index as it stands against the same catalog's index rebuilt whole.
    void expectSameAsFullRebuild(const char *after) { expectSameAsFullRebuild(db, t.path, after); }
    void expectSameAsFullRebuild(CatalogDatabase &on, const QString &path, const char *after)
    {
        SCOPED_TRACE(after);
        finishBackgroundWork(on);
        // With rank 1 the check also compares the index with search_items.
        runTask(on.execute("INSERT INTO search_fts(search_fts, rank) VALUES ('integrity-check', 1)"));
        const QString copy = t.dir.file(QStringLiteral("rebuilt-%1.sqlite").arg(++copies));
        runTask(on.execute("VACUUM INTO ?", {copy}));
        {
            RawSqlite raw(copy);
            raw.exec("INSERT INTO search_fts(search_fts) VALUES ('rebuild')");
        }
        EXPECT_EQ(answers(path), answers(copy));
        const std::unique_ptr<CatalogDatabase> rebuilt = CatalogDatabase::open(copy);
        EXPECT_EQ(pages(on), pages(*rebuilt));
        rebuilt->close();
        EXPECT_TRUE(runOn(on, [](SqlConnection &c) { return SearchDao::indexMatchesRows(c); }));
    }

    // The file as the process would leave it if it ended now: the database
    // and its log, copied while the worker waits between jobs (a transaction
    // it holds open has no commit in the log, so it does not count).
    QString cutHere(const char *name)
    {
        const QString copy = t.dir.file(QStringLiteral("cut-%1.sqlite").arg(QLatin1String(name)));
        EXPECT_TRUE(QFile::copy(t.path, copy));
        if (QFile::exists(t.path + "-wal")) {
            EXPECT_TRUE(QFile::copy(t.path + "-wal", copy + "-wal"));
        }
        return copy;
    }

    // What the screens can see of both playlists: section states, the rows
    // of each current generation, and every query's hits.
    static QStringList visible(const QString &path)
    {
        RawSqlite raw(path);
        QStringList out = raw.lines("SELECT playlist_id, section, cur_gen, item_count FROM playlist_sections ORDER BY "
                                    "playlist_id, section");
        for (const char *table : {"channels", "movies", "series"}) {
            const QString section = QString::fromLatin1(table) == "channels" ? "live"
                                    : QString::fromLatin1(table) == "movies" ? "movie"
                                                                             : "series";
            out << raw.lines(
                QStringLiteral("SELECT t.playlist_id, t.\"key\", t.name FROM %1 t JOIN playlist_sections ps ON "
                               "ps.playlist_id = t.playlist_id AND ps.section = '%2' AND t.gen = "
                               "ps.cur_gen ORDER BY t.playlist_id, t.\"key\"")
                    .arg(QLatin1String(table), section));
        }
        return out + answers(path);
    }

    // A file left by a cut sync shows `expected`, keeps the schema, and a
    // next sync of the same playlist succeeds, after its begin removed what
    // the cut left of older generations.
    void expectCutLeaves(const QString &cut, const QStringList &expected, const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(visible(cut), expected);
        expectGoldenSchema(cut);
        const std::unique_ptr<CatalogDatabase> reopened = CatalogDatabase::open(cut);
        reopened->worker()->setBackgroundEnabled(false);
        sync(*reopened, kFirst, 2);
        for (const auto &[table, section] : {std::pair{"channels", "live"}, {"movies", "movie"}, {"series", "series"}})
            EXPECT_EQ(runOn(*reopened,
                            [table, section](SqlConnection &c) {
                                return c
                                    .scalar(QStringLiteral("SELECT COUNT(DISTINCT t.gen) FROM %1 t JOIN "
                                                           "playlist_sections ps ON ps.playlist_id = t.playlist_id "
                                                           "AND ps.section = '%2' WHERE t.playlist_id = ? AND t.gen "
                                                           "!= ps.cur_gen")
                                                .arg(QLatin1String(table), QLatin1String(section)),
                                            {kFirst})
                                    .toInt();
                            }),
                      1)
                << table << ": only the generation just replaced waits for the background deletion";
        reopened->worker()->setBackgroundEnabled(true);
        expectSameAsFullRebuild(*reopened, cut, "the sync after the cut");
        reopened->close();
        expectGoldenSchema(cut);
    }

    int copies = 0;
};

} // namespace

TEST_F(SectionCommitTest, IndexKeptPerSectionEqualsAFullRebuild)
{
    sync(kFirst, 0);
    ASSERT_GT(scalar("SELECT COUNT(*) FROM search_items WHERE playlist_id = 7"), 3000);
    expectSameAsFullRebuild("first sync of one playlist");
    sync(kSecond, 0);
    expectSameAsFullRebuild("first sync of a second playlist");
    ASSERT_FALSE(answers(t.path).filter("|live|").isEmpty());

    sync(kFirst, 1);
    expectSameAsFullRebuild("re-sync with renamed, dropped and added items");

    {
        // Live commits, then the movies fail after some batches.
        auto run = makeRun(kSecond);
        auto live = runTask(fill(*run, Section::live, 2300, 1));
        runTask(run->commitSection(*live));
        auto movies = runTask(fill(*run, Section::movie, 2500, 1));
        runTask(run->discardPending());
    }
    expectSameAsFullRebuild("failed sync");

    {
        auto run = makeRun(kFirst);
        auto series = runTask(fill(*run, Section::series, 150, 0));
        runTask(run->discardPending());
        EXPECT_EQ(runTask(SectionsDao(db).readSectionState(kFirst, Section::series)).cur,
                  runTask(SectionsDao(db).readSectionState(kFirst, Section::series)).max - 1);
    }
    expectSameAsFullRebuild("discarded generation");
}

TEST_F(SectionCommitTest, IndexOutOfStepIsRebuiltOnceAtTheNextCommit)
{
    sync(kFirst, 0);
    sync(kSecond, 0);
    // Removing a playlist takes its search rows but not their index entries.
    exec("DELETE FROM playlists WHERE id = ?", {kSecond});
    EXPECT_FALSE(runOn(db, [](SqlConnection &c) { return SearchDao::indexMatchesRows(c); }));
    sync(kFirst, 1);
    EXPECT_TRUE(runOn(db, [](SqlConnection &c) { return SearchDao::indexMatchesRows(c); }));
    expectSameAsFullRebuild("a sync after a playlist was removed");
}

TEST_F(SectionCommitTest, ACutSyncLeavesTheLastFlipVisibleSearchableAndSyncable)
{
    sync(kFirst, 0);
    sync(kSecond, 0);
    finishBackgroundWork(db);
    const QStringList before = visible(t.path);
    ASSERT_GT(before.size(), 3000);
    // Batches share a transaction until another job comes: no commit for
    // work done or idleness while the test looks.
    db.worker()->setBatchGrouping(BatchGrouping{.work = std::chrono::milliseconds(250),
                                                .idle = std::chrono::hours(1),
                                                .clock = [] { return std::chrono::steady_clock::time_point(); }});

    QString betweenBatches;
    {
        auto run = makeRun(kFirst);
        auto live = runTask(fill(*run, Section::live, 2300, 1));
        betweenBatches = cutHere("between-batches");
        EXPECT_EQ(RawSqlite(betweenBatches).one("SELECT COUNT(*) FROM channels WHERE gen > 1"), "0")
            << "the batches' shared transaction was still open";
        EXPECT_GT(scalar("SELECT COUNT(*) FROM channels WHERE gen > 1"), 2000) << "they were written";
        runTask(run->discardPending());
    }
    EXPECT_EQ(visible(t.path), before) << "a discarded generation changes nothing";

    // The re-sync's flips are done, its older generations wait for the
    // background, which is then cut after one part.
    db.worker()->setBackgroundEnabled(false);
    sync(kFirst, 1);
    const QStringList after = visible(t.path);
    EXPECT_NE(after, before);
    const QString afterFlips = cutHere("after-flips");
    ASSERT_TRUE(db.worker()->hasBackgroundWork());
    const qint64 cur = runTask(SectionsDao(db).readSectionState(kFirst, Section::movie)).cur;
    const qint64 deleted = runOn(db, [cur](SqlConnection &c) {
        qint64 from = 0;
        return SectionsDao::deleteGenerationPass(c, kFirst, Section::movie, GenerationRows::below, cur, from, 100);
    });
    EXPECT_EQ(deleted, 100);
    const QString duringDeletion = cutHere("during-deletion");
    db.worker()->setBackgroundEnabled(true);

    expectCutLeaves(betweenBatches, before, "cut between batches");
    expectCutLeaves(afterFlips, after, "cut after the flips");
    expectCutLeaves(duringDeletion, after, "cut during the background deletion");
}

namespace {

// Whether a file has the index.
bool fileHasIndex(const QString &path, const char *name)
{
    return RawSqlite(path).one(
               QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(name))) == "1";
}

// Posts a screen's write (a favorite of playlist 7 under `key`) to the
// worker; `written` runs on the worker after it.
void postFavoriteWrite(DatabaseWorker &worker, const QString &key, std::function<void()> written = {})
{
    worker.post(DatabaseJob{[key, written](SqlConnection &w) -> std::function<void()> {
                                w.execute("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) "
                                          "VALUES (7, 'movie', ?, 'n', 1)",
                                          {key});
                                if (written)
                                    written();
                                return {};
                            },
                            [](std::exception_ptr) {}, JobGroup{}});
}

} // namespace

// A playlist alone in the catalog: its sections are written without their
// secondary indexes, which are back, in the schema's own order, at each flip,
// after a failed section, and at the next opening of a file cut off at any
// point in between.
TEST_F(SectionCommitTest, ASectionWrittenAloneEndsWithTheWholeSchemaHoweverItEnds)
{
    db.worker()->setBatchGrouping(BatchGrouping{.work = std::chrono::milliseconds(250),
                                                .idle = std::chrono::hours(1),
                                                .clock = [] { return std::chrono::steady_clock::time_point(); }});
    auto run = makeRun(kFirst);
    auto live = runTask(fill(*run, Section::live, 2300, 0));
    EXPECT_FALSE(fileHasIndex(t.path, "channels_pl_gen_name")) << "dropped for the write";
    EXPECT_FALSE(fileHasIndex(t.path, "channel_categories_cat_gen_pos"));
    EXPECT_TRUE(fileHasIndex(t.path, "channels_pl_gen_key")) << "the first of each key still wins";
    runTask(run->commitSection(*live));
    expectGoldenSchema(t.path);
    const QStringList before = visible(t.path);

    // Cut between batches, and between the indexes' creation and the flip.
    auto movies = runTask(fill(*run, Section::movie, 2500, 0));
    EXPECT_FALSE(fileHasIndex(t.path, "movies_pl_gen_name"));
    const QString betweenBatches = cutHere("alone-between-batches");
    const QStringList missing = runOn(db, [](SqlConnection &c) { return missingSectionIndexes(c, Section::movie); });
    ASSERT_EQ(missing.size(), 10);
    for (qsizetype i = 0; i < missing.size() / 2; ++i)
        runOn(db, [name = missing[i]](SqlConnection &c) { createSchemaIndex(c, name); });
    const QString beforeFlip = cutHere("alone-before-flip");
    EXPECT_EQ(visible(t.path), before);

    // A failed section: its discarded generation leaves the whole schema.
    runTask(run->discardPending());
    expectGoldenSchema(t.path);
    EXPECT_EQ(visible(t.path), before);
    expectSameAsFullRebuild("a failed section written alone");

    for (const QString &cut : {betweenBatches, beforeFlip}) {
        SCOPED_TRACE(cut.toStdString());
        EXPECT_EQ(visible(cut), before);
        const std::unique_ptr<CatalogDatabase> reopened = CatalogDatabase::open(cut);
        runTask(reopened->execute("SELECT 1"));
        expectGoldenSchema(cut);
        EXPECT_EQ(visible(cut), before) << "the earlier catalog, still searchable";
        sync(*reopened, kFirst, 1);
        expectGoldenSchema(cut);
        expectSameAsFullRebuild(*reopened, cut, "the sync after the cut");
        EXPECT_EQ(RawSqlite(cut).one("SELECT item_count FROM playlist_sections WHERE playlist_id = 7 AND section = "
                                     "'movie'"),
                  "990")
            << "the next sync's films are visible";
        reopened->close();
        expectGoldenSchema(cut);
    }
}

TEST_F(SectionCommitTest, ASectionBesideAnotherPlaylistKeepsItsIndexes)
{
    sync(kFirst, 0);
    auto run = makeRun(kSecond);
    auto movies = runTask(fill(*run, Section::movie, 900, 0));
    EXPECT_TRUE(runOn(db, [](SqlConnection &c) { return missingSectionIndexes(c, Section::movie); }).isEmpty());
    runTask(run->commitSection(*movies));
    expectGoldenSchema(t.path);
}

// A screen's write that comes while a dropped index is built cuts the build
// off and goes first: the build leaves nothing behind, the write lands, and
// the flip builds the index after all.
TEST_F(SectionCommitTest, AScreenWriteCutsOffAnIndexBuildAndTheFlipStillEndsWhole)
{
    auto run = makeRun(kFirst);
    auto movies = runTask(fill(*run, Section::movie, 2500, 0));
    const QStringList missing = runOn(db, [](SqlConnection &c) { return missingSectionIndexes(c, Section::movie); });
    ASSERT_FALSE(missing.isEmpty());
    DatabaseWorker &worker = *db.worker();
    auto order = std::make_shared<QStringList>();
    const bool built = runTask(db.run(
        [&worker, order, name = missing.first()](SqlConnection &c) {
            postFavoriteWrite(worker, QStringLiteral("x:1"), [order] { *order << "favorite"; });
            const bool done = createSchemaIndex(c, name);
            *order << (done ? "build done" : "build cut");
            return done;
        },
        kInterruptibleJob));
    EXPECT_FALSE(built);
    runOn(db, [](SqlConnection &) {}); // the favorite's job has run
    EXPECT_EQ(*order, QStringList({"build cut", "favorite"}));
    EXPECT_EQ(runOn(db, [](SqlConnection &c) { return missingSectionIndexes(c, Section::movie); }), missing)
        << "a cut build leaves no index";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM favorites WHERE playlist_id = 7"), 1);

    runTask(run->commitSection(*movies));
    expectGoldenSchema(t.path);
    EXPECT_EQ(RawSqlite(t.path).one("PRAGMA integrity_check"), "ok");
    expectSameAsFullRebuild("a flip after a cut index build");
}

// Screen writes one after another, one of them posted each time an index
// build begins: the first cuts each build off, the next waits for the build
// to end, so that the flip gets through and every write lands.
TEST_F(SectionCommitTest, AStreamOfScreenWritesCutsEachIndexBuildOnceOnly)
{
    auto run = makeRun(kFirst);
    auto movies = runTask(fill(*run, Section::movie, 2500, 0));
    const QStringList missing = runOn(db, [](SqlConnection &c) { return missingSectionIndexes(c, Section::movie); });
    ASSERT_FALSE(missing.isEmpty());

    struct Stream {
        DatabaseWorker &worker;
        std::map<QString, int> builds; // worker thread only
        int writes = 0;
    };
    auto stream = std::make_shared<Stream>(Stream{*db.worker()});
    const auto onPrepare = [](void *self, int action, const char *index, const char *, const char *,
                              const char *) -> int {
        auto *st = static_cast<Stream *>(self);
        if (action != SQLITE_CREATE_INDEX || ++st->builds[QString::fromUtf8(index)] > 10)
            return SQLITE_OK; // ten tries of one index: the build is held back for ever
        postFavoriteWrite(st->worker, QStringLiteral("x:%1").arg(++st->writes));
        return SQLITE_OK;
    };
    runOn(db, [&](SqlConnection &c) { sqlite3_set_authorizer(c.handle(), onPrepare, stream.get()); });
    runTask(run->commitSection(*movies));
    runOn(db, [](SqlConnection &c) { sqlite3_set_authorizer(c.handle(), nullptr, nullptr); });

    for (const QString &name : missing)
        EXPECT_EQ(stream->builds[name], 2) << name.toStdString() << ": one cut build, then one to its end";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM favorites WHERE playlist_id = 7"), stream->writes);
    expectGoldenSchema(t.path);
    expectSameAsFullRebuild("a flip through a stream of screen writes");
}
