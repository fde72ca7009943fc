// Reads of the current catalog through the reader connection, on a real
// file: list orders by the rows returned, exclusions, limits, the recent row's
// fallback, flips while a list is read, and reads while the writer is busy.

#include "data/catalog_reads.h"
#include "data/repo_unavailable.h"
#include "data/sections_dao.h"
#include "frame/http/xtream_error.h"
#include "guide/replay_session.h"

#include "support/db_support.h"
#include "support/sanitizer_runtime.h"

#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace torvel;
using namespace torvel::test;

namespace {

// The INSERT texts below spell this id as the literal 7, so the two have to agree.
constexpr qint64 P = CatalogReaderFixture::kPlaylist;

// Makes generation 1 current for live, movies and series before each test. Rows inserted with gen
// 1 are therefore visible at once, and rows with gen 2 stay out of sight until setCurrent moves
// the section on.
struct CatalogReads : CatalogReaderFixture {
    void SetUp() override
    {
        // Has to run first: setCurrent only updates rows of playlist_sections, and would change
        // nothing if they were not there yet.
        CatalogReaderFixture::SetUp();
        for (const char *s : {"live", "movie", "series"})
            setCurrent(s, 1);
    }
    // Flips a section by hand, without the DAO. MAX keeps max_gen from falling when an older
    // generation is made current.
    void setCurrent(const QString &section, qint64 gen)
    {
        exec("UPDATE playlist_sections SET cur_gen = ?, max_gen = MAX(max_gen, ?) WHERE playlist_id = ? AND "
             "section = ?",
             {gen, gen, P, section});
    }
    // The external id is the row id as text, so category(5, ...) has ext_id "5".
    void category(qint64 id, const QString &section)
    {
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, first_seen_gen, last_seen_gen) VALUES (?, ?, "
             "?, ?, 1, 1)",
             {id, P, section, QString::number(id)});
    }
    // The first list of a stream.
    template <typename List>
    List first(QCoro::AsyncGenerator<List> gen)
    {
        // Waits until the stream delivers a value or ends. An error is rethrown into the test even
        // if a list came before it. A stream that ends with nothing, or a wait that runs out,
        // gives a default List, which is an empty vector or a null table.
        auto log = startCollecting(std::move(gen));
        EXPECT_TRUE(waitUntil([&] { return !log->values.empty() || log->ended; }));
        if (log->error)
            std::rethrow_exception(log->error);
        return log->values.empty() ? List{} : log->values.front();
    }
    // Joins the ids in list order, as in "2,4,1,3", so one string comparison checks content and
    // order. An empty list gives an empty string.
    template <typename List>
    static std::string ids(const List &items)
    {
        QStringList out;
        for (const auto &v : items)
            out << QString::number(v->id);
        return out.join(',').toStdString();
    }
};

// Without a category the case reads the All list. The expected text is in the form that ids()
// gives.
struct ChannelCase {
    CatalogSort sort;
    std::optional<qint64> category;
    CategoryIdSet excluded;
    const char *expected;
};

