// The favorites page in a real window over a seeded database file (channels,
// movies and series of the current generation, favorites of each kind and
// orphans left from an older generation): each tab with its counts, an
// orphan offered for removal through the snack bar and the confirmation,
// the columns at 1,000 and 300 px, the television's keys (the chip first,
// the hold on an orphan, Back from a tile to its chip), each empty text per
// form factor, the placeholder and the no-playlist page, with screenshots in
// English, French and Arabic.

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/focus/key_machines.h"
#include "ui/focus/list_position_memory.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/favorites_page.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// Starts the application's window on a freshly seeded catalog and drives the favorites page with
// mouse clicks, key scripts and direct calls to its controller. The window fixture writes the
// playlist, its catalog and its favorites, then makes the playlist active, and its helpers find
// items by their key and read their text, rectangle or model. Most helpers that change something
// settle the window before they return, so the checks that follow read a finished state. The snack
// bar and the key handling share one hand-driven clock, so their delays pass only when a test
// advances it.
Playlist favoritesPlaylist()
{
    Playlist p;
    p.uid = QStringLiteral("5b1c7e0a-2d4f-4a8e-9c3b-7f6e5d4c3b2a");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/home.m3u");
    return p;
}

// The defaults give a desktop in English with a full page. Without a playlist nothing is seeded,
// so withFavorites has no effect then.
struct FavoritesOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = QStringLiteral("/favorites");
    bool withPlaylist = true;
    bool withFavorites = true;
};

