// Search over a real database file: the MATCH expressions the query text
// becomes, which items hidden and excluded categories leave out, the limits
// of totals and items, and hits whose items left the current generation.

#include "data/name_fold.h"
#include "data/search_reads.h"

#include "data/support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Several SQL texts below write this id as a plain 3, so changing the constant alone would
// separate the rows from the searches. Playlist 4 is the other one, whose items must not appear.
constexpr qint64 kPlaylist = 3;

// White space and control characters end a piece, and a piece without a letter or digit is
// dropped. What is left is folded and quoted, so that FTS5 reads its characters as text and not as
// syntax. The star outside the quotes makes it a prefix, and terms standing side by side must all
// match: "bbc - one" loses its hyphen and becomes two required prefixes.
TEST(BuildMatchQuery, QuotesEveryUsablePieceAsARequiredPrefixTerm)
{
    struct Case {
        const char *what;
        QString query;
        QString expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"white space only", " \t\n ", ""},
        {"punctuation and symbols only", "  ,.;!? -- «» $ ", ""},
        {"one word, folded to lower case", "BBC", R"("bbc"*)"},
        {"two words, both required", "bbc one", R"("bbc"* "one"*)"},
        {"punctuation pieces between words dropped", "bbc - one", R"("bbc"* "one"*)"},
        {"control characters split terms", QString("bbc") + QChar(0x01) + "one" + QChar(0x7F) + "hd",
         R"("bbc"* "one"* "hd"*)"},
        {"no-break and ideographic spaces split terms", QString("a") + QChar(0xA0) + "b" + QChar(0x3000) + "c",
         R"("a"* "b"* "c"*)"},
        {"a quote inside a term is doubled", R"(o"neil)", R"("o""neil"*)"},
        {"a quote alone is no term", R"(" bbc ")", R"("bbc"*)"},
        {"accents folded", "Café", R"("cafe"*)"},
        {"alef with hamza folded", QString::fromUtf8("أحمد إبراهيم آمال"),
         QString::fromUtf8(R"("احمد"* "ابراهيم"* "امال"*)")},
        {"Arabic-Indic digits folded", QString::fromUtf8("قناة ١٢٣"), QString::fromUtf8(R"("قناه"* "123"*)")},
        {"a hyphenated piece stays one term", "jean-luc picard", R"("jean-luc"* "picard"*)"},
        {"a number is a term", "24", R"("24"*)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildMatchQuery(c.query), c.expected) << c.what;
}

TEST(SearchHit, ReadsItsRowAndPrintsItself)
{
    // The row's own id, 9, does not become part of the hit. The item is identified by its type and
    // item_id, here movie and 12.
    const SearchHit hit = SearchHit::fromRow(ResultRow::fromPairs({{"id", SqlValue(qint64(9))},
                                                                   {"type", SqlValue(QString("movie"))},
                                                                   {"item_id", SqlValue(qint64(12))},
                                                                   {"category_id", SqlValue(qint64(4))},
                                                                   {"name_fold", SqlValue(QString("alpha"))}}));
    EXPECT_EQ(hit, (SearchHit{Section::movie, 12, 4, "alpha"}));
    EXPECT_EQ(hit.toString(), "SearchHit(movie/12, cat 4, alpha)");
    // This row has no category_id column at all, which reads as no category, and its type falls
    // back to live instead of failing.
    const SearchHit odd = SearchHit::fromRow(ResultRow::fromPairs(
        {{"type", SqlValue(QString("radio"))}, {"item_id", SqlValue(qint64(1))}, {"name_fold", SqlValue(QString())}}));
    EXPECT_EQ(odd.type, Section::live) << "a type that names no section";
    EXPECT_EQ(odd.toString(), "SearchHit(live/1, cat null, )");
}

// One playlist with a current generation 1 in every section.
struct SearchTest : DatabaseFixture {
    // Running number for channel keys, so that channels with equal names do not break the unique
    // index on playlist, generation and key. Each test gets a fresh fixture, so its first channel
    // has the key x:1.
    int keys = 0;
    // The helpers below insert rows of generation 1, which count as current only because these
    // section rows say so. Playlist 4 has a live section and no other.
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (?, 'p3', 'xtream')", {kPlaylist});
        exec("INSERT INTO playlists (id, uid, kind) VALUES (4, 'p4', 'xtream')");
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (3, 'live', 1, 1), "
             "(3, 'movie', 1, 1), (3, 'series', 1, 1), (4, 'live', 1, 1)");
    }

    // The external id doubles as the name. The new id is read back as the largest one, which holds
    // as long as ids grow and nothing else inserts in between; the other helpers do the same.
    qint64 category(Section s, const QString &ext, bool hidden = false)
    {
        exec("INSERT INTO categories (playlist_id, section, ext_id, name, hidden, first_seen_gen, last_seen_gen) "
             "VALUES (?, ?, ?, ?, ?, 1, 1)",
             {kPlaylist, storedText(s), ext, ext, qint64(hidden)});
        return scalar("SELECT MAX(id) FROM categories");
    }
    // A channel can be in several categories, so they go into a link table, with positions counted
    // from 0 in the order given. Movies and series have a single category column instead. Logo and
    // number default to NULL.
    qint64 channel(const QString &name, std::vector<qint64> categories = {}, qint64 playlist = kPlaylist,
                   SqlValue logo = {}, SqlValue number = {})
    {
        exec("INSERT INTO channels (playlist_id, key, number, name, name_norm, logo, url, gen) VALUES (?, ?, ?, ?, "
             "?, ?, 'http://h/s', 1)",
             {playlist, QString("x:%1").arg(++keys), number, name, foldName(name), logo});
        const qint64 id = scalar("SELECT MAX(id) FROM channels");
        qint64 position = 0;
        for (qint64 cat : categories)
            exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (?, ?, 1, ?)",
                 {id, cat, position++});
        return id;
    }
    // The key is made from the name, so two movies of one name in a test would break the unique
    // index. Without a category the column is NULL, which is different from being in a hidden one.
    qint64 movie(const QString &name, std::optional<qint64> cat = std::nullopt, SqlValue poster = {},
                 SqlValue rating = {}, SqlValue year = {})
    {
        exec("INSERT INTO movies (playlist_id, key, name, name_norm, poster, rating, year, category_id, gen) VALUES "
             "(?, ?, ?, ?, ?, ?, ?, ?, 1)",
             {kPlaylist, "x:" + name, name, foldName(name), poster, rating, year, cat ? SqlValue(*cat) : SqlValue()});
        return scalar("SELECT MAX(id) FROM movies");
    }
    // The key comes from the name here too, so show names must differ within a test.
    qint64 series(const QString &name, std::optional<qint64> cat = std::nullopt, SqlValue cover = {})
    {
        exec("INSERT INTO series (playlist_id, key, name, name_norm, cover, category_id, gen) VALUES (?, ?, ?, ?, ?, "
             "?, 1)",
             {kPlaylist, "g:" + name, name, foldName(name), cover, cat ? SqlValue(*cat) : SqlValue()});
        return scalar("SELECT MAX(id) FROM series");
    }
    // Searches read the index and not the catalog tables, so a test has to call this after its
    // inserts. The rows of each section are rebuilt first and the full-text index last, because it
    // is made from those rows.
    void index()
    {
        SearchDao dao(db);
        for (const Section s : {Section::live, Section::movie, Section::series}) {
            runTask(dao.rebuild(kPlaylist, s));
            runTask(dao.rebuild(4, s));
        }
        runTask(dao.rebuildFts());
    }
    // Returns the hits as the index gives them, in rank order and without looking up the items
    // behind them.
    std::vector<SearchHit> hits(const QString &query, Section s, ParentalFilter filter = {})
    {
        return runTask(SearchDao(db).search(kPlaylist, query, filter, s));
    }
    // Goes the whole way through searchCatalog, so hits are also resolved to their items, and
    // those that are no longer current drop out. One section is asked for, hence one result.
    QStringList names(const QString &query, Section s, ParentalFilter filter = {})
    {
        const SearchResults r = runTask(searchCatalog(db, kSearchGridLimit, filter, kPlaylist, query, {s}));
        QStringList out;
        for (const SearchResultItem &item : r.at(0).items)
            out << item.name;
        return out;
    }
};

