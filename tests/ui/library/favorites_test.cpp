// The favorites page: its rules by tables (the age of a favorite, counts,
// columns, the route's tab, the display name), and its controller over a
// real database file (its reader worker) with favorites of each kind,
// orphans left from an older generation and one in a locked category, the
// real parental controller, and fakes for the dialogs, the sheet and the
// snack bar that answer as the user would.

#include "ui/library/favorites_page.h"

#include "data/settings_dao.h"
#include "data/user_reads.h"
#include "frame/credential_crypto.h"
#include "frame/l10n/app_localizations.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/category_pane.h"
#include "ui/library/favorites_rules.h"

#include "data/support/db_support.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;

// The clock of these tests, in microseconds. It falls on a whole second (1,765,000,000 s exactly),
// and the cases that subtract a single microsecond rely on that.
constexpr long long kFavoritesNow = 1'765'000'000'000'000LL;

TEST(FavoritesRules, TheAddedLabelCountsWholePeriodsOf24Hours)
{
    const UtcTime now = utcFromMicros(kFavoritesNow);
    const struct {
        // How far the stamp lies before now. A negative age, such as -5h, is a stamp in the
        // future, as a clock set back would leave, and still reads as today.
        std::chrono::microseconds ago;
        AppLanguage language;
        const char *label;
    } cases[] = {
        {23h + 59min, AppLanguage::en, "Added today"},
        {24h, AppLanguage::en, "Added yesterday"},
        {48h, AppLanguage::en, "Added 2 days ago"},
        {48h, AppLanguage::fr, "Ajouté il y a 2 jours"},
        {48h, AppLanguage::ar, "أُضيف قبل يومين"},
        {-5h, AppLanguage::en, "Added today"},
        // Each stamp counts in whole seconds: a part of a second past a
        // day's end is a whole day already.
        {24h - 1s, AppLanguage::en, "Added today"},
        {24h - 1us, AppLanguage::en, "Added yesterday"},
    };
    for (const auto &c : cases) {
        // Worked for 24h - 1us: the stamp lies one microsecond past 1,764,913,600 s, is cut to
        // that second, and 1,765,000,000 - 1,764,913,600 = 86,400 s makes one whole day. For 24h -
        // 1s the difference is 86,399 s, so no day is complete.
        const qint64 days = wholeDaysSince(now, now - c.ago);
        EXPECT_EQ(favoriteAddedLabel(appLocalizationsFor(c.language), days), QString::fromUtf8(c.label))
            << c.ago.count();
    }
    EXPECT_EQ(favoriteChannelSubtitle(appLocalizationsFor(AppLanguage::en), true, 1),
              QStringLiteral("No longer offered · Added yesterday"));
    EXPECT_EQ(favoriteChannelSubtitle(appLocalizationsFor(AppLanguage::fr), false, 0),
              QStringLiteral("Ajouté aujourd’hui"));
}

