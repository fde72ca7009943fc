// The movie and series pages in a real window over a seeded database file
// (the playlist, its categories, movies and series, favorites with an
// orphan): the layouts either side of 720 on a desktop, a television and a
// phone, the grid's keys (rows, wrapping, leaving, the pane at the row
// start, mirrored in Arabic), the back key from a tile to the pane, a tile
// opening its details page and Back restoring the focus, the television's
// empty category, the error block of an unreadable parental set, the two
// grids' position memories, and screenshots of each state in English,
// French and Arabic.

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/list_position_memory.h"
#include "ui/library/browse_controller.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace torvel {
namespace {

using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// Runs the real pages against seeded rows and checks what the window ends up showing. BrowseWindow
// starts the harness at a route, inserts the playlist returned here, seeds its rows and only then
// makes it active; waitFor holds a test until the page body reports the expected content. Tests
// act through keys, clicks or invokable methods, settle, and read the result through a UiProbe.
// Page items have keys that start with movies or series, which the helpers' prefix argument
// selects. ListPositionMemory is one shared instance, so its values can outlast a window.
Playlist browsePlaylist()
{
    Playlist p;
    p.uid = QStringLiteral("0c6c1d3a-6f57-4c0e-9a4e-6b2f1d9c7e21");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home films");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/films.m3u");
    return p;
}

// The defaults give an English desktop on the movies page with a seeded playlist, so a test names
// only what differs. Designated initializers must follow the order of these fields.
struct BrowseOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = QStringLiteral("/movies");
    bool withPlaylist = true;
};

// Holds one harness with its window. Tests that loop over languages make a new one each round, so
// the language is in force from the start and not switched under a page.
struct BrowseWindow {
    UiHarness ui;
    // Stays 0 until a playlist is inserted. exec writes it into the SQL, so it has to be set
    // before seed runs.
    qint64 playlistId = 0;