TEST_F(SearchTest, FoldedTermsFindFoldedNames)
{
    channel("Café Noir");
    channel("Cafe Society");
    channel("Cafeteria");
    channel("BBC One");
    channel("BBC Two");
    channel("One BBC");
    channel("Jean-Luc Picard");
    channel("Luc Jean");
    channel(QString::fromUtf8("أحمد TV"));
    channel(QString::fromUtf8("قناة 3"));
    channel(R"(O"Neil Show)");
    // Its name would match "bbc one", so it would show up there if the search ignored the
    // playlist.
    channel("Bbc One", {}, 4); // another playlist
    index();

    struct Case {
        QString query;
        QStringList expected;
    };
    // Separate words match in either order, so "bbc one" also finds One BBC. A hyphenated piece is
    // one quoted phrase whose parts must follow each other, so "jean-luc" does not find Luc Jean.
    const Case cases[] = {
        {"Café", {"Café Noir", "Cafe Society", "Cafeteria"}},
        {"cafe soc", {"Cafe Society"}},
        {"bbc one", {"BBC One", "One BBC"}},
        {"bbc tw", {"BBC Two"}},
        {"jean-luc", {"Jean-Luc Picard"}},
        {"jean-l", {"Jean-Luc Picard"}},
        {QString::fromUtf8("احمد"), {QString::fromUtf8("أحمد TV")}},
        {QString::fromUtf8("إحمد"), {QString::fromUtf8("أحمد TV")}},
        {QString::fromUtf8("قناه ٣"), {QString::fromUtf8("قناة 3")}},
        {R"(o"neil)", {R"(O"Neil Show)"}},
        {R"(o"ne)", {R"(O"Neil Show)"}},
        {"zzz", {}},
    };
    // Both lists are sorted because only the set of names matters here; the order of hits has its
    // own test below.
    for (const Case &c : cases) {
        QStringList found = names(c.query, Section::live);
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found, expected) << c.query.toStdString();
    }
}

