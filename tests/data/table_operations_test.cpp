// Table operations on a real database file: category generations and user
// order, channel memberships, logins kept out of every row, seasons and
// episodes, guide generations and links, favorites, history and parental locks.

#include "data/catalog_dao.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "data/user_daos.h"

#include "support/db_support.h"

#include <QUrl>

#include <atomic>
#include <future>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Gives each test two playlists, 1 of kind xtream and 2 of kind m3u_url, so a test can check that
// work on one leaves the other alone. The helpers put generation numbers straight into
// playlist_sections. cur_gen is the generation that listings show, and max_gen is the newest one
// begun. The catalog writes accept a generation only while it is the pending one, so the order in
// a test is pending, write, then setCurrent.
struct Fixture : DatabaseFixture {
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        exec("INSERT INTO playlists (id, uid, kind) VALUES (2, 'p2', 'm3u_url')");
    }
    // Sets cur_gen and max_gen to the same number, so no newer generation is left pending. In the
    // upsert, "excluded" stands for the values that the INSERT tried to store. A row holding cur
    // 0, max 1 therefore becomes cur 1, max 1 after setCurrent(..., 1).
    void setCurrent(qint64 playlistId, Section s, qint64 gen)
    {
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, ?, ?, ?) "
             "ON CONFLICT(playlist_id, section) DO UPDATE SET cur_gen = excluded.cur_gen, max_gen = excluded.max_gen",
             {playlistId, storedText(s), gen, gen});
    }
    // Makes gen the section's pending generation; the current one stays (0 for a new row).
    void pending(qint64 playlistId, Section s, qint64 gen)
    {
        // Only max_gen is in the conflict branch, which keeps the generation on show. After
        // setCurrent(..., 1), pending(..., 2) leaves cur 1, max 2, and lists still read generation
        // 1 while 2 is being written.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, ?, 0, ?) "
             "ON CONFLICT(playlist_id, section) DO UPDATE SET max_gen = excluded.max_gen",
             {playlistId, storedText(s), gen});
    }
    // The categories of a generation, written as its pending one.
    CategoryIds writeCategories(qint64 playlistId, Section s, qint64 gen, QList<Category> categories)
    {
        // The write is refused unless gen is the pending generation, so the section's row has to
        // be changed first.
        pending(playlistId, s, gen);
        // The temporary CatalogDao lives until the end of this full expression. runTask waits
        // inside it, so the coroutine is finished before its DAO goes away.
        return runTask(CatalogDao(db).writeCategories(playlistId, s, gen, std::move(categories)));
    }
};

// The section is fixed to live. Tests that store movie or series categories build the Category
// themselves.
Category cat(const char *ext, const char *name, qint64 providerOrder = 0)
{
    return Category({.section = Section::live, .extId = ext, .name = name, .providerOrder = providerOrder});
}

// cats holds the provider's ext ids, not database ids. The write turns them into category ids
// through the CategoryIds map that writeCategories returned, so a channel can be built before its
// categories exist.
Channel channel(const char *k, const char *name, QStringList cats, const char *url = "http://m3u/stream")
{
    return Channel({.key = parseItemKey(k), .name = name, .url = url, .categoryExtIds = cats});
}

// Returns ext ids in the order the DAO lists them, so a comparison checks order as well as
// membership. Tests can write ext ids down as constants, while database ids are known only after
// the write.
QStringList visibleExtIds(CatalogDao &dao, qint64 pl, Section s)
{
    QStringList out;
    for (const CategoryRow &r : runTask(dao.visibleCategories(pl, s)))
        out << r.extId;
    return out;
}

} // namespace

using CategoryGenerations = Fixture;

// Follows category b through four generations: offered, dropped, still absent, offered again under
// a new name. What the user set on it (its place and the hidden flag) has to outlive the
// generations without it, while the name comes from the provider's latest list.
TEST_F(CategoryGenerations, DroppedCategoryComesBackWithItsOrderAndHiddenFlag)
{
    CatalogDao dao(db);
    auto ids = writeCategories(1, Section::live, 1, {cat("a", "A"), cat("b", "B"), cat("c", "C")});
    setCurrent(1, Section::live, 1);
    // Only c is named, so it gets order 0 and the others follow in the order they had: a gets 1
    // and b gets 2. The listing below still holds b after it is hidden, so visibleCategories goes
    // by generation and leaves the hidden flag to its caller.
    runTask(dao.saveCategoryOrder(1, Section::live, {ids["c"]}));
    runTask(dao.setCategoryHidden(ids["b"], true));
    EXPECT_EQ(visibleExtIds(dao, 1, Section::live), (QStringList{"c", "a", "b"}));

    // Generation 2 drops b; generation 3 still lacks it; generation 4 brings it back renamed.
    writeCategories(1, Section::live, 2, {cat("a", "A"), cat("c", "C")});
    // The listing follows cur_gen. b was last seen in generation 1, so it leaves the list once
    // generation 2 is current, but its row stays in the table for a later return.
    setCurrent(1, Section::live, 2);
    EXPECT_EQ(visibleExtIds(dao, 1, Section::live), (QStringList{"c", "a"}));
    writeCategories(1, Section::live, 3, {cat("a", "A"), cat("c", "C"), cat("d", "D")});
    setCurrent(1, Section::live, 3);
    // The provider now puts b first, but the user's order wins. b returns to its old place 2, and
    // d keeps the 3 it got as a newcomer behind the highest order in use.
    writeCategories(1, Section::live, 4, {cat("b", "B2"), cat("a", "A"), cat("c", "C"), cat("d", "D")});
    setCurrent(1, Section::live, 4);

    // The last two columns are the range of generations a category was seen in. a and c were in
    // every list, so theirs grew to 1..4. d came with generation 3 and has 3..4. b starts again at
    // 4..4 instead of stretching from 1, which would claim generations 2 and 3 that lacked it.
    EXPECT_EQ(texts("SELECT ext_id, name, user_order, hidden, first_seen_gen, last_seen_gen FROM categories "
                    "WHERE playlist_id = 1 ORDER BY user_order, id"),
              (QStringList{"c|C|0|0|1|4", "a|A|1|0|1|4", "b|B2|2|1|4|4", "d|D|3|0|3|4"}));
    EXPECT_EQ(visibleExtIds(dao, 1, Section::live), (QStringList{"c", "a", "b", "d"}));
}

// Checks which generations a category is listed in, how equal user orders are settled, and that an
// item count belongs to one generation rather than to all rows ever written.
TEST_F(CategoryGenerations, RangesCountsAndTies)
{
    CatalogDao dao(db);
    // A restored category with an empty range is never listed.
    exec("INSERT INTO categories (playlist_id, section, ext_id, first_seen_gen, last_seen_gen, user_order) "
         "VALUES (1, 'live', 'restored', 6, 0, 0)");
    auto ids = writeCategories(1, Section::live, 1, {cat("x", "X"), cat("y", "Y")});
    // The restored row has first 6 and last 0, so no generation g meets both 6 <= g and g <= 0.
    // The values 0 and 6 each meet one of the two conditions, so a listing that tested only one
    // end of the range would show the row.
    for (qint64 g : {0, 1, 5, 6}) {
        setCurrent(1, Section::live, g);
        EXPECT_FALSE(visibleExtIds(dao, 1, Section::live).contains("restored")) << g;
    }
    // Equal user orders are listed by id.
    exec("UPDATE categories SET user_order = 7 WHERE ext_id IN ('x', 'y')");
    setCurrent(1, Section::live, 1);
    EXPECT_EQ(visibleExtIds(dao, 1, Section::live), (QStringList{"x", "y"}));

    // The loop and the check above moved the section past generation 1, which could then no longer
    // be written. Setting cur and max to 0 and then max to 1 makes 1 pending again.
    setCurrent(1, Section::live, 0);
    pending(1, Section::live, 1);
    // x:2 is in both categories and x:1 only in x, hence the counts 2 for x and 1 for y. The
    // counts are filled in by recountCategories, called after the channels are in.
    runTask(dao.writeChannels(1, 1, ids, {}, {channel("x:1", "One", {"x"}), channel("x:2", "Two", {"x", "y"})}));
    runTask(dao.recountCategories(1, Section::live, 1));
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {ids["x"]}), 2);
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {ids["y"]}), 1);
    // Generation 2 offers only y: x counts 0 once 2 is current.
    const auto ids2 = writeCategories(1, Section::live, 2, {cat("y", "Y")});
    // x:2 now has a channel row in generation 1 and another in generation 2, both in category y. A
    // count over all generations would give y 2; the expected 1 takes only generation 2's row. The
    // ids from the first write still find both categories, because a category seen again keeps its
    // row.
    runTask(dao.writeChannels(1, 2, ids2, {}, {channel("x:2", "Two", {"y"})}));
    runTask(dao.recountCategories(1, Section::live, 2));
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {ids["x"]}), 0);
    EXPECT_EQ(scalar("SELECT item_count FROM categories WHERE id = ?", {ids["y"]}), 1);
}