    // The locale setting carries its own double quotes as part of the value. Activation comes
    // after seeding so that the page meets a full set of rows; the other way round it could show
    // an empty list first. Without a playlist nothing is seeded, and a test can take these steps
    // itself in another order.
    explicit BrowseWindow(BrowseOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = o.location})
    {
        // Wide enough for a desktop's pane, so a test of the narrow layout has to shrink the body
        // first.
        ui.window()->resize(1280, 800);
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            playlistId = runTask(playlists.insertPlaylist(browsePlaylist()));
            seed();
            runTask(playlists.setActivePlaylist(playlistId));
        }
        settle();
    }
    // Puts the playlist's id in place of each $P, then waits for the statement to finish. The
    // replacement is plain text, so $P must not occur inside a name or another literal.
    void exec(const QString &sql)
    {
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QString(sql).replace("$P", QString::number(playlistId))));
    }
    // Drama (30 movies), Ten (10), Empty (none), a mixed-direction name;
    // 8 series; favorites with an orphan.
    void seed()
    {
        // All three sections stand at generation 1, and the categories, movies and series below
        // are written with the same 1.
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'live', 1, 1), "
            "($P, 'movie', 1, 1), ($P, 'series', 1, 1)");
        // The item_count values are written by hand and must agree with the rows inserted next: 30
        // + 10 gives the 40 in the expected subtitles. Tests use the fixed ids in routes and item
        // keys, such as cat=21 and category-pane-row-21.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(20, $P, 'movie', 'drama', 'Drama', 0, 0, 0, 0, 1, 1, 30), "
             "(21, $P, 'movie', 'ten', 'Ten', 1, 1, 0, 0, 1, 1, 10), "
             "(22, $P, 'movie', 'empty', 'Empty', 2, 2, 0, 0, 1, 1, 0), "
             "(23, $P, 'movie', 'ar', 'أفلام Action', 3, 3, 0, 0, 1, 1, 0), "
             "(30, $P, 'series', 'shows', 'Shows', 0, 0, 0, 0, 1, 1, 8)");
        // Numbers 1 to 30 go to Drama and 31 to 40 to Ten. In Drama the movie i is on tile i - 1,
        // so tile 25 opens x:26, and the HDCAM title of movie 2 is on card 1.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) SELECT $P, 'x:' || i, "
             "CASE WHEN i = 2 THEN 'Harbor Lights.2019.HDCAM' ELSE 'Movie ' || i END, 'movie ' || i, i % 10, "
             "1980 + i, i, CASE WHEN i <= 30 THEN 20 ELSE 21 END, 1 FROM n");
        // The show i is on tile i - 1, so tile 3 opens x:s4. The HDTS title is on card 0, where
        // the series test expects no badge.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO series "
             "(playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) SELECT $P, 'x:s' || i, "
             "CASE WHEN i = 1 THEN 'Night Shift HDTS' ELSE 'Show ' || i END, 'show ' || i, 7, 2000 + i, i, 30, 1 "
             "FROM n");
        // The added_at values fall from 3 to 1, so newest first gives x:4, x:9999, x:12. No movie
        // has the key x:9999, which makes card 1 the orphan.
        exec("INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
             "($P, 'movie', 'x:4', 'Movie 4', NULL, 3), ($P, 'movie', 'x:9999', 'A film no longer offered', NULL, 2), "
             "($P, 'movie', 'x:12', 'Movie 12', NULL, 1)");
    }
    // The pause between the two rounds gives short timers time to fire; the second round takes in
    // what they changed.
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    using Content = BrowseController::Content;
    // Until the body shows `content` (Grid, Empty, …).
    void waitFor(Content content, const char *prefix = "movies")
    {
        // Each try looks the body up again, since it may not exist yet or may have been replaced.
        // On a timeout the message gives the wanted content and the one found. ASSERT leaves only
        // this helper, so the test goes on after such a failure.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *body = UiProbe(ui.window()).item(QString::fromLatin1(prefix) + "-body");
            return body && Content(body->property("content").toInt()) == content;
        })) << int(content)
            << " " << [&] {
                   QQuickItem *body = UiProbe(ui.window()).item(QString::fromLatin1(prefix) + "-body");
                   return body ? std::to_string(body->property("content").toInt()) : std::string("no body");
               }();
        settle();
    }
    // Resizes the window so that the body gets `width`.
    void bodyWidth(int width, const char *prefix = "movies")
    {
        // Each round widens or narrows the window by what the body lacks: a body of 1200 in a
        // window of 1280 that should be 719 gives 799. What surrounds the body may change with the
        // window too, so one step can miss; three rounds are the most.
        for (int round = 0; round < 3; ++round) {
            const UiProbe probe(ui.window());
            const auto *body = probe.find(QString::fromLatin1(prefix) + "-body");
            // With no body there is nothing to measure and the window keeps its size, so waitFor
            // has to come first.
            if (!body)
                return;
            // Rounded, so that a fraction of a pixel does not count as a miss.
            const int now = qRound(body->rect.width());
            if (now == width)
                return;
            ui.window()->resize(ui.window()->width() + width - now, 800);
            settle();
        }
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // The settling here comes once, after the whole script. A test that needs the page at rest
    // between keys sends them in separate calls.
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // Goes through the grid's own focusListItem, which reaches a tile by its index without any
    // keys. The result of the call is not looked at; the focus key compared at the end shows
    // whether it worked.
    void focusTile(int index, const char *prefix = "movies")
    {
        QQuickItem *grid = UiProbe(ui.window()).item(QString::fromLatin1(prefix) + "-grid");
        ASSERT_TRUE(grid);
        QMetaObject::invokeMethod(grid, "focusListItem", Q_ARG(QVariant, index));
        settle();
        ASSERT_EQ(focus(), QStringLiteral("%1-tile-%2").arg(QLatin1String(prefix)).arg(index));
    }
    // Null while there is no body, so callers wait for the content before they ask for it.
    QObject *controller(const char *prefix = "movies")
    {
        QQuickItem *body = UiProbe(ui.window()).item(QString::fromLatin1(prefix) + "-body");
        return body ? body->property("controller").value<QObject *>() : nullptr;
    }
    // Selects through the controller and not by a click in the pane, so a focus change that
    // follows is the page's own doing. The wire text is a category id or a word such as favorites,
    // as in the route's cat.
    void pick(const char *wire)
    {
        QMetaObject::invokeMethod(controller(), "selectEntry", Q_ARG(QString, QString::fromLatin1(wire)));
        settle();
    }
    // A missing item and an item without text both give an empty string, so a comparison with the
    // expected text fails cleanly and no null pointer is read.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
    void shot(const QString &name) { test::saveScreenshot(ui.window(), name); }
};