// Channel 5 is left out of the results because its key can't be parsed, and channel 6 because it
// belongs to generation 2. Channel 1 is in both categories, which the exclusion cases rely on.
TEST_F(CatalogReads, ChannelListsOrderExcludeAndKeepToTheCurrentGeneration)
{
    category(5, "live");
    category(7, "live");
    // id, key, name, number
    exec(
        "INSERT INTO channels (id, playlist_id, key, name, name_norm, number, url, gen) VALUES "
        "(1, 7, 'x:1', 'Bravo', 'bravo', 2, 'http://h/1', 1), (2, 7, 'x:2', 'alpha', 'alpha', NULL, 'http://h/2', 1), "
        "(3, 7, 'x:3', 'Charlie', 'charlie', 1, 'http://h/3', 1), (4, 7, 'x:4', 'Alpha', 'alpha', 3, 'http://h/4', 1), "
        "(5, 7, 'bad', 'Broken', 'broken', 4, 'http://h/5', 1), (6, 7, 'x:6', 'Zulu', 'zulu', 5, 'http://h/6', 2)");
    // Rowids of category 7 in the order 4, 2, 1, 3; positions 2, 4, 1, 3.
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm, number) VALUES "
         "(4, 7, 1, 1, 'alpha', 3), (2, 7, 1, 0, 'alpha', NULL), (1, 7, 1, 2, 'bravo', 2), (3, 7, 1, 3, 'charlie', 1), "
         "(1, 5, 1, 0, 'bravo', 2), (6, 7, 2, 4, 'zulu', 5)");
    // By number the order is 3, 1, 4 and then 2, which has none. The two names "alpha" tie: the
    // All list puts 2 before 4, category 7 puts 4 before 2 by the rowids of its links, and za
    // reverses each. Rating falls back to the default order for channels. Excluding 5 removes
    // channel 1 even from category 7, where it is also a member.
    const ChannelCase cases[] = {
        {CatalogSort::defaultOrder, {}, {}, "1,2,3,4"},
        {CatalogSort::number, {}, {}, "3,1,4,2"},
        {CatalogSort::az, {}, {}, "2,4,1,3"},
        {CatalogSort::za, {}, {}, "3,1,4,2"},
        {CatalogSort::rating, {}, {}, "1,2,3,4"},
        {CatalogSort::defaultOrder, 7, {}, "2,4,1,3"},
        {CatalogSort::rating, 7, {}, "2,4,1,3"},
        {CatalogSort::number, 7, {}, "3,1,4,2"},
        {CatalogSort::az, 7, {}, "4,2,1,3"},
        {CatalogSort::za, 7, {}, "3,1,2,4"},
        {CatalogSort::defaultOrder, {}, {5}, "2,3,4"},
        {CatalogSort::defaultOrder, 7, {5}, "2,4,3"},
        {CatalogSort::defaultOrder, 7, {5, 7}, ""},
    };
    for (const ChannelCase &c : cases) {
        SCOPED_TRACE(enumText(c.sort).toStdString() + " in " + (c.category ? std::to_string(*c.category) : "all"));
        const std::vector<Channel> list = first(repo.watchChannels(P, c.excluded, c.sort, c.category));
        EXPECT_EQ(ids(list), c.expected);
        // The compact table holds the same channels in the same order.
        const ChannelTablePtr table = first(repo.watchChannelTable({P, c.excluded, c.sort, c.category}));
        // Stops here on a null table, which the next lines would dereference.
        ASSERT_TRUE(table);
        // Equal sizes are required before the loop indexes both lists with the same i.
        ASSERT_EQ(table->size(), qsizetype(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(table->channel(qsizetype(i)), list[i]) << i;
    }
    // A playlist that was never synced has one empty list, and no table.
    EXPECT_TRUE(first(repo.watchChannels(99, {})).empty());
    EXPECT_FALSE(first(repo.watchChannelTable({.playlistId = 99})));
}

// Hiding a category is the user's tidying of the category lists: its
// channels stay in the All list with their numbers (the number entry finds
// them there) and in their own category; only parental control's exclusions
// leave the lists.
TEST_F(CatalogReads, TheChannelsOfAHiddenCategoryStayInTheAllListWithTheirNumbers)
{
    category(5, "live");
    category(9, "live");
    // Sets only the user's hidden flag. Exclusions reach the reads as an argument, which is empty
    // in the first read below.
    exec("UPDATE categories SET hidden = 1 WHERE id = 9");
    exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, number, url, gen) VALUES "
         "(1, 7, 'x:1', 'Shown', 'shown', 1, 'http://h/1', 1), (2, 7, 'x:2', 'Tucked', 'tucked', 2, 'http://h/2', 1)");
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm, number) VALUES "
         "(1, 5, 1, 0, 'shown', 1), (2, 9, 1, 0, 'tucked', 2)");
    const auto all = first(repo.watchChannels(P, {}, CatalogSort::defaultOrder));
    EXPECT_EQ(ids(all), "1,2");
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[1]->number, 2);
    // Asking for the hidden category itself still lists its channel.
    EXPECT_EQ(ids(first(repo.watchChannels(P, {}, CatalogSort::defaultOrder, 9))), "2");
    EXPECT_EQ(ids(first(repo.watchChannels(P, {9}, CatalogSort::defaultOrder))), "1") << "a locked category leaves";
}