// Generation 0 stands for "none yet" in playlist_sections, so data must not be stored under it or
// under a negative number. The error kind is argument, which tells a wrong call apart from the
// state error of a generation that has been overtaken.
TEST_F(CategoryGenerations, GenerationZeroOrLessIsRefused)
{
    CatalogDao dao(db);
    for (qint64 gen : {0, -1}) {
        try {
            runTask(dao.writeChannels(1, gen, {}, {}, {channel("x:1", "One", {})}));
            ADD_FAILURE() << "accepted gen " << gen;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::argument);
            EXPECT_EQ(e.message(), QString("gen (%1): use SectionsDao.beginGeneration").arg(gen));
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM channels"), 0);

    // Also with nothing to write, before any look at the section.
    const auto refused = [](auto task) {
        // A generic lambda, because the writes give tasks of different result types: writeMovies
        // yields a count, writeChannels a struct with positions, writeCategories a map of ids.
        // ADD_FAILURE records a failure without throwing, so it does not land in the catch below.
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "gen 0 was accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::argument);
        }
    };
    // The number is checked even for empty lists. That differs from an overtaken generation with
    // an empty list, which the next test shows completing with 0 instead of an error.
    refused(dao.writeMovies(1, 0, {}, {}));
    refused(dao.writeSeries(1, 0, {}, {}));
    refused(dao.writeChannels(1, 0, {}, {}, {}));
    refused(dao.writeCategories(1, Section::live, 0, {}));
}

TEST_F(CategoryGenerations, OvertakenGenerationIsRefusedAndWritesNothing)
{
    CatalogDao dao(db);
    // With cur 4 and max 6 only generation 6 may be written. 5 was begun but has been overtaken by
    // 6, 4 is already on show, and 7 has not been begun.
    exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'movie', 4, 6)");
    const Movie m({.key = parseItemKey("x:1"), .name = "M"});
    try {
        runTask(dao.writeMovies(1, 5, {}, {m}));
        ADD_FAILURE() << "an overtaken generation was written";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::state);
        EXPECT_EQ(e.message(), "generation 5 is not the pending one for playlist 1 movie (cur 4, max 6)");
    }
    for (qint64 gen : {4, 7})
        EXPECT_THROW(runTask(dao.writeMovies(1, gen, {}, {m})), DatabaseError) << gen;
    EXPECT_THROW(runTask(dao.writeCategories(1, Section::movie, 5, {cat("a", "A")})), DatabaseError);
    // With no rows to write, the call returns 0 for the same generation 5 that was refused above
    // with one movie. Callers cannot use an empty write to find out whether their generation is
    // still pending.
    EXPECT_EQ(runTask(dao.writeMovies(1, 5, {}, {})), 0) << "an empty list completes at once";
    // Counts cannot be negative, so a sum of 0 proves that both tables are empty: the refused
    // writes left no partial rows. The next line then shows that the same movie goes in under the
    // pending generation 6.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies") + scalar("SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(runTask(dao.writeMovies(1, 6, {}, {m})), 1);
}