// The member order matters: the snack bar is built from the timers, and the harness takes both as
// overrides, so both must exist before it.
struct FavoritesWindow {
    std::shared_ptr<test::ManualKeyTimers> timers = std::make_shared<test::ManualKeyTimers>();
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers->factory());
    UiHarness ui;
    // Stays 0 until the playlist is inserted. The SQL helper puts it into the statements, so it
    // must be set before seeding.
    qint64 playlistId = 0;

    // The locale is stored with its quotes, so en is written as "en". The overrides give the
    // window the snack bar and the key timers held here, which lets a test move their time.
    explicit FavoritesWindow(FavoritesOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = o.location,
              .overrides = {
                  snackbarServiceProvider().overrideWithValue(snackbar),
                  keyLayerTimersProvider().overrideWithValue(std::make_shared<KeyTimerFactory>(timers->factory()))}})
    {
        ui.window()->resize(1280, 800);
        // The insert returns the id that the seeding needs, and the playlist is made active last,
        // once its rows are in place.
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            playlistId = runTask(playlists.insertPlaylist(favoritesPlaylist()));
            seed(o.withFavorites);
            runTask(playlists.setActivePlaylist(playlistId));
        }
        settle();
    }
    void exec(const QString &sql)
    {
        // Each $P in the text becomes the playlist's id before the statement runs, so the marker
        // must not be used for anything else.
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QString(sql).replace("$P", QString::number(playlistId))));
    }
    // Generation 2 is current; "x:9" and "x:99" were offered by generation 1.
    void seed(bool withFavorites)
    {
        // The current generation is set for each of the three sections on its own. A catalog row
        // counts as offered when its gen matches, so rows below with gen 1 are leftovers.
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'live', 2, "
             "2), ($P, 'movie', 2, 2), ($P, 'series', 2, 2)");
        // The recursive query counts from 1 to 8 and makes one channel per step. Only the eighth
        // gets generation 1, so x:8 is the channel that is no longer offered.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO channels "
             "(playlist_id, key, name, name_norm, number, url, gen) SELECT $P, 'x:' || i, 'Channel ' || i, "
             "'channel ' || i, 100 + i, 'http://127.0.0.1:9/' || i || '.ts', CASE WHEN i = 8 THEN 1 ELSE 2 END FROM n");
        // Same pattern for the movies: x:m1 to x:m7 are current and x:m8 is left over from
        // generation 1.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT $P, 'x:m' || i, 'Movie ' || i, "
             "'movie ' || i, 7, 2000 + i, i, CASE WHEN i = 8 THEN 1 ELSE 2 END FROM n");
        // All three series are current, so the series tab has no orphan.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) INSERT INTO series "
             "(playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT $P, 'x:s' || i, 'Show ' || i, "
             "'show ' || i, 8, 2010 + i, i, 2 FROM n");
        // The catalog is already filled here, so a window without favorites shows the empty page
        // and not the one for a missing playlist.
        if (!withFavorites)
            return;
        // Stamps before the harness's clock: 0, 1 and 3 days.
        const long long now = 1'765'000'000'000'000LL, day = 86'400'000'000LL;
        // The three stamps are one minute, one day and three days old, and they fix the row order.
        // Among the movies x:m8 is a day old and lands in row 1, between x:m1 and x:m2, where the
        // tests expect the orphan. Among the channels the orphan is the oldest and comes last.
        // Each %1, %2 and %3 is filled wherever it occurs.
        exec(QStringLiteral("INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
                            "($P, 'live', 'x:1', 'Channel 1', NULL, %1), ($P, 'live', 'x:2', 'Channel 2', NULL, %2), "
                            "($P, 'live', 'x:8', 'Old channel', NULL, %3), "
                            "($P, 'movie', 'x:m1', 'Movie 1', NULL, %1), ($P, 'movie', 'x:m8', 'A film no longer "
                            "offered', NULL, %2), ($P, 'movie', 'x:m2', 'Movie 2', NULL, %3), "
                            "($P, 'series', 'x:s1', 'Show 1', NULL, %1)")
                 .arg(now - 60'000'000LL)
                 .arg(now - day)
                 .arg(now - 3 * day));
    }
    void settle()
    {
        // The short wait between the two passes lets work that starts late arrive, and the second
        // pass then takes it in.
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    // Looked up again on each call, and null while the page is not in the window.
    QQuickItem *page() const { return UiProbe(ui.window()).item(QStringLiteral("favorites-page")); }
    // Null without a page. The tab and row helpers use the result directly, so they need the page
    // to be there.
    QObject *controller() const { return page() ? page()->property("controller").value<QObject *>() : nullptr; }
    using Content = FavoritesPage::Content;
    std::optional<Content> content() const
    {
        // No page gives an empty value and not a content, so waiting for a content also waits for
        // the page to appear.
        return page() ? std::optional<Content>(Content(page()->property("content").toInt())) : std::nullopt;
    }
    void waitFor(Content content)
    {
        // The parameter hides the method of the same name, hence the explicit this. On failure the
        // message shows the wanted and the current content, with -1 for no page. A failed
        // assertion leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(waitUntil([&] { return this->content() == content; }))
            << int(content) << " " << (this->content() ? int(*this->content()) : -1);
        settle();
    }
    void tab(const char *section)
    {
        // Calls the controller by name and skips the chip, so the tab changes without moving the
        // focus or using the mouse. Callers then wait for the content they expect.
        QMetaObject::invokeMethod(controller(), "selectTab", Q_ARG(QString, QString::fromLatin1(section)));
        settle();
    }
    // Resizes the window so that the page gets `width`.
    void pageWidth(int width)
    {
        // The page is narrower or wider than the window by an amount that may itself change with
        // the size, so the difference is applied and measured again, up to three times. If the
        // page measures 1200 in a window of 1280, asking for 1000 sets the window to 1080.
        for (int round = 0; round < 3; ++round) {
            const UiProbe probe(ui.window());
            const auto *p = probe.find(QStringLiteral("favorites-page"));
            if (!p)
                return;
            const int now = qRound(p->rect.width());
            // Stops as soon as the rounded width fits, so a page that already has the width causes
            // no resize.
            if (now == width)
                return;
            ui.window()->resize(ui.window()->width() + width - now, 800);
            settle();
        }
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    QString text(const QString &key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(key);
        // A missing item and an item without text both give an empty string, so a check for an
        // empty text would not prove that the item exists.
        return item && item->text ? *item->text : QString();
    }
    QString text(const char *key) const { return text(QString::fromLatin1(key)); }
    int columns(const char *section) const
    {
        QQuickItem *list = UiProbe(ui.window()).item(QStringLiteral("favorites-grid-") + QLatin1String(section));
        // The -1 sets a missing grid apart from any real number of columns.
        return list ? list->property("columns").toInt() : -1;
    }
    void click(const QString &key)
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(key);
        ASSERT_TRUE(item) << key.toStdString();
        // The click is a real mouse event at the middle of the item, sent to the window, so an
        // item lying on top would receive it instead.
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item->rect.center().toPoint());
        settle();
    }
    void shot(const QString &name) { test::saveScreenshot(ui.window(), name); }
    // The id of row `row` of a section's list.
    qint64 idAt(const char *section, int row) const
    {
        // The model is a property named after the section, such as movieModel, and the role after
        // Qt::UserRole holds the favorite's id. A row past the end gives -1.
        auto *model = controller()->property((QByteArray(section) + "Model").constData()).value<QAbstractItemModel *>();
        return model && row < model->rowCount() ? model->data(model->index(row, 0), Qt::UserRole + 1).toLongLong() : -1;
    }
    int rows(const char *section) const
    {
        auto *model = controller()->property((QByteArray(section) + "Model").constData()).value<QAbstractItemModel *>();
        // Returns 0 for an empty list but -1 for a missing model, so the two can't be mixed up.
        return model ? model->rowCount() : -1;
    }
    QString tileKey(const char *section, int row, const char *part) const
    {
        // Keys are built from the favorite's id, not from the row, so they are read at the moment
        // of use: after a removal the same row names another tile.
        return QStringLiteral("favorite-%1-%2").arg(idAt(section, row)).arg(QLatin1String(part));
    }
    // The remote's hold: a press held for the long press, the release.
    void hold(int key)
    {
        // The manual clock jumps over the long press while the key is still down, so the hold is
        // recognized without real waiting. The release must come after it.
        QTest::keyPress(ui.window(), Qt::Key(key));
        timers->advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key(key));
        settle();
    }
    bool snackbarShown() const { return shown(UiProbe(ui.window()), "snackbar"); }
};

