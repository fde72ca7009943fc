// Favorites and watch history over a real file: toggles, upserts, the list
// with current items and orphans under parental control, recording and the
// continue-watching rules.

#include "data/history_reads.h"
#include "data/user_reads.h"

#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

// Id of the first playlist that SetUp inserts. The raw SQL in the tests spells it out as 7, so
// both have to change together.
constexpr qint64 P = 7;

// Members are built in declaration order, and later ones depend on earlier ones: the reader is
// opened from db, and both repositories take db, reader and now. Destruction runs in reverse, so
// the repositories and the reader go before the database they refer to.
struct UserReads : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    qint64 clock = 1'000;
    // Reads clock at each call, so assigning to clock sets the time of the writes that follow.
    // Writes with no assignment in between share a time, which several tests use to check how ties
    // are ordered.
    TimeSource now = [this] { return UtcMicros(std::chrono::microseconds(clock)); };
    FavoritesRepository favorites{db, *reader, now};
    std::shared_ptr<HistoryRepository> history = std::make_shared<HistoryRepository>(db, *reader, now);
    // The recorder gets a function that yields the repository, not the repository itself, so a
    // test can also hand it one that yields null.
    HistoryRecorder recorder{[this] { return history; }};

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream'), (8, 'p8', 'xtream')");
        // Generation 1 is current for each section of playlist 7. Catalog rows inserted by the
        // tests carry gen 1 to match; playlist 8 gets no section rows.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (7, 'live', 1, 1), "
             "(7, 'movie', 1, 1), (7, 'series', 1, 1)");
    }
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
    // Turns each row into one string, cells joined by '|' and SQL NULL written as NULL, so a
    // single comparison checks both the values and the number of rows. It queries db, the
    // connection that writes, and so does not have to wait for the reader.
    QStringList lines(const QString &sql)
    {
        QStringList out;
        for (const ResultRow &row : runTask(db.execute(sql)).rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << (row.at(i).isNull() ? QString("NULL") : row.at(i).toText());
            out << cells.join('|');
        }
        return out;
    }
    // Returns the first value a watch delivers. An error from the watch is rethrown so that the
    // test shows the cause; a watch that ends or times out without a value gives an empty vector,
    // and a timeout also marks the test as failed.
    template <typename T>
    std::vector<T> first(QCoro::AsyncGenerator<std::vector<T>> gen)
    {
        auto log = startCollecting(std::move(gen));
        EXPECT_TRUE(waitUntil([&] { return !log->values.empty() || log->ended; }));
        if (log->error)
            std::rethrow_exception(log->error);
        return log->values.empty() ? std::vector<T>{} : log->values.front();
    }
};

TEST_F(UserReads, ToggleAddsThenRemovesAndUpsertKeepsIdAndTime)
{
    // The result of toggle is the new state: true when the item was added, false when it was
    // removed.
    EXPECT_TRUE(runTask(favorites.toggle(QString("i.png"), "x:1", "One", P, Section::live)));
    EXPECT_EQ(lines("SELECT id, item_key, name, image, added_at FROM favorites"), QStringList{"1|x:1|One|i.png|1000"});
    EXPECT_TRUE(runTask(favorites.isFavorite(P, Section::live, "x:1")));
    EXPECT_FALSE(runTask(favorites.toggle(QString("i.png"), "x:1", "One", P, Section::live)));
    EXPECT_TRUE(lines("SELECT id FROM favorites").isEmpty());
    EXPECT_FALSE(runTask(favorites.isFavorite(P, Section::live, "x:1")));

    runTask(favorites.add(QString("a.png"), "x:2", "Two", P, Section::movie));
    const QString id = lines("SELECT id FROM favorites").value(0);
    // Moving the clock before the second add would expose a rewritten time. The row keeps its id
    // and added_at of 1000, while the name is replaced and the image becomes NULL because none was
    // passed.
    clock = 5'000;
    runTask(favorites.add(std::nullopt, "x:2", "Two again", P, Section::movie));
    EXPECT_EQ(lines("SELECT id, name, image, added_at FROM favorites"), QStringList{id + "|Two again|NULL|1000"});
    EXPECT_TRUE(runTask(favorites.remove(P, Section::movie, "x:2")));
    // remove tells whether a row was there to delete, so a repeated call gives false.
    EXPECT_FALSE(runTask(favorites.remove(P, Section::movie, "x:2")));
}

