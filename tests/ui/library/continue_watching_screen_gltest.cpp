// "/home/continue" in a real window over a seeded database file: the states
// in their order (no playlist, the switch off even with rows, empty, a
// failing watch and its Retry, the grid), which rows are listed (94.9 % and
// exactly 95 % yes, a millisecond past 95 % no, a gone film with parental
// control off; locked and gone
// titles left out with it on), the tiles (titles in their own direction,
// minutes, strips), the desktop grid (hover shows the remove button, which
// hides at once; right-click opens the menu; the back button pops to
// "/home") and the television's focus grid (focused first, a hold opens the
// menu, Enter starts, no remove buttons), with screenshots at 640, 1,280 and
// on a television in English, French and Arabic.

#include "data/database_providers.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/focus_collection.h"
#include "ui/focus/key_machines.h"
#include "ui/focus/list_position_memory.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching_page.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/key_walk.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::must;
using test::ProbedItem;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The texts are UTF-8 and must match what the page shows once direction marks are stripped. The
// minutes text is for exactly 2 minutes, which is what the seeded Dune row has left.
struct CwLanguage {
    const char *code;
    bool mirrored;
    const char *title, *noPlaylist, *off, *empty, *remove, *minutes2;
};
const CwLanguage kCwLanguages[] = {
    {"en", false, "Continue watching", "No playlist yet", "Continue watching is off", "Nothing to continue",
     "Remove from Continue watching", "2 min left"},
    {"fr", false, "Continuer à regarder", "Pas encore de liste de lecture", "Continuer à regarder est désactivé",
     "Rien à reprendre", "Retirer de Continuer à regarder", "2 min restantes"},
    {"ar", true, "متابعة المشاهدة", "لا توجد قائمة تشغيل بعد", "متابعة المشاهدة متوقفة", "لا شيء للمتابعة",
     "إزالة من متابعة المشاهدة", "تبقّت دقيقتان"},
};

// Removes the invisible direction marks and isolates that may surround a text in a mixed-direction
// layout, so that the tests compare only the visible characters.
QString cwPlain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
}

// The tests fill this with designated initializers, which must follow the order of the members, so
// moving a member breaks their calls. Without a playlist none of the seeding options has an
// effect.
struct CwOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    bool withPlaylist = true;
    bool withHistory = true;
    bool switchedOff = false;
    int width = 1280;
    // Categories for the films and the series, and a lock on "Night"
    // (Almost), read when parental control loads.
    bool categories = false;
    // That many films in progress in place of the usual rows.
    int films = 0;
};

struct CwWindow {
    // Not owned. The window's key layer is built on this object's timer factory, so the test
    // creates the timers before its windows and keeps them until the last one is gone.
    test::ManualKeyTimers *timers;
    UiHarness ui;
    // Stays 0 until the playlist is inserted. The SQL helper puts it in place of "$P", so
    // statements that use the marker must run after that.
    qint64 playlistId = 0;

    // Static because it runs in the constructor's initializer list, before the harness exists.
    // Values are stored in encoded form, so the language keeps its quotes, and the switch is
    // written only when it is off.
    static std::map<QString, QString> settingsOf(const CwOptions &o)
    {
        std::map<QString, QString> s{{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}};
        if (o.switchedOff)
            s[QStringLiteral("continueWatchingOn")] = QStringLiteral("false");
        return s;
    }

