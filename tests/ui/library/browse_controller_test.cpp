// The browse controller over a real database file (its reader worker) of
// 1,000 movies in four categories, favorites with an orphan, and the real
// parental controller with a fake PIN prompt: the route's category, the
// selector in force, Recently added, paging by scroll and by focus, a sort
// change at a deeper limit, favorites with orphans and locked categories,
// the All count, late answers after a new pick, and where tiles and Search
// lead.

#include "ui/library/browse_controller.h"

#include "data/catalog_reads.h"
#include "data/settings_dao.h"
#include "data/user_reads.h"
#include "frame/credential_crypto.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"
#include "ui/focus/watch_list_model.h"

#include "data/support/db_support.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

// Raw role numbers of the tile model. They have to match the model's own numbering, because a
// wrong number would give an empty string here and not a build error.
constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 6;

// Seeds one playlist and drives a fresh controller per `open`. Writes go through `db` while
// catalog reads go through `reader`, so answers arrive later and the tests wait with `settle` or
// `waitUntil` before they look. Navigation is not performed: the `go` and `push` callbacks append
// to `went` and `pushed`, which the tests compare as whole lists.
class BrowseControllerTest : public ::testing::Test {
protected:
    // Declared first so that it is destroyed last, after the databases and repositories that have
    // their files inside it.
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<CatalogDatabase> reader = openCatalogReader(*db);
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
    std::shared_ptr<CatalogRepository> catalog = std::make_shared<CatalogRepository>(*reader);
    std::shared_ptr<FavoritesRepository> favorites =
        std::make_shared<FavoritesRepository>(*db, *reader, [] { return utcFromMicros(1'765'000'000'000'000LL); });
    std::shared_ptr<ParentalController> parental;
    // Empty means the prompt is declined; otherwise it is the PIN the fake prompt submits.
    QString typedPin;
    int prompts = 0;
    QStringList pushed, went;
    std::unique_ptr<BrowseController> ctl;

    void SetUp() override
    {
        runTask(store->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        // Each section stands at generation 1, the same as `gen` of the movies and `last_seen_gen`
        // of the categories below. Rows seeded with another generation would not belong to the
        // current one.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 1, 1), "
             "(1, 'movie', 1, 1), (1, 'series', 1, 1)");
        // Drama 1..500, Docs (hidden in the pane) 501..600, Comedy 601..800,
        // Late night (adult) 801..1000; Empty has none.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(10, 1, 'movie', 'drama', 'Drama', 0, 0, 0, 0, 1, 1, 500), "
             "(11, 1, 'movie', 'docs', 'Docs', 1, 1, 1, 0, 1, 1, 100), "
             "(12, 1, 'movie', 'night', 'Late night', 2, 2, 0, 1, 1, 1, 200), "
             "(13, 1, 'movie', 'comedy', 'Comedy', 3, 3, 0, 0, 1, 1, 200), "
             "(14, 1, 'movie', 'empty', 'Empty', 4, 4, 0, 0, 1, 1, 0)");
        // `name_norm` is zero-padded to four digits, so text order equals number order: 7 gives
        // '0007' and 1000 gives '1000'. Unpadded, Z to A would begin with 999 and not 1000.
        // `added_at` is the movie's number, so the highest number is the newest, and the rating is
        // its last digit.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, poster, rating, year, added_at, category_id, gen) SELECT 1, 'x:' || "
             "i, 'Movie ' || i, 'movie ' || substr('0000' || i, -4), 'http://127.0.0.1:9/p/' || i || '.jpg', i % 10, "
             "1950 + i % 70, i, CASE WHEN i <= 500 THEN 10 WHEN i <= 600 THEN 11 WHEN i <= 800 THEN 13 ELSE 12 END, "
             "1 FROM n");
        // `added_at` falls from 4 to 1, so newest first is the order written here. 'x:9999'
        // matches no movie and is the orphan; 'x:900' lies in the adult category and has rating 0;
        // 'x:7' and 'x:3' are in Drama.
        exec(
            "INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
            "(1, 'movie', 'x:7', 'Movie 7', NULL, 4), (1, 'movie', 'x:9999', 'Gone for good', 'http://127.0.0.1:9/g.jpg', "
            "3), (1, 'movie', 'x:900', 'Movie 900', NULL, 2), (1, 'movie', 'x:3', 'Movie 3', NULL, 1)");
        parental = std::make_shared<ParentalController>(
            *store, *db, std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [this](PinPurpose purpose, std::optional<qint64> categoryId) -> QCoro::Task<bool> {
                ++prompts;
                if (typedPin.isEmpty())
                    co_return false;
                // `parental` is read through the fixture when the prompt runs, not when the lambda
                // is made, since the pointer is still empty while the controller is being
                // constructed.
                const PinCheckResult r = co_await parental->verifyPinQueued(typedPin, categoryId, purpose);
                co_return std::holds_alternative<PinAccepted>(r);
            },
            []() -> QCoro::Task<bool> { co_return false; });
        // The controller loads its state on its own; a test that began earlier could meet it half
        // ready.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
    }
    void TearDown() override
    {
        // The browse controller goes before the parental controller it uses, and both go while
        // `typedPin` and `prompts`, which the prompt lambda touches, still exist.
        ctl.reset();
        parental.reset();
    }
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }

