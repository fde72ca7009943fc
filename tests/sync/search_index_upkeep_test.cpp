// The full-text index kept section by section at each commit, compared with
// a full rebuild of the same catalog: after first syncs, a re-sync that
// renames, drops and adds items, a failed sync, a discarded generation and a
// removed playlist, every query gives the same hits with the same ranks, and
// the index agrees with search_items entry by entry.

#include "sync/section_writer.h"

#include "data/search_dao.h"
#include "data/support/db_support.h"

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

struct SearchUpkeepTest : DatabaseFixture {
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p7', 'xtream'), (?, 'p8', 'xtream')",
             {kFirst, kSecond});
    }

    std::unique_ptr<CatalogSyncRun> makeRun(qint64 id)
    {
        CatalogSyncRequest request{.playlist = Playlist{.id = id, .kind = PlaylistKind::xtream}};
        auto run = std::make_unique<CatalogSyncRun>(
            db, request, [](const SyncProgress &) {}, [](const SectionSyncReport &) {}, [](const QString &) {},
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
    void sync(qint64 id, int variant)
    {
        auto run = makeRun(id);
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
    void expectSameAsFullRebuild(const char *after)
    {
        SCOPED_TRACE(after);
        {
            RawSqlite raw(t.path);
            // With rank 1 the check also compares the index with search_items.
            raw.exec("INSERT INTO search_fts(search_fts, rank) VALUES ('integrity-check', 1)");
        }
        const QString copy = t.dir.file(QStringLiteral("rebuilt-%1.sqlite").arg(++copies));
        exec("VACUUM INTO ?", {copy});
        {
            RawSqlite raw(copy);
            raw.exec("INSERT INTO search_fts(search_fts) VALUES ('rebuild')");
        }
        EXPECT_EQ(answers(t.path), answers(copy));
        const std::unique_ptr<CatalogDatabase> rebuilt = CatalogDatabase::open(copy);
        EXPECT_EQ(pages(db), pages(*rebuilt));
        rebuilt->close();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM search_fts_docsize"), scalar("SELECT COUNT(*) FROM search_items"));
    }

    int copies = 0;
};

} // namespace

TEST_F(SearchUpkeepTest, IndexKeptPerSectionEqualsAFullRebuild)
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

TEST_F(SearchUpkeepTest, IndexOutOfStepIsRebuiltOnceAtTheNextCommit)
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
