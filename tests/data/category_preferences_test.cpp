// The user's category order and hidden flags on a real file: moves, resets,
// the order write and the guide marked stale when a live category shows again.

#include "data/category_preferences.h"

#include "data/catalog_dao.h"
#include "data/settings_dao.h"
#include "frame/settings/settings_store.h"
#include "support/db_support.h"

using namespace torvel;
using namespace torvel::test;

namespace {

TEST(ApplyCategoryMove, MovesWithinTheList)
{
    const QList<qint64> ids{1, 2, 3, 4, 5};
    struct Case {
        qint64 id;
        CategoryMove move;
        QList<qint64> expected;
    } cases[] = {
        {1, CategoryMove::up, {1, 2, 3, 4, 5}},  {5, CategoryMove::down, {1, 2, 3, 4, 5}},
        {2, CategoryMove::top, {2, 1, 3, 4, 5}}, {2, CategoryMove::bottom, {1, 3, 4, 5, 2}},
        {3, CategoryMove::up, {1, 3, 2, 4, 5}},  {3, CategoryMove::down, {1, 2, 4, 3, 5}},
        {9, CategoryMove::top, {1, 2, 3, 4, 5}}, {1, CategoryMove::top, {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyCategoryMove(ids, c.id, c.move), c.expected) << c.id << " " << int(c.move);
    EXPECT_EQ(applyCategoryMove({1, 2, 1, 3}, 3, CategoryMove::top), (QList<qint64>{3, 1, 2}));
}

struct CategoryPrefs : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    std::shared_ptr<SettingsDao> table = std::make_shared<SettingsDao>(db);
    SettingsStore store{table};
    CategoryPreferences prefs{db, store};

    void SetUp() override
    {
        runTask(store.load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream')");
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (7, 'live', 2, 2), "
             "(7, 'movie', 2, 2)");
        // Five visible categories in provider order 1..5 (4 and 5 tie), and an older one.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen) VALUES (1, 7, 'live', 'a', 0, 0, 0, 1, 2), (2, 7, 'live', 'b', 1, 1, 0, "
             "1, 2), (3, 7, 'live', 'c', 2, 2, 1, 1, 2), (4, 7, 'live', 'd', 3, 3, 0, 2, 2), (5, 7, 'live', 'e', 3, "
             "4, 0, 2, 2), (6, 7, 'live', 'old', 0, 5, 0, 1, 1), (7, 7, 'movie', 'm', 0, 0, 1, 1, 2)");
    }
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db.execute(sql, std::move(args))); }
    QString order(const QString &section = "live")
    {
        QStringList out;
        for (const ResultRow &r : runTask(db.execute("SELECT id, user_order FROM categories WHERE section = ? ORDER BY "
                                                     "user_order, id",
                                                     {section}))
                                      .rows)
            out << r.at(0).toText() + ":" + r.at(1).toText();
        return out.join(' ');
    }
    Category category(qint64 id, Section s)
    {
        Category::Data d;
        d.id = id;
        d.playlistId = 7;
        d.section = s;
        return Category(d);
    }
};

TEST_F(CategoryPrefs, MovesWriteTheWholeSectionAndResetRestoresProviderOrder)
{
    EXPECT_FALSE(runTask(prefs.moveCategory(7, Section::live, 1, CategoryMove::up)));
    EXPECT_FALSE(runTask(prefs.moveCategory(7, Section::live, 6, CategoryMove::top))); // not visible
    EXPECT_TRUE(runTask(prefs.moveCategory(7, Section::live, 2, CategoryMove::top)));
    EXPECT_EQ(order(), "2:0 1:1 3:2 4:3 5:4 6:5");
    // Two quick moves one after the other: each sees the one before.
    auto a = prefs.moveCategory(7, Section::live, 5, CategoryMove::up);
    auto b = prefs.moveCategory(7, Section::live, 5, CategoryMove::up);
    EXPECT_TRUE(runTask(std::move(a)));
    EXPECT_TRUE(runTask(std::move(b)));
    EXPECT_EQ(order(), "2:0 1:1 5:2 3:3 4:4 6:5");
    runTask(prefs.resetOrder(7, Section::live));
    EXPECT_EQ(order(), "1:0 2:1 3:2 4:3 5:4 6:5");
    EXPECT_EQ(runTask(db.execute("SELECT hidden FROM categories WHERE id = 3")).rows.at(0).at(0).toInt(), 1);
}

TEST_F(CategoryPrefs, SavedOrdersLeadWithTheGivenIdsOfTheSectionOnly)
{
    // 7 is a movie category; 99 does not exist; 6 is of an older generation.
    const struct {
        QList<qint64> ids;
        QString live;
    } cases[] = {
        {{4, 2}, "4:0 2:1 1:2 3:3 5:4 6:5"},
        {{5, 5, 7, 99, 1}, "5:0 1:1 4:2 2:3 3:4 6:5"},
        {{6}, "6:0 5:1 1:2 4:3 2:4 3:5"},
        {{}, "6:0 5:1 1:2 4:3 2:4 3:5"},
    };
    CatalogDao dao(db);
    for (const auto &c : cases) {
        runTask(dao.saveCategoryOrder(7, Section::live, c.ids));
        EXPECT_EQ(order(), c.live) << c.ids.size();
        EXPECT_EQ(order("movie"), "7:0");
    }
}

TEST_F(CategoryPrefs, ShowingALiveCategoryMarksTheGuideStale)
{
    const auto before = store.read(settings::epgStaleAfterMs);
    runTask(prefs.setHidden(category(1, Section::live), true));
    runTask(prefs.setHidden(category(7, Section::movie), false));
    EXPECT_EQ(store.read(settings::epgStaleAfterMs), before);
    runTask(prefs.setHidden(category(3, Section::live), false));
    EXPECT_NE(store.read(settings::epgStaleAfterMs), before);
    EXPECT_EQ(runTask(db.execute("SELECT id FROM categories WHERE hidden = 1 ORDER BY id")).rows.size(), 1u);
}

} // namespace