TEST(FavoritesRules, CountsColumnsTabsAndNames)
{
    EXPECT_EQ(formatResultCount(999), QStringLiteral("999"));
    EXPECT_EQ(formatResultCount(1000), QStringLiteral("999+"));

    // Columns follow the width between fixed ends: 300 leaves one column, and 4000 stops at 4
    // channels or 8 posters. A phone of the same width gets what a desktop gets, while a
    // television has 3 and 5 even at 300, where a desktop has room for one.
    const struct {
        FormFactor formFactor;
        qreal width;
        int channels, posters;
    } widths[] = {
        {FormFactor::desktop, 1000, 3, 6}, {FormFactor::desktop, 300, 1, 1},  {FormFactor::phone, 1000, 3, 6},
        {FormFactor::tv, 300, 3, 5},       {FormFactor::desktop, 4000, 4, 8},
    };
    for (const auto &w : widths) {
        EXPECT_EQ(favoritesColumns(w.formFactor, Section::live, w.width), w.channels) << w.width;
        EXPECT_EQ(favoritesColumns(w.formFactor, Section::movie, w.width), w.posters) << w.width;
        EXPECT_EQ(favoritesColumns(w.formFactor, Section::series, w.width), w.posters) << w.width;
    }

    // A tab the page does not know, such as music, and a route without a tab both fall back to
    // live instead of failing.
    const struct {
        const char *location;
        Section tab;
    } tabs[] = {{"/favorites?tab=series", Section::series},
                {"/favorites?tab=movie", Section::movie},
                {"/favorites?tab=music", Section::live},
                {"/favorites", Section::live}};
    for (const auto &t : tabs)
        EXPECT_EQ(favoritesTabOf(QString::fromLatin1(t.location)), t.tab) << t.location;

    // The cur fields hold what the catalog offers now, the fallback fields what was saved with the
    // favorite. A name or image of spaces alone counts as missing, so here both fall back.
    FavoriteListEntry e;
    e.fallbackName = QStringLiteral("Saved name");
    e.fallbackImage = QStringLiteral("http://127.0.0.1:9/saved.jpg");
    e.curName = QStringLiteral("   ");
    e.curImage = QStringLiteral(" ");
    EXPECT_EQ(favoriteDisplayName(e), QStringLiteral("Saved name"));
    EXPECT_EQ(favoriteImage(e), QStringLiteral("http://127.0.0.1:9/saved.jpg"));
    e.curName = QStringLiteral("  Current  ");
    e.curImage = QStringLiteral("http://127.0.0.1:9/now.jpg");
    EXPECT_EQ(favoriteDisplayName(e), QStringLiteral("Current"));
    EXPECT_EQ(favoriteImage(e), QStringLiteral("http://127.0.0.1:9/now.jpg"));
    // No current image and a blank saved one give nullopt rather than a string of spaces, so a
    // caller can test for the absence of an image.
    e.curImage.reset();
    e.fallbackImage = QStringLiteral("  ");
    EXPECT_EQ(favoriteImage(e), std::nullopt);
}

// Role numbers written out here as offsets from Qt::UserRole. They must stay equal to those of the
// page's list models: after a renumbering there, data() would answer with another field or an
// invalid value, and the checks below would compare the wrong thing.
constexpr int kFavTitleRole = Qt::UserRole + 3;
constexpr int kFavRatingRole = Qt::UserRole + 6;
constexpr int kFavOrphanRole = Qt::UserRole + 7;
constexpr int kFavDaysRole = Qt::UserRole + 8;

