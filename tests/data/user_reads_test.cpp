// Favorites and watch history over a real file: toggles, upserts, the list
// with current items and orphans under parental control, recording and the
// continue-watching rules.

#include "data/user_reads.h"

#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

constexpr qint64 P = 7;

struct UserReads : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    qint64 clock = 1'000;
    TimeSource now = [this] { return UtcMicros(std::chrono::microseconds(clock)); };
    FavoritesRepository favorites{db, *reader, now};

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream'), (8, 'p8', 'xtream')");
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (7, 'live', 1, 1), "
             "(7, 'movie', 1, 1), (7, 'series', 1, 1)");
    }
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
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
    EXPECT_TRUE(runTask(favorites.toggle(QString("i.png"), "x:1", "One", P, Section::live)));
    EXPECT_EQ(lines("SELECT id, item_key, name, image, added_at FROM favorites"), QStringList{"1|x:1|One|i.png|1000"});
    EXPECT_TRUE(runTask(favorites.isFavorite(P, Section::live, "x:1")));
    EXPECT_FALSE(runTask(favorites.toggle(QString("i.png"), "x:1", "One", P, Section::live)));
    EXPECT_TRUE(lines("SELECT id FROM favorites").isEmpty());
    EXPECT_FALSE(runTask(favorites.isFavorite(P, Section::live, "x:1")));

    runTask(favorites.add(QString("a.png"), "x:2", "Two", P, Section::movie));
    const QString id = lines("SELECT id FROM favorites").value(0);
    clock = 5'000;
    runTask(favorites.add(std::nullopt, "x:2", "Two again", P, Section::movie));
    EXPECT_EQ(lines("SELECT id, name, image, added_at FROM favorites"), QStringList{id + "|Two again|NULL|1000"});
    EXPECT_TRUE(runTask(favorites.remove(P, Section::movie, "x:2")));
    EXPECT_FALSE(runTask(favorites.remove(P, Section::movie, "x:2")));
}

TEST_F(UserReads, FavoritesListShowsCurrentItemsOrphansAndHonoursParentalControl)
{
    exec("INSERT INTO categories (id, playlist_id, section, ext_id, first_seen_gen, last_seen_gen) VALUES "
         "(2, 7, 'live', 'two', 1, 1), (4, 7, 'live', 'four', 1, 1)");
    exec("INSERT INTO channels (id, playlist_id, key, name, logo, number, url, gen) VALUES "
         "(10, 7, 'x:1', 'One now', 'one.png', 1, 'http://h/1', 1), (11, 7, 'x:3', 'Three', NULL, 3, 'http://h/3', 1)");
    exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (11, 4, 1, 0)");
    // x:2 was dropped by a refresh; x:1 and x:2 were added in the same microsecond.
    runTask(favorites.add(QString("old.png"), "x:1", "One", P, Section::live));
    runTask(favorites.add(QString("two.png"), "x:2", "Two", P, Section::live));
    clock = 2'000;
    runTask(favorites.add(std::nullopt, "x:3", "Three", P, Section::live));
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
    EXPECT_EQ(off[2].curName, QString("One now"));
    EXPECT_EQ(off[2].curImage, QString("one.png"));
    EXPECT_EQ(off[2].number, 1);

    const auto on = first(favorites.watchList(P, Section::live, {true, {}}));
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].itemKey, "x:3");
    const auto excluded = first(favorites.watchList(P, Section::live, {true, {4, 2}}));
    ASSERT_EQ(excluded.size(), 1u);
    EXPECT_EQ(excluded[0].itemKey, "x:1");
    EXPECT_TRUE(favoriteListSql(Section::live, {true, {4, 2}}).contains("IN (2, 4)"));

    const auto home = first(favorites.watchChannels(2, P, {}));
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(home[0].channelName, QString("Three"));
    EXPECT_FALSE(home[1].channelKey);
}

TEST_F(UserReads, FavoritesListFollowsWrites)
{
    auto log = startCollecting(favorites.watchList(P, Section::movie, {}));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_TRUE(log->values[0].empty());
    runTask(favorites.add(std::nullopt, "x:5", "Five", P, Section::movie));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ(log->values[1].at(0).itemKey, "x:5");
    EXPECT_TRUE(log->values[1].at(0).isOrphan);
}

} // namespace