TEST_F(SearchTest, QueryWithoutTermsReadsNothing)
{
    channel("Alpha");
    index();
    // With the database closed, any read would throw. The empty answers below therefore show that
    // a query without terms returns before it touches the database.
    db.close();
    for (const QString &query : {QString(""), QString(" ... !! "), QString("\x01\x02")})
        EXPECT_TRUE(runTask(SearchDao(db).search(kPlaylist, query, {}, Section::live)).empty());
    const SearchResults r = runTask(
        searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "--", {Section::series, Section::live, Section::movie}));
    // Each requested section still gets its entry, with a total of 0, so a caller can count on one
    // result per section.
    ASSERT_EQ(r.size(), 3u);
    for (const SearchSectionResults &s : r) {
        EXPECT_EQ(s.total, 0);
        EXPECT_TRUE(s.items.empty());
    }
    // This is the counter-check: if a real query also succeeded on the closed database, the checks
    // above would prove nothing.
    EXPECT_THROW(runTask(SearchDao(db).search(kPlaylist, "alpha", {}, Section::live)), std::exception)
        << "a real query needs the database";
}

TEST_F(SearchTest, HiddenAndExcludedCategoriesLeaveItemsOut)
{
    const qint64 liveVisible = category(Section::live, "lv");
    const qint64 liveHidden = category(Section::live, "lh", true);
    const qint64 liveHidden2 = category(Section::live, "lh2", true);
    const qint64 liveLocked = category(Section::live, "ll");
    const qint64 movieVisible = category(Section::movie, "mv");
    const qint64 movieHidden = category(Section::movie, "mh", true);
    const qint64 movieLocked = category(Section::movie, "ml");
    const qint64 seriesLocked = category(Section::series, "sl");
    // The two rules differ. Hiding removes a channel only when it has categories and they are all
    // hidden, while a single excluded category is enough to remove it. A channel without a
    // category, Alpha Loose, passes both.
    channel("Alpha Mixed", {liveHidden, liveVisible});
    channel("Alpha Hidden", {liveHidden, liveHidden2});
    channel("Alpha Loose");
    channel("Alpha Locked", {liveVisible, liveLocked});
    // Its locked category is not hidden, so this channel shows without a filter and disappears
    // once the filter is active.
    channel("Alpha Locked Hidden", {liveLocked, liveHidden});
    movie("Alpha Film", movieVisible);
    movie("Alpha Hidden Film", movieHidden);
    movie("Alpha Loose Film");
    movie("Alpha Locked Film", movieLocked);
    series("Alpha Show");
    series("Alpha Locked Show", seriesLocked);
    index();

    const ParentalFilter none;
    const ParentalFilter locked{true, {liveLocked, movieLocked, seriesLocked}};
    // It has the same ids as the filter above but is switched off, so the flag alone has to
    // decide.
    const ParentalFilter inactive{false, {liveLocked, movieLocked, seriesLocked}};
    struct Case {
        const char *what;
        Section section;
        ParentalFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"channels: one visible category keeps a hidden one's channel; none hidden only",
         Section::live,
         none,
         {"Alpha Mixed", "Alpha Loose", "Alpha Locked", "Alpha Locked Hidden"}},
        {"channels: any excluded category leaves a channel out", Section::live, locked, {"Alpha Mixed", "Alpha Loose"}},
        {"channels: an inactive filter excludes nothing",
         Section::live,
         inactive,
         {"Alpha Mixed", "Alpha Loose", "Alpha Locked", "Alpha Locked Hidden"}},
        {"movies: hidden category out, none kept",
         Section::movie,
         none,
         {"Alpha Film", "Alpha Loose Film", "Alpha Locked Film"}},
        {"movies: excluded category out, without category kept",
         Section::movie,
         locked,
         {"Alpha Film", "Alpha Loose Film"}},
        {"series: excluded category out", Section::series, locked, {"Alpha Show"}},
    };
    for (const Case &c : cases) {
        QStringList found = names("alpha", c.section, c.filter);
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found, expected) << c.what;
    }
    // The ids are written into the SQL text and not bound, so the statement differs with the
    // filter. With no ids the condition has to be missing altogether.
    EXPECT_FALSE(SearchDao::searchSql({}).contains("WHERE category_id IN")) << "no exclusion by id without ids";
    EXPECT_TRUE(SearchDao::searchSql({liveLocked, movieLocked})
                    .contains(QString("NOT IN (%1, %2))").arg(liveLocked).arg(movieLocked)));
}

TEST_F(SearchTest, HitsBestFirstThenByIndexOrder)
{
    channel("Same Name");
    channel("Same Name");
    // The long name is inserted third of four, so sorting by id alone could not put it last. It
    // ranks lower because the engine's weighting favours a match in a shorter text.
    channel("Same Name and a much longer name that ranks lower");
    channel("Same Name");
    index();
    const std::vector<SearchHit> found = hits("same", Section::live);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.back().nameFold, "same name and a much longer name that ranks lower");
    // The three equal names have equal ranks, and the index order decides between them, which here
    // is the order of insertion.
    EXPECT_LT(found[0].itemId, found[1].itemId);
    EXPECT_LT(found[1].itemId, found[2].itemId);
    EXPECT_TRUE(hits("same", Section::movie).empty()) << "one section per query";
}