    // The order matters: the playlist is inserted first to get its id, then its rows, then the
    // categories that update those rows, and only then is it made active. The page is opened last,
    // over finished data.
    CwWindow(test::ManualKeyTimers &keyTimers, CwOptions o = {})
        : timers(&keyTimers), ui({.formFactor = o.formFactor,
                                  .settings = settingsOf(o),
                                  .location = QStringLiteral("/home"),
                                  .overrides = {keyLayerTimersProvider().overrideWithValue(
                                      std::make_shared<KeyTimerFactory>(keyTimers.factory()))}})
    {
        // Sized before the page opens, since the number of columns follows the width.
        ui.window()->resize(o.width, 720);
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            Playlist p;
            p.uid = QStringLiteral("5d3c1a2b-9e8f-4a7b-b6c5-d4e3f2a1b0c9");
            p.kind = PlaylistKind::m3uUrl;
            p.name = QStringLiteral("Home films");
            p.m3uUrl = QStringLiteral("http://127.0.0.1:9/films.m3u");
            playlistId = runTask(playlists.insertPlaylist(p));
            // Both sections are at generation 1, the same number that the seeded films and series
            // carry.
            exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
                 "($P, 'movie', 1, 1), ($P, 'series', 1, 1)");
            // A film count wins over the usual rows, so a long grid holds nothing but the numbered
            // films.
            if (o.films > 0)
                seedFilms(o.films);
            else if (o.withHistory)
                seed();
            // Comes after the rows, because it assigns categories with UPDATE statements that
            // would touch nothing in empty tables.
            if (o.categories)
                seedCategories();
            runTask(playlists.setActivePlaylist(playlistId));
        }
        // Pushed on top of "/home" instead of replacing it, which is what lets the back button and
        // the pop in the tests return there.
        ui.router().pushLocation(QStringLiteral("/home/continue"));
        settle();
    }
    // Decodes as UTF-8 because some of the statements hold Arabic names and the middle dot of
    // episode titles.
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // Taken by value, since the replacement edits the string in place. Every "$P" in the text is
    // replaced, including one inside a quoted name.
    void exec(QString sql)
    {
        runTask(
            ui.container().read(catalogDatabaseProvider())->execute(sql.replace("$P", QString::number(playlistId))));
    }
    // Newest first: Dune, Harbour's episode, the Arabic film without a
    // length, a film stopped at 94.9 %, one at exactly 95 % (still listed), one
    // a millisecond past it (finished) and one no longer offered.
    void seed()
    {
        // "u:over" and "u:gone" get no film row. The second is listed all the same, so the first
        // can be missing from the grid only because of its progress, not because it is unknown to
        // the catalog.
        exec("INSERT INTO movies (playlist_id, key, name, name_norm, url, gen) VALUES "
             "($P, 'u:dune', 'Dune', 'dune', 'http://127.0.0.1:9/dune.mp4', 1), "
             "($P, 'u:port', 'الميناء', 'الميناء', 'http://127.0.0.1:9/port.mp4', 1), "
             "($P, 'u:almost', 'Almost', 'almost', 'http://127.0.0.1:9/a.mp4', 1), "
             "($P, 'u:done', 'Done', 'done', 'http://127.0.0.1:9/d.mp4', 1)");
        // The series that the episode's series key in the history refers to.
        exec("INSERT INTO series (playlist_id, key, name, name_norm, gen) VALUES "
             "($P, 'u:harbour', 'Harbour', 'harbour', 1)");
        // Of 2,000,000 ms, Dune has 120,000 left, which gives the "2 min left" of the tile test.
        // 1,898,000 is 94.9 %, 1,900,000 is 95 % and 1,900,001 is just past it. That last row is
        // dropped, so seven rows make six tiles. The falling watch times, 60 down to 10, set the
        // order.
        exec("INSERT INTO history (playlist_id, type, item_key, series_key, name, position_ms, duration_ms, "
             "watched_at) VALUES "
             "($P, 'movie', 'u:dune', NULL, 'Dune', 1880000, 2000000, 60), "
             "($P, 'episode', 'u:e2', 'u:harbour', 'Harbour · S1 E2', 600000, 2400000, 50), "
             "($P, 'movie', 'u:port', NULL, 'الميناء', 300000, NULL, 40), "
             "($P, 'movie', 'u:almost', NULL, 'Almost', 1898000, 2000000, 30), "
             "($P, 'movie', 'u:done', NULL, 'Done', 1900000, 2000000, 20), "
             "($P, 'movie', 'u:over', NULL, 'Over', 1900001, 2000000, 15), "
             "($P, 'movie', 'u:gone', NULL, 'A film no longer offered', 60000, 120000, 10)");
    }
    // Films "Film 1" (newest) to "Film <count>", each half watched.
    void seedFilms(int count)
    {
        // Counts from 1 so that tile 0 is "Film 1". The first arg() call fills each %1 in the text
        // at once.
        for (int i = 1; i <= count; ++i) {
            exec(QStringLiteral("INSERT INTO movies (playlist_id, key, name, name_norm, url, gen) VALUES "
                                "($P, 'u:f%1', 'Film %1', 'film %1', 'http://127.0.0.1:9/f%1.mp4', 1)")
                     .arg(i));
            // The watch time falls as the number rises, 999 for "Film 1" and 960 for "Film 40", so
            // the newest-first order is the order of the numbers. 600,000 of 1,200,000 ms keeps
            // each film far from the 95 % limit.
            exec(QStringLiteral("INSERT INTO history (playlist_id, type, item_key, name, position_ms, duration_ms, "
                                "watched_at) VALUES ($P, 'movie', 'u:f%1', 'Film %1', 600000, 1200000, %2)")
                     .arg(i)
                     .arg(1000 - i));
        }
    }
    void seedCategories()
    {
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(40, $P, 'movie', 'kids', 'Kids', 0, 0, 0, 0, 1, 1, 2), "
             "(41, $P, 'movie', 'night', 'Night', 1, 1, 0, 0, 1, 1, 1), "
             "(42, $P, 'series', 'shows', 'Shows', 0, 0, 0, 0, 1, 1, 1)");
        // Almost alone goes into "Night"; the other films share "Kids". Locking "Night" can
        // therefore take away one tile and no more.
        exec("UPDATE movies SET category_id = CASE key WHEN 'u:almost' THEN 41 ELSE 40 END WHERE playlist_id = $P");
        exec("UPDATE series SET category_id = 42 WHERE playlist_id = $P");
        // The lock names its category by section and external id, "night", not by the row id 41.
        // Those two must match the category row above.
        exec("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES "
             "($P, 'movie', 'night', 'Night')");
    }
    // The wait between the two passes keeps the event loop running, so that results arriving late,
    // such as rows from the database, can still change the page. The second pass then lets those
    // changes come to rest.
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    // Looked up anew on each call, because the page comes and goes with the route. Null while the
    // page is not in the window, which the callers below have to handle.
    QObject *controller()
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("continue-page"));
        return page ? page->property("controller").value<QObject *>() : nullptr;
    }
    using View = ContinueWatchingPage::View;
    using Content = ContinueWatchingPage::Content;
    // No value while the page is absent. Comparing that with a state is simply false, so a wait
    // goes on polling instead of reading through a null pointer.
    std::optional<View> view()
    {
        return controller() ? std::optional<View>(controller()->property("view").value<View>()) : std::nullopt;
    }
    std::optional<Content> content()
    {
        return controller() ? std::optional<Content>(controller()->property("content").value<Content>()) : std::nullopt;
    }
    // The content counts only while the view is Page, so this cannot be used to wait for the
    // no-playlist or switched-off states. The parameter hides the method of the same name, hence
    // "this->". It settles after a timeout too, but returns the outcome of the wait.
    bool waitForContent(Content content)
    {
        const bool ok = waitUntil([&] { return view() == View::Page && this->content() == content; });
        settle();
        return ok;
    }
    // Gives an empty string both for a missing item and for one without text, so a wrong key shows
    // up as a failed comparison and not as a crash.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? cwPlain(*item->text) : QString();
    }
    int tileCount() { return UiProbe(ui.window()).item(QStringLiteral("continue-grid")) ? tiles() : 0; }
    // Counts the rows of the model, not the items on screen, so tiles scrolled out of sight are
    // included; the forty-film test relies on that. 0 when there is no page or no model.
    int tiles()
    {
        QObject *c = controller();
        auto *model = c ? c->property("tiles").value<QAbstractItemModel *>() : nullptr;
        return model ? model->rowCount() : 0;
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // Takes key names separated by spaces, such as "Down Right Right", and settles once after the
    // whole script, not between its keys.
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // A long press without real waiting: the manual timers are moved on by the long-press time
    // while the key is still down. Releasing before that would make it an ordinary Enter, which
    // starts the title.
    void hold()
    {
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers->advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        settle();
    }
    // Reads the table directly, so a test can tell a hidden row (1) from a deleted one (-1). It
    // searches by item key alone, which is enough with a single playlist.
    qint64 hiddenFlag(const char *key)
    {
        const auto rows = runTask(ui.container()
                                      .read(catalogDatabaseProvider())
                                      ->execute(QStringLiteral("SELECT hidden_from_cw FROM history WHERE item_key = ?"),
                                                {QString::fromLatin1(key)}))
                              .rows;
        return rows.empty() ? -1 : rows.front().at(0).toInt();
    }
    QString shot(const QString &name) { return test::saveScreenshot(ui.window(), name); }
};

