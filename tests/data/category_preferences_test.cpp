// The user's category order and hidden flags on a real file: moves, resets,
// the order write (only the rows that change), a failed operation that does
// not hold up the next, and the guide marked stale when a live category
// shows again.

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
    qint64 scalar(const QString &sql) { return runTask(db.execute(sql)).rows.at(0).at(0).toInt(); }
    // Every later write of user_order leaves a line in `order_writes`; one
    // while `fail_writes` holds 1 aborts its statement.
    void countOrderWrites()
    {
        exec("CREATE TABLE order_writes (id INTEGER)");
        exec("CREATE TABLE fail_writes (on_ INTEGER)");
        exec("INSERT INTO fail_writes VALUES (0)");
        exec("CREATE TRIGGER order_written AFTER UPDATE OF user_order ON categories BEGIN INSERT INTO order_writes "
             "VALUES (NEW.id); END");
        exec("CREATE TRIGGER order_refused BEFORE UPDATE OF user_order ON categories WHEN (SELECT on_ FROM "
             "fail_writes) = 1 BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    }
    qint64 orderWrites() { return scalar("SELECT COUNT(*) FROM order_writes"); }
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
    runTask(prefs.resetToProviderOrder(7, Section::live));
    EXPECT_EQ(order(), "1:0 2:1 3:2 4:3 5:4 6:5");
    EXPECT_EQ(runTask(db.execute("SELECT hidden FROM categories WHERE id = 3")).rows.at(0).at(0).toInt(), 1);
}

// Moves that change nothing write nothing; an invisible id changes nothing.
TEST_F(CategoryPrefs, MovesPastAnEndOrOfAnInvisibleIdWriteNothing)
{
    countOrderWrites();
    const struct {
        qint64 id;
        CategoryMove move;
    } cases[] = {
        {1, CategoryMove::up}, {1, CategoryMove::top}, {5, CategoryMove::down},  {5, CategoryMove::bottom},
        {6, CategoryMove::up}, {6, CategoryMove::top}, {99, CategoryMove::down}, {7, CategoryMove::top},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(runTask(prefs.moveCategory(7, Section::live, c.id, c.move))) << c.id << " " << int(c.move);
        EXPECT_EQ(orderWrites(), 0) << c.id << " " << int(c.move);
    }
    EXPECT_EQ(order(), "1:0 2:1 3:2 4:3 5:4 6:5");
}

// The reset puts the provider's order back (ties by id) over visible rows
// and leaves hidden flags and locks alone; the older row follows.
TEST_F(CategoryPrefs, ResetKeepsHiddenFlagsAndLocks)
{
    exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (7, 'live', 'c', 'C')");
    runTask(CatalogDao(db).saveCategoryOrder(7, Section::live, {6, 5, 3, 4, 2, 1}));
    EXPECT_EQ(order(), "6:0 5:1 3:2 4:3 2:4 1:5");
    runTask(prefs.resetToProviderOrder(7, Section::live));
    EXPECT_EQ(order(), "1:0 2:1 3:2 4:3 5:4 6:5");
    EXPECT_EQ(scalar("SELECT hidden FROM categories WHERE id = 3"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parental_locks WHERE category_ext_id = 'c'"), 1);
}

// A write that fails reaches its caller and leaves the order as it was; the
// operation queued behind it still runs.
TEST_F(CategoryPrefs, AFailedOperationDoesNotHoldUpTheNext)
{
    countOrderWrites();
    exec("UPDATE fail_writes SET on_ = 1");
    auto failing = prefs.moveCategory(7, Section::live, 2, CategoryMove::top);
    auto next = prefs.saveOrder(7, Section::live, {3, 1});
    EXPECT_THROW(runTask(std::move(failing)), std::exception);
    exec("UPDATE fail_writes SET on_ = 0");
    runTask(std::move(next));
    EXPECT_EQ(order(), "3:0 1:1 2:2 4:3 5:4 6:5");
    EXPECT_TRUE(runTask(prefs.moveCategory(7, Section::live, 5, CategoryMove::top)));
    EXPECT_EQ(order(), "5:0 3:1 1:2 2:3 4:4 6:5");
}

// Among 2,000 categories a move one place up rewrites the two rows that swap.
TEST_F(CategoryPrefs, AMoveUpAmongManyCategoriesWritesTwoRows)
{
    exec("DELETE FROM categories");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO categories (id, "
         "playlist_id, section, ext_id, provider_order, user_order, hidden, first_seen_gen, last_seen_gen) SELECT "
         "i, 7, 'live', 'x' || i, i, i - 1, 0, 1, 2 FROM n");
    countOrderWrites();
    EXPECT_TRUE(runTask(prefs.moveCategory(7, Section::live, 1500, CategoryMove::up)));
    EXPECT_EQ(orderWrites(), 2);
    EXPECT_EQ(scalar("SELECT user_order FROM categories WHERE id = 1500"), 1498);
    EXPECT_EQ(scalar("SELECT user_order FROM categories WHERE id = 1499"), 1499);
    runTask(prefs.saveOrder(7, Section::live, {}));
    EXPECT_EQ(orderWrites(), 2) << "the same order again writes nothing";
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