// The members are built in the order they are declared, and the initializers use members above
// them: the reader, the settings and the repository need db, and db needs dir. Destruction runs
// the other way, so the databases go before the directory that holds their file. Reordering the
// fields breaks both.
class FavoritesControllerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<CatalogDatabase> reader = openCatalogReader(*db);
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
    // The repository gets the fixed clock as well, so a favorite added during a test is stamped
    // kFavoritesNow and sorts above those seeded with earlier stamps.
    std::shared_ptr<FavoritesRepository> favorites =
        std::make_shared<FavoritesRepository>(*db, *reader, [] { return utcFromMicros(kFavoritesNow); });
    std::shared_ptr<ParentalController> parental;
    QStringList pushed, went, notices;
    std::vector<DialogRequest> confirms;
    std::vector<OptionsSheet> sheets;
    // The action of the latest notice. A notice without one empties it, so a test can both press
    // the button and check that there is none.
    std::optional<SnackbarAction> noticeAction;
    bool confirmAnswer = true;
    std::optional<int> sheetAnswer;
    std::unique_ptr<FavoritesPage> ctl;

    void SetUp() override
    {
        runTask(store->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        // The current generation of each section is 2. Catalog rows written below with gen 2 are
        // on offer; those with gen 1 are leftovers.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 2, 2), "
             "(1, 'movie', 2, 2), (1, 'series', 2, 2)");
        // Late night is marked is_adult, which is enough for its one movie to be held back once a
        // PIN is set. Drama is ordinary, so the movie on offer in it must stay visible.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(10, 1, 'movie', 'drama', 'Drama', 0, 0, 0, 0, 1, 2, 3), "
             "(12, 1, 'movie', 'night', 'Late night', 1, 1, 0, 1, 1, 2, 1)");
        // Generation 1 is the older catalog: its items are no longer offered.
        exec("INSERT INTO movies (playlist_id, key, name, name_norm, poster, rating, year, added_at, category_id, "
             "gen) VALUES (1, 'x:1', 'Harbor Lights', 'harbor lights', 'http://127.0.0.1:9/1.jpg', 7.5, 2019, 1, 10, "
             "2), (1, 'x:2', 'Late Show', 'late show', NULL, 6, 2001, 2, 12, 2), (1, 'x:3', 'Old Film', 'old film', "
             "NULL, 9, 1990, 3, 10, 1)");
        exec("INSERT INTO channels (id, playlist_id, key, name, name_norm, logo, number, url, gen) VALUES "
             "(1, 1, 'x:100', 'News One', 'news one', NULL, 101, 'http://127.0.0.1:9/100.ts', 2)");
        exec("INSERT INTO series (playlist_id, key, name, name_norm, rating, year, added_at, gen) VALUES "
             "(1, 'x:s1', 'Night Shift', 'night shift', 8, 2010, 1, 2)");
        const long long day = 86'400'000'000LL;
        // The six stamps set both order and age: movies at one minute, 2 days and 3 days, channels
        // at 1 and 5 days, the series at 10. There are two sorts of orphan: x:3 still has a
        // catalog row of generation 1, while x:999 has no row at all and lives on its saved name.
        exec(QStringLiteral(
                 "INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
                 "(1, 'movie', 'x:1', 'Harbor (saved)', NULL, %1), (1, 'movie', 'x:3', 'Old Film', NULL, %2), "
                 "(1, 'movie', 'x:2', 'Late Show', NULL, %3), (1, 'live', 'x:100', 'News', NULL, %4), "
                 "(1, 'live', 'x:999', 'Gone TV', NULL, %5), (1, 'series', 'x:s1', 'Night Shift', NULL, %6)")
                 .arg(kFavoritesNow - 60'000'000LL)
                 .arg(kFavoritesNow - 2 * day)
                 .arg(kFavoritesNow - 3 * day)
                 .arg(kFavoritesNow - day)
                 .arg(kFavoritesNow - 5 * day)
                 .arg(kFavoritesNow - 10 * day));
        // Both callbacks answer false at once, so nothing waits for a person. The test that needs
        // parental control sets the PIN itself.
        parental = std::make_shared<ParentalController>(
            *store, *db, std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; });
        // The page filters by the parental state, so the state must be loaded before a page is
        // built. A fatal failure here makes GoogleTest skip the test's body.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
    }
    void TearDown() override
    {
        // The page goes first, while the controller, the repository and the databases it uses are
        // still alive.
        ctl.reset();
        parental.reset();
    }
    void exec(const QString &sql) { runTask(db->execute(sql, {})); }

    // May be called several times in one test: the new page is built first and the assignment then
    // destroys the old one. The lists recorded by the fakes are not cleared between pages.
    void open(const QString &location, FormFactor ff = FormFactor::desktop, std::optional<qint64> active = 1)
    {
        FavoritesServices s{
            .favorites = favorites,
            .parental = parental,
            .now = [] { return utcFromMicros(kFavoritesNow); },
            .go = [this](const QString &l) { went << l; },
            .push = [this](const QString &l) { pushed << l; },
            .confirm = [this](DialogRequest r) -> QCoro::Task<bool> {
                confirms.push_back(r);
                co_return confirmAnswer;
            },
            .sheet = [this](OptionsSheet sheet) -> QCoro::Task<std::optional<int>> {
                sheets.push_back(sheet);
                co_return sheetAnswer;
            },
            .notify =
                [this](const QString &message, std::optional<SnackbarAction> action) {
                    notices << message;
                    noticeAction = std::move(action);
                },
        };
        ctl = std::make_unique<FavoritesPage>(active, location, ff, std::move(s));
        settle();
    }
    // Waits until no tab shows its placeholder; a page without a playlist has no lists and passes
    // at once. A tab that already has content passes at once too, so a test that expects a changed
    // list must wait for that change itself.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] {
            for (Section s : kAllSections) {
                if (ctl->view() == FavoritesPage::View::Screen &&
                    ctl->contentOf(s) == FavoritesPage::Content::Placeholder)
                    return false;
            }
            return true;
        }));
    }
    // Names as the page would show them, in row order. The current catalog name wins over the
    // saved one, so x:1 reads Harbor Lights and not Harbor (saved).
    QStringList titles(Section s) const
    {
        QStringList out;
        for (const FavoriteTileRow &r : ctl->rowsOf(s))
            out << favoriteDisplayName(r.entry);
        return out;
    }
    QVariant role(Section s, int row, int role) const
    {
        WatchListModelBase *m = ctl->modelBase(s);
        return m->data(m->index(row), role);
    }
    QVariant count(const char *s) const { return ctl->countOf(QString::fromLatin1(s)); }
};