TEST_F(UserReads, FavoritesListShowsCurrentItemsOrphansAndHonoursParentalControl)
{
    exec("INSERT INTO categories (id, playlist_id, section, ext_id, first_seen_gen, last_seen_gen) VALUES "
         "(2, 7, 'live', 'two', 1, 1), (4, 7, 'live', 'four', 1, 1)");
    exec("INSERT INTO channels (id, playlist_id, key, name, logo, number, url, gen) VALUES "
         "(10, 7, 'x:1', 'One now', 'one.png', 1, 'http://h/1', 1), (11, 7, 'x:3', 'Three', NULL, 3, 'http://h/3', 1)");
    // Only x:3 is put in a category, number 4. x:1 stays without one, which matters for the
    // exclusion check below.
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (11, 4, 1, 0)");
    // x:2 was dropped by a refresh; x:1 and x:2 were added in the same microsecond.
    runTask(favorites.add(QString("old.png"), "x:1", "One", P, Section::live));
    runTask(favorites.add(QString("two.png"), "x:2", "Two", P, Section::live));
    clock = 2'000;
    runTask(favorites.add(std::nullopt, "x:3", "Three", P, Section::live));
    // Belongs to playlist 8 and must not appear in any list read for P.
    runTask(favorites.add(std::nullopt, "x:9", "Other", 8, Section::live));

    const auto off = first(favorites.watchList(P, Section::live, {}));
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[0].itemKey, "x:3");
    EXPECT_EQ(off[1].itemKey, "x:2"); // same time: newest id first
    EXPECT_TRUE(off[1].isOrphan);
    EXPECT_EQ(off[1].fallbackName, "Two");
    EXPECT_EQ(off[1].fallbackImage, QString("two.png"));
    EXPECT_FALSE(off[1].curName);
    EXPECT_EQ(off[2].itemKey, "x:1");
    EXPECT_FALSE(off[2].isOrphan);
    // The name and image come from the channels row, not from the "One" and "old.png" saved with
    // the favorite.
    EXPECT_EQ(off[2].curName, QString("One now"));
    EXPECT_EQ(off[2].curImage, QString("one.png"));
    EXPECT_EQ(off[2].number, 1);

    // With the control on, the orphan x:2 disappears even though no category is excluded, leaving
    // x:3 and x:1.
    const auto on = first(favorites.watchList(P, Section::live, {true, {}}));
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].itemKey, "x:3");
    // Excluding category 4 removes x:3. x:1 has no category and stays.
    const auto excluded = first(favorites.watchList(P, Section::live, {true, {4, 2}}));
    ASSERT_EQ(excluded.size(), 1u);
    EXPECT_EQ(excluded[0].itemKey, "x:1");
    // The ids are given as 4, 2 but appear in ascending order in the SQL text.
    EXPECT_TRUE(favoriteListSql(Section::live, {true, {4, 2}}).contains("IN (2, 4)"));

    // A limit of 2 keeps x:3 and x:2 out of three favorites. The orphan x:2 still takes a place,
    // but without a channel key.
    const auto home = first(favorites.watchChannels(2, P, {}));
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(home[0].channelName, QString("Three"));
    EXPECT_FALSE(home[1].channelKey);
}

TEST_F(UserReads, FavoritesListFollowsWrites)
{
    auto log = startCollecting(favorites.watchList(P, Section::movie, {}));
    // The first list has to arrive before the write. Otherwise the first query could already see
    // x:5, and the empty list would never be delivered.
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_TRUE(log->values[0].empty());
    runTask(favorites.add(std::nullopt, "x:5", "Five", P, Section::movie));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ(log->values[1].at(0).itemKey, "x:5");
    EXPECT_TRUE(log->values[1].at(0).isOrphan);
}