// The texts expected in one language, with mirrored telling whether the layout runs from right to
// left.
struct FavLanguage {
    const char *code;
    bool mirrored;
    const char *title;
    const char *live;
    const char *orphan;
    const char *removed;
};
// The empty-text test picks its expected messages by the index in this array, so the order
// English, French, Arabic must stay in step with it.
const FavLanguage kFavLanguages[] = {
    {"en", false, "Favorites", "Live TV", "No longer offered", "Removed from favorites"},
    {"fr", false, "Favoris", "TV en direct", "Plus proposé", "Retiré des favoris"},
    {"ar", true, "المفضلة", "البث المباشر", "لم يعد متاحًا", "تمت الإزالة من المفضلة"},
};

TEST(FavoritesScreenWindow, EachTabWithItsCountsAndTheOrphanInTheThreeLanguages)
{
    for (const FavLanguage &l : kFavLanguages) {
        SCOPED_TRACE(l.code);
        // A new window for each language, opened on the movie tab through the route.
        FavoritesWindow w({.language = l.code, .location = QStringLiteral("/favorites?tab=movie")});
        w.waitFor(FavoritesPage::Content::Grid);
        // This one probe serves the checks up to the first tab change.
        UiProbe probe(w.ui.window());
        EXPECT_EQ(w.text("favorites-title"), QString::fromUtf8(l.title));
        EXPECT_TRUE(shown(probe, "favorites-subtitle"));
        EXPECT_TRUE(shown(probe, "favorites-header"));
        EXPECT_TRUE(shown(probe, "favorites-hint-bar"));
        EXPECT_EQ(w.text("favorites-tab-live-label"), QString::fromUtf8(l.live));
        EXPECT_FALSE(shown(probe, "favorites-tab-live-icon")) << "compact off the television";
        // The count is wrapped in a left-to-right isolate, which keeps the number apart from the
        // direction of the text around it. The orphan is counted too: two current channels and one
        // old one make 3.
        EXPECT_EQ(w.text("favorites-tab-live-count-text"), QStringLiteral("\u20663\u2069"));
        EXPECT_EQ(w.text("favorites-tab-movie-count-text"), QStringLiteral("\u20663\u2069"));
        EXPECT_EQ(w.text("favorites-tab-series-count-text"), QStringLiteral("\u20661\u2069"));
        // The chips run from the start edge.
        const auto &live = test::must(probe, "favorites-tab-live");
        const auto &series = test::must(probe, "favorites-tab-series");
        // The live chip comes first, so it stands left of the series chip in English and French
        // and right of it in Arabic.
        EXPECT_EQ(live.rect.center().x() > series.rect.center().x(), l.mirrored);
        // Newest first; the orphan with its badge, and its remove button.
        QObject *ctl = w.controller();
        // Row 1 is x:m8, the movie added a day ago. Its id gives the common start of the keys for
        // the card, the badge and the button.
        const QString orphanKey = QStringLiteral("favorite-%1").arg([&] {
            auto *model = ctl->property("movieModel").value<QAbstractItemModel *>();
            return model->data(model->index(1, 0), Qt::UserRole + 1).toLongLong();
        }());
        EXPECT_TRUE(shown(probe, (orphanKey + "-card").toUtf8().constData()));
        EXPECT_TRUE(shown(probe, (orphanKey + "-card-art-badge").toUtf8().constData()));
        EXPECT_EQ(w.text(orphanKey + "-card-art-badge-label"), QString::fromUtf8(l.orphan));
        EXPECT_TRUE(shown(probe, (orphanKey + "-remove").toUtf8().constData()));
        w.shot(QStringLiteral("favorites-movie-%1").arg(QLatin1String(l.code)));
        w.tab("live");
        w.waitFor(FavoritesPage::Content::Grid);
        w.shot(QStringLiteral("favorites-live-%1").arg(QLatin1String(l.code)));
        w.tab("series");
        w.waitFor(FavoritesPage::Content::Grid);
        w.shot(QStringLiteral("favorites-series-%1").arg(QLatin1String(l.code)));
        EXPECT_EQ(w.ui.router().location(), QStringLiteral("/favorites?tab=movie")) << "the chips keep the route";
    }
}