    void open(const QString &wire, FormFactor ff = FormFactor::desktop)
    {
        // The new controller is built before the assignment destroys the previous one, so a second
        // `open` in a test briefly has two over the same repositories. `went` and `pushed` are not
        // cleared.
        ctl = std::make_unique<BrowseController>(1, Section::movie, wire, ff,
                                                 BrowseServices{.catalog = catalog,
                                                                .favorites = favorites,
                                                                .parental = parental,
                                                                .go = [this](const QString &l) { went << l; },
                                                                .push = [this](const QString &l) { pushed << l; }});
        settle();
    }
    // Until the content stands and no larger limit is on its way.
    void settle()
    {
        // Categories are awaited too, because an unknown category id acts as All only once they
        // are there. A failed ASSERT here leaves this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] {
            return !ctl->categories().empty() && ctl->content() != BrowseController::Content::Skeleton &&
                   !ctl->loadingMore();
        }));
    }
    // -1 means there is no model at all, which keeps it apart from a list with 0 rows.
    int count() const { return ctl->tiles() ? ctl->tiles()->count() : -1; }
    QString tile(int i, int role = kTitleRole) const
    {
        return ctl->tiles()->data(ctl->tiles()->index(i), role).toString();
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < count(); ++i)
            out << tile(i);
        return out;
    }
    QString subtitle() const { return ctl->subtitleIn(appLocalizationsFor(AppLanguage::en)); }
    void turnParentalOn()
    {
        runTask(parental->setPin(QStringLiteral("1234")));
        ASSERT_TRUE(parental->isActive());
    }
};

// In the table, 120 tiles is one full page, while the subtitle gives the whole count: All shows
// 120 tiles of 900 movies. The marks U+2068 and U+2069 isolate a category's name, so its writing
// direction cannot reorder the text after it.
TEST_F(BrowseControllerTest, TheRouteCategoryAndAnUnknownOneActingAsAllOnceCategoriesArrive)
{
    const struct {
        const char *wire;
        const char *inForce;
        int tiles;
        const char *subtitle;
    } cases[] = {
        {"recent", "recent", 50, "Recently added · 50 movies"}, {"all", "all", 120, "All · 900 movies"},
        {"13", "13", 120, "\u2068Comedy\u2069 · 200 movies"},   {"777", "all", 120, "All · 900 movies"},
        {"14", "14", 0, "\u2068Empty\u2069 · No movies"},
    };
    for (const auto &c : cases) {
        open(QString::fromUtf8(c.wire));
        EXPECT_EQ(ctl->selectorWire(), QString::fromUtf8(c.inForce)) << c.wire;
        EXPECT_EQ(count(), c.tiles) << c.wire;
        EXPECT_EQ(subtitle(), QString::fromUtf8(c.subtitle)) << c.wire;
    }
    // The stored selector keeps the unknown id.
    open(QStringLiteral("777"));
    // `selectorWire` gives the selector in force, here All, whereas `selector` keeps what the
    // route asked for.
    EXPECT_EQ(ctl->selector(), CategorySelector::category(777));
    EXPECT_EQ(ctl->content(), BrowseController::Content::Grid);
    open(QStringLiteral("14"));
    EXPECT_EQ(ctl->content(), BrowseController::Content::Empty);
    EXPECT_TRUE(ctl->emptyHasAction());
}

TEST_F(BrowseControllerTest, RecentlyAddedIsNewestFirstCappedAndNeverPages)
{
    open(QStringLiteral("recent"));
    ASSERT_EQ(count(), 50);
    EXPECT_EQ(tile(0), QStringLiteral("Movie 1000"));
    EXPECT_EQ(tile(49), QStringLiteral("Movie 951"));
    EXPECT_TRUE(ctl->sortChoices().isEmpty());
    // All the triggers that make other lists grow are pulled here: a scroll at the very end and
    // focus on the last tile. The limit stays at one page although only 50 rows are shown.
    ctl->gridLaidOut(6, 300);
    ctl->gridScrolled(10'000, 10'000);
    ctl->tileFocused(49);
    EXPECT_EQ(ctl->limit(), kBrowsePageSize);
    EXPECT_FALSE(ctl->loadingMore());
}