TEST_F(FavoritesControllerTest, TheThreeTabsListNewestFirstWithOrphansUntilParentalControlComesOn)
{
    open(QStringLiteral("/favorites?tab=movie"));
    EXPECT_EQ(ctl->tabText(), QStringLiteral("movie"));
    EXPECT_EQ(ctl->content(), FavoritesPage::Content::Grid);
    EXPECT_EQ(titles(Section::movie), QStringList({"Harbor Lights", "Old Film", "Late Show"}));
    EXPECT_EQ(titles(Section::live), QStringList({"News One", "Gone TV"}));
    EXPECT_EQ(titles(Section::series), QStringList({"Night Shift"}));
    EXPECT_EQ(count("live"), QVariant(qint64(2)));
    EXPECT_EQ(count("movie"), QVariant(qint64(3)));
    // The orphan left from the older generation: no rating, its age in days.
    EXPECT_TRUE(role(Section::movie, 1, kFavOrphanRole).toBool());
    // The leftover row of Old Film has a rating of 9, so an invalid value here shows that nothing
    // is taken from a row no longer on offer.
    EXPECT_FALSE(role(Section::movie, 1, kFavRatingRole).isValid());
    EXPECT_EQ(role(Section::movie, 0, kFavRatingRole).toDouble(), 7.5);
    EXPECT_EQ(role(Section::movie, 1, kFavDaysRole).toInt(), 2);
    EXPECT_EQ(role(Section::movie, 0, kFavDaysRole).toInt(), 0);
    EXPECT_EQ(role(Section::live, 0, kFavTitleRole).toString(), QStringLiteral("News One"));

    const int starts = ctl->listStarts();
    runTask(parental->setPin(QStringLiteral("1234")));
    ASSERT_TRUE(parental->isActive());
    // Movies drop from 3 to 1 and channels from 2 to 1. Waiting on both counts matters, because
    // each tab's list arrives on its own.
    ASSERT_TRUE(
        waitUntil([&] { return count("movie") == QVariant(qint64(1)) && count("live") == QVariant(qint64(1)); }));
    // The orphans and the one in the locked category are left out.
    EXPECT_EQ(titles(Section::movie), QStringList({"Harbor Lights"}));
    EXPECT_EQ(titles(Section::live), QStringList({"News One"}));
    // Every tab's list ran again with the new filter.
    EXPECT_GE(ctl->listStarts(), starts + 3);
}

TEST_F(FavoritesControllerTest, TheRouteTabAndTabSwitchesThatLeaveTheRouteAlone)
{
    const struct {
        const char *location;
        const char *tab;
    } cases[] = {{"/favorites?tab=series", "series"}, {"/favorites?tab=music", "live"}, {"/favorites", "live"}};
    for (const auto &c : cases) {
        open(QString::fromLatin1(c.location));
        EXPECT_EQ(ctl->tabText(), QLatin1String(c.tab)) << c.location;
    }
    ctl->selectTab(QStringLiteral("movie"));
    EXPECT_EQ(ctl->tabText(), QStringLiteral("movie"));
    EXPECT_TRUE(went.isEmpty());
    EXPECT_TRUE(pushed.isEmpty());
}

TEST_F(FavoritesControllerTest, WithoutAnActivePlaylistTheNoPlaylistViewAndNothingRemoved)
{
    open(QStringLiteral("/favorites"), FormFactor::desktop, std::nullopt);
    EXPECT_EQ(ctl->view(), FavoritesPage::View::None);
    EXPECT_EQ(ctl->liveModel(), nullptr);
    ctl->addPlaylist();
    EXPECT_EQ(pushed, QStringList({"/playlists/add"}));
}

TEST_F(FavoritesControllerTest, OpeningChannelsMoviesAndSeriesAndTheEmptyStatesActions)
{
    open(QStringLiteral("/favorites"));
    ctl->openFavorite(QStringLiteral("live"), 0);
    ctl->openFavorite(QStringLiteral("movie"), 0);
    ctl->openFavorite(QStringLiteral("series"), 0);
    // The key's colon is escaped as %3A in the query. A channel goes to the live page and starts
    // playing there, while movies and series are pushed as detail pages over the favorites.
    EXPECT_EQ(went, QStringList({"/live?key=x%3A100&play=1"}));
    EXPECT_EQ(pushed, QStringList({"/movies/detail?key=x%3A1", "/series/detail?key=x%3As1"}));
    ctl->browseSection(QStringLiteral("series"));
    ctl->browseSection(QStringLiteral("movie"));
    ctl->browseSection(QStringLiteral("live"));
    EXPECT_EQ(went.mid(1), QStringList({"/series", "/movies", "/live"}));
    // Outside the list nothing happens.
    ctl->openFavorite(QStringLiteral("movie"), 7);
    EXPECT_EQ(pushed.size(), 2);
}