TEST_F(SearchTest, TotalsCountEveryHitUpToTheCapWhileItemsStopAtTheLimit)
{
    // The counts are chosen to cross one limit each: 45 channels exceed the 30 items of the strip,
    // and the 1200 movies below exceed the cap of 1000 hits.
    for (int i = 0; i < 45; ++i)
        channel(QString("Beta %1").arg(i));
    // One recursive statement makes the 1200 rows. It bypasses the movie helper, so it has to
    // write the folded name itself.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO movies "
         "(playlist_id, key, name, name_norm, gen) SELECT 3, 'x:' || i, 'Beta movie ' || i, 'beta movie ' || i, 1 "
         "FROM n");
    series("Beta Show");
    index();

    // The sections are asked for in reverse; the results still come back as live, movie, series,
    // which the checks below rely on.
    const SearchResults all = runTask(
        searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "beta", {Section::series, Section::movie, Section::live}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].section, Section::live);
    EXPECT_EQ(all[0].total, 45);
    EXPECT_EQ(all[0].items.size(), 30u);
    EXPECT_EQ(all[1].section, Section::movie);
    EXPECT_EQ(all[1].total, 1000) << "the cap of the full-text query";
    EXPECT_EQ(all[1].items.size(), 30u);
    EXPECT_EQ(all[2].section, Section::series);
    EXPECT_EQ(all[2].total, 1);
    EXPECT_EQ(all[2].items.size(), 1u);

    const SearchResults grid = runTask(searchCatalog(db, kSearchGridLimit, {}, kPlaylist, "beta", {Section::movie}));
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0].total, 1000);
    EXPECT_EQ(grid[0].items.size(), 200u);

    // The total is found independently of the limit, so a caller can ask for the count alone.
    const SearchResults none = runTask(searchCatalog(db, -1, {}, kPlaylist, "beta", {Section::live}));
    EXPECT_EQ(none[0].total, 45);
    EXPECT_TRUE(none[0].items.empty()) << "a negative limit keeps no items";

    const std::vector<SearchHit> h = hits("beta", Section::live);
    // Exactly 30 of the 45 hits are passed on. Resolving reads the items from their own table and
    // has to put them back into the order of the hits, which the loop below compares place by
    // place.
    std::vector<SearchHit> first(h.begin(), h.begin() + 30);
    const std::vector<SearchResultItem> items = runTask(resolveSearchHits(db, first, kPlaylist, Section::live));
    ASSERT_EQ(items.size(), 30u);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, first[i].itemId) << "hit order";
}