// A long write is split into parts so that other work on the same database worker gets its turn in
// between. The test hooks into the end of the first part, posts a job there and checks how many
// movies that job can see.
TEST_F(CategoryGenerations, ABatchOfMoviesGoesInPartsThatAScreensJobGoesBetween)
{
    CatalogDao dao(db);
    pending(1, Section::movie, 1);
    // Three parts; the last key repeats the first one.
    const int count = int(CatalogDao::kWritePartRows) * 2 + 100;
    QList<Movie> movies;
    for (int i = 0; i < count; ++i)
        movies << Movie({.key = parseItemKey(QStringLiteral("x:%1").arg(i == count - 1 ? 0 : i)),
                         .name = i == count - 1 ? QStringLiteral("Repeat") : QStringLiteral("M%1").arg(i)});

    // A screen's job, posted as soon as the first part has run, reads what
    // the write has stored so far: with no hold, it goes right after the
    // part that is running. A part's slowest statement is one of its
    // inserts or its generation check, whichever the machine made slower.
    DatabaseWorker &worker = *db.worker();
    worker.setBatchGrouping(BatchGrouping{.hold = std::chrono::milliseconds(0)});
    // The promise carries the count from the posted job back to the test. It is held by a shared
    // pointer because the observer and both callbacks of the job keep a reference to it, as they
    // do with the flag below.
    auto seen = std::make_shared<std::promise<qint64>>();
    auto posted = std::make_shared<std::atomic<bool>>(false);
    worker.setJobObserver([&worker, seen, posted](const DatabaseJobTrace &trace) {
        const bool aPart = trace.slowestSql.contains(QLatin1String("INTO \"movies\"")) ||
                           trace.slowestSql.contains(QLatin1String("playlist_sections"));
        // exchange sets the flag and returns its old value, so the first part gets false and goes
        // on to post the job, and later parts get true and return. Testing aPart first matters:
        // the short circuit keeps an unrelated job from using up the flag.
        if (!aPart || posted->exchange(true))
            return;
        // The first callback runs with the worker's connection and returns a follow-up function,
        // here an empty one. The second hands an error to the promise, so that get() below throws
        // instead of waiting for a value that will not come.
        worker.post(DatabaseJob{[seen](SqlConnection &c) -> std::function<void()> {
                                    seen->set_value(c.scalar(QStringLiteral("SELECT COUNT(*) FROM movies")).toInt());
                                    return {};
                                },
                                [seen](std::exception_ptr e) { seen->set_exception(e); },
                                {}});
    });
    EXPECT_EQ(runTask(dao.writeMovies(1, 1, {}, movies)), count - 1);
    worker.setJobObserver({});
    // The keys within the first part are all different, so one finished part means exactly
    // kWritePartRows rows. A larger number would mean that the write had gone on before the posted
    // job got its turn.
    EXPECT_EQ(seen->get_future().get(), CatalogDao::kWritePartRows) << "the screen's job ran after the first part";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies WHERE gen = 1"), count - 1);
    EXPECT_EQ(texts("SELECT name FROM movies WHERE \"key\" = 'x:0'"), QStringList{"M0"})
        << "the first of a key stays across parts";

    // A part refused for an overtaken generation fails the write once all parts have ended.
    exec("UPDATE playlist_sections SET max_gen = 3 WHERE playlist_id = 1 AND section = 'movie'");
    // max_gen 3 overtakes generation 2 before its write starts, so every part is refused and no
    // row of generation 2 remains.
    EXPECT_THROW(runTask(dao.writeMovies(1, 2, {}, movies)), DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies WHERE gen = 2"), 0);
}

using ChannelWrites = Fixture;

// Writes one list twice, for playlist 1 through the coroutine that splits it and for playlist 2 in
// a single job, and expects the same result. Splitting must not change which duplicate wins, which
// categories a channel joins or what position it gets there.
TEST_F(ChannelWrites, ABatchWrittenInPartsEqualsOneWriteOfTheWholeList)
{
    // Keys repeat across the parts, with other categories and names; some
    // channels are in two categories, some in none the map knows.
    const int count = int(CatalogDao::kWritePartRows) * 2 + 300;
    QList<Channel> channels;
    for (int i = 0; i < count; ++i) {
        // Each i that leaves 6 when divided by 7 reuses the key from kWritePartRows + 3 places
        // earlier. That distance is more than one part, so the repeat falls into a later part than
        // the row it repeats. Near the start the result is negative, and max() below turns it into
        // key 0.
        const int key = i % 7 == 6 ? i - int(CatalogDao::kWritePartRows) - 3 : i;
        QStringList cats{QStringLiteral("g%1").arg(i % 3)};
        if (i % 5 == 0)
            cats << QStringLiteral("g%1").arg((i + 1) % 3);
        // This replaces the categories chosen above instead of adding to them. For i = 10 the
        // channel is in g1 and g2; for i = 55 it would be in the same two, but 55 is also a
        // multiple of 11, so it names only a category that the map lacks.
        if (i % 11 == 0)
            cats = {QStringLiteral("unknown")};
        channels << Channel({.key = parseItemKey(QStringLiteral("x:%1").arg(std::max(key, 0))),
                             .name = QStringLiteral("C%1").arg(i),
                             .url = "u",
                             .categoryExtIds = cats});
    }
    const QList<Category> categories{cat("g0", "G0"), cat("g1", "G1"), cat("g2", "G2"),
                                     cat(kUncategorizedExtId.toUtf8(), "Uncategorized")};
    const CategoryIds parted = writeCategories(1, Section::live, 1, categories);
    const CategoryIds whole = writeCategories(2, Section::live, 1, categories);
    // Positions are counted for each category and carry on from the given start, so g1's first new
    // channel gets 40, as if 40 channels had been written before. The maps are keyed by database
    // id, and g1 has a different id in each playlist, so each playlist needs its own map.
    CategoryPositions start;
    start.insert(parted.value("g1"), 40);
    CategoryPositions wholeStart;
    wholeStart.insert(whole.value("g1"), 40);

    const ChannelWrite inParts = runTask(CatalogDao(db).writeChannels(1, 1, parted, start, channels));
    // The static overload works directly on the connection and writes the whole list inside one
    // job. It updates the positions it is given, so the lambda hands it a copy and returns that
    // copy along with the number written.
    const auto [wholePositions, wholeWritten] = runOn(db, [&](SqlConnection &c) {
        CategoryPositions positions = wholeStart;
        const qint64 written = CatalogDao::writeChannels(c, 2, 1, whole, positions, channels, std::nullopt);
        return std::pair{positions, written};
    });
    EXPECT_EQ(inParts.written, wholeWritten);
    // Category ids differ between the playlists, so the ext id leads from a category of playlist 1
    // to its counterpart in playlist 2. The end positions have to agree because a later write
    // would continue from them.
    for (const CategoryRow &r : runTask(CatalogDao(db).visibleCategories(1, Section::live)))
        EXPECT_EQ(inParts.positions.value(r.id), wholePositions.value(whole.value(r.extId))) << r.extId.toStdString();
    const auto stored = [&](qint64 playlistId) {
        return texts("SELECT c.\"key\", c.name, k.ext_id, cc.position, cc.name_norm FROM channel_categories cc JOIN "
                     "channels c ON c.id = cc.channel_id JOIN categories k ON k.id = cc.category_id WHERE "
                     "c.playlist_id = ? ORDER BY k.ext_id, cc.position",
                     {playlistId});
    };
    // Guards the comparison that follows: two empty lists would be equal too, and the test would
    // pass without having stored anything.
    EXPECT_GT(stored(1).size(), count / 2);
    EXPECT_EQ(stored(1), stored(2));
    // Ordering by id compares the order in which rows were made, and the names show which of
    // several channels with one key was kept.
    EXPECT_EQ(texts("SELECT \"key\" || '=' || name FROM channels WHERE playlist_id = 1 ORDER BY id"),
              texts("SELECT \"key\" || '=' || name FROM channels WHERE playlist_id = 2 ORDER BY id"));
}

// When a key comes twice, the first channel's row stays, but the categories of the later one are
// added to it. Channels with no known category go to the uncategorized one, which has to be in the
// id map for that.
TEST_F(ChannelWrites, FirstOfAKeyStaysAndGetsTheCategoriesOfBoth)
{
    CatalogDao dao(db);
    const auto ids = writeCategories(
        1, Section::live, 1,
        {cat("news", "News"), cat("sport", "Sport"), cat(kUncategorizedExtId.toUtf8(), "Uncategorized")});
    // Not-a-number is a possible value of a double but no usable correction. The write stores it
    // as null, as checked near the end of the test.
    Channel nanCorrection(
        {.key = parseItemKey("x:3"), .name = "Three", .url = "u", .catchupCorrectionH = std::nan("")});
    TextMap headers;
    headers.insert("Referer", "http://r");
    Channel withHeaders(
        {.key = parseItemKey("x:4"), .name = "Four", .url = "u", .headers = headers, .categoryExtIds = {"unknown"}});
    const qint64 written =
        runTask(dao.writeChannels(1, 1, ids, {},
                                  {channel("x:1", "First", {"news"}), channel("x:1", "Dup", {"sport"}),
                                   channel("x:2", "Other", {"news"}), nanCorrection, withHeaders}))
            .written;
    // Five channels are given and four counted, because the second x:1 adds a membership but no
    // channel.
    EXPECT_EQ(written, 4);
    EXPECT_EQ(texts("SELECT name FROM channels WHERE \"key\" = 'x:1'"), QStringList{"First"});
    // Positions count up within each category in list order. x:3 has no category and x:4 an
    // unknown one, so they take 0 and 1 in the uncategorized one. The sport row comes from the
    // duplicate, yet its name_norm is "first": the membership carries the name of the kept
    // channel.
    EXPECT_EQ(texts("SELECT c.\"key\", k.ext_id, cc.position, cc.name_norm FROM channel_categories cc "
                    "JOIN channels c ON c.id = cc.channel_id JOIN categories k ON k.id = cc.category_id "
                    "ORDER BY k.ext_id, cc.position"),
              (QStringList{"x:3|__uncategorized__|0|three", "x:4|__uncategorized__|1|four", "x:1|news|0|first",
                           "x:2|news|1|other", "x:1|sport|0|first"}));
    EXPECT_EQ(texts("SELECT catchup_correction_h FROM channels WHERE \"key\" = 'x:3'"), QStringList{"null"});
    const QString stored = texts("SELECT headers_json FROM channels WHERE \"key\" = 'x:4'").value(0);
    EXPECT_EQ(textMapFromJson(stored), headers);
}

TEST(StoredMaps, LenientReading)
{
    // Text that is not a JSON object, or not JSON at all, reads as an empty map instead of raising
    // an error. Within an object, numbers and booleans become text (3 becomes "3"), while blank
    // strings, nulls and arrays are left out, so six members give three entries.
    struct Case {
        const char *text;
        TextMap map;
    } cases[] = {
        {"[]", {}},
        {"{broken", {}},
        {"", {}},
        {R"({"a":"x","b":" ","c":null,"d":3,"e":true,"f":[1]})", TextMap{{"a", "x"}, {"d", "3"}, {"e", "true"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textMapFromJson(c.text), c.map) << c.text;
    EXPECT_EQ(textMapJson({}).toStdString(), "{}");
}

// A long list mostly repeats one headers text: equal texts read one after
// the other give one shared map, and a text that differs is read afresh.
TEST(StoredMaps, EqualTextsInARowShareOneMap)
{
    const QString ua = QStringLiteral(R"({"User-Agent":"ua"})");
    const TextMap first = textMapFromJson(QString(ua).append(QString()));
    // Converting to UTF-8 and back gives a string with a buffer of its own. The map can be shared
    // here only if the texts are compared by content and not by address.
    const TextMap second = textMapFromJson(QString::fromUtf8(ua.toUtf8()));
    EXPECT_EQ(first, (TextMap{{"User-Agent", "ua"}}));
    EXPECT_TRUE(second.isSharedWith(first));
    EXPECT_EQ(textMapFromJson(QStringLiteral(R"({"Referer":"r"})")), (TextMap{{"Referer", "r"}}));
    // Inserting into this map must detach it from the one kept for reuse. Otherwise the entry "n"
    // would show up in the next reading of the same text, which the last line rules out.
    TextMap changed = textMapFromJson(ua);
    changed.insert("n", "1");
    EXPECT_EQ(textMapFromJson(ua), first) << "a map changed by its reader is its own copy";
}

TEST(StoredAddresses, LoginIsRemoved)
{
    // The plus sign in the password covers both ways of writing it in a path, as "+" and as "%2B".
    // In a query the parameters go by name, without regard to case: "Password=x" is removed
    // although x is not this password. Other parameters stay, and the question mark goes when none
    // are left.
    const StreamLogin login{"joe", "s3cr+t"};
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"http://h:80/live/joe/s3cr+t/12.ts", "http://h:80/live/12.ts"},
        {"http://h/joe/s3cr+t/12", "http://h/12"},
        {"http://h/live/joe/s3cr%2Bt/12.m3u8", "http://h/live/12.m3u8"},
        {"http://h/timeshift.php?username=joe&password=s3cr+t&stream=5", "http://h/timeshift.php?stream=5"},
        {"http://h/get.php?Username=joe&Password=x", "http://h/get.php"},
        {"http://other/path/12.ts", "http://other/path/12.ts"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addressWithoutLogin(c.in, login).toStdString(), c.out) << c.in;
}

TEST(StoredAddresses, EverySpellingOfTheLoginIsRemoved)
{
    // The sync writes the login as this program's path segments, which keep
    // "!" and "(" as they are; the usual encoding writes them as %21 and %28.
    for (const StreamLogin &login : {StreamLogin{"tester", "t\u00ebst/p@ss#q"}, StreamLogin{"jo e", "p!(x)*"}}) {
        // The slash in the first password shows why the segments are encoded: written as it is, it
        // would split the password into two path segments, and the address would no longer have
        // the shape that the removal looks for.
        const QString user = encodeXtreamPathSegment(login.username);
        const QString password = encodeXtreamPathSegment(login.password);
        const QString usual = QString::fromUtf8(QUrl::toPercentEncoding(login.password));
        for (const QString &pw : {password, usual})
            EXPECT_EQ(addressWithoutLogin("http://h/live/" + user + "/" + pw + "/12.ts", login), "http://h/live/12.ts")
                << pw.toStdString();
    }
}

TEST(StoredAddresses, TheLoginGoesBackIntoStreamPathsOnItsServerOnly)
{
    // The server is written with a capital letter and a closing slash, and neither may matter. The
    // cases show that the host name decides: https without a port still gets the login, while a
    // longer host that merely begins with panel.example does not.
    const StreamLogin login{"tester", "t\u00ebst/p@ss#q", "http://Panel.example:8080/"};
    // The user name and the encoded password as two path segments. They go in right after the kind
    // of stream (live, movie, series, timeshift), while timeshift.php gets them as its first two
    // query parameters.
    const QString l = "tester/t%C3%ABst%2Fp%40ss%23q";
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"http://panel.example:8080/live/12.ts", "http://panel.example:8080/live/" + l + "/12.ts"},
        {"https://panel.example/movie/100001.mkv", "https://panel.example/movie/" + l + "/100001.mkv"},
        {"http://panel.example:8080/series/1101.mp4", "http://panel.example:8080/series/" + l + "/1101.mp4"},
        {"http://panel.example:8080/timeshift/60/2024-03-09:21-05/12.ts",
         "http://panel.example:8080/timeshift/" + l + "/60/2024-03-09:21-05/12.ts"},
        {"http://panel.example:8080/streaming/timeshift.php?stream=12&start=2024-03-09:21-05",
         "http://panel.example:8080/streaming/timeshift.php?username=tester&password=t%C3%ABst%2Fp%40ss%23q"
         "&stream=12&start=2024-03-09:21-05"},
        // Already with a login, another shape or another host: unchanged.
        {"http://panel.example:8080/live/" + l + "/12.ts", "http://panel.example:8080/live/" + l + "/12.ts"},
        {"http://panel.example:8080/live/other/pass/12.ts", "http://panel.example:8080/live/other/pass/12.ts"},
        {"http://panel.example:8080/streaming/timeshift.php?username=a&password=b&stream=1",
         "http://panel.example:8080/streaming/timeshift.php?username=a&password=b&stream=1"},
        {"http://panel.example:8080/hls/12/index.m3u8", "http://panel.example:8080/hls/12/index.m3u8"},
        {"http://panel.example:8080/live//12.ts", "http://panel.example:8080/live//12.ts"},
        {"http://cdn.example/live/12.ts", "http://cdn.example/live/12.ts"},
        {"http://panel.example.evil/live/12.ts", "http://panel.example.evil/live/12.ts"},
        {"rtmp://elsewhere/live/12", "rtmp://elsewhere/live/12"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addressWithLogin(c.in, login), c.out) << c.in.toStdString();

    // The round trip of what the sync stores.
    const QString stored = addressWithoutLogin("http://panel.example:8080/live/" + l + "/12.ts", login);
    EXPECT_EQ(stored, "http://panel.example:8080/live/12.ts");
    // Taking the login out and putting it back gives the same address again, which is what lets
    // the database keep addresses without it. This holds for a login spelled in the encoding that
    // addressWithLogin itself writes.
    EXPECT_EQ(addressWithLogin(stored, login), "http://panel.example:8080/live/" + l + "/12.ts");

    // A server with a path of its own keeps the login after that path.
    const StreamLogin nested{"u", "p", "http://h/panel"};
    EXPECT_EQ(addressWithLogin("http://h/panel/live/3.ts", nested), "http://h/panel/live/u/p/3.ts");
    // The host matches but the path does not begin with /panel, so the address does not belong to
    // this server and stays unchanged.
    EXPECT_EQ(addressWithLogin("http://h/live/3.ts", nested), "http://h/live/3.ts");
    // No password, or no server: nothing to put back.
    EXPECT_EQ(addressWithLogin("http://h/live/3.ts", StreamLogin{"u", "", "http://h"}), "http://h/live/3.ts");
    EXPECT_EQ(addressWithLogin("http://h/live/3.ts", StreamLogin{"u", "p", ""}), "http://h/live/3.ts");
}

// Fills the channel, movie, series, episode and guide tables for an Xtream playlist with addresses
// that carry the login, then searches the stored text for it. Reading the table and column names
// from the schema means that a column added later is covered without a change here.
TEST_F(ChannelWrites, NoRowHoldsTheLoginOfAnXtreamPlaylist)
{
    const QString user = "joe_user", password = "pa55word";
    const StreamLogin login{user, password};
    const QString base = "http://provider.example:8080";
    CatalogDao dao(db);
    EpgDao epg(db);
    const auto ids = writeCategories(1, Section::live, 1, {cat("1", "News")});
    pending(1, Section::movie, 1);
    pending(1, Section::series, 1);
    // The login occurs in two fields of the channel, the stream address and the catch-up source,
    // so the write has to clean both. It can do so only because the login is handed to it as the
    // last argument.
    Channel live({.key = parseItemKey("x:10"),
                  .name = "News",
                  .streamId = QString("10"),
                  .url = base + "/live/" + user + "/" + password + "/10.ts",
                  .categoryExtIds = {"1"},
                  .catchupSource = base + "/timeshift/" + user + "/" + password + "/{duration}/{start}/10.ts"});
    runTask(dao.writeChannels(1, 1, ids, {}, {live}, login));
    Movie movie({.key = parseItemKey("x:20"),
                 .streamId = QString("20"),
                 .name = "M",
                 .ext = QString("mp4"),
                 .url = base + "/movie/" + user + "/" + password + "/20.mp4"});
    runTask(dao.writeMovies(1, 1, {}, {movie}, login));
    runTask(dao.writeSeries(1, 1, {}, {Series({.key = parseItemKey("x:30"), .seriesId = QString("30"), .name = "S"})}));
    Episode ep({.playlistId = 1,
                .seriesKey = parseItemKey("x:30"),
                .key = parseItemKey("x:31"),
                .season = 1,
                .episode = 1,
                .url = base + "/series/" + user + "/" + password + "/31.mkv"});
    runTask(dao.replaceSeriesDetails(1, "x:30", {Season({.number = 1})}, {ep}, UtcMicros(Micros(5)), login));
    const qint64 src = runTask(epg.ensureSource(base + "/xmltv.php"));
    runTask(epg.setManualLink(1, "x:10", src, "news"));

    // A channel keeps its address with the login cut out. For movies and episodes of this playlist
    // no address is stored at all.
    EXPECT_EQ(texts("SELECT url FROM channels"), QStringList{base + "/live/10.ts"});
    EXPECT_EQ(texts("SELECT url FROM movies"), QStringList{"null"});
    EXPECT_EQ(texts("SELECT url FROM episodes"), QStringList{"null"});

    // Every text of every table, read from outside the worker.
    RawSqlite raw(t.path);
    // The second connection sees the rows because each write above was waited for. SQLite's own
    // tables and those whose names begin with search_fts are left out. A NULL cell arrives as
    // empty text, which cannot contain the login.
    for (const QString &table :
         raw.lines("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                   "AND name NOT LIKE 'search_fts%'")) {
        const QStringList cols = raw.lines("SELECT name FROM pragma_table_info('" + table + "')");
        for (const QString &col : cols)
            for (const QString &v : raw.lines("SELECT \"" + col + "\" FROM \"" + table + "\"")) {
                EXPECT_FALSE(v.contains(user))
                    << table.toStdString() << "." << col.toStdString() << ": " << v.toStdString();
                EXPECT_FALSE(v.contains(password)) << table.toStdString() << "." << col.toStdString();
            }
    }
}

using MovieWrites = Fixture;

TEST_F(MovieWrites, EveryFieldReachesItsColumn)
{
    CatalogDao dao(db);
    const auto ids =
        writeCategories(2, Section::movie, 1, {Category({.section = Section::movie, .extId = "9", .name = "Drama"})});
    const qint64 drama = scalar("SELECT id FROM categories WHERE ext_id = '9'");
    TextMap headers;
    headers.insert("User-Agent", "UA/1");
    headers.insert("Referer", "http://ref");
    const MovieInfo details{.plot = QString("A heist."),
                            .durationSec = 10200,
                            .backdrops = {"http://img/b1.jpg"},
                            .tmdbId = QString("949"),
                            .rating = 7.9};
    // Every field is filled, so a column that the write forgets shows up as a difference. The id
    // 77, playlist 99 and generation 5 are wrong on purpose: the write has to ignore them in
    // favour of the database's own id and the playlist 2 and generation 1 it was called with.
    const Movie full({.id = 77,
                      .playlistId = 99,
                      .key = parseItemKey("u:abc"),
                      .name = "Heat Élan",
                      .poster = QString("http://img/p.jpg"),
                      .rating = 8.25,
                      .year = 1995,
                      .addedAt = UtcMicros(Micros(1'700'000'000'000'001)),
                      .ext = QString("mkv"),
                      .tmdbId = QString("949"),
                      .categoryId = drama,
                      .categoryExtId = QString("9"),
                      .url = QString("http://m3u/heat.mkv"),
                      .headers = headers,
                      .isAdult = true,
                      .drm = true,
                      .info = details,
                      .infoFetchedAt = UtcMicros(Micros(42)),
                      .gen = 5});
    const Movie bare({.key = parseItemKey("u:def"), .rating = std::nan("")});
    EXPECT_EQ(runTask(dao.writeMovies(2, 1, ids, {full, bare})), 2);

    const auto rows = runTask(db.select<MovieRow>("SELECT * FROM movies ORDER BY id"));
    // ASSERT ends the test here if the count is wrong. With EXPECT it would go on to rows[0],
    // which does not exist in an empty result.
    ASSERT_EQ(rows.size(), 2u);
    const MovieRow &r = rows[0];
    EXPECT_NE(r.id, 77) << "ids come from the database";
    EXPECT_EQ(r.playlistId, 2) << "the playlist and generation of the write, not of the value";
    EXPECT_EQ(r.gen, 1);
    EXPECT_EQ(r.key, "u:abc");
    EXPECT_EQ(r.streamId, std::nullopt);
    EXPECT_EQ(r.name, "Heat Élan");
    EXPECT_EQ(r.nameNorm, "heat elan");
    EXPECT_EQ(r.poster, QString("http://img/p.jpg"));
    EXPECT_EQ(r.rating, 8.25);
    EXPECT_EQ(r.year, 1995);
    // The final 1 is a single microsecond. It would be lost if the time passed through
    // milliseconds or seconds on its way to the column.
    EXPECT_EQ(r.addedAt, 1'700'000'000'000'001);
    EXPECT_EQ(r.ext, QString("mkv"));
    EXPECT_EQ(r.tmdbId, QString("949"));
    EXPECT_EQ(r.categoryId, drama);
    EXPECT_EQ(r.categoryExtId, QString("9"));
    EXPECT_EQ(r.url, QString("http://m3u/heat.mkv"));
    EXPECT_EQ(textMapFromJson(r.headersJson), headers);
    EXPECT_TRUE(r.isAdult);
    EXPECT_TRUE(r.drm);
    ASSERT_TRUE(r.infoJson.has_value());
    // Compares parsed JSON rather than text, so spacing in the stored form does not matter.
    EXPECT_EQ(nlohmann::ordered_json::parse(r.infoJson->toStdString()), details.toJson());
    EXPECT_EQ(r.infoFetchedAt, 42);

    // The bare movie: defaults, and a rating that is not a number stored as none.
    EXPECT_EQ(texts("SELECT name, name_norm, headers_json, is_adult, drm, rating, url, info_json, added_at "
                    "FROM movies WHERE \"key\" = 'u:def'"),
              QStringList{"||{}|0|0|null|null|null|null"});
}

TEST_F(MovieWrites, GenerationsKeysAndXtreamAddresses)
{
    CatalogDao dao(db);
    const Movie first({.key = parseItemKey("x:1"),
                       .streamId = QString("1"),
                       .name = "First",
                       .url = QString("http://provider/movie/u/p/1.mp4")});
    const Movie again({.key = parseItemKey("x:1"), .name = "Again"});
    // The first of a key stays within one generation; each generation has its own row.
    pending(1, Section::movie, 3);
    EXPECT_EQ(runTask(dao.writeMovies(1, 3, {}, {first, again}, StreamLogin{"u", "p"})), 1);
    pending(1, Section::movie, 4);
    EXPECT_EQ(runTask(dao.writeMovies(1, 4, {}, {again, first}, StreamLogin{"u", "p"})), 1);
    // With the order turned round, generation 4 keeps "Again". Its stream_id is null although the
    // duplicate has one: a movie that is passed over does not fill gaps in the kept row.
    EXPECT_EQ(texts("SELECT gen, name, url, stream_id FROM movies ORDER BY gen"),
              (QStringList{"3|First|null|1", "4|Again|null|null"}));
    // Generation 4 is still pending, so the call is accepted, but its row for x:1 exists already.
    // The first of a key therefore stays across separate calls too, and the count covers only rows
    // that were added.
    EXPECT_EQ(runTask(dao.writeMovies(1, 4, {}, {first})), 0);

    // An M3U playlist keeps its address.
    pending(2, Section::movie, 1);
    runTask(dao.writeMovies(2, 1, {}, {Movie({.key = parseItemKey("u:9"), .url = QString("http://m3u/9.mp4")})}));
    EXPECT_EQ(texts("SELECT url FROM movies WHERE playlist_id = 2"), QStringList{"http://m3u/9.mp4"});

    for (qint64 gen : {0, -1}) {
        try {
            runTask(dao.writeMovies(1, gen, {}, {first}));
            ADD_FAILURE() << "generation " << gen << " was accepted";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::argument);
            EXPECT_TRUE(e.message().contains("use SectionsDao.beginGeneration"));
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movies"), 3);

    // Details go to every generation's row of that playlist and key, and nowhere else.
    runTask(dao.writeMovies(2, 1, {}, {Movie({.key = parseItemKey("x:1")})}));
    // Playlist 1 has this key in generations 3 and 4, and both rows get the details, so they are
    // there whichever generation is shown. Playlist 2 was given the same key just above to show
    // that its row is left alone.
    runTask(dao.storeMovieInfo(1, parseItemKey("x:1"), MovieInfo{.plot = QString("P"), .rating = 6.5},
                               UtcMicros(Micros(777))));
    EXPECT_EQ(texts("SELECT playlist_id, gen, json_extract(info_json, '$.plot'), json_extract(info_json, '$.rating'), "
                    "info_fetched_at FROM movies WHERE \"key\" = 'x:1' ORDER BY playlist_id, gen"),
              (QStringList{"1|3|P|6.5|777", "1|4|P|6.5|777", "2|1|null|null|null"}));
}

TEST_F(MovieWrites, ItemsAreListedUnderTheCategoryOfTheirSection)
{
    CatalogDao dao(db);
    const auto movieCats =
        writeCategories(1, Section::movie, 1,
                        {Category({.section = Section::movie, .extId = "7", .name = "Action"}),
                         Category({.section = Section::movie, .extId = kUncategorizedExtId, .name = "Uncategorized"})});
    // Ext id "7" is used in both sections. It names a category only together with its section, so
    // a lookup by ext id alone could put a movie under a series category.
    const auto seriesCats =
        writeCategories(1, Section::series, 1, {Category({.section = Section::series, .extId = "7", .name = "Drama"})});
    const qint64 action = movieCats.value("7");
    const qint64 uncategorized = movieCats.value(kUncategorizedExtId);
    const qint64 drama = scalar("SELECT id FROM categories WHERE section = 'series'");
    const auto k = [](const char *t) { return parseItemKey(t); };
    // The five ways to a category: x:1 by ext id; x:2 has an unknown ext id and falls back to
    // uncategorized; x:3 by database id; x:4 gives nothing and falls back. x:5 has an existing id,
    // but of a series category, so it is not accepted and the movie falls back as well.
    runTask(dao.writeMovies(1, 1, movieCats,
                            {Movie({.key = k("x:1"), .categoryExtId = QString("7")}),
                             Movie({.key = k("x:2"), .categoryExtId = QString("99")}),
                             Movie({.key = k("x:3"), .categoryId = action}), Movie({.key = k("x:4")}),
                             Movie({.key = k("x:5"), .categoryId = drama, .categoryExtId = QString("99")})}));
    const QString a = QString::number(action), u = QString::number(uncategorized);
    EXPECT_EQ(texts("SELECT \"key\", category_id FROM movies ORDER BY id"),
              (QStringList{"x:1|" + a, "x:2|" + u, "x:3|" + a, "x:4|" + u, "x:5|" + u}));

    // The ext id is looked up in the series section; it has no uncategorized category.
    runTask(dao.writeSeries(1, 1, seriesCats,
                            {Series({.key = k("x:6"), .categoryExtId = QString("7")}), Series({.key = k("x:7")})}));
    EXPECT_EQ(texts("SELECT \"key\", category_id FROM series ORDER BY id"),
              (QStringList{"x:6|" + QString::number(drama), "x:7|null"}));
}

TEST_F(MovieWrites, SeriesDetailsFillTheCurrentRowAndKeepWhatIsNotGiven)
{
    CatalogDao dao(db);
    const Series s({.key = parseItemKey("x:30"),
                    .seriesId = QString("30"),
                    .name = "S",
                    .cover = QString("c0"),
                    .backdrop = QString("bd0"),
                    .plot = QString("Old plot"),
                    .director = QString("D0")});
    pending(1, Section::series, 1);
    runTask(dao.writeSeries(1, 1, {}, {s}));
    pending(1, Section::series, 2);
    runTask(dao.writeSeries(1, 2, {}, {s}));
    setCurrent(1, Section::series, 2);

    const SeriesInfo details({.plot = QString("New plot"),
                              .cast = QString("A, B"),
                              .rating = 8.5,
                              .backdrops = {"bd1", "bd2"},
                              .episodeRunTimeMin = 42});
    // The result is the number of rows changed. Two generations hold x:30, but only the current
    // one, 2, is updated, unlike movie details, which go to every generation.
    EXPECT_EQ(runTask(dao.storeSeriesInfo(1, parseItemKey("x:30"), details)), 1);
    // In generation 2 the plot is replaced and cast, rating and run time are filled in, while
    // director and cover stay because the details do not give them. The column holds one backdrop,
    // so the first of the two, bd1, is taken.
    EXPECT_EQ(texts("SELECT gen, plot, cast_list, director, rating, cover, backdrop, episode_run_time_min FROM series "
                    "ORDER BY gen"),
              (QStringList{"1|Old plot|null|D0|null|c0|bd0|null", "2|New plot|A, B|D0|8.5|c0|bd1|42"}));
    // Details that give nothing change nothing.
    EXPECT_EQ(runTask(dao.storeSeriesInfo(1, parseItemKey("x:30"), SeriesInfo())), 0);
    EXPECT_EQ(runTask(dao.storeSeriesInfo(2, parseItemKey("x:30"), details)), 0);
}

using SeasonsAndEpisodes = Fixture;

TEST_F(SeasonsAndEpisodes, ReplacedAsAWholeAndReadInOrder)
{
    CatalogDao dao(db);
    const auto sk = parseItemKey("x:30");
    auto e = [&](const char *k, qint64 season, qint64 episode) {
        return Episode({.playlistId = 1,
                        .seriesKey = sk,
                        .key = parseItemKey(k),
                        .season = season,
                        .episode = episode,
                        .url = QString("http://m3u/e")});
    };
    // Seasons and episodes are handed over out of order to show that the reads sort them. x:1 and
    // x:2 have the same season and episode number, so only their ids, and with them the order of
    // insertion, can separate them.
    runTask(dao.replaceSeriesDetails(1, "x:30", {Season({.number = 2}), Season({.number = 1})},
                                     {e("x:3", 2, 1), e("x:1", 1, 1), e("x:2", 1, 1)}, UtcMicros(Micros(99))));
    QStringList seasons;
    for (const auto &r : runTask(dao.seasonsOf(1, "x:30")))
        seasons << QString::number(r.number) + "@" + QString::number(r.fetchedAt.value_or(-1));
    EXPECT_EQ(seasons, (QStringList{"1@99", "2@99"}));
    QStringList order;
    for (const auto &r : runTask(dao.episodesOf(1, "x:30")))
        order << r.key;
    EXPECT_EQ(order, (QStringList{"x:1", "x:2", "x:3"})); // equal numbers by id

    // Details without seasons or episodes replace nothing.
    runTask(dao.replaceSeriesDetails(1, "x:30", {}, {}, UtcMicros(Micros(100))));
    EXPECT_EQ(runTask(dao.episodesOf(1, "x:30")).size(), 3u);
    // A new generation of series rows leaves them in place; a playlist delete takes them.
    pending(1, Section::series, 2);
    // Episodes refer to their series by playlist and key, not by the id of a series row. That is
    // why neither a new generation nor deleting every series row takes them along, while deleting
    // the playlist does.
    runTask(dao.writeSeries(1, 2, {}, {Series({.key = sk})}));
    exec("DELETE FROM series");
    EXPECT_EQ(runTask(dao.episodesOf(1, "x:30")).size(), 3u);
    exec("DELETE FROM playlists WHERE id = 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes") + scalar("SELECT COUNT(*) FROM seasons"), 0);
}

// Shows how episodes can be replaced without clearing the table first: note the highest id, write
// the new ones, then remove all rows up to that id. A rewritten episode gets a new id above the
// mark and so survives the removal.
TEST_F(SeasonsAndEpisodes, ReplaceWriteGetsANewIdAndOldRowsGoInBatches)
{
    CatalogDao dao(db);
    auto comp = [](qint64 i) { return EpisodesCompanion::insert({2, "g:s|", "u:" + QString::number(i), 1, i}); };
    std::vector<EpisodesCompanion> old;
    for (qint64 i = 0; i < 12000; ++i)
        old.push_back(comp(i));
    runTask(dao.writeEpisodes(old));
    // Has to be read before the second write. Taken afterwards, the mark would include the new
    // row, and the removal would delete it too.
    const qint64 before = runTask(dao.highestEpisodeId());
    runTask(dao.writeEpisodes({comp(5)}));
    EXPECT_GT(scalar("SELECT id FROM episodes WHERE \"key\" = 'u:5'"), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM episodes WHERE \"key\" = 'u:5'"), 1);
    // The result counts batches, not rows. Of the 12,000 episodes, u:5 has been replaced, so
    // 11,999 rows go in three batches and only the new u:5 remains.
    EXPECT_EQ(runTask(dao.removeEpisodesUpTo(2, before)), 3);
    EXPECT_EQ(texts("SELECT \"key\" FROM episodes"), QStringList{"u:5"});

    auto missing = EpisodesCompanion::insert({2, "g:s|", "u:x", 1, 1});
    // An absent value differs from null: the column is left out of the statement. season is
    // required, so the write refuses the row with InvalidDataError.
    missing.season = Value<qint64>::absent();
    EXPECT_THROW(runTask(dao.writeEpisodes({missing})), InvalidDataError);
}

using GuideTables = Fixture;

TEST_F(GuideTables, SourcesRegisterOnceAndChannelsAreReplaced)
{
    EpgDao dao(db);
    const qint64 id = runTask(dao.ensureSource("http://g/1.xml"));
    EXPECT_EQ(runTask(dao.ensureSource("http://g/1.xml")), id);
    const auto s = runTask(dao.sourceState(id));
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (EpgSourceState{id, "http://g/1.xml", std::nullopt, std::nullopt, std::nullopt, 0, 0, 0}));
    // A day has 24 * 60 = 1440 minutes, so 1441 is a shift of more than one day and is refused.
    EXPECT_THROW(runTask(dao.setShiftMin(id, 1441)), DatabaseError);

    // Guide ids are trimmed and put in lower case before they are compared, so "A.one" and " a.one
    // " are one channel. The first keeps its names and "Second" is dropped. The next call replaces
    // the source's whole set, leaving only c.
    runTask(dao.replaceEpgChannels(id, {EpgChannel({.xmlId = "A.one", .displayNames = {"One", "Uno"}}),
                                        EpgChannel({.xmlId = " a.one ", .displayNames = {"Second"}}),
                                        EpgChannel({.xmlId = "b"})}));
    EXPECT_EQ(texts("SELECT xml_id, display_names, icon FROM epg_channels ORDER BY rowid"),
              (QStringList{"a.one|[\"One\",\"Uno\"]|null", "b|[]|null"}));
    runTask(dao.replaceEpgChannels(id, {EpgChannel({.xmlId = "c"})}));
    EXPECT_EQ(texts("SELECT xml_id FROM epg_channels"), QStringList{"c"});

    EXPECT_EQ(displayNamesFromJson("{\"a\":1}"), QStringList{});
    EXPECT_EQ(displayNamesFromJson("not json"), QStringList{});
    EXPECT_EQ(displayNamesFromJson("[\"A\", null, 3, true]"), (QStringList{"A", "3", "true"}));
}

TEST_F(GuideTables, TheContainersGuideSourcesAreEveryRowByIdReadAfreshEachTime)
{
    // The provider hands out a shared pointer, but the fixture owns the database. The empty
    // deleter keeps the container from deleting it a second time.
    ProviderContainer c(
        {catalogDatabaseProvider().overrideWithValue(std::shared_ptr<CatalogDatabase>(&db, [](CatalogDatabase *) {}))});
    const auto query = c.read(guideSourcesProvider());
    EXPECT_TRUE(runTask((*query)()).empty());
    EpgDao dao(db);
    const qint64 second = runTask(dao.ensureSource("http://g/2.xml"));
    runTask(dao.setShiftMin(second, 30));
    const qint64 first = runTask(dao.ensureSource("http://g/1.xml"));
    const auto sources = runTask((*c.read(guideSourcesProvider()))());
    ASSERT_EQ(sources.size(), 2u);
    // The source called "second" was registered before "first" and so has the lower id. The list
    // goes by id and not by address, which puts g/2.xml ahead of g/1.xml.
    EXPECT_EQ(sources[0].id, std::min(first, second));
    EXPECT_EQ(sources[0].url, "http://g/2.xml");
    EXPECT_EQ(sources[0].shiftMin, 30);
    EXPECT_EQ(sources[1].url, "http://g/1.xml");
}

TEST_F(GuideTables, OnlyThePendingGenerationFlips)
{
    EpgDao dao(db);
    const qint64 id = runTask(dao.ensureSource("http://g/1.xml"));
    const auto start = UtcMicros(Micros(1'000'000'000));
    auto prog = [&](const char *xml) {
        return Programme({.xmlId = xml, .startUtc = start, .stopUtc = start + 1h, .title = "T"});
    };
    // Each round begins a generation and fills it, but only 1 and 2 are flipped to current. That
    // leaves the source at cur 2, max 3, with generation 3 filled and waiting, which is the state
    // the refusals below need.
    for (qint64 g = 1; g <= 3; ++g) {
        EXPECT_EQ(runTask(dao.beginEpgGeneration(id)), g);
        QList<Programme> list{prog("a"), prog("b")};
        if (g == 3)
            list << prog("c") << Programme({.xmlId = "d", .startUtc = start, .stopUtc = start}); // empty: skipped
        runTask(dao.insertProgrammeChunk(id, g, list));
        if (g < 3)
            runTask(dao.flipEpgGeneration(id, g, QString("etag%1").arg(g), start, QString("lm")));
    }
    EXPECT_THROW(runTask(dao.insertProgrammeChunk(id, 0, {prog("a")})), DatabaseError);
    // cur 2, max 3.
    for (qint64 wrong : {2, 4}) {
        try {
            runTask(dao.flipEpgGeneration(id, wrong, QString("new"), start + 1s, std::nullopt));
            ADD_FAILURE() << wrong;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.kind(), DatabaseErrorKind::state);
            EXPECT_EQ(e.message().toStdString(),
                      QString("EPG generation %1 is not the pending one for source %2 (cur 2, max 3)")
                          .arg(wrong)
                          .arg(id)
                          .toStdString());
        }
        // The refused flip was given the etag "new". Finding "etag2" still in place shows that the
        // check comes before any change to the source's row.
        EXPECT_EQ(runTask(dao.sourceState(id))->etag, QString("etag2"));
    }
    EXPECT_EQ(runTask(dao.flipEpgGeneration(id, 3, std::nullopt, start + 2s, QString("lm3"))), 3);
    const auto s = *runTask(dao.sourceState(id));
    EXPECT_EQ(s.curGen, 3);
    EXPECT_EQ(s.etag, QString("etag2")); // no new ETag keeps the stored one
    EXPECT_EQ(s.lastModified, QString("lm3"));
    EXPECT_EQ(s.fetchedAt, start + 2s);
    try {
        runTask(dao.flipEpgGeneration(999, 1, std::nullopt, start, std::nullopt));
        ADD_FAILURE();
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message().toStdString(), "unknown EPG source 999");
    }
    // Out-of-range fetched time reads as none.
    exec("UPDATE epg_sources SET fetched_at = ?", {std::numeric_limits<qint64>::max()});
    EXPECT_FALSE(runTask(dao.sourceState(id))->fetchedAt.has_value());
}

TEST_F(GuideTables, LinksSetByHandSurviveImportsAndPlaylistsTakeOnlyTheirLinks)
{
    EpgDao dao(db);
    const qint64 src = runTask(dao.ensureSource("http://g/1.xml"));
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", src, "a", 1}, {"x:2", src, "b", 2}}));
    runTask(dao.setManualLink(1, "x:2", src, " Manual.B "));
    // A second import replaces the automatic links: x:1 moves from a to a2 with score 3. It also
    // offers x:2, but that link was set by hand in the meantime and is kept, with score 0 and its
    // guide id trimmed and in lower case.
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", src, "a2", 3}, {"x:2", src, "auto", 3}}));
    const auto links = runTask(dao.mapEntries(1));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], (EpgMapEntry{"x:2", src, "manual.b", 0, true}));
    EXPECT_EQ(links[1], (EpgMapEntry{"x:1", src, "a2", 3, false}));

    runTask(dao.beginEpgGeneration(src));
    exec("DELETE FROM playlists WHERE id = 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_map"), 0);
    // Links belong to a playlist and go with it. A guide source does not belong to one, so it
    // outlives the playlist whose channels were linked to it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM epg_sources"), 1);
}

using UserTables = Fixture;

TEST_F(UserTables, FavoriteMarkedAgainKeepsItsFirstTime)
{
    FavoritesDao dao(db);
    runTask(dao.mark(1, Section::movie, "x:5", "Old", QString("i1"), UtcMicros(Micros(100))));
    // Marking again updates the name and image but keeps the time 100, so the favorite does not
    // move in a list ordered by time. Playlist 2 marks the same key and gets a row of its own.
    runTask(dao.mark(1, Section::movie, "x:5", "New", QString("i2"), UtcMicros(Micros(900))));
    runTask(dao.mark(2, Section::movie, "x:5", "Other", std::nullopt, UtcMicros(Micros(50))));
    const auto list = runTask(dao.list(1, Section::movie));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "New");
    EXPECT_EQ(list[0].image, QString("i2"));
    EXPECT_EQ(list[0].addedAt, UtcMicros(Micros(100)));
    EXPECT_TRUE(runTask(dao.unmark(1, Section::movie, "x:5")));
    EXPECT_FALSE(runTask(dao.unmark(1, Section::movie, "x:5")));

    struct Case {
        const char *type;
        Section section;
    } cases[] = {
        {"Movie", Section::live}, {" movie ", Section::movie}, {"series", Section::series}, {"", Section::live}};
    for (const Case &c : cases) {
        // The stored type is trimmed but its case counts: " movie " is read as movie, while
        // "Movie" and an empty text match no section and fall back to live.
        FavoriteRow row{1, 1, c.type, "x:1", "n", std::nullopt, 0};
        EXPECT_EQ(FavoriteEntry::fromRow(row).type, c.section) << c.type;
    }
}