// Follows keys, not row ids: x:2 is row 2 in generation 1 and row 3 in generation 2, while x:1
// exists in generation 1 only.
TEST_F(CatalogReads, OneChannelIsFollowedByItsKeyInTheCurrentGenerationAndHiddenWithItsCategories)
{
    category(5, "live");
    category(7, "live");
    exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, url, catchup_days, gen) VALUES "
         "(1, 7, 'x:1', 'One', 'one', 'http://h/1', 0, 1), (2, 7, 'x:2', 'Two', 'two', 'http://h/2', 0, 1), "
         "(3, 7, 'x:2', 'Two new', 'two new', 'http://h/2b', 0, 2)");
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) VALUES "
         "(1, 5, 1, 0, 'one'), (1, 7, 1, 0, 'one'), (2, 7, 1, 1, 'two')");
    // Channel x:1 is in categories 5 and 7, and excluding 5 alone is enough to hide it. The watch
    // then delivers an empty value instead of staying silent.
    auto log = startCollecting(watchCurrentChannel(*reader, P, parseItemKey("x:1"), {5}));
    auto two = startCollecting(watchCurrentChannel(*reader, P, parseItemKey("x:2")));
    ASSERT_TRUE(waitUntil([&] { return !log->values.empty() && !two->values.empty(); }));
    // One of its two categories is hidden: the channel is hidden.
    EXPECT_FALSE(log->values.back().has_value());
    ASSERT_TRUE(two->values.back().has_value());
    EXPECT_EQ((*two->values.back())->name, "Two");
    // A flip to the next generation gives that generation's row.
    setCurrent("live", 2);
    ASSERT_TRUE(waitUntil([&] { return two->values.size() == 2; }));
    EXPECT_EQ((*two->values.back())->name, "Two new");
    // A change of another row delivers nothing new; the key's own row does.
    exec("UPDATE channels SET name = 'Other' WHERE id = 1");
    // Without waiting for the watches to settle, the size check could pass simply because the
    // change had not been looked at yet.
    ASSERT_TRUE(waitUntil([&] { return reader->watchesSettled(); }));
    EXPECT_EQ(two->values.size(), 2U);
    // Row 3 is the one that x:2 means since the flip, so this change must bring a third value.
    exec("UPDATE channels SET catchup_days = 3 WHERE id = 3");
    ASSERT_TRUE(waitUntil([&] { return two->values.size() == 3; }));
    EXPECT_EQ((*two->values.back())->catchupDays, 3);
    // Without the key in the current generation: none.
    auto missing = startCollecting(watchCurrentChannel(*reader, P, parseItemKey("x:1")));
    // Generation 2 is current by now, so the first value of this watch is an empty one.
    ASSERT_TRUE(waitUntil([&] { return !missing->values.empty(); }));
    EXPECT_FALSE(missing->values.back().has_value());
}

// A limit of -1 means no limit, and 0 gives an empty list.
struct VodCase {
    CatalogSort sort;
    qint64 limit;
    std::optional<qint64> category;
    CategoryIdSet excluded;
    const char *expected;
};

TEST_F(CatalogReads, MovieAndSeriesListsOrderLimitAndExclude)
{
    category(5, "movie");
    category(7, "movie");
    // Row 5 has an empty key and row 6 is of generation 2, so neither may appear, although row 5
    // would lead by rating, year and addition time.
    exec("INSERT INTO movies (id, playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) "
         "VALUES (1, 7, 'x:1', 'B', 'b', 5, 2000, 100, 5, 1), (2, 7, 'x:2', 'A', 'a', 7, 2010, NULL, NULL, 1), "
         "(3, 7, 'x:3', 'C', 'c', 7, 1990, 300, 7, 1), (4, 7, 'x:4', 'A', 'a', NULL, NULL, 200, 7, 1), "
         "(5, 7, '', 'Keyless', 'keyless', 9, 2020, 400, NULL, 1), (6, 7, 'x:6', 'Next', 'next', 1, 1, 1, NULL, 2)");
    // Missing values sort last: recent gives 300, 200, 100 and then movie 2 without a time, and
    // year ends with movie 4. Movies 3 and 2 share rating 7 and come out in that order. Excluding
    // category 5 removes movie 1 but must keep movie 2, which has no category at all. A plain NOT
    // IN would drop it, since comparing NULL is not true in SQL.
    const VodCase cases[] = {
        {CatalogSort::defaultOrder, -1, {}, {}, "1,2,3,4"},
        {CatalogSort::number, -1, {}, {}, "1,2,3,4"},
        {CatalogSort::az, -1, {}, {}, "2,4,1,3"},
        {CatalogSort::za, -1, {}, {}, "3,1,4,2"},
        {CatalogSort::recent, -1, {}, {}, "3,4,1,2"},
        {CatalogSort::rating, -1, {}, {}, "3,2,1,4"},
        {CatalogSort::year, -1, {}, {}, "2,1,3,4"},
        {CatalogSort::defaultOrder, 2, {}, {}, "1,2"},
        {CatalogSort::defaultOrder, 240, {}, {}, "1,2,3,4"},
        {CatalogSort::defaultOrder, 0, {}, {}, ""},
        {CatalogSort::defaultOrder, -1, {}, {5}, "2,3,4"},
        {CatalogSort::defaultOrder, -1, 7, {}, "3,4"},
        {CatalogSort::az, -1, 7, {5}, "4,3"},
    };
    for (const VodCase &c : cases) {
        SCOPED_TRACE(enumText(c.sort).toStdString() + " limit " + std::to_string(c.limit));
        EXPECT_EQ(ids(first(repo.watchMovies(P, c.limit, c.excluded, c.sort, c.category))), c.expected);
    }
    // Series go through the same rules: rating 8 comes before 2, and excluding 5 drops series 12.
    exec("INSERT INTO series (id, playlist_id, key, name, name_norm, rating, category_id, gen) VALUES "
         "(11, 7, 'x:11', 'S', 's', 2, NULL, 1), (12, 7, 'x:12', 'R', 'r', 8, 5, 1)");
    EXPECT_EQ(ids(first(repo.watchSeries(P, -1, {}, CatalogSort::rating))), "12,11");
    EXPECT_EQ(ids(first(repo.watchSeries(P, -1, {5}))), "11");
}