// Gives -1 for a missing or hidden item, so a check of the width also checks that the item is
// shown.
double browseWidthOf(const UiProbe &probe, const char *key)
{
    const auto *item = probe.find(QString::fromLatin1(key));
    return item && item->visible ? item->rect.width() : -1;
}

// The title and subtitle are UTF-8 and go through fromUtf8 before they are compared; mirrored says
// that the layout runs right to left.
struct BrowseLanguage {
    const char *code;
    bool mirrored;
    const char *title;
    const char *subtitle;
};
// The 40 is Drama's 30 and Ten's 10. The order matters: the grid key test takes entries 0 and 2 to
// get one language for each direction.
const BrowseLanguage kBrowseLanguages[] = {
    {"en", false, "Movies", "All · 40 movies"},
    {"fr", false, "Films", "Tout · 40 films"},
    {"ar", true, "أفلام", "الكل · 40 فيلمًا"},
};

// On the desktop one window goes from wide to 719 and back to 720, so the layout has to change in
// place and carry the focus along. The television and the phone get windows of their own.
TEST(BrowseScreenWindow, LayoutsEitherSideOf720OnATelevisionAndOnAPhoneInTheThreeLanguages)
{
    for (const BrowseLanguage &l : kBrowseLanguages) {
        BrowseWindow w({.language = l.code});
        w.waitFor(BrowseController::Content::Grid);
        // The wide layout focuses the pane's first entry.
        EXPECT_EQ(w.focus(), QStringLiteral("category-pane-row-all"));
        w.bodyWidth(719);
        UiProbe narrow(w.ui.window());
        EXPECT_FALSE(shown(narrow, "category-pane")) << l.code;
        // The pane went with the focus: a tile of the grid has it now, and
        // keeps it when the grid's rows are laid out anew.
        const auto inTheGrid = [&] { return w.focus().startsWith(QStringLiteral("movies-tile-")); };
        EXPECT_TRUE(test::waitUntil(inTheGrid)) << w.focus().toStdString();
        EXPECT_TRUE(shown(narrow, "movies-pane-pill")) << l.code;
        EXPECT_EQ(w.text("movies-title"), QString::fromUtf8(l.title));
        // The narrow layout has no subtitle line of its own to check: the pill carries the text
        // that movies-subtitle shows at 720.
        EXPECT_EQ(w.text("movies-pane-pill-label"), QString::fromUtf8(l.subtitle));
        w.shot(QStringLiteral("browse-719-%1").arg(QLatin1String(l.code)));

        w.bodyWidth(720);
        UiProbe wide(w.ui.window());
        // The 264 here and the 24 on both sides of the pane below are what browseLayout gives a
        // desktop at 720.
        EXPECT_EQ(browseWidthOf(wide, "category-pane"), 264) << l.code;
        EXPECT_EQ(w.text("movies-subtitle"), QString::fromUtf8(l.subtitle));
        EXPECT_TRUE(shown(wide, "moviesHeaderSearch"));
        const auto &body = test::must(wide, "movies-body");
        const auto &pane = test::must(wide, "category-pane");
        const auto &content = test::must(wide, "movies-content");
        if (l.mirrored) {
            // The pane on the right, 24 from the edge; the content to its left.
            EXPECT_EQ(body.rect.right() - pane.rect.right(), 24);
            EXPECT_EQ(pane.rect.left() - content.rect.right(), 24);
        } else {
            EXPECT_EQ(pane.rect.left() - body.rect.left(), 24);
            EXPECT_EQ(content.rect.left() - pane.rect.right(), 24);
        }
        EXPECT_EQ(test::must(wide, "movies-grid").mirrored, l.mirrored);
        // The pane's return must not pull the focus back: it stays on a tile.
        EXPECT_TRUE(test::waitUntil(inTheGrid)) << w.focus().toStdString();
        // The low-quality badge of the HDCAM title.
        EXPECT_TRUE(shown(wide, "movies-card-1-art-badge")) << test::dump(wide).toStdString();
        // This is the tightest desktop width with both pane and grid: 720 - 264 - 3 × 24 leaves
        // 384 for the content.
        EXPECT_TRUE(wide.allLints().isEmpty()) << wide.allLints().join('\n').toStdString();
        w.shot(QStringLiteral("browse-720-%1").arg(QLatin1String(l.code)));
    }
    for (const BrowseLanguage &l : kBrowseLanguages) {
        BrowseWindow w({.language = l.code, .formFactor = FormFactor::tv});
        w.waitFor(BrowseController::Content::Grid);
        // The first width at which a television has a pane, with the smaller pane and the margin
        // of 16.
        w.bodyWidth(592);
        UiProbe tv(w.ui.window());
        EXPECT_EQ(browseWidthOf(tv, "category-pane"), 224) << l.code;
        const auto &body = test::must(tv, "movies-body");
        const auto &pane = test::must(tv, "category-pane");
        // The margin is measured at the side where reading starts, which is the right edge when
        // mirrored.
        EXPECT_EQ(l.mirrored ? body.rect.right() - pane.rect.right() : pane.rect.left() - body.rect.left(), 16);
        w.bodyWidth(1000);
        w.shot(QStringLiteral("browse-tv-%1").arg(QLatin1String(l.code)));
    }
    for (const BrowseLanguage &l : kBrowseLanguages) {
        BrowseWindow w({.language = l.code, .formFactor = FormFactor::phone});
        // The window is sized directly, not the body: a phone has no pane at 390 or at 1200, so
        // the exact body width does not matter.
        w.ui.window()->resize(412, 800);
        w.waitFor(BrowseController::Content::Grid);
        UiProbe phone(w.ui.window());
        EXPECT_FALSE(shown(phone, "category-pane"));
        EXPECT_TRUE(shown(phone, "movies-pane-pill"));
        // The narrow layout gives no first focus.
        EXPECT_FALSE(w.focus().startsWith(QStringLiteral("category-pane"))) << w.focus().toStdString();
        w.shot(QStringLiteral("browse-phone-%1").arg(QLatin1String(l.code)));
        // The pill opens the pane in the sheet; a pick closes it.
        QQuickItem *pill = phone.item(QStringLiteral("movies-pane-pill"));
        ASSERT_TRUE(pill);
        // A real click at the pill's centre in scene coordinates, so it lands only if nothing lies
        // on top, and it needs no change for a mirrored layout.
        QTest::mouseClick(w.ui.window(), Qt::LeftButton, {}, pill->mapToScene(pill->boundingRect().center()).toPoint());
        w.settle();
        // The sheet comes some time after the click, so each try takes a new probe.
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "category-pane-sheet"); }));
        w.settle();
        EXPECT_EQ(browseWidthOf(UiProbe(w.ui.window()), "category-pane-sheet") > 0, true);
        w.shot(QStringLiteral("browse-phone-sheet-%1").arg(QLatin1String(l.code)));
        UiProbe sheet(w.ui.window());
        QQuickItem *row = nullptr;
        // Only a visible row will do, since a click at the place of a hidden one would hit
        // something else.
        for (const auto &[key, item] : sheet.items())
            if (key == QStringLiteral("category-pane-row-21") && item.visible)
                row = sheet.item(key);
        ASSERT_TRUE(row) << test::dump(sheet).toStdString();
        QTest::mouseClick(w.ui.window(), Qt::LeftButton, {}, row->mapToScene(row->boundingRect().center()).toPoint());
        w.settle();
        ASSERT_TRUE(waitUntil([&] { return !shown(UiProbe(w.ui.window()), "category-pane-sheet"); }));
        w.waitFor(BrowseController::Content::Grid);
        // Looks for the name inside the label, because isolate characters surround it and a count
        // can follow.
        EXPECT_TRUE(w.text("movies-pane-pill-label").contains(QStringLiteral("Ten")));
    }
}