// Clicks where the item was when it was probed. After anything that moves the tiles, pass an item
// from a new probe, or the click lands on whatever is there now.
void clickOn(QQuickWindow *window, const ProbedItem &item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window, button, {}, item.rect.center().toPoint());
}

TEST(ContinueWatchingScreen, StatesInTheirOrderInTheThreeLanguages)
{
    test::ManualKeyTimers timers;
    for (const CwLanguage &l : kCwLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        {
            // Each state gets its own block, so that one window and its harness are destroyed
            // before the next are built.
            CwWindow w(timers, {.language = l.code, .withPlaylist = false});
            // Waits on the view directly, because this state is not one of the page's contents.
            ASSERT_TRUE(waitUntil([&] { return w.view() == ContinueWatchingPage::View::NoPlaylist; }));
            w.settle();
            EXPECT_EQ(w.text("continue-no-playlist-title"), QString::fromUtf8(l.noPlaylist));
            w.shot(QStringLiteral("continue-no-playlist-%1").arg(code));
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-no-playlist-action"));
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/playlists/add"; }));
        }
        {
            // Off even with rows.
            CwWindow w(timers, {.language = l.code, .switchedOff = true});
            ASSERT_TRUE(waitUntil([&] { return w.view() == ContinueWatchingPage::View::Off; }));
            w.settle();
            EXPECT_EQ(w.text("continue-off-title"), QString::fromUtf8(l.off));
            // The usual rows are seeded here, so a grid would have something to show; the switch
            // has to win over them.
            EXPECT_FALSE(shown(UiProbe(w.ui.window()), "continue-grid"));
            w.shot(QStringLiteral("continue-off-%1").arg(code));
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-off-action"));
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/settings/playback"; }));
        }
        {
            // The playlist is there and active but its history is empty, which separates this
            // state from the missing playlist above.
            CwWindow w(timers, {.language = l.code, .withHistory = false});
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Empty));
            EXPECT_EQ(w.text("continue-empty-title"), QString::fromUtf8(l.empty));
            EXPECT_EQ(w.text("continue-title"), QString::fromUtf8(l.title));
            w.shot(QStringLiteral("continue-empty-%1").arg(code));
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-empty-action"));
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/movies"; }));
        }
        {
            // A failing watch, then Retry once the table is back.
            CwWindow w(timers, {.language = l.code, .withHistory = false});
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Empty));
            // Leaves the page first, so that opening it again below starts its watch while the
            // table is away.
            w.ui.router().maybePop();
            w.settle();
            w.exec("ALTER TABLE history RENAME TO history_away");
            w.ui.router().pushLocation(QStringLiteral("/home/continue"));
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Error));
            w.shot(QStringLiteral("continue-error-%1").arg(code));
            // The table returns and is filled before the click, so Retry has to run the query
            // again to find the six tiles.
            w.exec("ALTER TABLE history_away RENAME TO history");
            w.seed();
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-error-action"));
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Grid));
            EXPECT_EQ(w.tiles(), 6);
        }
        // The same states on a television, without the back button.
        {
            CwWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv, .withPlaylist = false});
            ASSERT_TRUE(waitUntil([&] { return w.view() == ContinueWatchingPage::View::NoPlaylist; }));
            w.settle();
            w.shot(QStringLiteral("continue-no-playlist-%1-tv").arg(code));
        }
        {
            CwWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv, .switchedOff = true});
            ASSERT_TRUE(waitUntil([&] { return w.view() == ContinueWatchingPage::View::Off; }));
            w.settle();
            w.shot(QStringLiteral("continue-off-%1-tv").arg(code));
        }
        {
            CwWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv, .withHistory = false});
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Empty));
            // Checked once here for the states; the grid test for the television repeats it with
            // tiles present.
            EXPECT_FALSE(shown(UiProbe(w.ui.window()), "continue-back"));
            w.shot(QStringLiteral("continue-empty-%1-tv").arg(code));
        }
    }
}