TEST_F(BrowseControllerTest, ScrollingNearTheEndAsksTheNextPageUntilAShortAnswer)
{
    open(QStringLiteral("13")); // 200 movies
    ASSERT_EQ(count(), 120);
    ctl->gridLaidOut(6, 300);
    ctl->gridScrolled(100, 6000); // far from the end
    EXPECT_EQ(ctl->limit(), 120);
    // Two rows from the end, each 300 high plus a gap of 16: 6000 - 632 = 5368. The distance left
    // is exactly the threshold, so the boundary itself counts as near.
    ctl->gridScrolled(6000 - 2 * (16 + 300), 6000);
    EXPECT_EQ(ctl->limit(), 240);
    EXPECT_TRUE(ctl->loadingMore());
    settle();
    // 200 rows for a limit of 240 is a short answer, which marks the end and makes the next scroll
    // ask nothing.
    EXPECT_EQ(count(), 200);
    EXPECT_TRUE(ctl->reachedEnd());
    ctl->gridScrolled(9000, 9000);
    EXPECT_EQ(ctl->limit(), 240);
    EXPECT_FALSE(ctl->loadingMore());
    EXPECT_EQ(ctl->listStarts(), 1); // a deeper page is the same list asked again
}

TEST_F(BrowseControllerTest, FocusOnTheLastTwoRowsAsksTheNextPage)
{
    open(QStringLiteral("all"));
    ASSERT_EQ(count(), 120);
    ctl->gridLaidOut(6, 300);
    // With 6 columns the last two rows of 120 tiles begin at 120 - 12 = 108, so 107 is the last
    // index that asks nothing.
    ctl->tileFocused(107);
    EXPECT_EQ(ctl->limit(), 120);
    ctl->tileFocused(108);
    EXPECT_EQ(ctl->limit(), 240);
    settle();
    EXPECT_EQ(count(), 240);
    // 240 rows for a limit of 240 is a full answer, so more may follow.
    EXPECT_FALSE(ctl->reachedEnd());
    const QStringList first = titles().mid(0, 120);
    EXPECT_EQ(first.front(), QStringLiteral("Movie 1"));
    EXPECT_EQ(tile(239), QStringLiteral("Movie 240"));
}

TEST_F(BrowseControllerTest, ASortChangeAsksAsManyRowsInTheNewOrderBehindTheSkeleton)
{
    open(QStringLiteral("all"));
    ctl->gridLaidOut(6, 300);
    ctl->tileFocused(110);
    settle();
    ASSERT_EQ(count(), 240);
    ctl->setSort(QStringLiteral("za"));
    // The skeleton is up as soon as `setSort` returns, so rows in the old order are not shown
    // under the new sort.
    EXPECT_EQ(ctl->content(), BrowseController::Content::Skeleton);
    EXPECT_EQ(ctl->limit(), 240);
    settle();
    EXPECT_EQ(count(), 240);
    EXPECT_EQ(tile(0), QStringLiteral("Movie 1000"));
    EXPECT_EQ(tile(1), QStringLiteral("Movie 999"));
    // A new entry starts again at one page.
    ctl->selectEntry(QStringLiteral("10"));
    settle();
    EXPECT_EQ(ctl->limit(), 120);
    // The sort outlives the change of entry: Drama holds 1 to 500, and Z to A puts 500 first.
    EXPECT_EQ(tile(0), QStringLiteral("Movie 500"));
}

TEST_F(BrowseControllerTest, OrphanFavoritesOnlyWhileParentalControlIsOffAndLockedOnesHidden)
{
    open(QStringLiteral("favorites"));
    EXPECT_EQ(titles(), QStringList({"Movie 7", "Gone for good", "Movie 900", "Movie 3"}));
    EXPECT_EQ(subtitle(), QStringLiteral("My favorites · 4 movies"));
    // The orphan: its stored name and image, no year, no rating.
    EXPECT_EQ(tile(1, Qt::UserRole + 2), QStringLiteral("http://127.0.0.1:9/g.jpg"));
    EXPECT_EQ(tile(1, Qt::UserRole + 3), QString());
    EXPECT_FALSE(ctl->tiles()->data(ctl->tiles()->index(1), Qt::UserRole + 5).isValid());
    ctl->setSort(QStringLiteral("rating"));
    settle();
    // Ratings 7, 3, 0 (none), then the orphan, in favorites order.
    EXPECT_EQ(titles(), QStringList({"Movie 7", "Movie 3", "Gone for good", "Movie 900"}));

    turnParentalOn();
    // The list follows the parental change by itself, with no call from the test. The orphan has
    // no movie row and thus no category to check, and Movie 900 is in the adult category, so two
    // rows remain, still in rating order.
    ASSERT_TRUE(waitUntil([&] { return count() == 2 && ctl->content() == BrowseController::Content::Grid; }));
    EXPECT_EQ(titles(), QStringList({"Movie 7", "Movie 3"}));
    EXPECT_EQ(subtitle(), QStringLiteral("My favorites · 2 movies"));

    ctl->openTile(1);
    EXPECT_EQ(pushed, QStringList({"/movies/detail?key=x%3A3"}));
}