TEST_F(UserTables, HistoryKeepsTheNewest500RowsOfEachPlaylist)
{
    HistoryDao dao(db);
    runTask(dao.record(2, MediaKind::movie, "x:other", std::nullopt, "O", std::nullopt, 1, 2, UtcMicros(Micros(1))));
    // 500 items with equal times: ties are broken by id, so x:0 is the oldest.
    runOn(db, [](SqlConnection &c) {
        c.transaction([](SqlConnection &t) {
            for (int i = 0; i < 500; ++i)
                t.execute(
                    "INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (1, 'movie', ?, '', 10)",
                    {QString("x:%1").arg(i)});
        });
    });
    // This makes 501 rows with the same time 10, so the lowest id goes: x:0 leaves and x:1 stays.
    // Playlist 2's row has time 1, older than all of these, and stays because the limit is counted
    // for each playlist.
    runTask(dao.record(1, MediaKind::movie, "x:new", std::nullopt, "N", std::nullopt, 5, 10, UtcMicros(Micros(10))));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history WHERE playlist_id = 1"), 500);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history WHERE item_key = 'x:0'"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history WHERE item_key = 'x:1'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history WHERE playlist_id = 2"), 1);
    EXPECT_EQ(runTask(dao.newestFirst(1)).front().itemKey, "x:new");
}