TEST(ContinueWatchingScreen, DesktopGridListsTilesRemovesAndOpensTheMenu)
{
    test::ManualKeyTimers timers;
    for (const CwLanguage &l : kCwLanguages) {
        SCOPED_TRACE(l.code);
        const QString code = QString::fromLatin1(l.code);
        for (int width : {640, 1280}) {
            SCOPED_TRACE(width);
            CwWindow w(timers, {.language = l.code, .width = width});
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Grid));
            // 94.9 % and exactly 95 % are listed, a millisecond more is finished; the gone film stays.
            ASSERT_EQ(w.tiles(), 6);
            // Describes the window before any pointer movement. The steps below build a new probe
            // after each change instead of reading this one again.
            const UiProbe probe(w.ui.window());
            EXPECT_EQ(w.text("continue-tile-0-title"), QStringLiteral("Dune"));
            // 120,000 ms are left of Dune, exactly two minutes, which in Arabic is the form
            // without a digit.
            EXPECT_EQ(w.text("continue-tile-0-minutes"), QString::fromUtf8(l.minutes2));
            EXPECT_EQ(w.text("continue-tile-1-title"), QStringLiteral("Harbour · S1 E2"));
            EXPECT_EQ(w.text("continue-tile-2-title"), QStringLiteral("الميناء"));
            EXPECT_FALSE(shown(probe, "continue-tile-2-minutes")) << "no duration: no minutes";
            EXPECT_FALSE(shown(probe, "continue-tile-2-progress")) << "no duration: no strip";
            EXPECT_TRUE(shown(probe, "continue-tile-0-progress"));
            EXPECT_EQ(w.text("continue-tile-3-title"), QStringLiteral("Almost"));
            EXPECT_EQ(w.text("continue-tile-4-title"), QStringLiteral("Done"));
            EXPECT_EQ(w.text("continue-tile-5-title"), QStringLiteral("A film no longer offered"));
            // Columns by the page's width, mirrored in Arabic.
            const QRectF first = must(probe, "continue-tile-0").rect, second = must(probe, "continue-tile-1").rect;
            // The body's own width decides, not the window's, since whatever stands beside the
            // page takes some of it.
            const double page = must(probe, "continue-body").rect.width();
            // 696 is the least width for four columns: 4 * 150 + 3 * 16 + 48.
            const int columns = page < 696 ? 3 : 4;
            // Takes off 48 of side margins and a gap of 16 between columns. A body 640 wide would
            // give (640 - 48 - 32) / 3, about 186.7. One pixel of tolerance covers rounding.
            EXPECT_NEAR(first.width(), (page - 48 - (columns - 1) * 16) / columns, 1);
            // Neighbouring centres lie one tile and one gap apart. The absolute value makes the
            // check hold in both directions; the next line checks the direction itself.
            EXPECT_NEAR(std::abs(second.center().x() - first.center().x()), first.width() + 16, 1);
            EXPECT_EQ(second.center().x() < first.center().x(), l.mirrored);
            // The title keeps its own direction: the Arabic one at the right.
            const QQuickItem *arabic = probe.item(QStringLiteral("continue-tile-2-title"));
            ASSERT_TRUE(arabic);
            // The effective alignment is what remains after mirroring, so the Arabic title must be
            // at the right in the English and French windows as well as in the Arabic one.
            EXPECT_EQ(arabic->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
            EXPECT_FALSE(shown(probe, "continue-tile-0-remove")) << "shown only on hover or focus";
            EXPECT_TRUE(shown(probe, "continue-back"));
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            w.shot(QStringLiteral("continue-%1-%2").arg(width).arg(code));

            // The narrow window checks layout only. Hovering, removing and going back run once per
            // language, at 1,280.
            if (width != 1280)
                continue;
            // Hover shows the remove button at the artwork's end corner.
            QTest::mouseMove(w.ui.window(), first.center().toPoint());
            w.settle();
            const UiProbe hovered(w.ui.window());
            // This button was not shown in the probe taken before the pointer moved, so the hover
            // alone must have brought it up.
            ASSERT_TRUE(shown(hovered, "continue-tile-0-remove"));
            const QRectF button = must(hovered, "continue-tile-0-remove").rect;
            // Holds the button to a minimum width of 48, so that it stays easy to hit.
            EXPECT_GE(button.width(), 48);
            EXPECT_EQ(button.center().x() < first.center().x(), l.mirrored) << "at the end corner";
            EXPECT_EQ(hovered.item(QStringLiteral("continue-tile-0-remove"))->property("label").toString(),
                      QString::fromUtf8(l.remove));
            w.shot(QStringLiteral("continue-hover-%1").arg(code));
            clickOn(w.ui.window(), must(hovered, "continue-tile-0-remove"));
            ASSERT_TRUE(waitUntil([&] { return w.tiles() == 5; }));
            EXPECT_EQ(w.hiddenFlag("u:dune"), 1) << "the history row stays, hidden";
            // The button lies on top of the tile, so its click must not reach the tile beneath and
            // start the film.
            EXPECT_NE(w.ui.router().location(), QStringLiteral("/player")) << "removing starts nothing";
            // Lets the grid close the gap first. Tile 0 is then Harbour's episode, and the
            // right-click below would otherwise aim at a tile on the move.
            w.settle();

            // Right-click: the menu with its one row, which removes.
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-tile-0"), Qt::RightButton);
            w.ui.settlePopups();
            const UiProbe menu(w.ui.window());
            ASSERT_TRUE(shown(menu, "options-sheet"));
            // The menu offers the same action as the hover button, under the same words.
            EXPECT_EQ(w.text("options-sheet-row-0-label"), QString::fromUtf8(l.remove));
            w.shot(QStringLiteral("continue-menu-%1").arg(code));
            clickOn(w.ui.window(), must(menu, "options-sheet-row-0"));
            w.ui.settlePopups();
            ASSERT_TRUE(waitUntil([&] { return w.tiles() == 4; }));
            // Dune went first, so the menu has to have acted on the episode that took its place.
            EXPECT_EQ(w.hiddenFlag("u:e2"), 1);

            // The back button pops to "/home".
            clickOn(w.ui.window(), must(UiProbe(w.ui.window()), "continue-back"));
            EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/home"; }));
        }
    }
}