// By name the rows are 5, 4, 3, 2, 1, and row 2 has a damaged key, so a limit of 5 returns four
// movies.
TEST_F(CatalogReads, DeeperPagesContinueTheRowsAlreadyRead)
{
    exec("INSERT INTO movies (id, playlist_id, key, name, name_norm, gen) VALUES (1, 7, 'x:1', 'e', 'e', 1), "
         "(2, 7, 'bad', 'd', 'd', 1), (3, 7, 'x:3', 'c', 'c', 1), (4, 7, 'x:4', 'b', 'b', 1), "
         "(5, 7, 'x:5', 'a', 'a', 1)");
    // The order of the pages matters, because one repository serves them all: it goes deeper
    // twice, reaches the end, turns back to a single row, reads everything and then asks for more
    // than there is.
    const struct {
        qint64 limit;
        const char *expected;
    } pages[] = {{2, "5,4"}, {3, "5,4,3"}, {5, "5,4,3,1"}, {1, "5"}, {-1, "5,4,3,1"}, {120, "5,4,3,1"}};
    for (const auto &page : pages) {
        SCOPED_TRACE(page.limit);
        EXPECT_EQ(ids(first(repo.watchMovies(P, page.limit, {}, CatalogSort::az))), page.expected);
    }
    // A change of the rows is seen by the next subscription.
    exec("UPDATE movies SET name_norm = 'z' WHERE id = 5");
    // Movie 5 now sorts last, so a page still built on the rows read earlier would wrongly start
    // with 5.
    EXPECT_EQ(ids(first(repo.watchMovies(P, 2, {}, CatalogSort::az))), "4,3");
    // The 5 in braces is a category id, not a movie id. The movies here have no category, so all
    // the readable ones stay and movie 5 closes the list.
    EXPECT_EQ(ids(first(repo.watchMovies(P, -1, {5}, CatalogSort::az))), "4,3,1,5");
}

// Compares each page that a repository builds up step by step with a direct query for the same
// limit.
TEST_F(CatalogReads, DeepPagesAfterShallowerOnesReturnWhatOneFreshReadDoes)
{
    category(5, "movie");
    category(7, "movie");
    // 40 movies with ids in shuffled order, ties in every sort column, rows
    // without a sort value, with and without a category, and damaged keys.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO movies (id, "
         "playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) SELECT (i * 17) % 41, 7, "
         "CASE WHEN i % 7 = 3 THEN 'bad' || i ELSE 'x:' || i END, 'm', char(97 + i % 3), CASE WHEN i % 4 = 0 THEN NULL "
         "ELSE (i % 3) * 2.5 END, CASE WHEN i % 5 = 0 THEN NULL ELSE 1990 + i % 2 END, CASE WHEN i % 3 = 0 THEN "
         "NULL ELSE i % 4 END, CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 5 ELSE 7 END, 1 FROM n");
    const struct {
        std::optional<qint64> category;
        CategoryIdSet excluded;
    } lists[] = {{{}, {}}, {{}, {5}}, {7, {}}};
    for (CatalogSort sort : {CatalogSort::defaultOrder, CatalogSort::az, CatalogSort::za, CatalogSort::recent,
                             CatalogSort::rating, CatalogSort::year}) {
        for (const auto &list : lists) {
            SCOPED_TRACE(enumText(sort).toStdString() + (list.category ? " in 7" : "") +
                         (list.excluded.empty() ? "" : " without 5"));
            // A new repository for each list starts with no pages read, so the limits below drive
            // its paging from the beginning.
            CatalogRepository paging(*reader);
            // Deeper and deeper, past the end, then a shallower page and all.
            for (qint64 limit : {1, 2, 3, 4, 5, 6, 7, 9, 11, 14, 18, 23, 29, 36, 42, 4, -1}) {
                SCOPED_TRACE(limit);
                const VodListQuery q{P, Section::movie, limit, list.excluded, sort, list.category};
                // Bypasses the repository and runs the query in one go. The closing 1 is the
                // generation to read.
                const auto fresh = runTask(reader->transaction([&](SqlConnection &c) { return queryMovies(c, q, 1); }));
                // Stops at the first difference, since later pages may continue from this one.
                ASSERT_EQ(ids(first(paging.watchMovies(P, limit, list.excluded, sort, list.category))), ids(fresh));
            }
        }
    }
}