// On a desktop the hint names the input in use: the mouse's click and
// right-click while the pointer leads, OK and its hold (the options) once
// the user works with keys, the mouse's again after a click.
TEST(FavoritesScreenWindow, TheHintNamesTheKeysWhileTheUserWorksWithKeys)
{
    // The first two texts belong to the mouse, the other four to the keys, where each action has a
    // key cap and a label.
    struct Hint {
        const char *code;
        const char *click, *rightClick, *ok, *open, *holdOk, *options;
    };
    const Hint hints[] = {
        {"en", "Click to open", "Right-click for options", "OK", "Open", "Hold OK", "Options"},
        {"fr", "Cliquez pour ouvrir", "Clic droit pour les options", "OK", "Ouvrir", "Maintenir OK", "Options"},
        {"ar", "انقر للفتح", "انقر بزر الماوس الأيمن لعرض الخيارات", "موافق", "فتح", "اضغط مطولًا على موافق",
         "الخيارات"},
    };
    for (const Hint &h : hints) {
        SCOPED_TRACE(h.code);
        FavoritesWindow w({.language = h.code, .location = QStringLiteral("/favorites?tab=movie")});
        w.waitFor(FavoritesPage::Content::Grid);
        // Removes the left-to-right and right-to-left marks, so only the visible words are
        // compared.
        const auto plain = [&](const char *key) {
            return w.text(key).remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]")));
        };
        // With the mouse the whole hint is in the label, so the options entry must show no key
        // cap.
        const auto expectMouse = [&] {
            EXPECT_EQ(plain("favorites-hint-bar-open-label"), QString::fromUtf8(h.click));
            EXPECT_EQ(plain("favorites-hint-bar-options-label"), QString::fromUtf8(h.rightClick));
            EXPECT_FALSE(shown(UiProbe(w.ui.window()), "favorites-hint-bar-options-cap"));
        };
        // The title is not a tile, so a click there makes the mouse the current input without
        // opening anything.
        w.click(QStringLiteral("favorites-title"));
        expectMouse();
        // One key press is enough to switch the hint to the keys.
        w.keys("Down");
        EXPECT_EQ(plain("favorites-hint-bar-open-cap"), QString::fromUtf8(h.ok));
        EXPECT_EQ(plain("favorites-hint-bar-open-label"), QString::fromUtf8(h.open));
        EXPECT_EQ(plain("favorites-hint-bar-options-cap"), QString::fromUtf8(h.holdOk));
        EXPECT_EQ(plain("favorites-hint-bar-options-label"), QString::fromUtf8(h.options));
        w.shot(QStringLiteral("favorites-hint-keys-%1").arg(QLatin1String(h.code)));
        // Going back to the mouse proves that the hint follows the last input and doesn't stay
        // with the keys.
        w.click(QStringLiteral("favorites-title"));
        expectMouse();
        EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
    }
}