TEST(ContinueWatchingScreen, TelevisionGridFocusHoldAndStart)
{
    test::ManualKeyTimers timers;
    for (const CwLanguage &l : kCwLanguages) {
        SCOPED_TRACE(l.code);
        // This memory belongs to the process, not to the window. Without the reset, a position
        // left by an earlier language or test would put the focus on another tile than the first.
        ListPositionMemory::instance().remember(QStringLiteral("home-cw-grid"), 0);
        // The rail comes back where the process last left it: on Home here.
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
        CwWindow w(timers, {.language = l.code, .formFactor = FormFactor::tv});
        ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Grid));
        // The rail kept the focus; towards the page, the grid takes it at its first tile.
        EXPECT_EQ(w.focus(), QStringLiteral("tvDestination0"));
        // In Arabic the rail stands at the right, so the page lies to its left.
        w.keys(l.mirrored ? "Left" : "Right");
        ASSERT_TRUE(waitUntil([&] { return w.focus() == u"home-cw-grid-cell-0"; })) << w.focus().toStdString();
        w.settle();
        {
            const UiProbe probe(w.ui.window());
            EXPECT_FALSE(shown(probe, "continue-back")) << "no back button on a television";
            EXPECT_FALSE(shown(probe, "continue-tile-0-remove")) << "no remove buttons on a television";
            const QRectF first = must(probe, "continue-tile-0").rect, second = must(probe, "continue-tile-1").rect;
            const double body = must(probe, "continue-body").rect.width();
            // Always three columns here, with two gaps of 16 between them and 48 of side margins.
            EXPECT_NEAR(first.width(), (body - 48 - 2 * 16) / 3, 1) << "three columns";
            EXPECT_EQ(second.center().x() < first.center().x(), l.mirrored);
            // With three columns, tile 3 is the first of the second row, so the distance to the
            // bottom of tile 0 is the gap between rows.
            const ProbedItem &fourth = must(probe, "continue-tile-3");
            EXPECT_NEAR(fourth.rect.top() - first.bottom(), 20, 1) << "rows 20 apart";
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            w.shot(QStringLiteral("continue-tv-%1").arg(QLatin1String(l.code)));
        }
        // A hold opens the menu; Back closes it.
        w.hold();
        w.ui.settlePopups();
        ASSERT_TRUE(shown(UiProbe(w.ui.window()), "options-sheet"));
        w.shot(QStringLiteral("continue-tv-menu-%1").arg(QLatin1String(l.code)));
        // Escape plays the part of the Back key. It has to close the menu and leave the page open,
        // as the steps below go on from the same grid.
        w.keys("Escape");
        w.ui.settlePopups();
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "options-sheet"));
        // Enter starts the gone film: the television asks whether to remove it.
        w.keys(l.mirrored ? "Down Left Left" : "Down Right Right");
        ASSERT_EQ(w.focus(), QStringLiteral("home-cw-grid-cell-5"));
        w.keys("Return");
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "homeUnavailableDialog"); }));
        w.ui.settlePopups();
        // The focus starts on Cancel, so a second press of Enter does not remove the title.
        EXPECT_EQ(w.focus(), QStringLiteral("homeUnavailableCancel"));
        w.shot(QStringLiteral("continue-tv-gone-%1").arg(QLatin1String(l.code)));
        // Moves from Cancel to the button beside it and confirms. The buttons are mirrored in
        // Arabic as well.
        w.keys(l.mirrored ? "Left Return" : "Right Return");
        w.ui.settlePopups();
        ASSERT_TRUE(waitUntil([&] { return w.tiles() == 5; }));
        // Removing through the dialog hides the row as the desktop button does, instead of
        // deleting it.
        EXPECT_EQ(w.hiddenFlag("u:gone"), 1);
    }
}