// The scan gives every hit in its ranges the engine's own rank to the last
// bit, for one phrase, several, and a phrase of two words, also when the
// ranges leave some hits out; and it reads the rows' lengths again once a
// write by any connection changed them, or the index grew.
TEST_F(SearchTest, ScanGivesTheEnginesRank)
{
    channel("Kappa");
    channel("Kappa Kappa Lambda");
    channel("Lambda kappa news tonight at nine");
    channel("Kappa-Lambda");
    movie("Kappa lambda");
    series("kappa");
    // FTS5 weights a phrase by log((N - n + 0.5) / (n + 0.5)), for n matching rows out of N, and
    // replaces a result that is not positive by a tiny constant. Without fillers, kappa would
    // match 6 of 6 rows and get that constant. With 26 rows it is log(20.5 / 6.5), about 1.15, so
    // the comparison tests real weights.
    for (int i = 0; i < 20; ++i)
        channel(QString("Filler %1").arg(i)); // so that the phrases' weights are not the least
    index();
    using Ranges = std::vector<std::pair<qint64, qint64>>;
    // The engine's hits and ranks inside the range.
    auto engine = [&](CatalogDatabase &on, const QString &match, std::pair<qint64, qint64> range) {
        return runOn(on, [=](SqlConnection &c) {
            std::vector<RankedHit> out;
            // Ordering by rowid instead of rank puts both lists into the same order, so they can
            // be compared element by element.
            for (const ResultRow &row : c.execute("SELECT rowid AS id, rank FROM search_fts WHERE search_fts MATCH ? "
                                                  "AND rowid BETWEEN ? AND ? ORDER BY rowid",
                                                  {match, range.first, range.second})
                                            .rows)
                out.push_back({row.value("id").toInt(), row.value("rank").toReal()});
            return out;
        });
    };
    // The ranges go into a single call, which returns one list of hits for each, in the order of
    // the ranges.
    auto scanned = [&](CatalogDatabase &on, const QString &match, const Ranges &ranges) {
        return runOn(on, [=](SqlConnection &c) { return SearchDao::rankIndexHits(c, match, ranges); });
    };
    // The comparison uses plain equality on the ranks, with no tolerance. Even summing the same
    // terms in another order could change the last bit and fail here.
    auto agrees = [&](CatalogDatabase &on, const QString &match, const Ranges &ranges) {
        std::vector<std::vector<RankedHit>> expected;
        for (const auto &range : ranges)
            expected.push_back(engine(on, match, range));
        return scanned(on, match, ranges) == expected;
    };
    const qint64 last = scalar("SELECT MAX(id) FROM search_items");
    // The live rows lie together because index() writes the sections one after another, live
    // first, and playlist 4 has no items in this test.
    const std::pair<qint64, qint64> live{scalar("SELECT MIN(id) FROM search_items WHERE type = 'live'"),
                                         scalar("SELECT MAX(id) FROM search_items WHERE type = 'live'")};
    const Ranges all{{1, last}};
    // These ranges are out of order on purpose. The second holds only the first live row and the
    // first starts two rows later, so the row between them is in neither. The third takes the
    // movie and the series, and the last is empty because it ends before it starts. The ranks must
    // still follow the whole index and not just the rows in the ranges.
    const Ranges split{{live.first + 2, live.second}, {0, live.first}, {live.second + 1, last}, {last + 1, last}};
    struct Case {
        const char *match;
        qint64 hits;
    };
    // Counted from the names above: six contain kappa and four of these also lambda. The phrase
    // kappa-lambda needs the two words in that order, which leaves out "Lambda kappa news tonight
    // at nine" and gives 3.
    const Case cases[] = {
        {R"("kappa"*)", 6},              // one phrase
        {R"("kappa"* "lambda"*)", 4},    // two phrases
        {R"("kappa-lambda"* "la"*)", 3}, // a phrase of two words
        {R"("la"* "la"*)", 4},           // the same phrase twice
        {R"("kappa"* "-"*)", 6},         // with a piece that holds no token
        {R"("nothing"*)", 0},            // no hit
        {R"("kappa"* "nothing"*)", 0},   // ... of one of the phrases
    };
    for (const Case &c : cases) {
        // The engine's own count is checked first, since two empty lists would agree as well.
        EXPECT_EQ(engine(db, c.match, {1, last}).size(), size_t(c.hits)) << c.match;
        EXPECT_TRUE(agrees(db, c.match, all)) << c.match;
        EXPECT_TRUE(agrees(db, c.match, split)) << c.match;
    }
    const std::vector<RankedHit> ranked = scanned(db, R"("kappa"*)", all).at(0);
    // The comparison is turned round because a lower rank is better. The smallest element under it
    // is thus the worst hit and the largest the best.
    const auto [worst, best] = std::minmax_element(
        ranked.begin(), ranked.end(), [](const RankedHit &a, const RankedHit &b) { return a.rank > b.rank; });
    EXPECT_LT(best->rank, worst->rank) << "the hits rank differently";
    // Two rows swap their names in place, keeping their ids and the index's
    // size: every connection that ranked before reads their lengths again.
    auto swapNames = [&] {
        // Both ids are looked up before either row changes. After the first update two rows would
        // carry the long name, and the second lookup could pick the wrong one. The type is needed
        // because a series is called kappa too.
        const qint64 one = scalar("SELECT id FROM search_items WHERE name_fold = 'kappa' AND type = 'live'");
        const qint64 six = scalar("SELECT id FROM search_items WHERE name_fold LIKE 'lambda kappa news%'");
        exec("UPDATE search_items SET name_fold = 'lambda kappa news tonight at nine' WHERE id = ?", {one});
        exec("UPDATE search_items SET name_fold = 'kappa' WHERE id = ?", {six});
        // The updates change only the stored rows, so the full-text index has to be rebuilt to
        // hold the new names and lengths.
        runTask(SearchDao(db).rebuildFts());
    };
    swapNames();
    EXPECT_TRUE(agrees(db, R"("kappa"*)", all)) << "lengths changed under the writer";

    channel("Kappa again");
    index();
    // The upper end is read again because the rebuild has replaced the rows and added one, so the
    // old range need not cover them.
    EXPECT_TRUE(agrees(db, R"("kappa"*)", {{1, scalar("SELECT MAX(id) FROM search_items")}})) << "the index grew";

    // A second connection to the same catalog. What it remembers from earlier searches cannot be
    // refreshed by its own writes, as the changes come through the other connection.
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    const Ranges now{{1, scalar("SELECT MAX(id) FROM search_items")}};
    // This search comes before the swap so that the reader has ranked once and holds lengths that
    // the swap then makes stale.
    EXPECT_TRUE(agrees(*reader, R"("kappa"*)", now));
    swapNames();
    EXPECT_TRUE(agrees(*reader, R"("kappa"*)", now)) << "lengths changed under the reader";
    EXPECT_TRUE(agrees(db, R"("kappa"*)", now));

    // The rows of each phrase, kept from one search to the next, are counted
    // again once the index changed.
    EXPECT_TRUE(agrees(*reader, R"("kappa"* "lambda"*)", now));
    channel("Kappa lambda again");
    index();
    const Ranges grown{{1, scalar("SELECT MAX(id) FROM search_items")}};
    EXPECT_TRUE(agrees(*reader, R"("kappa"* "lambda"*)", grown)) << "the index grew under the reader";
    EXPECT_TRUE(agrees(db, R"("kappa"* "lambda"*)", grown));
}