TEST(BrowseScreenWindow, GridKeysOnTenTilesInFourColumns)
{
    // One language for each direction is enough, as the keys depend on mirroring and not on the
    // words.
    for (const BrowseLanguage &l : {kBrowseLanguages[0], kBrowseLanguages[2]}) {
        // Category Ten fills tiles 0 to 9, which in four columns makes the rows 0-3, 4-7 and 8-9.
        BrowseWindow w({.language = l.code, .location = QStringLiteral("/movies?cat=21")});
        w.waitFor(BrowseController::Content::Grid);
        // 1100 less the pane's 264 and three margins of 24 is 764.
        w.bodyWidth(1100); // content 764: 4 columns
        ASSERT_EQ(w.controller()->property("selectorWire").toString(), QStringLiteral("21"));
        // The pane's entry that took the first focus is the one the grid returns to.
        const QString paneEntry = w.focus();
        ASSERT_TRUE(paneEntry.startsWith(QStringLiteral("category-pane-row-"))) << paneEntry.toStdString();
        // Forward means the reading direction, so one table of cases serves both languages.
        const char *forward = l.mirrored ? "Left" : "Right";
        const char *backward = l.mirrored ? "Right" : "Left";
        // Down adds the 4 columns, so 5 goes to 9; from 6 it would be 10, which does not exist,
        // and the last tile takes the focus. Forward from the row end 3 wraps to 4, while 9 has no
        // tile after it and 8 no row below it.
        const struct {
            int from;
            QString keys;
            QString to; // empty: leaves the grid, or stays where nothing lies that way
        } cases[] = {
            {5, "Down", "movies-tile-9"},
            {6, "Down", "movies-tile-9"},
            {4, "Up", "movies-tile-0"},
            {3, forward, "movies-tile-4"},
            {9, forward, ""},
            {5, backward, "movies-tile-4"},
            {8, "Down", ""},
        };
        for (const auto &c : cases) {
            // Each case sets its own start, so a focus that left the grid in one does not disturb
            // the next.
            w.focusTile(c.from);
            w.keys(c.keys.toLatin1().constData());
            // With no target given, the focus may have left the tiles or stayed where it was; only
            // a jump to another tile fails.
            if (c.to.isEmpty())
                EXPECT_TRUE(!w.focus().startsWith(QStringLiteral("movies-tile-")) ||
                            w.focus() == QStringLiteral("movies-tile-%1").arg(c.from))
                    << l.code << " " << c.from << " " << c.keys.toStdString() << " " << w.focus().toStdString();
            else
                EXPECT_EQ(w.focus(), c.to) << l.code << " " << c.from << " " << c.keys.toStdString();
        }
        // At a row start the pane's remembered entry takes the focus.
        w.focusTile(4);
        // Forward wraps from 3 to 4, but backward from 4 does not wrap to 3, since the pane lies
        // that way.
        w.keys(backward);
        EXPECT_EQ(w.focus(), paneEntry) << l.code;
        // Escape on a tile returns to the pane; on the Search button it is not the page's.
        w.focusTile(6);
        w.keys("Escape");
        EXPECT_EQ(w.focus(), paneEntry) << l.code;
        // Escape is used up by the move to the pane and must not leave the page as well.
        EXPECT_TRUE(w.ui.router().location().startsWith(QStringLiteral("/movies")));
        QQuickItem *search = UiProbe(w.ui.window()).item(QStringLiteral("moviesHeaderSearch"));
        ASSERT_TRUE(search);
        // Focused directly, so the check does not depend on a key path from the tiles to the
        // header.
        search->forceActiveFocus();
        w.settle();
        ASSERT_EQ(w.focus(), QStringLiteral("moviesHeaderSearch"));
        w.keys("Escape");
        // Not the page's: the focus does not go to the pane.
        EXPECT_NE(w.focus(), paneEntry) << l.code;
    }
}