// Builds an item of playlist P with a title derived from its key, such as "T x:1". Fields not set
// here keep the defaults of PlayableMedia::Data.
PlayableMedia media(MediaKind kind, const QString &key, std::optional<QString> seriesKey = {})
{
    PlayableMedia::Data d;
    d.kind = kind;
    d.playlistId = P;
    d.itemKey = parseItemKey(key);
    d.title = "T " + key;
    d.seriesKey = seriesKey;
    return PlayableMedia(std::move(d));
}

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST_F(UserReads, RecordingStoresPositionsAndNeverFailsTowardsThePlayer)
{
    // The duration comes before the position. A position of -3 s is stored as 0, and 90 minutes
    // become 5400000 ms.
    EXPECT_TRUE(runTask(recorder.recordProgress(media(MediaKind::movie, "x:1"), minutes(90), seconds(-3))));
    // A negative duration counts as unknown and is stored as NULL, while the position of 4 s is
    // kept as 4000 ms.
    EXPECT_TRUE(runTask(recorder.recordProgress(media(MediaKind::movie, "x:2"), milliseconds(-5), seconds(4))));
    EXPECT_EQ(lines("SELECT item_key, position_ms, duration_ms FROM history ORDER BY id"),
              (QStringList{"x:1|0|5400000", "x:2|4000|NULL"}));
    // A live item through the progress path writes nothing.
    EXPECT_FALSE(runTask(recorder.recordProgress(media(MediaKind::live, "x:3"), {}, seconds(5))));
    EXPECT_EQ(lines("SELECT COUNT(*) FROM history"), QStringList{"2"});
    // The repository throws when a live item comes with a time value; the recorder answered the
    // same kind of call with false above.
    EXPECT_THROW(runTask(history->record({}, {}, "x:3", "n", P, seconds(1), {}, MediaKind::live)), DatabaseError);
    EXPECT_TRUE(runTask(recorder.recordLive(media(MediaKind::live, "x:3"))));
    EXPECT_EQ(lines("SELECT position_ms, duration_ms FROM history WHERE type = 'live'"), QStringList{"NULL|NULL"});
    clock = 2'000;
    EXPECT_TRUE(runTask(recorder.recordLive(media(MediaKind::live, "x:4"))));
    clock = 3'000;
    EXPECT_TRUE(runTask(recorder.recordLive(media(MediaKind::live, "x:5"))));
    // Three live rows exist, at times 1000, 2000 and 3000. Called without a count, recentChannels
    // returns the two newest, so x:3 is left out.
    const auto recent = runTask(history->recentChannels(P));
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].itemKey, "x:5");
    EXPECT_EQ(recent[1].itemKey, "x:4");
    const auto found = runTask(recorder.lookup(P, MediaKind::movie, "x:2"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->positionMs, 4000);
    EXPECT_FALSE(runTask(recorder.lookup(P, MediaKind::movie, "x:9")));

    // x:1 does have a stored row, but this recorder has no repository to ask, so it answers every
    // call here with false or an empty result.
    DisabledHistoryRecorder disabled;
    EXPECT_FALSE(runTask(disabled.recordProgress(media(MediaKind::movie, "x:1"), {}, seconds(1))));
    EXPECT_FALSE(runTask(disabled.recordLive(media(MediaKind::live, "x:3"))));
    EXPECT_FALSE(runTask(disabled.lookup(P, MediaKind::movie, "x:1")));
    // A null repository makes the recorder return false instead of failing.
    HistoryRecorder closed{[] { return std::shared_ptr<HistoryRepository>(); }};
    EXPECT_FALSE(runTask(closed.recordLive(media(MediaKind::live, "x:3"))));
}

TEST_F(UserReads, TheFiveHundredAndFirstItemTrimsOnlyThatPlaylistsOldest)
{
    // This row is older than all rows of playlist 7 and even shares the key x:1, so a trim that
    // ignored the playlist would delete it first.
    exec("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (8, 'movie', 'x:1', 'o', 1)");
    // Fills playlist 7 with exactly 500 rows at the same time 10, inserted in the order x:1 to
    // x:500, so only the id can decide which one is oldest.
    exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 500) INSERT INTO history "
         "(playlist_id, type, item_key, name, watched_at) SELECT 7, 'movie', 'x:' || i, 'm', 10 FROM s");
    clock = 20;
    runTask(history->record({}, {}, "x:new", "n", P, seconds(1), {}, MediaKind::movie));
    // The comparison yields 0 or 1 in SQLite, so the sum counts the rows with key x:1. Recording
    // made 501 rows, one was trimmed, and 0 shows that it was x:1.
    EXPECT_EQ(lines("SELECT COUNT(*), SUM(item_key = 'x:1') FROM history WHERE playlist_id = 7"),
              QStringList{"500|0"}); // equal times: the lowest id went
    EXPECT_EQ(lines("SELECT COUNT(*) FROM history WHERE playlist_id = 8"), QStringList{"1"});
}