TEST(FavoritesScreenWindow, AnOrphanIsOfferedForRemovalAndTilesOpenTheirPages)
{
    FavoritesWindow w({.location = QStringLiteral("/favorites?tab=movie")});
    w.waitFor(FavoritesPage::Content::Grid);
    ASSERT_EQ(w.rows("movie"), 3);
    // The orphan: the snack bar offers its removal and stays until acted on.
    w.click(w.tileKey("movie", 1, "card"));
    // An orphan has no page to open, so the click must leave the route as it was.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/favorites?tab=movie"));
    ASSERT_TRUE(w.snackbarShown());
    EXPECT_EQ(w.text("snackbar-message"), QStringLiteral("This item is no longer offered by your playlist."));
    EXPECT_EQ(w.text("snackbar-action-label"), QStringLiteral("Remove"));
    // One millisecond past the normal display time. A plain message would be gone by now, but the
    // one offering an action has to stay.
    w.timers->advance(SnackbarService::kShowMs + 1);
    w.settle();
    EXPECT_TRUE(w.snackbarShown()) << "still up after 4 s";
    w.shot(QStringLiteral("favorites-orphan-en"));

    // Remove leads to the confirmation; Escape there removes nothing.
    w.click(QStringLiteral("snackbar-action"));
    // The dialog is a popup and needs its own settling before its items can be checked or clicked.
    w.ui.settlePopups();
    ASSERT_TRUE(test::dialogShown(w.ui));
    EXPECT_EQ(w.text("confirm-dialog-title"), QStringLiteral("Remove from favorites?"));
    EXPECT_EQ(w.text("confirm-dialog-message"),
              QStringLiteral("\u201cA film no longer offered\u201d will no longer appear in your favorites."));
    EXPECT_EQ(w.focus(), QStringLiteral("confirm-dialog-cancel"));
    w.shot(QStringLiteral("favorites-confirm-en"));
    w.keys("Escape");
    w.ui.settlePopups();
    EXPECT_FALSE(test::dialogOpen(w.ui));
    // Changes in the database reach the list through watches. Letting them finish first means that
    // a wrong removal would show in the row count.
    w.ui.settleWatches();
    EXPECT_EQ(w.rows("movie"), 3);

    // The remove button asks the same; Remove takes the favorite away.
    w.click(w.tileKey("movie", 1, "remove"));
    w.ui.settlePopups();
    ASSERT_TRUE(test::dialogShown(w.ui));
    w.click(QStringLiteral("confirm-dialog-confirm"));
    w.ui.settlePopups();
    w.ui.settleWatches();
    // The row disappears only after the deletion has come back through the database watch, so the
    // test waits for it before it reads the texts.
    ASSERT_TRUE(waitUntil([&] { return w.rows("movie") == 2; }));
    w.settle();
    EXPECT_EQ(w.text("snackbar-message"), QStringLiteral("Removed from favorites"));
    // This message offers nothing to do, so it has no button and, unlike the earlier one, goes
    // away once its time has passed.
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "snackbar-action"));
    // The chip's count follows the list from 3 down to 2.
    EXPECT_EQ(w.text("favorites-tab-movie-count-text"), QStringLiteral("\u20662\u2069"));
    w.timers->advance(SnackbarService::kShowMs + 1);
    w.settle();
    EXPECT_FALSE(w.snackbarShown());

    // A movie pushes its details; a channel starts in live TV.
    w.click(w.tileKey("movie", 0, "card"));
    // The colon of the key is percent-encoded in the route, so x:m1 appears as x%3Am1.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/movies/detail?key=x%3Am1"));
    // The details page lies on top of the favorites. It has to be popped before the next tab call,
    // which needs the favorites page.
    w.ui.router().maybePop();
    w.settle();
    w.tab("live");
    w.waitFor(FavoritesPage::Content::Grid);
    w.click(w.tileKey("live", 0, "tile"));
    // The route carries the channel's key and play=1, so a click on a channel leads to live TV and
    // not to a details page.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live?key=x%3A1&play=1"));
}