// A card's opaque inside is drawn in the colour its rim shows, and never
// under a translucent card, where it would show through.
TEST(BrowseScreenWindow, ACardsOpaqueInsideLooksLikeItsRim)
{
    BrowseWindow w({.location = QStringLiteral("/movies?cat=21")});
    w.waitFor(BrowseController::Content::Grid);
    w.bodyWidth(1100);
    // Takes both colours from one frame and one line, 2 pixels in from the left edge for the rim
    // and 8 for the inside. Item coordinates serve as image pixels unchanged, which holds at a
    // device pixel ratio of 1.
    const auto rimAndInside = [&](const char *card) {
        const UiProbe probe(w.ui.window());
        const QRectF rect = test::must(probe, card).rect;
        const QImage frame = w.ui.window()->grabWindow();
        // Low in the title band, above the rounded corner and before the
        // text, where only the box lies.
        const int y = int(rect.bottom()) - 20;
        return std::pair{frame.pixelColor(int(rect.left()) + 2, y), frame.pixelColor(int(rect.left()) + 8, y)};
    };
    // Adds up the differences of the three channels and leaves alpha out: 30, 30, 30 against 31,
    // 31, 31 gives 3, the most that passes below.
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent);
        QQuickItem *card = UiProbe(w.ui.window()).item(QStringLiteral("movies-card-1"));
        ASSERT_TRUE(card);
        // Disabling the card is what makes it translucent. Its core must then be gone, while the
        // rim and the inside still have to match.
        card->setEnabled(!translucent);
        w.settle();
        EXPECT_EQ(test::shown(UiProbe(w.ui.window()), "movies-card-1-core"), !translucent);
        const auto [rim, inside] = rimAndInside("movies-card-1");
        EXPECT_LE(distance(rim, inside), 3) << rim.name().toStdString() << " " << inside.name().toStdString();
    }
}