TEST_F(UserTables, HistoryWriteShowsTheItemAgainAndLiveHasNoPosition)
{
    HistoryDao dao(db);
    runTask(dao.record(1, MediaKind::episode, "x:31", QString("x:30"), "E", std::nullopt, 1000, 5000,
                       UtcMicros(Micros(1))));
    EXPECT_TRUE(runTask(dao.hideFromContinueWatching(1, MediaKind::episode, "x:31")));
    EXPECT_EQ(scalar("SELECT hidden_from_cw FROM history"), 1);
    // Recording the same item again updates its single row: the hidden flag goes back to 0 and the
    // position moves from 1000 to 2000. Playing something again therefore brings it back to
    // continue watching.
    runTask(dao.record(1, MediaKind::episode, "x:31", QString("x:30"), "E", std::nullopt, 2000, 5000,
                       UtcMicros(Micros(2))));
    EXPECT_EQ(texts("SELECT hidden_from_cw, position_ms, watched_at FROM history"), QStringList{"0|2000|2"});

    // A position and a duration are passed on purpose. A live stream has no place to resume from,
    // so both are stored as null.
    runTask(dao.record(1, MediaKind::live, "x:1", std::nullopt, "L", std::nullopt, 123, 456, UtcMicros(Micros(3))));
    EXPECT_EQ(texts("SELECT position_ms, duration_ms FROM history WHERE type = 'live'"), QStringList{"null|null"});
    exec("DELETE FROM playlists WHERE id = 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history"), 0);
}