TEST_F(FavoritesControllerTest, AnOrphanOffersItsRemovalInASnackBarThenAConfirmationThenANotice)
{
    open(QStringLiteral("/favorites?tab=movie"));
    ctl->openFavorite(QStringLiteral("movie"), 1);
    EXPECT_TRUE(pushed.isEmpty());
    ASSERT_EQ(notices, QStringList({"This item is no longer offered by your playlist."}));
    ASSERT_TRUE(noticeAction);
    EXPECT_EQ(noticeAction->label, QStringLiteral("Remove"));
    EXPECT_TRUE(confirms.empty());

    // Cancel (or Escape) in the confirmation removes nothing.
    confirmAnswer = false;
    noticeAction->run();
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].title, QStringLiteral("Remove from favorites?"));
    EXPECT_EQ(confirms[0].message, QStringLiteral("“Old Film” will no longer appear in your favorites."));
    EXPECT_EQ(confirms[0].confirmLabel, QStringLiteral("Remove"));
    EXPECT_EQ(confirms[0].cancelLabel, QStringLiteral("Cancel"));
    EXPECT_EQ(confirms[0].look.icon, QStringLiteral("heartBroken"));
    EXPECT_TRUE(confirms[0].look.danger);
    settle();
    EXPECT_EQ(titles(Section::movie).size(), 3);

    confirmAnswer = true;
    noticeAction->run();
    ASSERT_TRUE(waitUntil([&] { return titles(Section::movie).size() == 2; }));
    EXPECT_EQ(titles(Section::movie), QStringList({"Harbor Lights", "Late Show"}));
    EXPECT_EQ(notices.last(), QStringLiteral("Removed from favorites"));
    EXPECT_FALSE(noticeAction);
    EXPECT_EQ(count("movie"), QVariant(qint64(2)));
}

TEST_F(FavoritesControllerTest, OnATelevisionAnOrphanGetsItsDialogAndItsSheetHasNoOpen)
{
    open(QStringLiteral("/favorites?tab=live"), FormFactor::tv);
    // Refusing keeps Gone TV in the list, and the sheet part below needs it there as row 1.
    confirmAnswer = false;
    ctl->openFavorite(QStringLiteral("live"), 1);
    ASSERT_EQ(confirms.size(), 1u);
    EXPECT_EQ(confirms[0].look.key, QStringLiteral("favorites-orphan-dialog"));
    EXPECT_EQ(confirms[0].look.cancelKey, QStringLiteral("favorites-orphan-cancel"));
    EXPECT_EQ(confirms[0].look.confirmKey, QStringLiteral("favorites-orphan-remove"));
    EXPECT_EQ(confirms[0].title, QStringLiteral("Gone TV"));
    EXPECT_EQ(confirms[0].message, QStringLiteral("This item is no longer offered by your playlist."));
    EXPECT_EQ(confirms[0].look.titleLines, 2);
    EXPECT_TRUE(notices.isEmpty());

    // The sheet of a kept channel: Open (focused first), then the removal.
    sheetAnswer = 0;
    ctl->showFavoriteOptions(QStringLiteral("live"), 0);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].heading, QStringLiteral("News One"));
    ASSERT_EQ(sheets[0].rows.size(), 2u);
    EXPECT_EQ(sheets[0].rows[0], (SheetRow{QStringLiteral("play"), QStringLiteral("Open"), false}));
    EXPECT_EQ(sheets[0].rows[1],
              (SheetRow{QStringLiteral("heartBroken"), QStringLiteral("Remove from favorites"), true}));
    // Answer 0 picked Open here. For the orphan the same answer picks the removal, because its
    // sheet has no Open row and the indexes shift.
    EXPECT_EQ(sheets[0].initialIndex, 0);
    EXPECT_EQ(went, QStringList({"/live?key=x%3A100&play=1"}));

    // The orphan's sheet: only the removal, focused; choosing it confirms.
    confirmAnswer = true;
    ctl->showFavoriteOptions(QStringLiteral("live"), 1);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(sheets[1].rows.size(), 1u);
    EXPECT_EQ(sheets[1].rows[0].label, QStringLiteral("Remove from favorites"));
    EXPECT_EQ(sheets[1].initialIndex, 0);
    ASSERT_EQ(confirms.size(), 2u);
    EXPECT_EQ(confirms[1].title, QStringLiteral("Remove from favorites?"));
    ASSERT_TRUE(waitUntil([&] { return titles(Section::live) == QStringList({"News One"}); }));
    EXPECT_EQ(notices, QStringList({"Removed from favorites"}));

    // A dismissed sheet does nothing.
    sheetAnswer.reset();
    ctl->showFavoriteOptions(QStringLiteral("live"), 0);
    EXPECT_EQ(confirms.size(), 2u);
    EXPECT_EQ(went.size(), 1);
}