TEST(BrowseScreenWindow, ATileOpensItsDetailsAndBackRestoresFocusAndScroll)
{
    // Drama's 30 movies make eight rows of four, enough to scroll; Ten would have just three.
    BrowseWindow w({.location = QStringLiteral("/movies?cat=20")});
    w.waitFor(BrowseController::Content::Grid);
    w.bodyWidth(1100);
    // Written before the keys, so that the scroll position read after them is not caught halfway
    // through an animation.
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    w.focusTile(0);
    // Six rows of four lead from tile 0 to 24, and one step forward to 25. Each key goes in its
    // own call and settles before the next.
    for (const char *key : {"Down", "Down", "Down", "Down", "Down", "Down", "Right"})
        w.keys(key);
    ASSERT_EQ(w.focus(), QStringLiteral("movies-tile-25")) << w.focus().toStdString();
    // The same pointer is read again after the way back, so this relies on the page staying alive
    // beneath the details.
    QQuickItem *grid = UiProbe(w.ui.window()).item(QStringLiteral("movies-grid"));
    const double scrolled = grid->property("view").value<QObject *>()->property("contentY").toDouble();
    // A position of 0 would prove nothing later, as a grid that forgot its place would also be at
    // 0.
    EXPECT_GT(scrolled, 0);
    w.keys("Return");
    // Tile 25 holds movie 26, and the colon in its key is percent-encoded in the route.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/movies/detail?key=x%3A26"));
    w.ui.router().maybePop();
    w.settle();
    EXPECT_TRUE(w.ui.router().location().startsWith(QStringLiteral("/movies?cat=20")));
    EXPECT_EQ(w.focus(), QStringLiteral("movies-tile-25")) << w.focus().toStdString();
    // Pixel-aligned again on the way back.
    EXPECT_NEAR(grid->property("view").value<QObject *>()->property("contentY").toDouble(), scrolled, 1.0);
    // The memory keeps the tile's index under the grid's name, apart from the scroll position in
    // pixels.
    EXPECT_EQ(ListPositionMemory::instance().indexOf(QStringLiteral("movies-grid")), 25);
}