// Checks the query plans, not the rows, so no movies are inserted. The test covers each sort with
// and without a category and with and without an exclusion.
TEST_F(CatalogReads, DeeperPagesSeekThroughTheIndexOfTheirSort)
{
    // The last row read had this sort value (names are never absent).
    const struct {
        CatalogSort sort;
        // An empty value stands for a last row that had no sort value, which needs other
        // conditions than a row with one. The default order has no sort value to continue from.
        SqlValue sortValue;
    } cases[] = {
        {CatalogSort::defaultOrder, {}}, {CatalogSort::az, "m"},
        {CatalogSort::za, "m"},          {CatalogSort::recent, qint64(3)},
        {CatalogSort::recent, {}},       {CatalogSort::rating, 2.5},
        {CatalogSort::rating, {}},       {CatalogSort::year, qint64(1990)},
        {CatalogSort::year, {}},
    };
    for (const auto &c : cases) {
        for (const std::optional<qint64> category : {std::optional<qint64>(), std::optional<qint64>(7)}) {
            for (const CategoryIdSet &excluded : {CategoryIdSet{}, CategoryIdSet{5}}) {
                const VodListQuery q{P, Section::movie, 120, excluded, c.sort, category};
                // The rows after a given one may need several conditions, and each is run as a
                // query of its own, so each has to be a seek by itself. The 10 is the id of the
                // last row read.
                for (const SqlCondition &rest : vodRowsAfter(c.sort, c.sortValue, 10)) {
                    auto [sql, args] = vodListSql(q, 1, &rest);
                    SCOPED_TRACE(sql.toStdString());
                    const SqlResult plan = runTask(db.execute("EXPLAIN QUERY PLAN " + sql, args));
                    // A single plan row means the index also supplies the order. SQLite would
                    // report a separate sort as a further row.
                    ASSERT_EQ(plan.rows.size(), 1u);
                    const QString detail = plan.rows[0].value("detail").toText();
                    // SEARCH means that SQLite jumps to a place in the index, where SCAN would
                    // walk through the rows already read. The v is the table's alias in the list
                    // query.
                    EXPECT_TRUE(detail.startsWith("SEARCH v USING INDEX")) << detail.toStdString();
                }
            }
        }
    }
}

// Damaged or unknown stored values must cost only the field concerned, not the row or the whole
// list.
TEST_F(CatalogReads, RowsBecomeValuesWithTheirConversions)
{
    // The headers mix a text, a number and a null: the number becomes the text "3" and the null is
    // dropped. Properties that are not JSON become an empty map, and the unknown catch-up mode
    // "later" becomes none.
    exec("INSERT INTO channels (id, playlist_id, key, name, url, headers_json, kodi_props_json, catchup_mode, "
         "added_at, gen) VALUES (1, 7, 'x:1', 'One', 'http://h/1', '{\"User-Agent\":\"ua\",\"n\":3,\"z\":null}', "
         "'not json', 'shift', 1700000000000000, 1), (2, 7, 'x:2', 'Two', 'http://h/2', '{}', '{}', 'later', NULL, 1)");
    const auto channels = first(repo.watchChannels(P, {}));
    ASSERT_EQ(channels.size(), 2u);
    const TextMap headers{{"User-Agent", "ua"}, {"n", "3"}};
    EXPECT_EQ(channels[0]->headers, headers);
    EXPECT_TRUE(channels[0]->kodiProps.isEmpty());
    EXPECT_EQ(channels[0]->catchupMode, CatchupMode::shift);
    EXPECT_EQ(channels[1]->catchupMode, CatchupMode::none);
    EXPECT_EQ(channels[0]->key.text(), "x:1");
    ASSERT_TRUE(channels[0]->addedAt);
    EXPECT_EQ(storedMicros(*channels[0]->addedAt), 1700000000000000);
    EXPECT_FALSE(channels[1]->addedAt);

    // The second movie's info can't be parsed, so the movie is listed without it.
    exec("INSERT INTO movies (id, playlist_id, key, name, info_json, gen) VALUES (1, 7, 'x:1', 'M', "
         "'{\"plot\":\"p\"}', 1), (2, 7, 'x:2', 'N', 'broken', 1)");
    const auto movies = first(repo.watchMovies(P, -1, {}));
    ASSERT_EQ(movies.size(), 2u);
    ASSERT_TRUE(movies[0]->info);
    EXPECT_EQ(movies[0]->info->plot, QString("p"));
    EXPECT_FALSE(movies[1]->info);
}