// A page is the start of the full hit list and its length, whichever way it
// is found: every hit ranked, the best ones ranked then checked and counted,
// or (when the categories leave out all of the best) the kept ones ranked.
TEST_F(SearchTest, PagesAgreeWithTheFullHitList)
{
    const qint64 hidden = category(Section::movie, "zh", true);
    const qint64 locked = category(Section::movie, "zl");
    const qint64 open = category(Section::movie, "zo");
    const qint64 hiddenShows = category(Section::series, "sh", true);
    // Short names rank best: 1100 of them hidden, then 300 longer ones open
    // and 100 locked; 1200 shows, every tenth hidden; another playlist's too.
    auto movies = [&](int count, const QString &name, qint64 cat) {
        // The name is part of the key, so the three batches can all count from 1 without clashing.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, category_id, gen) SELECT 3, 'x:' || ? || i, ? || ' ' || i, ? || ' "
             "' || i, ?, 1 FROM n",
             {qint64(count), name, name, foldName(name), cat});
    };
    // More hidden movies than the cap of 1000, all with the shortest names. Taking the best 1000
    // first and checking categories afterwards would therefore find nothing, though 400 visible
    // movies match.
    movies(1100, "Zeta", hidden);
    movies(300, "Zeta long movie name", open);
    movies(100, "Zeta locked movie", locked);
    // The CASE has no ELSE, so shows that are not a tenth one get no category and stay visible. Of
    // the 1200, 120 are hidden and 1080 remain, still more than the cap.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) INSERT INTO series "
         "(playlist_id, key, name, name_norm, category_id, gen) SELECT 3, 'g:' || i, 'Zeta ' || i, 'zeta ' || i, "
         "CASE WHEN i % 10 = 0 THEN ? END, 1 FROM n",
         {hiddenShows});
    channel("Zeta", {}, 4);
    channel("Omega One");
    channel("Omega Two and more");
    index();

    const ParentalFilter none;
    const ParentalFilter parental{true, {locked}};
    struct Case {
        const char *query;
        Section section;
        ParentalFilter filter;
        int limit;
        qint64 total;
    };
    // For "zeta 1" the numbers up to 1200 that start with 1 are 1, 10 to 19, 100 to 199 and 1000
    // to 1200, together 312. Of these 32 are multiples of ten and hidden, which leaves 280.
    const Case cases[] = {
        {"omega", Section::live, none, 30, 2},            // every hit ranked
        {"omega", Section::live, none, 1, 2},             // ... more than shown
        {"omega", Section::live, none, -1, 2},            // counted only
        {"zeta", Section::series, none, 30, 1000},        // the best ranked, then counted to the cap
        {"zeta", Section::series, none, 200, 1000},       // ... in the grid
        {"zeta 1", Section::series, none, 30, 280},       // every hit ranked, some hidden
        {"zeta", Section::movie, none, 30, 400},          // the best all hidden
        {"zeta", Section::movie, parental, 200, 300},     // ... and more locked
        {"zeta long", Section::movie, parental, 30, 300}, // two words
        {"zeta lock", Section::movie, parental, 30, 0},   // all locked
        {"zeta lock", Section::movie, none, 30, 100},     // ... while the filter is off
        {"zeta", Section::live, none, 30, 0},             // another playlist's only
        {"zzz", Section::movie, none, 30, 0},             // nothing
    };
    for (const Case &c : cases) {
        // The full list serves as the reference: the page must have its length as total and its
        // first entries as items, with the same order and the same filter.
        const std::vector<SearchHit> all = hits(c.query, c.section, c.filter);
        const SearchPage page = runTask(SearchDao(db).searchPage(kPlaylist, c.query, c.filter, c.section, c.limit));
        // The clamp gives 0 items for the limit -1, and for a limit of 30 with 2 hits it gives 2,
        // so the copy below stays inside the list.
        const auto shown = size_t(std::clamp(c.limit, 0, int(all.size())));
        EXPECT_EQ(page, (SearchPage{qint64(all.size()), {all.begin(), all.begin() + qint64(shown)}}))
            << c.query << " " << c.limit;
        // The total is also compared with a fixed number, because the list and the page could
        // share a mistake and still agree.
        EXPECT_EQ(page.total, c.total) << c.query << " " << c.limit;
    }
    EXPECT_EQ(runTask(SearchDao(db).searchPage(kPlaylist, " !! ", {}, Section::movie, 30)), SearchPage{});

    // A piece without a token leaves the others' hits and ranks as they are.
    const std::vector<SearchHit> zeta = hits("zeta", Section::movie);
    const std::vector<SearchPage> pages = runOn(db, [](SqlConnection &c) {
        // This call takes a finished MATCH expression instead of the user's text, so it can
        // include a piece that buildMatchQuery would have dropped. It answers in the order of the
        // sections given, here movie before live.
        return SearchDao::searchPages(c, R"("zeta"* "-"*)", kPlaylist, {}, {Section::movie, Section::live}, 30);
    });
    // Taking 30 entries is within bounds, as this query has 400 hits. The live page is empty
    // because only playlist 4 has a matching channel.
    EXPECT_EQ(pages, (std::vector<SearchPage>{{qint64(zeta.size()), {zeta.begin(), zeta.begin() + 30}}, {}}));
}

TEST_F(SearchTest, ItemsGoneFromTheCurrentGenerationAreDroppedButCounted)
{
    channel("Gamma One");
    const qint64 gone = channel("Gamma Two");
    channel("Gamma Three");
    index();
    // The playlist still shows generation 1, so this row is no longer current, while the index
    // keeps its entry.
    exec("UPDATE channels SET gen = 2 WHERE id = ?", {gone}); // a pending generation's row now
    const SearchResults r = runTask(searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "gamma", {Section::live}));
    // The total comes from the index and the items from the current rows, so the two may differ
    // until the index is renewed: 3 are counted and 2 shown.
    EXPECT_EQ(r[0].total, 3);
    QStringList names;
    for (const SearchResultItem &item : r[0].items)
        names << item.name;
    names.sort();
    EXPECT_EQ(names, QStringList({"Gamma One", "Gamma Three"}));

    // Now generation 2 is current. The one moved row becomes visible and the two others vanish,
    // without any change to the index.
    exec("UPDATE playlist_sections SET cur_gen = 2 WHERE playlist_id = 3 AND section = 'live'");
    const SearchResults flipped =
        runTask(searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "gamma", {Section::live}));
    EXPECT_EQ(flipped[0].total, 3) << "the index is not rebuilt yet";
    ASSERT_EQ(flipped[0].items.size(), 1u);
    EXPECT_EQ(flipped[0].items[0].name, "Gamma Two");
}