TEST(BrowseScreenWindow, OrphanEmptyAndErrorStatesInTheThreeLanguages)
{
    for (const BrowseLanguage &l : kBrowseLanguages) {
        BrowseWindow w({.language = l.code, .location = QStringLiteral("/movies?cat=favorites")});
        w.waitFor(BrowseController::Content::Grid);
        UiProbe favorites(w.ui.window());
        EXPECT_EQ(w.text("movies-card-1-title"), QStringLiteral("A film no longer offered"));
        w.shot(QStringLiteral("browse-orphan-%1").arg(QLatin1String(l.code)));
        // Category 22 has no movies, so Empty comes from a list that was read and had no rows,
        // unlike the error further down.
        w.pick("22");
        w.waitFor(BrowseController::Content::Empty);
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), "movies-empty-action"));
        w.shot(QStringLiteral("browse-empty-%1").arg(QLatin1String(l.code)));
        // A list that cannot be read.
        w.exec("ALTER TABLE movies RENAME TO movies_gone");
        // The renamed table fails only reads that come later, so the pick is what makes the page
        // read and run into the error.
        w.pick("20");
        w.waitFor(BrowseController::Content::Error);
        w.shot(QStringLiteral("browse-error-%1").arg(QLatin1String(l.code)));
        w.exec("ALTER TABLE movies_gone RENAME TO movies");
    }
}

// The set of categories parental control leaves out cannot be read: the
// error block stands in for the grid with Retry focused on a television;
// Retry reads the set again and the grid comes.
TEST(BrowseScreenWindow, AFailedParentalSetShowsTheErrorAndRetryReadsItAgain)
{
    for (const BrowseLanguage &l : kBrowseLanguages) {
        SCOPED_TRACE(l.code);
        // Starts without a playlist because the constructor would activate it while the categories
        // can still be read. The steps follow by hand, with the rename put between seeding and
        // activation.
        BrowseWindow w({.language = l.code, .formFactor = FormFactor::tv, .withPlaylist = false});
        PlaylistsDao playlists(*w.ui.container().read(catalogDatabaseProvider()));
        // Stored in the window first, since seed and exec take the id from there.
        w.playlistId = runTask(playlists.insertPlaylist(browsePlaylist()));
        w.seed();
        // Has to come after seed, which writes to this table, and before the activation that sets
        // the page reading.
        w.exec("ALTER TABLE categories RENAME TO categories_gone");
        runTask(playlists.setActivePlaylist(w.playlistId));
        // ExcludedError and not Error: the movies table is intact, but which categories to leave
        // out is unknown, so neither the grid nor its skeleton may show.
        w.waitFor(BrowseController::Content::ExcludedError);
        const UiProbe probe(w.ui.window());
        EXPECT_TRUE(shown(probe, "movies-error"));
        EXPECT_FALSE(shown(probe, "movies-grid"));
        EXPECT_FALSE(shown(probe, "movies-skeleton"));
        // Retry is the page's focus: the key from the rail into the page lands on it.
        QQuickItem *retry = probe.item(QStringLiteral("movies-error-action"));
        ASSERT_TRUE(retry);
        // hasFocus tells of the focus within the item's own scope and can be true while the rail
        // has the active focus. The key sent next makes it active.
        ASSERT_TRUE(waitUntil([&] { return retry->hasFocus(); }));
        w.keys(l.mirrored ? "Left" : "Right");
        ASSERT_EQ(w.focus(), QStringLiteral("movies-error-action"));
        w.shot(QStringLiteral("browse-parental-error-%1").arg(QLatin1String(l.code)));
        // The table must be back before Return, or Retry's read would fail like the first.
        w.exec("ALTER TABLE categories_gone RENAME TO categories");
        w.keys("Return");
        w.waitFor(BrowseController::Content::Grid);
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), "movies-grid"));
    }
}