// Clearing a playlist's history takes its history rows and nothing else:
// the other playlist's history, favorites and locks stay.
TEST_F(UserTables, ClearingAPlaylistsHistoryTakesOnlyItsHistoryRows)
{
    HistoryDao history(db);
    FavoritesDao favorites(db);
    ParentalLocksDao locks(db);
    runTask(history.record(1, MediaKind::movie, "x:a", std::nullopt, "A", std::nullopt, 1, 2, UtcMicros(Micros(1))));
    runTask(history.record(1, MediaKind::live, "x:b", std::nullopt, "B", std::nullopt, {}, {}, UtcMicros(Micros(2))));
    runTask(history.record(2, MediaKind::movie, "x:c", std::nullopt, "C", std::nullopt, 1, 2, UtcMicros(Micros(3))));
    runTask(favorites.mark(1, Section::movie, "x:a", "A", std::nullopt, UtcMicros(Micros(4))));
    runTask(locks.lock(1, Section::live, "9", "Nine"));
    runTask(history.clearPlaylist(1));
    EXPECT_EQ(texts("SELECT playlist_id || ':' || item_key FROM history"), QStringList{"2:x:c"});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM favorites"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parental_locks"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM playlists"), 2);
    runTask(history.clearPlaylist(1));
    runTask(history.clearPlaylist(99));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM history"), 1) << "clearing again or an unknown playlist changes nothing";
}