// A section's rows are replaced a part at a time: stopped after any step (a
// worker killed between jobs), searches still see the whole old catalog
// before the switch and the whole new one after it; the next update then
// succeeds, and its results are exactly those of a full rebuild.
TEST_F(SearchTest, SectionUpdateStoppedAtAnyStepKeepsOneWholeCatalogVisible)
{
    // Seven old channels and the kept one make the 8 rows of generation 1, the number that the
    // update returns for it further down.
    for (int i = 0; i < 7; ++i)
        channel(QString("Omega old %1").arg(i));
    channel("Omega kept");
    channel("Omega other", {}, 4);
    for (int i = 0; i < 5; ++i)
        movie(QString("Omega film %1").arg(i));
    SearchDao dao(db);
    // Parts of two rows make even this small section take several steps: 8 rows need four parts,
    // so there is a real middle to stop in.
    dao.setPartRows(2);
    for (const Section s : {Section::live, Section::movie, Section::series})
        runTask(dao.updateSection(kPlaylist, s));
    runTask(dao.updateSection(4, Section::live));
    const QStringList queries{"omega", "old", "new", "kept", "film", "other"};
    // Every query's hits in every section, sorted when only the set counts
    // (the engine's weights follow the whole index, spare rows too).
    auto snapshot = [&](bool ordered) {
        // A line holds the query and its hits with their ids, so a row that was lost, doubled or
        // taken from the wrong generation changes the text.
        std::vector<std::string> out;
        for (const QString &q : queries)
            for (const Section s : {Section::live, Section::movie}) {
                QStringList found;
                for (const SearchHit &h : hits(q, s))
                    found << h.toString();
                if (!ordered)
                    found.sort();
                out.push_back(q.toStdString() + ": " + found.join(QStringLiteral(", ")).toStdString());
            }
        return out;
    };
    // This replaces the index contents as well as returning a snapshot, so whatever runs after it
    // starts from a fully rebuilt index.
    auto fullRebuild = [&] {
        for (const Section s : {Section::live, Section::movie, Section::series}) {
            runTask(dao.rebuild(kPlaylist, s));
            runTask(dao.rebuild(4, s));
        }
        runTask(dao.rebuildFts());
        return snapshot(true);
    };
    const auto oldSet = snapshot(false);
    EXPECT_EQ(snapshot(true), fullRebuild()) << "first update";

    // Generation 2 of the channels: two old ones stay, five new ones.
    exec("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) SELECT playlist_id, key || ':2', name, "
         "name_norm, url, 2 FROM channels WHERE playlist_id = 3 AND gen = 1 AND (name LIKE '%kept' OR name LIKE "
         "'%old 0')");
    // With the two copied channels these five make 7 rows in generation 2. Both generations stay
    // in the table, and the current number alone decides which one an update indexes.
    for (int i = 0; i < 5; ++i)
        exec("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) VALUES (3, ?, ?, ?, 'http://h/s', 2)",
             {QString("n:%1").arg(i), QString("Omega new %1").arg(i), QString("omega new %1").arg(i)});
    auto setGen = [&](int gen) {
        exec("UPDATE playlist_sections SET cur_gen = ? WHERE playlist_id = 3 AND section = 'live'", {gen});
    };
    setGen(2);
    runTask(dao.updateSection(kPlaylist, Section::live));
    const auto newSet = snapshot(false);
    // If both catalogs gave the same hits, the comparisons below could not tell the state before
    // the switch from the one after it.
    EXPECT_NE(newSet, oldSet);
    EXPECT_EQ(snapshot(true), fullRebuild()) << "re-sync";

    // The values follow the order of the steps below, and stopping at one means that this step was
    // the last to run.
    enum Stop { afterBegin, afterOnePart, afterParts, afterSwitch, afterOneRemoval, beforeEnd };
    for (const Stop stop : {afterBegin, afterOnePart, afterParts, afterSwitch, afterOneRemoval, beforeEnd}) {
        // Each stop is tried towards both catalogs, from 8 rows to 7 and back, which makes twelve
        // runs.
        for (const int gen : {1, 2}) {
            // Back to the other catalog, whole, then halfway to this one.
            setGen(gen == 1 ? 2 : 1);
            runTask(dao.updateSection(kPlaylist, Section::live));
            // Taken after the other catalog has been indexed completely. This is what searches
            // must go on showing until the switch.
            const auto before = snapshot(false);
            setGen(gen);
            // Tells whether the switch was reached, and so which of the two snapshots has to be
            // visible afterwards.
            const bool switched = runOn(db, [stop](SqlConnection &c) {
                std::optional<SearchDao::SectionUpdate> u = SearchDao::beginUpdate(c, kPlaylist, Section::live);
                if (!u || stop == afterBegin)
                    return false;
                // The new rows are added beside the old ones, at most two at a time, and searches
                // must not see them yet.
                SearchDao::insertPart(c, kPlaylist, Section::live, *u, 2);
                if (stop == afterOnePart)
                    return false;
                // The return value is the number of rows added, so 0 means that the section is
                // completely written. Switching before that would show a partial catalog.
                while (SearchDao::insertPart(c, kPlaylist, Section::live, *u, 2) > 0) {}
                if (stop == afterParts)
                    return false;
                // This single step changes what searches see. Old rows may be removed only after
                // it, since until then they are the visible catalog.
                SearchDao::switchRun(c, kPlaylist, Section::live, *u);
                if (stop == afterSwitch)
                    return true;
                // Rows of this section whose ids lie outside the new run, from low to high, are
                // left over from the old catalog. They are removed two at a time and are already
                // invisible to searches.
                SearchDao::removeOutsideRun(c, kPlaylist, Section::live, u->low, u->high, 2);
                if (stop == afterOneRemoval)
                    return true;
                while (SearchDao::removeOutsideRun(c, kPlaylist, Section::live, u->low, u->high, 2) > 0) {}
                return true;
            });
            const auto &after = gen == 1 ? oldSet : newSet;
            EXPECT_EQ(snapshot(false), switched ? after : before) << "stopped at step " << stop << ", gen " << gen;
            // The full-text index and its rows must agree at each stop, not only at the end,
            // because an index out of step forces a full rebuild.
            EXPECT_TRUE(runOn(db, [](SqlConnection &c) { return SearchDao::indexMatchesRows(c); }));
            // The next update finishes the job.
            EXPECT_EQ(runTask(dao.updateSection(kPlaylist, Section::live)), gen == 1 ? 8 : 7);
            EXPECT_EQ(snapshot(false), after);
            // Stored before fullRebuild() runs, because that call replaces the very index being
            // compared.
            const auto done = snapshot(true);
            // A finished update must leave none of its search. entries in the settings; one left
            // behind would look like an update still under way.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM settings WHERE key LIKE 'search.%'"), 0);
            EXPECT_EQ(done, fullRebuild()) << "stopped at step " << stop << ", gen " << gen;
        }
    }

    // An index out of step is rebuilt whole.
    exec("DELETE FROM search_items WHERE id = (SELECT MIN(id) FROM search_items WHERE playlist_id = 4)");
    runTask(dao.updateSection(4, Section::live));
    EXPECT_TRUE(runOn(db, [](SqlConnection &c) { return SearchDao::indexMatchesRows(c); }));
    EXPECT_EQ(snapshot(true), fullRebuild());
}