TEST_F(UserReads, ContinueWatchingKeepsUnfinishedItemsAndTheNewestEpisodeOfASeries)
{
    // Inserts directly, bypassing the repository, so that position, duration and time are exactly
    // as given. The key also serves as the name.
    auto put = [&](const QString &type, const QString &key, std::optional<QString> series, qint64 pos,
                   std::optional<qint64> dur, qint64 at) {
        exec("INSERT INTO history (playlist_id, type, item_key, series_key, name, position_ms, duration_ms, "
             "watched_at) VALUES (7, ?, ?, ?, ?, ?, ?, ?)",
             {type, key, series, key, pos, dur, at});
    };
    put("movie", "x:95", {}, 95, 100, 10);      // exactly 95 %: still listed
    put("movie", "x:over", {}, 9501, 10000, 9); // one millisecond further: finished
    put("movie", "x:94", {}, 9499, 10000, 11);  // just below
    put("movie", "x:0", {}, 0, 100, 12);        // never started
    put("movie", "x:nd", {}, 10000, {}, 13);    // 10 s, no duration
    put("episode", "x:e2", QString("g:s"), 10, 100, 14);
    put("episode", "x:e3", QString("g:s"), 99, 100, 15); // newest episode finished: series hidden
    put("episode", "x:f1", QString("g:t"), 10, 100, 16);
    put("live", "x:l", {}, 0, {}, 17);
    // Opens a new watch on each call and so reads the present state. The limit of 10 is above the
    // number of rows put in, so a missing key was filtered out and not cut off.
    auto keys = [&](const ParentalFilter &f) {
        QStringList out;
        for (const auto &e : first(history->watchContinueWatching(10, P, f)))
            out << e.itemKey;
        return out;
    };
    // Newest first by watched_at: 16, 13, 11, 10. The unfinished x:e2 does not stand in for the
    // finished x:e3, and the live row never qualifies.
    EXPECT_EQ(keys({}), (QStringList{"x:f1", "x:nd", "x:94", "x:95"}));

    runTask(history->hideFromContinueWatching(P, MediaKind::movie, "x:nd"));
    EXPECT_EQ(keys({}), (QStringList{"x:f1", "x:94", "x:95"}));
    clock = 100;
    // Recording a hidden item makes it visible again, and its new time of 100 puts it at the
    // front.
    runTask(history->record({}, {}, "x:nd", "n", P, seconds(20), {}, MediaKind::movie));
    EXPECT_EQ(keys({}), (QStringList{"x:nd", "x:f1", "x:94", "x:95"}));

    // With parental control on, items no longer in the catalog go, and so do excluded categories.
    exec("INSERT INTO categories (id, playlist_id, section, ext_id, first_seen_gen, last_seen_gen) VALUES "
         "(3, 7, 'movie', 'c', 1, 1)");
    // x:94 is in category 3, x:nd is in the catalog without a category, and x:95 has no row at
    // all.
    exec("INSERT INTO movies (playlist_id, key, name, category_id, gen) VALUES (7, 'x:94', 'M', 3, 1), "
         "(7, 'x:nd', 'N', NULL, 1)");
    // The episode x:f1 is kept through its series: only g:t is added here, no row for the episode
    // itself.
    exec("INSERT INTO series (playlist_id, key, name, gen) VALUES (7, 'g:t', 'S', 1)");
    EXPECT_EQ(keys({true, {}}), (QStringList{"x:nd", "x:f1", "x:94"}));
    EXPECT_EQ(keys({true, {3}}), (QStringList{"x:nd", "x:f1"}));
    const auto rows = first(history->watchContinueWatching(1, P, {}));
    ASSERT_EQ(rows.size(), 1u);
    // The title comes from the movies row, "N", and not from the "n" recorded in the history.
    EXPECT_EQ(rows[0].movieName, QString("N"));
}