TEST(FavoritesScreenWindow, ColumnsAt1000And300PxInTheThreeLanguages)
{
    for (const FavLanguage &l : kFavLanguages) {
        SCOPED_TRACE(l.code);
        FavoritesWindow w({.language = l.code, .location = QStringLiteral("/favorites?tab=movie")});
        w.waitFor(FavoritesPage::Content::Grid);
        w.pageWidth(1000);
        // The same 1000 px hold six movie columns but only three channel columns, because each
        // kind of tile has its own width.
        EXPECT_EQ(w.columns("movie"), 6);
        w.shot(QStringLiteral("favorites-1000-movie-%1").arg(QLatin1String(l.code)));
        w.tab("live");
        w.waitFor(FavoritesPage::Content::Grid);
        EXPECT_EQ(w.columns("live"), 3);
        {
            const UiProbe probe(w.ui.window());
            const auto &tile = test::must(probe, w.tileKey("live", 0, "tile").toUtf8().constData());
            const auto &button = test::must(probe, w.tileKey("live", 0, "remove").toUtf8().constData());
            // The end edge is on the right in English and French and on the left in Arabic, so the
            // button must be left of the tile's middle only when mirrored.
            EXPECT_EQ(button.rect.center().x() < tile.rect.center().x(), l.mirrored) << "the button at the end";
            // Touching rectangles would let one target take clicks meant for the other.
            EXPECT_FALSE(button.rect.intersects(tile.rect)) << "beside the tile";
            EXPECT_EQ(tile.mirrored, l.mirrored);
        }
        w.shot(QStringLiteral("favorites-1000-live-%1").arg(QLatin1String(l.code)));
        w.pageWidth(300);
        // At 300 px a single column is left, for the channels here and for the movies below.
        EXPECT_EQ(w.columns("live"), 1);
        w.shot(QStringLiteral("favorites-300-live-%1").arg(QLatin1String(l.code)));
        // The window keeps its size across the tab change, so the movie grid is measured at 300 px
        // as well.
        w.tab("movie");
        w.waitFor(FavoritesPage::Content::Grid);
        EXPECT_EQ(w.columns("movie"), 1);
        w.shot(QStringLiteral("favorites-300-movie-%1").arg(QLatin1String(l.code)));
    }
}