TEST_F(SearchTest, ResolvedItemsCarryTheirSectionsFields)
{
    // The logo has spaces around it, which must be trimmed in the result. A logo of nothing but
    // spaces, as in the next channel, counts as no image.
    const qint64 ch = channel("Delta TV", {}, kPlaylist, SqlValue(QString("  http://img/d.png ")), SqlValue(qint64(7)));
    const qint64 blank = channel("Delta Blank", {}, kPlaylist, SqlValue(QString("   ")));
    const qint64 film =
        movie("Delta Film", std::nullopt, SqlValue(QString("http://img/f.jpg")), SqlValue(7.5), SqlValue(qint64(1999)));
    // SQLite keeps text that is not numeric even in a numeric column, so a rating can come back as
    // a string and has to be read as missing.
    const qint64 oddRating = movie("Delta Odd", std::nullopt, {}, SqlValue(QString("n/a")));
    const qint64 show = series("Delta Show", std::nullopt, SqlValue(QString("http://img/s.jpg")));
    index();
    const SearchResults r = runTask(
        searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "delta", {Section::live, Section::movie, Section::series}));
    // The first argument is the place in the results: 0 is live, 1 movie and 2 series. If the item
    // is missing, the failure is recorded and an empty item returned, so the remaining checks
    // still run.
    auto find = [&](size_t section, qint64 id) {
        for (const SearchResultItem &item : r.at(section).items)
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no item " << id;
        return SearchResultItem{};
    };
    // The key is x:1 because this was the first channel of the test. Year and rating stay empty
    // for a channel, just as a movie has no number.
    EXPECT_EQ(find(0, ch), (SearchResultItem{Section::live, ch, "x:1", "Delta TV", QString("http://img/d.png"), 7,
                                             std::nullopt, std::nullopt}));
    EXPECT_EQ(find(0, blank).image, std::nullopt);
    EXPECT_EQ(find(1, film), (SearchResultItem{Section::movie, film, "x:Delta Film", "Delta Film",
                                               QString("http://img/f.jpg"), std::nullopt, 1999, 7.5}));
    EXPECT_EQ(find(1, oddRating).rating, std::nullopt) << "a rating that is no number";
    EXPECT_EQ(find(2, show), (SearchResultItem{Section::series, show, "g:Delta Show", "Delta Show",
                                               QString("http://img/s.jpg"), std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(find(0, ch).toString(), QString("SearchResultItem(live/%1 Delta TV)").arg(ch));
}

TEST_F(SearchTest, DatabaseFailureFailsTheSearch)
{
    channel("Omega");
    index();
    // The table is dropped after indexing, so the query itself fails. The caller must get an error
    // here, as an empty result would look like a search without hits.
    exec("DROP TABLE search_fts");
    EXPECT_THROW(runTask(searchCatalog(db, kSearchStripLimit, {}, kPlaylist, "omega", {Section::live})),
                 std::exception);
}

} // namespace