TEST_F(CatalogReads, StoredCatchupFieldsGiveTheReplayAddress)
{
    // What the M3U import stored (template, correction, headers after "|")
    // is what the replay address is built from after a read.
    exec("INSERT INTO channels (id, playlist_id, key, name, url, headers_json, kodi_props_json, catchup_mode, "
         "catchup_days, catchup_source, catchup_correction_h, gen) VALUES (1, 7, 'x:1', 'One', "
         "'http://h/1.m3u8|User-Agent=Box', '{}', '{}', 'append', 2, '&s=${start}&d={duration:60}', 1.5, 1), "
         "(2, 7, 'x:2', 'Two', 'http://h/2', '{}', '{}', 'vod', 2, 'file:///etc/{utc}', NULL, 1)");
    const auto channels = first(repo.watchChannels(P, {}));
    ASSERT_EQ(channels.size(), 2u);
    // The programme runs for one hour and now is two hours after its start, so it ended an hour
    // ago and lies well within the two catch-up days.
    const UtcMicros start = UtcMicros(Micros(1'710'018'300'000'000));
    const Programme p({.startUtc = start, .stopUtc = start + Micros(3'600'000'000), .title = "News"});
    const UtcMicros now = start + Micros(7'200'000'000);
    ASSERT_FALSE(replayIssueOf(channels[0], p, now));

    const ReplaySource source{.channel = channels[0]};
    // The correction survives the read, yet the address below carries the plain start time.
    EXPECT_EQ(source.correctionHours(), 1.5);
    const std::optional<ReplayUrl> url = source.replayUrlAt(now, p, start);
    ASSERT_TRUE(url);
    // The template is put before the "|" so that the header suffix stays last, and its leading &
    // becomes ? because the address had no query. {duration:60} divides the 3600 seconds by 60,
    // which gives 60, and ${start} is the start in seconds.
    EXPECT_EQ(url->url, "http://h/1.m3u8?s=1710018300&d=60|User-Agent=Box");
    // The second channel's template is a file: address, for which no replay address is given.
    EXPECT_FALSE(ReplaySource{.channel = channels[1]}.replayUrlAt(now, p, start));
}

// Uses one subscription throughout, so the change from the fallback to the real recent list has to
// arrive as a second value.
TEST_F(CatalogReads, RecentRowFallsBackToProviderOrderUntilAdditionTimesCome)
{
    for (int i = 1; i <= 60; ++i)
        exec("INSERT INTO movies (id, playlist_id, key, name, gen) VALUES (?, 7, ?, 'm', 1)",
             {qint64(i), QString("x:%1").arg(i)});
    auto log = startCollecting(repo.watchRecentMoviesOrFirst(P, {}));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    // 60 movies are stored, so this also shows that the row is cut at 50.
    EXPECT_EQ(log->values[0].size(), 50u);
    EXPECT_EQ(log->values[0].front()->id, 1);
    // The plain recent list has nothing.
    EXPECT_TRUE(first(repo.watchRecentMovies(P, {})).empty());

    // These rows belong to generation 2 and stay invisible until the flip below.
    exec("INSERT INTO movies (id, playlist_id, key, name, added_at, gen) VALUES (100, 7, 'x:100', 'new', 5, 2), "
         "(101, 7, 'x:101', 'newer', 9, 2)");
    setCurrent("movie", 2);
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    // Newest first: addition time 9 before 5. The 60 movies of generation 1 are still stored but
    // no longer current.
    EXPECT_EQ(ids(log->values[1]), "101,100");
}

TEST_F(CatalogReads, AFlipDuringReadsNeverGivesACutListAndEndsWithTheNewOne)
{
    constexpr qint64 n = 12'000; // more than two deletion passes
    // The generation is part of the key, so the first movie of generation 2 is x:2-1.
    auto fill = [&](qint64 gen) {
        exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) INSERT INTO movies "
             "(playlist_id, key, name, gen) SELECT 7, 'x:' || ? || '-' || i, 'm', ? FROM s",
             {n, gen, gen});
    };
    fill(1);
    auto log = startCollecting(repo.watchMovies(P, -1, {}));
    // The first list must have arrived before the flips begin, so that the watch is already
    // running when they come.
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    SectionsDao sections(db);
    // The counter has to match the numbers beginGeneration hands out, because the wait below looks
    // for generation 4.
    for (qint64 gen = 2; gen <= 4; ++gen) {
        const qint64 next = runTask(sections.beginGeneration(P, Section::movie));
        fill(next);
        // Filling comes before the flip, so a reader can't see a half-filled generation, and
        // deletion comes after it, when the old rows are no longer current.
        runTask(sections.flipSection(P, Section::movie, next, UtcMicros(std::chrono::microseconds(gen))));
        runTask(sections.deleteOlderGenerations(P, Section::movie));
    }
    // Waits for the last generation, not for a number of lists, since a watch may skip generations
    // that passed quickly.
    ASSERT_TRUE(waitUntil([&] { return !log->values.empty() && log->values.back().front()->gen == 4; }));
    for (const auto &list : log->values) {
        // Fewer rows would mean that a deletion cut into the read, and different generations at
        // the two ends would mean that a flip did.
        ASSERT_EQ(qint64(list.size()), n);
        EXPECT_EQ(list.front()->gen, list.back()->gen);
    }
    EXPECT_EQ(log->error, nullptr);
}

TEST_F(CatalogReads, AReadDoesNotWaitForABusyWriter)
{
    exec("INSERT INTO movies (id, playlist_id, key, name, gen) VALUES (1, 7, 'x:1', 'm', 1)");
    // Opening the reader beforehand keeps that work out of the read that is tested against the
    // busy writer.
    first(repo.watchMovies(P, -1, {})); // the reader is open
    // The writer holds its transaction until the read is done (or, should
    // the read wait for it, until the cap): the order shows whether it did.
    std::atomic<bool> writing{false}, writerDone{false}, readDone{false};
    auto hold = db.transaction([&](SqlConnection &c) {
        c.executeWrite("INSERT INTO movies (playlist_id, key, name, gen) VALUES (7, 'x:2', 'm', 2)");
        writing = true;
        // The cap is 6000 waits of 10 ms, about one minute. A read that did block would then end
        // in a failed check instead of a deadlock.
        for (int i = 0; i < 6000 && !readDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        writerDone = true;
    });
    // The lambda captures nothing and takes the task by value, so the coroutine frame owns it
    // after the lambda itself is gone.
    auto holding = [](QCoro::Task<void> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(hold));
    // The flag is set after the insert, so from here on the writer surely holds its transaction.
    ASSERT_TRUE(waitUntil([&] { return writing.load(); }));
    const auto movies = first(repo.watchMovies(P, -1, {}));
    // Must be checked before readDone is set, because after that the writer is free to finish.
    EXPECT_FALSE(writerDone.load());
    readDone = true;
    EXPECT_EQ(ids(movies), "1");
    // Waits for the writer to end before the test returns, as its job refers to the local flags.
    runTask(std::move(holding));
    EXPECT_TRUE(writerDone.load());
}

// After a large write and a whole read, both workers' connections hold
// many pages in their caches; once each has rested, it gives them back (the
// program at rest after a sync held them for as long as it ran), and the
// next read answers as before.
TEST_F(CatalogReads, RestingWorkersGiveTheirPageCachesBack)
{
    // Runs as a job on the worker of the given database, so it reads that connection's own page
    // cache. Asking also counts as work and interrupts a rest.
    const auto cacheUsed = [](CatalogDatabase &d) {
        return runTask(d.run([](SqlConnection &c) {
            int used = 0, highest = 0;
            sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
            return used;
        }));
    };
    // SQLite counts this memory for the whole process, so later figures are taken relative to this
    // one.
    const sqlite3_int64 before = sqlite3_memory_used();
    // Each name has 200 digits, so the names alone take 40,000 × 200 = 8,000,000 bytes, well above
    // the 4,194,304 of kFilled.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) INSERT INTO movies (id, "
         "playlist_id, key, name, gen) SELECT i, 7, 'x:' || i, printf('%0200d', i), 1 FROM n");
    ASSERT_EQ(first(repo.watchMovies(P, -1, {})).size(), 40000u);
    constexpr int kFilled = 4 * 1024 * 1024;
    EXPECT_GT(cacheUsed(db), kFilled);
    EXPECT_GT(cacheUsed(*reader), kFilled);
    const sqlite3_int64 held = sqlite3_memory_used() - before;
    // Both caches together must exceed the mark twice over, or the fall measured below would prove
    // little.
    ASSERT_GT(held, 2 * kFilled);

    // No job meanwhile: SQLite's own count of the memory it holds falls.
    EXPECT_TRUE(waitUntil([&] { return sqlite3_memory_used() - before < held / 4; }, std::chrono::seconds(60)));
    // The caches are asked only after the wait, since asking earlier would have kept the workers
    // from resting.
    EXPECT_LT(cacheUsed(db), kFilled / 4);
    EXPECT_LT(cacheUsed(*reader), kFilled / 4);
    EXPECT_EQ(first(repo.watchMovies(P, -1, {})).size(), 40000u);
}

// A channel watch hands its list over and keeps no copy while it waits for
// the next change: once its follower lets the list go, the heap has it
// back (the watch held a second copy of every channel before).
TEST_F(CatalogReads, AWatchKeepsNoCopyOfTheListItHandedOver)
{
    if (test::underAddressSanitizer())
        GTEST_SKIP() << "AddressSanitizer's allocator does not count its blocks in malloc's figures";
    // Name and address take over 500 characters per channel, so a copy of the list stands out
    // clearly from other heap use.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO channels (id, "
         "playlist_id, key, name, name_norm, url, gen) SELECT i, 7, 'x:' || i, printf('%0300d', i), 'n', "
         "printf('http://h/%0200d', i), 1 FROM n");
    // The heap without SQLite's own memory (its page caches grow with the read).
    const auto heap = [] { return qint64(mallinfo2().uordblks) - qint64(sqlite3_memory_used()); };
    const qint64 before = heap();
    auto log = startCollecting(repo.watchChannels(P, {}));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    ASSERT_EQ(log->values.front().size(), 20000u);
    const qint64 held = heap() - before;
    ASSERT_GT(held, 20000 * 500) << "the follower's list";
    // Only the received lists are dropped. The log stays, and with it the subscription, so the
    // watch is still waiting while the heap is measured.
    log->values.clear();
    log->values.shrink_to_fit();
    // If the watch kept a second copy, held would cover two lists and about half of it would
    // remain, well above a quarter.
    EXPECT_LT(heap() - before, held / 4) << "nothing of the list is held while the watch waits";
}

// The kind's own text has the prefix "RepoErrorKind.", and the exception's text has the bare name
// in brackets. what() returns a C string, so it needs a comparison by content.
TEST(RepoUnavailableText, NamesTheKind)
{
    EXPECT_EQ(RepoUnavailable(RepoErrorKind::notFound).toString(), QString("RepoUnavailable(notFound)"));
    EXPECT_EQ(toString(RepoErrorKind::panel), QString("RepoErrorKind.panel"));
    EXPECT_STREQ(RepoUnavailable(RepoErrorKind::network).what(), "RepoUnavailable(network)");
}

// Failures to get a proper answer, including statuses 502 and 429, count as network. Answers that
// arrive but can't be used count as panel, and so does an exception of an unrelated type. An error
// that is already RepoUnavailable keeps its kind.
TEST(RepoUnavailableText, ProviderFailuresMapToTheKindAScreenShows)
{
    const struct {
        // Exception pointers let one table hold errors of unrelated types without slicing them.
        std::exception_ptr error;
        RepoErrorKind kind;
    } cases[] = {
        {std::make_exception_ptr(XtreamNetworkError(true)), RepoErrorKind::network},
        {std::make_exception_ptr(XtreamTlsError()), RepoErrorKind::network},
        {std::make_exception_ptr(XtreamHttpStatusError(502)), RepoErrorKind::network},
        {std::make_exception_ptr(XtreamRateLimitedError(429, std::nullopt)), RepoErrorKind::network},
        {std::make_exception_ptr(XtreamHtmlPageError()), RepoErrorKind::panel},
        {std::make_exception_ptr(XtreamAuthRejectedError()), RepoErrorKind::panel},
        {std::make_exception_ptr(XtreamEmptyResponseError()), RepoErrorKind::panel},
        {std::make_exception_ptr(XtreamUnexpectedResponseError("not JSON")), RepoErrorKind::panel},
        {std::make_exception_ptr(std::runtime_error("database closed")), RepoErrorKind::panel},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::authBlocked)), RepoErrorKind::authBlocked},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::notFound)), RepoErrorKind::notFound},
    };
    for (const auto &c : cases)
        EXPECT_EQ(repoUnavailableFrom(c.error).kind(), c.kind) << toString(c.kind).toStdString();
    // A cancelled request is never a failure to show.
    EXPECT_THROW(repoUnavailableFrom(std::make_exception_ptr(XtreamCancelledError())), XtreamCancelledError);
}

} // namespace