TEST_F(BrowseControllerTest, AHiddenCategoryStaysInAllButNotInItsCount)
{
    open(QStringLiteral("all"));
    // Docs is hidden in the pane: its 100 movies are not counted.
    EXPECT_EQ(subtitle(), QStringLiteral("All · 900 movies"));
    turnParentalOn();
    // The adult category is left out of the list and of the count.
    ASSERT_TRUE(waitUntil([&] { return subtitle() == QStringLiteral("All · 700 movies"); }));
    settle();
    ctl->gridLaidOut(6, 300);
    // Focus on the last tile asks one more page each round: from 120, six rounds bring the limit
    // to 840, and the answer of 800 is short. The bound of 8 ends the loop if the end is never
    // reported.
    for (int page = 0; page < 8 && !ctl->reachedEnd(); ++page) {
        ctl->tileFocused(count() - 1);
        settle();
    }
    EXPECT_EQ(count(), 800); // Docs' 100 movies are there
    EXPECT_TRUE(titles().contains(QStringLiteral("Movie 550")));
    EXPECT_FALSE(titles().contains(QStringLiteral("Movie 900")));
}

TEST_F(BrowseControllerTest, ALateAnswerAfterANewPickNeverLands)
{
    open(QStringLiteral("all"));
    QPointer<WatchListModelBase> before = ctl->tiles();
    // Two picks with no wait between them, so the answer for Drama is still open when Comedy is
    // chosen.
    ctl->selectEntry(QStringLiteral("10"));
    ctl->selectEntry(QStringLiteral("13"));
    settle();
    EXPECT_EQ(ctl->selectorWire(), QStringLiteral("13"));
    EXPECT_EQ(count(), 120);
    EXPECT_EQ(tile(0), QStringLiteral("Movie 601"));
    // Keys read 'x:601', so `mid(2)` leaves the number. A Drama row that slipped in would be below
    // 601.
    for (int i = 0; i < count(); ++i)
        ASSERT_GE(tile(i, kKeyRole).mid(2).toInt(), 601) << i;
    // The replaced model must really be destroyed, not merely let go; this may happen a little
    // later, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return before.isNull(); }));
}

TEST_F(BrowseControllerTest, TilesAndSearchLeadToTheirPages)
{
    open(QStringLiteral("13"));
    ctl->openTile(0);
    // Neither index names one of the 120 tiles loaded, so nothing is pushed. The colon in a key is
    // percent-encoded in the route.
    ctl->openTile(-1);
    ctl->openTile(500);
    EXPECT_EQ(pushed, QStringList({"/movies/detail?key=x%3A601"}));
    ctl->openSearch();
    EXPECT_EQ(went, QStringList({"/search?section=movie"}));
}

TEST_F(BrowseControllerTest, APickOnATelevisionFocusesTheFirstTileOnceUnlessTheListIsEmpty)
{
    open(QStringLiteral("all"), FormFactor::tv);
    // `gridLaidOut` returns true when the first tile should take the focus. Opening the page is
    // not a pick, so it is false here; after a pick the first layout gets true and uses it up.
    EXPECT_FALSE(ctl->gridLaidOut(5, 300));
    ctl->selectEntry(QStringLiteral("13"));
    EXPECT_TRUE(ctl->focusFirstTilePending());
    settle();
    EXPECT_TRUE(ctl->gridLaidOut(5, 300));
    EXPECT_FALSE(ctl->gridLaidOut(5, 300));
    ctl->selectEntry(QStringLiteral("14"));
    settle();
    EXPECT_EQ(ctl->content(), BrowseController::Content::Empty);
    // With no tile to focus, the wish is dropped and does not linger for a later list.
    EXPECT_FALSE(ctl->focusFirstTilePending());
}

} // namespace
} // namespace torvel