// Forty tiles by keys alone, on a desktop and on a television, in both
// directions of writing: every tile from the first and back, the end of a
// row keeping the focus.
TEST(ContinueWatchingScreen, EveryTileOfALongGridIsReachedByKeysAndBack)
{
    test::ManualKeyTimers timers;
    for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
        // English and Arabic, one for each direction; French would only repeat the English walk.
        for (const CwLanguage &l : {kCwLanguages[0], kCwLanguages[2]}) {
            SCOPED_TRACE(std::string(l.code) + (form == FormFactor::tv ? " tv" : " desktop"));
            // Both positions outlive the window before this one, which ended its walk somewhere in
            // the grid. The walk needs to begin at tile 0 with the rail on Home.
            ListPositionMemory::instance().remember(QStringLiteral("home-cw-grid"), 0);
            ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
            CwWindow w(timers, {.language = l.code, .formFactor = form, .films = 40});
            ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Grid));
            ASSERT_EQ(w.tiles(), 40);
            const bool tv = form == FormFactor::tv;
            // A focused tile is named by its card on a desktop and by its grid cell on a
            // television, so the pattern accepts both forms.
            static const QRegularExpression tileKey(
                QStringLiteral("^(?:continue-tile-([0-9]+)-card|home-cw-grid-cell-([0-9]+))$"));
            auto focusedIndex = [&] {
                const auto m = tileKey.match(w.focus());
                // Only one of the two groups can match and the other is empty, so joining them
                // gives the number: "" and "7" make 7. Any other focus gives -1, which the loop
                // below takes as not yet in the grid.
                return m.hasMatch() ? (m.captured(1) + m.captured(2)).toInt() : -1;
            };
            // Into the page by keys: towards it from the rail on a television,
            // Down from the header elsewhere.
            for (int i = 0; i < 3 && focusedIndex() < 0; ++i)
                w.keys(tv ? (l.mirrored ? "Left" : "Right") : "Down");
            // At most three presses are tried, and they end as soon as a tile has the focus. That
            // tile must be the first, because the walk counts from it.
            ASSERT_EQ(focusedIndex(), 0) << w.focus().toStdString();
            const UiProbe probe(w.ui.window());
            const qreal firstTop = must(probe, "continue-tile-0").rect.top();
            // Counted from the screen, not computed, so that the walk follows the rows as they are
            // really laid out.
            int columns = 0;
            // Goes on while the next tile exists and has the same top as the first. The first tile
            // of the second row ends it, as does a missing tile.
            for (const ProbedItem *t; (t = probe.find(QStringLiteral("continue-tile-%1").arg(columns))) &&
                                      std::abs(t->rect.top() - firstTop) < 1;)
                ++columns;
            // Forty tiles make ten full rows of four on the desktop, but thirteen rows of three
            // and a single last tile on the television, so a short last row is walked too.
            ASSERT_EQ(columns, tv ? 3 : 4);
            // Keys only: the pointer leaves the window, hovering no tile.
            QTest::mouseMove(w.ui.window(), QPoint(w.ui.window()->width() / 2, 2));
            // Moving the pointer alone would leave it inside the window; the event tells the
            // window that it has gone, so hovering cannot interfere with the keys.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(w.ui.window(), &leave);
            test::KeyScript keys(w.ui.window());
            // Used by the walk in place of the window's own settle. A move may scroll the grid and
            // leave its target pending for a while, and the focus read before that ends could be
            // the old one.
            auto settle = [&] {
                QQuickItem *grid = UiProbe(w.ui.window()).item(QStringLiteral("home-cw-grid"));
                auto *collection = grid ? grid->property("collection").value<FocusCollection *>() : nullptr;
                // Without a focus collection there is no scrolling to wait for here, and the plain
                // settle below has to do.
                if (collection) {
                    EXPECT_TRUE(waitUntil([&] { return !collection->scrolling() && collection->pendingIndex() < 0; }));
                }
                w.settle();
            };
            // The walk gathers its failures as texts instead of stopping at the first, so one run
            // shows each tile that keys cannot reach.
            const QStringList failures = test::walkEveryItem(keys, {.count = 40,
                                                                    .columns = columns,
                                                                    .rightToLeft = l.mirrored,
                                                                    .focusedIndex = focusedIndex,
                                                                    .settle = settle,
                                                                    .focusName = [&] { return w.focus(); }});
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        }
    }
}