// Each table is filled in an order that differs from the one expected on export, so rows that
// merely come out as they went in would fail wherever a sort is required.
TEST_F(UserTables, BackupExportReadsEachTableInItsOrder)
{
    FavoritesDao favorites(db);
    ParentalLocksDao locks(db);
    HistoryDao history(db);
    EpgDao epg(db);
    exec("UPDATE playlists SET sort = 5 WHERE id = 1");
    runTask(favorites.mark(1, Section::movie, "x:b", "B", std::nullopt, UtcMicros(Micros(20))));
    runTask(favorites.mark(2, Section::live, "x:c", "C", std::nullopt, UtcMicros(Micros(10))));
    runTask(favorites.mark(1, Section::live, "x:a", "A", std::nullopt, UtcMicros(Micros(5))));
    runTask(locks.lock(2, Section::live, "9", "Nine"));
    runTask(locks.lock(1, Section::movie, "3", "Three"));
    runTask(locks.lock(1, Section::live, "1", "One"));
    runTask(history.record(1, MediaKind::movie, "x:old", std::nullopt, "", std::nullopt, 1, 2, UtcMicros(Micros(1))));
    runTask(history.record(2, MediaKind::movie, "x:new", std::nullopt, "", std::nullopt, 1, 2, UtcMicros(Micros(9))));
    const qint64 src = runTask(epg.ensureSource("http://guide/a.xml"));
    runTask(epg.setManualLink(1, "x:1", src, "one"));
    runTask(epg.replaceAutomaticMappings(2, {{"x:2", src, " Two.TV ", 1}}));
    EXPECT_EQ(texts("SELECT xml_id FROM epg_map WHERE playlist_id = 2"), QStringList{"two.tv"})
        << "guide ids are stored as the guide values hold them";

    const UserTablesExport e = runTask(readUserTablesForExport(db));
    ASSERT_EQ(e.playlists.size(), 2u);
    EXPECT_EQ(e.playlists[0].id, 2) << "sort 0 before sort 5";
    QStringList keys;
    for (const FavoriteRow &f : e.favoritesOf(1))
        keys << f.itemKey;
    EXPECT_EQ(keys, (QStringList{"x:a", "x:b"})) << "oldest first, own rows only";
    ASSERT_EQ(e.favoritesOf(2).size(), 1u);
    QStringList locked;
    for (const ParentalLockRow &l : e.parentalLocksOf(1))
        locked << l.categoryExtId;
    // Locks come in the order they were made: the movie lock 3 was set before the live lock 1.
    // Sorting by ext id or by section would turn them round.
    EXPECT_EQ(locked, (QStringList{"3", "1"}));
    ASSERT_EQ(e.parentalLocksOf(2).size(), 1u);
    EXPECT_EQ(e.parentalLocksOf(2)[0].name, "Nine");
    ASSERT_EQ(e.history.size(), 2u);
    EXPECT_EQ(e.history[0].itemKey, "x:new");
    // Only the link set by hand is exported. The automatic link of playlist 2 is left out, as an
    // import of the guide makes such links anew.
    ASSERT_EQ(e.manualLinks.size(), 1u);
    EXPECT_EQ(e.manualLinks[0].channelKey, "x:1");
    EXPECT_EQ(e.epgSources.size(), 1u);
    EXPECT_TRUE(e.favoritesOf(3).empty());
}