TEST_F(UserReads, ProgressReadsMapStoredValues)
{
    // Covers values that need mapping: a negative position and a zero duration for x:e1, normal
    // ones for x:e2, and a movie that must not show up among the episodes.
    exec("INSERT INTO history (playlist_id, type, item_key, series_key, name, position_ms, duration_ms, watched_at) "
         "VALUES (7, 'episode', 'x:e1', 'g:s', 'e', -5, 0, 3), (7, 'episode', 'x:e2', 'g:s', 'e', 7, 9, 4), "
         "(7, 'movie', 'x:m', NULL, 'm', 50, 100, 5)");
    auto log = startCollecting(history->watchEpisodeProgress(P, "g:s"));
    ASSERT_TRUE(waitUntil([&] { return !log->values.empty(); }));
    const auto &map = log->values[0];
    EXPECT_EQ(map.size(), 2);
    // The stored -5 is read as position 0, and a stored duration of 0 means no duration.
    EXPECT_EQ(map.value("x:e1").position, Micros(0));
    EXPECT_FALSE(map.value("x:e1").duration);
    // The table holds milliseconds and the result microseconds: 9 becomes 9000.
    EXPECT_EQ(map.value("x:e2").duration, std::optional<Micros>(Micros(9000)));
    const auto movie = runTask(history->entry(P, MediaKind::movie, "x:m"));
    ASSERT_TRUE(movie);
    // The first 40 characters end right after the position, so later fields can change without
    // touching this test. The id is 3 because the movie was the third row inserted.
    EXPECT_EQ(movie->toString().left(40), QString("HistoryEntry(3, movie/x:m, position: 50,"));
}

} // namespace

namespace {

// Waits until every watch of the reader has caught up with the changes made
// so far, then tells whether the log holds exactly `n` values.
template <typename T>
bool settlesAt(const CatalogDatabase &reader, const std::shared_ptr<WatchLog<T>> &log, size_t n)
{
    // Waiting for the watches to settle is what lets a test claim that nothing more was delivered.
    // A watch that has ended stops the wait too, and its count is still compared; a timeout gives
    // false.
    if (!waitUntil([&] { return reader.watchesSettled() || log->ended; }))
        return false;
    return log->values.size() == n;
}

TEST_F(UserReads, LiveFavoriteKeysComeOnlyWhenTheSetChangesAndItemsComeNewestFirst)
{
    auto keys = startCollecting(favorites.watchLiveFavoriteKeys(P));
    auto items = startCollecting(favorites.watchFavoriteItems(P, Section::live));
    ASSERT_TRUE(settlesAt(*reader, keys, 1));
    EXPECT_TRUE(keys->values.back().isEmpty());

    runTask(favorites.add(std::nullopt, "x:1", "One", P, Section::live));
    runTask(favorites.add(std::nullopt, "x:2", "Two", P, Section::live)); // same added_at as x:1
    // The two adds may arrive as one value or as two, so the wait looks at the content of the last
    // set and not at the number of values.
    ASSERT_TRUE(waitUntil([&] { return keys->values.back().size() == 2; }));
    runTask(favorites.add(std::nullopt, "m:1", "Film", P, Section::movie)); // the live set is unchanged
    runTask(favorites.add(std::nullopt, "x:9", "Other", 8, Section::live));
    // The count is taken before the wait begins, so this fails if the movie or the favorite of
    // playlist 8 causes another value.
    ASSERT_TRUE(settlesAt(*reader, keys, keys->values.size()));
    EXPECT_EQ(keys->values.back(), (QSet<QString>{"x:1", "x:2"}));
    const size_t before = keys->values.size();
    EXPECT_TRUE(settlesAt(*reader, keys, before));

    ASSERT_TRUE(waitUntil([&] { return !items->values.empty() && items->values.back().size() == 2; }));
    QStringList order;
    for (const FavoriteEntry &e : items->values.back())
        order << e.itemKey;
    EXPECT_EQ(order, (QStringList{"x:2", "x:1"})); // equal added_at: the higher id first
}

TEST_F(UserReads, SectionCategoriesComeAgainOnlyWhenTheyChange)
{
    // Uses the id as ext_id too; the list is expected in the order of user_order.
    auto category = [this](qint64 id, qint64 playlist, qint64 order) {
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, user_order, first_seen_gen, last_seen_gen) "
             "VALUES (?, ?, 'live', ?, ?, 1, 1)",
             {id, playlist, QString::number(id), order});
    };
    category(1, P, 2);
    category(2, P, 1);
    CatalogRepository repo(*reader);
    auto log = startCollecting(repo.watchCategories(P, Section::live));
    ASSERT_TRUE(settlesAt(*reader, log, 1));
    auto ids = [&] {
        QList<qint64> out;
        for (const Category &c : log->values.back())
            out << c->id;
        return out;
    };
    EXPECT_EQ(ids(), (QList<qint64>{2, 1}));

    category(3, 8, 0); // another playlist: the query runs again, nothing new comes
    EXPECT_TRUE(settlesAt(*reader, log, 1));
    // Moves category 2 from position 1 to 5, behind category 1 at 2, so the order turns from 2, 1
    // into 1, 2.
    exec("UPDATE categories SET user_order = 5 WHERE id = 2");
    ASSERT_TRUE(settlesAt(*reader, log, 2));
    EXPECT_EQ(ids(), (QList<qint64>{1, 2}));
}

} // namespace