TEST(ContinueWatchingScreen, ParentalControlLeavesOutLockedAndGoneTitles)
{
    test::ManualKeyTimers timers;
    // The categories and the lock must be in the database before parental control loads, because
    // it reads the lock at that point.
    CwWindow w(timers, {.categories = true});
    ASSERT_TRUE(w.waitForContent(ContinueWatchingPage::Content::Grid));
    // The lock on "Night" is already stored here, but without a PIN it has no effect, so Almost is
    // still among the six.
    ASSERT_TRUE(waitUntil([&] { return w.tiles() == 6; })) << "parental control off: the gone film is listed";

    auto parental = w.ui.container().read(parentalControllerProvider());
    // The PIN is set only after loading has finished, so that the stored lock is known when the
    // control becomes active.
    ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
    runTask(parental->setPin(QStringLiteral("1234")));
    ASSERT_TRUE(parental->isActive());
    // The open page has to follow the change without being reopened: six tiles less the gone film
    // and Almost leave four.
    ASSERT_TRUE(waitUntil([&] { return w.tiles() == 4; })) << "the gone film and the locked film are left out";
    w.settle();
    EXPECT_EQ(w.text("continue-tile-0-title"), QStringLiteral("Dune"));
    EXPECT_EQ(w.text("continue-tile-1-title"), QStringLiteral("Harbour · S1 E2"));
    EXPECT_EQ(w.text("continue-tile-2-title"), QStringLiteral("الميناء"));
    // Done moves up from place 4 to 3 once Almost is left out. Its category is not locked, and at
    // exactly 95 % it still counts as unfinished.
    EXPECT_EQ(w.text("continue-tile-3-title"), QStringLiteral("Done"));
}

} // namespace
} // namespace torvel