TEST_F(UserTables, ParentalLocks)
{
    ParentalLocksDao dao(db);
    auto log = startCollecting(dao.watch(1));
    runTask(dao.lock(1, Section::live, "7", "Adults"));
    runTask(dao.lock(1, Section::movie, "7", "Movies 7"));
    // The same playlist, section and ext id as the first lock, so that row gets the new name and
    // no third one is added. The movie lock shares the ext id 7 but is a separate lock, because
    // the section is part of what identifies it.
    runTask(dao.lock(1, Section::live, "7", "Adults renamed"));
    QStringList rows;
    for (const auto &r : runTask(dao.list(1)))
        rows << r.section + "|" + r.categoryExtId + "|" + r.name;
    EXPECT_EQ(rows, (QStringList{"live|7|Adults renamed", "movie|7|Movies 7"}));
    // The watch delivers while the event loop runs, so the test waits for it. It looks only at the
    // last value, since the number of lists delivered on the way depends on timing.
    EXPECT_TRUE(waitUntil([&] {
        return !log->values.empty() && log->values.back().size() == 2 && log->values.back()[0].name == "Adults renamed";
    }));

    EXPECT_FALSE(runTask(dao.unlock(1, Section::series, "7")));
    auto existing = ParentalLocksCompanion::insert({1, "live", "7"});
    existing.name = QString("from backup");
    auto added = ParentalLocksCompanion::insert({1, "series", "9"});
    // Restoring adds only what is missing: the live lock 7 exists and keeps its current name
    // instead of "from backup", so the count of 1 is the series lock alone.
    EXPECT_EQ(runTask(dao.restore({existing, added})), 1);
    EXPECT_EQ(texts("SELECT name FROM parental_locks WHERE section = 'live'"), QStringList{"Adults renamed"});

    EXPECT_EQ(ParentalLock::fromRow({1, "Series", "9", ""}).section, Section::live);
    EXPECT_TRUE(runTask(dao.unlock(1, Section::live, "7")));
    runTask(dao.lock(2, Section::live, "1", "Other playlist"));
    auto everyLock = startCollecting(dao.watchAll());
    QStringList all;
    for (const auto &r : runTask(dao.all()))
        all << QString::number(r.playlistId) + "|" + r.categoryExtId;
    // The live lock 7 has been removed by now, so "1|7" is the movie lock. After it come the
    // restored series lock and the one just made for playlist 2.
    EXPECT_EQ(all, (QStringList{"1|7", "1|9", "2|1"})) << "every playlist's locks in the order made";
    exec("DELETE FROM playlists WHERE id = 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parental_locks WHERE playlist_id = 1"), 0);
    EXPECT_TRUE(waitUntil([&] { return !everyLock->values.empty() && everyLock->values.back().size() == 1; }))
        << "the cascade reaches the watch of the whole table";
}