TEST(FavoritesScreenWindow, TelevisionKeysTheHoldOnAnOrphanAndBackToTheChip)
{
    for (const FavLanguage &l : kFavLanguages) {
        SCOPED_TRACE(l.code);
        // The grids' positions are remembered for the process.
        ListPositionMemory::instance().remember(QStringLiteral("favorites-movie"), 0);
        // The window is built after the remembered row is reset to 0. The previous language ended
        // on row 1, and without the reset Down could return there and not to the first tile.
        FavoritesWindow w(
            {.language = l.code, .formFactor = FormFactor::tv, .location = QStringLiteral("/favorites?tab=movie")});
        w.waitFor(FavoritesPage::Content::Grid);
        // The rail holds the first focus; the page hands over to the current chip.
        w.keys(l.mirrored ? "Left" : "Right");
        // The key that leads from the rail into the page depends on the layout: Right normally,
        // Left in Arabic.
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-tab-movie")) << "the current chip first";
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), "favorites-tab-movie-icon"));
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "favorites-subtitle"));
        // The television shows five movie columns and leaves out the subtitle, while its chips
        // have icons.
        EXPECT_EQ(w.columns("movie"), 5);
        w.keys("Down");
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-movie-0"));
        w.keys(l.mirrored ? "Left" : "Right");
        // One step towards the end of the row reaches row 1, the orphan that the hold and select
        // steps work on.
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-movie-1"));
        w.shot(QStringLiteral("favorites-tv-movie-%1").arg(QLatin1String(l.code)));
        // The dialogs are walked through in English only. The other languages check that Back
        // returns to the chip and then go on to the next window.
        if (QLatin1String(l.code) != QLatin1String("en")) {
            w.keys("Escape");
            EXPECT_EQ(w.focus(), QStringLiteral("favorites-tab-movie"));
            continue;
        }

        // Hold on the orphan: the sheet without Open, the removal focused.
        w.hold(Qt::Key_Return);
        w.ui.settlePopups();
        ASSERT_TRUE(test::dialogOpen(w.ui));
        EXPECT_EQ(w.text("options-sheet-title"), QStringLiteral("A film no longer offered"));
        EXPECT_EQ(w.text("options-sheet-row-0-label"), QStringLiteral("Remove from favorites"));
        // An item that can't be opened has just one row in the sheet, the removal, so there must
        // be no second row.
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "options-sheet-row-1"));
        EXPECT_EQ(w.focus(), QStringLiteral("options-sheet-row-0"));
        w.shot(QStringLiteral("favorites-tv-sheet-en"));
        w.keys("Escape");
        w.ui.settlePopups();
        // After the sheet closes the focus has to be on the orphan again, because the next Return
        // acts on the focused tile.
        EXPECT_FALSE(test::dialogOpen(w.ui));

        // Select on the orphan: its dialog, Cancel focused; Escape keeps it.
        w.keys("Return");
        w.ui.settlePopups();
        // With the remote an orphan opens a dialog of its own, where a click on the desktop brings
        // up the snack bar.
        ASSERT_TRUE(test::dialogShown(w.ui));
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), "favorites-orphan-dialog"));
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-orphan-cancel"));
        EXPECT_EQ(w.text("favorites-orphan-dialog-title"), QStringLiteral("A film no longer offered"));
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), "favorites-orphan-remove"));
        w.shot(QStringLiteral("favorites-tv-orphan-dialog-en"));
        w.keys("Escape");
        w.ui.settlePopups();
        // The watches finish before the count, so the three rows show that Escape really removed
        // nothing.
        w.ui.settleWatches();
        EXPECT_EQ(w.rows("movie"), 3);

        // Back on a tile goes to the tab's chip; on a chip the page leaves it.
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-movie-1"));
        // Closing the dialog has brought the focus back to the tile, so this Escape is a Back
        // pressed on a tile.
        w.keys("Escape");
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-tab-movie"));
        QVariant taken;
        // The page's key function is called directly with Escape while a chip has the focus, which
        // reads its answer without leaving the page. Its arguments and its result travel as
        // QVariant.
        QMetaObject::invokeMethod(w.page(), "unhandledKey", Q_RETURN_ARG(QVariant, taken),
                                  Q_ARG(QVariant, int(Qt::Key_Escape)), Q_ARG(QVariant, 0), Q_ARG(QVariant, false));
        // False means that the page did not use the key and leaves it to whoever handles it next.
        EXPECT_EQ(taken, QVariant(false));
        w.keys("Right");
        EXPECT_EQ(w.focus(), QStringLiteral("favorites-tab-series"));
        // Moving the focus to a chip is one step and Return on it is another; the route still
        // names the movie tab afterwards.
        w.keys("Return");
        w.waitFor(FavoritesPage::Content::Grid);
        EXPECT_EQ(w.ui.router().location(), QStringLiteral("/favorites?tab=movie"));
        w.shot(QStringLiteral("favorites-tv-series-en"));
    }
}