TEST_F(FavoritesControllerTest, AFavoriteAddedElsewhereAppearsAndAFailedRemovalShowsNothing)
{
    open(QStringLiteral("/favorites?tab=series"));
    // Added through the repository, behind the page's back. No catalog row has the key x:s2, so it
    // shows under its saved name as an orphan, and its stamp of now puts it above the 10-day-old
    // Night Shift.
    runTask(favorites->add(std::nullopt, QStringLiteral("x:s2"), QStringLiteral("Second Show"), 1, Section::series));
    ASSERT_TRUE(waitUntil([&] { return titles(Section::series).size() == 2; }));
    EXPECT_EQ(titles(Section::series), QStringList({"Second Show", "Night Shift"}));
    EXPECT_TRUE(role(Section::series, 0, kFavOrphanRole).toBool());

    // The removal fails in the database: nothing is shown, the favorite stays.
    exec("CREATE TRIGGER keep_favorites BEFORE DELETE ON favorites BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // Row 1 is Night Shift. The trigger aborts the DELETE, and runTask returns only when the whole
    // attempt is over, so the checks do not run ahead of it.
    runTask(ctl->removeAndNotify(ctl->rowsOf(Section::series)[1].entry));
    settle();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(titles(Section::series).size(), 2);
}

TEST_F(FavoritesControllerTest, OneTabsFailingWatchLeavesTheOthersWorkingAndRetryRunsItAgain)
{
    // With the table out of the way before the page opens, the first read of the series tab fails,
    // while the queries of the other two tabs still work.
    exec("ALTER TABLE series RENAME TO series_away");
    open(QStringLiteral("/favorites?tab=series"));
    EXPECT_EQ(ctl->contentOf(Section::series), FavoritesPage::Content::Error);
    EXPECT_FALSE(count("series").isValid());
    EXPECT_EQ(ctl->contentOf(Section::live), FavoritesPage::Content::Grid);
    EXPECT_EQ(ctl->contentOf(Section::movie), FavoritesPage::Content::Grid);
    EXPECT_EQ(count("movie"), QVariant(qint64(3)));

    exec("ALTER TABLE series_away RENAME TO series");
    ctl->retryTab(QStringLiteral("series"));
    ASSERT_TRUE(waitUntil([&] { return ctl->contentOf(Section::series) == FavoritesPage::Content::Grid; }));
    EXPECT_EQ(titles(Section::series), QStringList({"Night Shift"}));
}

TEST(FavoritesRules, TheBackKeyIsTakenOnlyInTheContentOutsideTheTabRow)
{
    // The last two arguments say whether the focus is in the content and whether it is in the tab
    // row. Both Escape and Qt::Key_Back count as back; Down is left alone even where back would be
    // taken.
    EXPECT_TRUE(FavoritesRules::takesBack(Qt::Key_Escape, true, false));
    EXPECT_TRUE(FavoritesRules::takesBack(Qt::Key_Back, true, false));
    EXPECT_FALSE(FavoritesRules::takesBack(Qt::Key_Escape, true, true));
    EXPECT_FALSE(FavoritesRules::takesBack(Qt::Key_Escape, false, false));
    EXPECT_FALSE(FavoritesRules::takesBack(Qt::Key_Down, true, false));
}

} // namespace
} // namespace torvel