TEST(BrowseScreenWindow, ATelevisionPickOfAnEmptyCategoryFocusesShowEverything)
{
    BrowseWindow w({.formFactor = FormFactor::tv});
    w.waitFor(BrowseController::Content::Grid);
    // The pane's row keeps the focus until the tiles of its pick are built.
    w.pick("21");
    w.waitFor(BrowseController::Content::Grid);
    // The focus can arrive later than the content, so it gets a wait of its own after waitFor.
    EXPECT_TRUE(waitUntil([&] { return w.focus() == QStringLiteral("movies-tile-0"); })) << w.focus().toStdString();
    w.pick("22");
    w.waitFor(BrowseController::Content::Empty);
    // An empty category has no tile to focus, so its button takes the focus and a single Return
    // leads out.
    EXPECT_TRUE(waitUntil([&] { return w.focus() == QStringLiteral("movies-empty-action"); }))
        << w.focus().toStdString();
    w.keys("Return");
    w.waitFor(BrowseController::Content::Grid);
    // The button changes the selection itself, not just the rows on show.
    EXPECT_EQ(w.controller()->property("selectorWire").toString(), QStringLiteral("all"));
}

TEST(BrowseScreenWindow, TheSeriesGridKeepsItsOwnPlaceAndNoBadge)
{
    BrowseWindow w({.location = QStringLiteral("/series")});
    // The prefix is needed here: with the default, the wait would look for movies-body and run out
    // of time.
    w.waitFor(BrowseController::Content::Grid, "series");
    UiProbe probe(w.ui.window());
    EXPECT_TRUE(shown(probe, "series-grid"));
    EXPECT_TRUE(shown(probe, "seriesHeaderSearch"));
    EXPECT_FALSE(shown(probe, "series-card-0-art-badge")); // "Night Shift HDTS"
    EXPECT_EQ(w.text("series-title"), QStringLiteral("Series"));
    // Read beforehand, because the shared memory may hold an index from an earlier test. What
    // counts is that the series grid leaves it unchanged.
    const int movies = ListPositionMemory::instance().indexOf(QStringLiteral("movies-grid"));
    w.focusTile(3, "series");
    EXPECT_EQ(ListPositionMemory::instance().indexOf(QStringLiteral("series-grid")), 3);
    EXPECT_EQ(ListPositionMemory::instance().indexOf(QStringLiteral("movies-grid")), movies);
    w.keys("Return");
    // Tile 3 is the fourth show, and the details route is the one for series.
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/series/detail?key=x%3As4"));
}

TEST(BrowseScreenWindow, NoPlaylistShowsItsBlock)
{
    for (const BrowseLanguage &l : kBrowseLanguages) {
        // Nothing is inserted, so playlistId stays 0 and exec has no playlist to write for.
        BrowseWindow w({.language = l.code, .withPlaylist = false});
        // Waits for the block by its own key, where waitFor would ask a body for its content.
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "movies-no-playlist"); }));
        w.settle();
        w.shot(QStringLiteral("browse-no-playlist-%1").arg(QLatin1String(l.code)));
    }
}

} // namespace
} // namespace torvel