TEST_F(UserReads, RecentLiveHistoryWatchHoldsTheTwentyNewestLiveRows)
{
    // 25 live rows of this playlist, a movie and another playlist's live row
    // in between; equal times put the higher id first.
    exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 25) INSERT INTO history "
         "(playlist_id, type, item_key, name, watched_at) SELECT 7, 'live', 'x:' || i, 'c', 100 + i / 2 FROM s");
    // Both rows are newer than all live rows of P and would lead the list if the type or the
    // playlist were not checked.
    exec("INSERT INTO history (playlist_id, type, item_key, name, watched_at) VALUES (7, 'movie', 'm:1', 'm', 999), "
         "(8, 'live', 'x:99', 'o', 999)");
    auto log = startCollecting(history->watchRecentLive(P));
    ASSERT_TRUE(settlesAt(*reader, log, 1));
    auto keys = [&] {
        QStringList out;
        for (const HistoryEntry &e : log->values.back())
            out << e.itemKey;
        return out;
    };
    ASSERT_EQ(log->values.back().size(), 20u);
    EXPECT_EQ(keys().mid(0, 4), (QStringList{"x:25", "x:24", "x:23", "x:22"})); // 24 and 25 tie at 112
    // Twenty rows counted down from 25 end at 6.
    EXPECT_EQ(keys().last(), "x:6");

    clock = 5'000;
    // x:3 was outside the twenty. Its new time puts it first, followed by x:25 down to x:7, so x:6
    // drops out.
    EXPECT_TRUE(runTask(recorder.recordLive(media(MediaKind::live, "x:3"))));
    ASSERT_TRUE(waitUntil([&] { return keys().first() == "x:3"; }));
    EXPECT_EQ(keys().last(), "x:7");
    // A movie changes the table but not the list: nothing new comes.
    const size_t before = log->values.size();
    runTask(history->record({}, {}, "m:2", "n", P, std::chrono::seconds(1), {}, MediaKind::movie));
    EXPECT_TRUE(settlesAt(*reader, log, before));
}

TEST_F(UserReads, IsFavoriteWatchFollowsOneItemOfOneSection)
{
    auto flag = startCollecting(favorites.watchIsFavorite(P, Section::movie, "x:5"));
    ASSERT_TRUE(settlesAt(*reader, flag, 1));
    EXPECT_EQ(flag->values, std::vector<bool>{false});

    // Each of these three writes differs from the watched favorite in exactly one part: section,
    // playlist or key.
    runTask(favorites.add(std::nullopt, "x:5", "Five", P, Section::live));  // another section
    runTask(favorites.add(std::nullopt, "x:5", "Five", 8, Section::movie)); // another playlist
    runTask(favorites.add(std::nullopt, "x:6", "Six", P, Section::movie));  // another item
    ASSERT_TRUE(settlesAt(*reader, flag, 1)) << "only changes of the flag are delivered";

    EXPECT_TRUE(runTask(favorites.toggle(std::nullopt, "x:5", "Five", P, Section::movie)));
    // The added state has to be delivered before the next toggle. Otherwise one query could see
    // only the final false, and no change would be reported.
    ASSERT_TRUE(waitUntil([&] { return flag->values.size() == 2; }));
    EXPECT_FALSE(runTask(favorites.toggle(std::nullopt, "x:5", "Five", P, Section::movie)));
    ASSERT_TRUE(waitUntil([&] { return flag->values.size() == 3; }));
    EXPECT_EQ(flag->values, (std::vector<bool>{false, true, false}));
}