TEST(FavoritesScreenWindow, EachEmptyTextByFormFactorThePlaceholderAndNoPlaylist)
{
    // The way to add a favorite depends on the device: right-click, press and hold, or hold OK.
    // The three texts follow the order of the language table.
    const struct {
        FormFactor formFactor;
        const char *name;
        const char *live[3];
    } forms[] = {
        {FormFactor::desktop,
         "desktop",
         {"Right-click a channel in Live TV to add it.",
          "Faites un clic droit sur une chaîne dans TV en direct pour l’ajouter.",
          "انقر بزر الماوس الأيمن على قناة في البث المباشر لإضافتها."}},
        {FormFactor::phone,
         "phone",
         {"Press and hold a channel in Live TV to add it.",
          "Appuyez longuement sur une chaîne dans TV en direct pour l’ajouter.",
          "اضغط مطوّلًا على قناة في البث المباشر لإضافتها."}},
        {FormFactor::tv,
         "tv",
         {"Hold OK on a channel in Live TV to add it.", "Maintenez OK sur une chaîne dans TV en direct pour l’ajouter.",
          "اضغط مطوّلًا على OK فوق قناة في البث المباشر لإضافتها."}},
    };
    for (const auto &f : forms) {
        for (int i = 0; i < 3; ++i) {
            const FavLanguage &l = kFavLanguages[i];
            SCOPED_TRACE(std::string(f.name) + " " + l.code);
            // No location is given, so the page opens on the live tab, whose message is checked
            // first.
            FavoritesWindow w({.language = l.code, .formFactor = f.formFactor, .withFavorites = false});
            w.waitFor(FavoritesPage::Content::Empty);
            EXPECT_EQ(w.text("favorites-empty-message"), QString::fromUtf8(f.live[i]));
            EXPECT_EQ(w.text("favorites-tab-live-count-text"), QStringLiteral("\u20660\u2069"));
            w.shot(QStringLiteral("favorites-empty-live-%1-%2").arg(QLatin1String(f.name), QLatin1String(l.code)));
            // Series comes last on purpose of the check below, which expects the series tab to be
            // the open one.
            for (const char *section : {"movie", "series"}) {
                w.tab(section);
                w.waitFor(FavoritesPage::Content::Empty);
                w.shot(QStringLiteral("favorites-empty-%1-%2-%3")
                           .arg(QLatin1String(section), QLatin1String(f.name), QLatin1String(l.code)));
            }
            // The button is tried once, since one language on one form factor is enough to check
            // where it leads.
            if (f.formFactor == FormFactor::desktop && i == 0) {
                EXPECT_EQ(w.text("favorites-empty-title"), QStringLiteral("No favorite series yet"));
                w.click(QStringLiteral("favorites-empty-action"));
                // The empty series tab sends the user to the series page, where there is something
                // to add.
                EXPECT_EQ(w.ui.router().location(), QStringLiteral("/series"));
            }
        }
    }
    for (const FavLanguage &l : kFavLanguages) {
        FavoritesWindow w({.language = l.code, .withPlaylist = false});
        // Waits for the no-playlist item itself, because this window has no favorites content to
        // wait for.
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "favorites-no-playlist"); }));
        w.settle();
        w.shot(QStringLiteral("favorites-no-playlist-%1").arg(QLatin1String(l.code)));
        for (const bool live : {true, false}) {
            // Mounts the sample over the current page, once as channels and once as movies.
            auto sample = test::mountInTopPage(
                w.ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/library/FavoritesPlaceholderSample.qml"),
                {{QStringLiteral("live"), live}});
            ASSERT_TRUE(sample);
            w.settle();
            EXPECT_TRUE(shown(UiProbe(w.ui.window()), "sample-favorites-placeholder"));
            w.shot(QStringLiteral("favorites-placeholder-%1-%2").arg(live ? "live" : "movie", QLatin1String(l.code)));
            // The sample goes before the next one is mounted, so there is only one item with this
            // key at a time and no picture shows both.
            delete sample.data();
        }
    }
}

} // namespace
} // namespace torvel
