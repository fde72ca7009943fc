// The categories screen in the real window over a real database: the route's
// playlist and section with their fallbacks, the playlist pill, the row
// buttons, the television's move mode (a hold, a held Down, Left and Right,
// Return writing the shown order once, Back, a change of section, a new
// generation arriving mid-move, a write that fails), a refused PIN, the
// chips of hidden and locked categories; screenshots in English, French,
// Arabic and on a television.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/credential_crypto.h"
#include "parental/parental_providers.h"
#include "parental/pin_hash.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"
#include "ui/settings/category_actions.h"
#include "ui/settings/manage_categories_page.h"
#include "ui/settings/pin_prompt.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/routes/app_router.h"
#include "ui/support/focus_walk.h"
#include "ui/support/window_checks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace manage_categories_test {
namespace {

using test::KeyScript;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The harness starts at /home, so a test has to open the categories itself. A setting is given in
// its stored form: a string carries its own quotes, so the locale en is passed as "en" with them,
// while a boolean such as parental.enabled is a bare true.
UiHarnessOptions categoriesAt(const char *language, FormFactor formFactor = FormFactor::desktop)
{
    UiHarnessOptions options;
    options.location = QStringLiteral("/home");
    options.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
    options.formFactor = formFactor;
    return options;
}

// The database comes from the window's own container, so what a test seeds or reads is what the
// page works on.
std::shared_ptr<CatalogDatabase> dbOf(UiHarness &ui) { return ui.container().read(catalogDatabaseProvider()); }

// Runs the statement to its end before returning, so a test can rely on its effect in the next
// line. A seed that must come before the page opens needs no further wait.
void sql(UiHarness &ui, const QString &statement, SqlArgs args = {})
{
    test::runTask(dbOf(ui)->execute(statement, std::move(args)));
}

// The first column of the first row. Without a row the answer is -1, which keeps "nothing found"
// apart from a real 0: a COUNT over an empty table still gives one row and therefore 0.
qint64 scalarOf(UiHarness &ui, const QString &statement, SqlArgs args = {})
{
    const SqlResult r = test::runTask(dbOf(ui)->execute(statement, std::move(args)));
    return r.rows.empty() ? -1 : r.rows.front().at(0).toInt();
}

// A playlist whose three sections are at generation 1; its id.
qint64 seedPlaylist(UiHarness &ui, const QString &name, bool active)
{
    PlaylistsDao playlists(*dbOf(ui));
    Playlist p;
    p.uid = QStringLiteral("uid-") + name;
    p.name = name;
    // A loopback address: the tests write the categories by SQL, so no list has to be fetched from
    // it.
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
    const qint64 id = test::runTask(playlists.insertPlaylist(p));
    if (active)
        test::runTask(playlists.setActivePlaylist(id));
    // seedCategories stamps its rows with generation 1 unless told otherwise, and storedOrder
    // takes a category when first_seen_gen <= cur_gen <= last_seen_gen. With cur_gen at 1 that
    // reads 1 <= 1 <= 1; with any other value the seeded rows would drop out of the section.
    sql(ui, QStringLiteral("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?"), {id});
    return id;
}

// The tests fill this by position, so the order of the fields matters: {50, "News", 1, true} is
// one item and hidden, and the adult flag can be given only after the hidden one. A new field
// belongs at the end, or the existing lists change their meaning.
struct SeedCategory {
    qint64 id;
    QString name;
    qint64 items = 3;
    bool hidden = false;
    bool adult = false;
    // Left empty, seedCategories makes it from the id, so category 51 gets ext-51. A lock row
    // written by hand has to name that same value to match the category.
    QString extId = {};
};

// The rows are stored in the order they are listed: both provider_order and user_order count up
// from firstOrder. A later batch with a higher firstOrder lands behind the first one, whatever its
// ids are. The generation goes into both first_seen_gen and last_seen_gen, so the batch belongs to
// that one generation.
void seedCategories(UiHarness &ui, qint64 playlist, const char *section, const std::vector<SeedCategory> &rows,
                    qint64 firstOrder = 0, qint64 gen = 1)
{
    qint64 order = firstOrder;
    for (const SeedCategory &c : rows) {
        sql(ui,
            QStringLiteral(
                "INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, "
                "hidden, is_adult, item_count, first_seen_gen, last_seen_gen) VALUES (?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?)"),
            {c.id, playlist, QString::fromLatin1(section),
             c.extId.isEmpty() ? QStringLiteral("ext-%1").arg(c.id) : c.extId, c.name, order, order, c.hidden, c.adult,
             c.items, gen, gen});
        ++order;
    }
}

// Ids run on from firstId, names count from 1 and item counts from 0. With firstId 100 and n = 30
// the rows go from id 100, "Category 1" without items, to id 129, "Category 30" with 29 items.
std::vector<SeedCategory> numberedCategories(qint64 firstId, int n)
{
    std::vector<SeedCategory> out;
    for (int i = 0; i < n; ++i)
        out.push_back({firstId + i, QStringLiteral("Category %1").arg(i + 1), i});
    return out;
}

// Every later user_order write leaves a line; while `fail_order` holds 1 the
// write is refused.
void countOrderWrites(UiHarness &ui)
{
    // The counting tables and triggers live in the tested database itself, so a write is noticed
    // whichever code path makes it. The triggers answer to updates and not to inserts, so seeding
    // more categories later leaves the count alone.
    sql(ui, QStringLiteral("CREATE TABLE order_writes (id INTEGER)"));
    sql(ui, QStringLiteral("CREATE TABLE fail_order (on_ INTEGER)"));
    sql(ui, QStringLiteral("INSERT INTO fail_order VALUES (0)"));
    // SQLite fires this once per updated row, and does so whenever the statement sets user_order,
    // even to the value it already has. A count equal to the number of displaced rows therefore
    // also shows that unchanged rows were left out of the write.
    sql(ui, QStringLiteral("CREATE TRIGGER order_written AFTER UPDATE OF user_order ON categories BEGIN INSERT INTO "
                           "order_writes VALUES (NEW.id); END"));
    // The flag is read when the update runs, so a test can open the page normally and switch the
    // failure on afterwards with one UPDATE. ABORT undoes the statement that hit it and hands the
    // error to the caller.
    sql(ui, QStringLiteral("CREATE TRIGGER order_refused BEFORE UPDATE OF user_order ON categories WHEN (SELECT on_ "
                           "FROM fail_order) = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
}

// The order as the database has it, for comparison with the ids the page shows. The join limits it
// to categories of the section's current generation, so one that a newer generation dropped is
// left out although its row still exists. Equal user_order values are settled by id.
QList<qint64> storedOrder(UiHarness &ui, qint64 playlist, const char *section)
{
    QList<qint64> ids;
    const SqlResult r = test::runTask(dbOf(ui)->execute(
        QStringLiteral("SELECT c.id FROM categories c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
                       "ps.section = c.section WHERE c.playlist_id = ? AND c.section = ? AND c.first_seen_gen <= "
                       "ps.cur_gen AND ps.cur_gen <= c.last_seen_gen ORDER BY c.user_order, c.id"),
        {playlist, QString::fromLatin1(section)}));
    for (const ResultRow &row : r.rows)
        ids << row.at(0).toInt();
    return ids;
}

ManageCategoriesPage *stateOf(UiHarness &ui)
{
    // Goes from the item named "categories" to its QObject parent and looks for the page object
    // among that parent's descendants. The result is null while the screen is not there, so a test
    // that is not sure of the screen checks it before use.
    QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("categories"));
    QObject *screen = page ? page->parent() : nullptr;
    return screen ? screen->findChild<ManageCategoriesPage *>() : nullptr;
}

// Empty both for an item that is absent and for one without text. A comparison with a non-empty
// text therefore also checks that the item exists.
QString textOf(UiHarness &ui, const QString &key)
{
    const UiProbe probe(ui.window());
    const test::ProbedItem *item = probe.find(key);
    return item && item->text ? *item->text : QString();
}

// A new probe is built on each call, so waitUntil can poll this and see the scene as it is at that
// moment. An absent item counts as not visible.
bool visibleKey(UiHarness &ui, const QString &key)
{
    const UiProbe probe(ui.window());
    const test::ProbedItem *item = probe.find(key);
    return item && item->visible;
}

// A real mouse click at the centre of the item, so whatever lies on top there receives it. The
// function returns void because ASSERT_TRUE needs that; a missing key is recorded as a failure and
// the click is left out.
void clickKey(UiHarness &ui, const QString &key)
{
    const UiProbe probe(ui.window());
    const test::ProbedItem *item = probe.find(key);
    ASSERT_TRUE(item) << key.toStdString();
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item->rect.center().toPoint());
}

// The parts of a row add a suffix to this key, such as -up, -down, -more or -chip-locked, so
// startsWith(rowKey(41)) means "somewhere in row 41". That test would match row 410 too, so the
// ids compared this way within one list have the same number of digits.
QString rowKey(qint64 id) { return QStringLiteral("categories-row-%1").arg(id); }

// Opens the location above the settings home and waits for its rows (or body).
void openCategories(UiHarness &ui, const QString &location, const QString &waitFor)
{
    // The settings home goes onto the router first and the categories are pushed above it, so
    // closing the page leads back to /settings, which the test of the second Back relies on.
    ui.router().go(QStringLiteral("/settings"));
    ui.settle();
    ui.router().pushLocation(location);
    // When the key does not appear, the message names the body the page is showing instead, or
    // says that there is no screen, so a load error can be told from a slow start.
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, waitFor); }))
        << waitFor.toStdString() << " "
        << (stateOf(ui) ? QMetaEnum::fromType<ManageCategoriesPage::Body>().valueToKey(int(stateOf(ui)->body()))
                        : "no screen");
    ui.settle();
}

// A key held down: its press, `repeats` auto-repeated presses, its release.
void holdKey(UiHarness &ui, int key, int repeats)
{
    // The events are sent straight to the window because a hold is one press, then presses marked
    // as auto-repeat, then a single release. A row of separate clicks would release the key in
    // between and would not count as holding it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(ui.window(), &press);
    QCoreApplication::processEvents();
    for (int i = 0; i < repeats; ++i) {
        // The last argument marks the press as an auto-repeat. Pending events are handled after
        // each one, so the page takes the steps one at a time: 29 repeats together with the first
        // press make 30 steps.
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(ui.window(), &again);
        QCoreApplication::processEvents();
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(ui.window(), &release);
    ui.settle();
}

// Makes the page's content `width` wide (the rail stays as it is).
void contentWidth(UiHarness &ui, int width)
{
    // The window is resized by what the bar is off its target: with a bar of 1000 and a wanted 840
    // the window loses 160. The layout need not pass the whole change on to the bar, so the result
    // is measured again, with up to three resizes.
    for (int i = 0; i < 3; ++i) {
        const UiProbe probe(ui.window());
        const test::ProbedItem *bar = probe.find(QStringLiteral("categories-choice-bar"));
        ASSERT_TRUE(bar);
        const int delta = width - int(std::lround(bar->rect.width()));
        if (delta == 0)
            return;
        ui.window()->resize(ui.window()->width() + delta, 720);
        ui.settle();
    }
}

// ---- where the screen looks --------------------------------------------------

// Without parameters the active playlist's live categories; an unknown id
// falls back to the active playlist, then (without one) to the first; the
// route's section and playlist are taken when they match.
TEST(ManageCategories, TheRouteFallsBackToTheActiveThenTheFirstPlaylist)
{
    UiHarness ui(categoriesAt("en"));
    const qint64 home = seedPlaylist(ui, "Home list", false);
    const qint64 cabin = seedPlaylist(ui, "Cabin", true);
    seedCategories(ui, home, "live", {{10, "Home news"}, {11, "Home sport"}});
    seedCategories(ui, home, "movie", {{12, "Home films"}});
    seedCategories(ui, cabin, "live", {{20, "Cabin news"}, {21, "Cabin sport"}, {22, "Cabin kids"}});

    // The cases share one window and run in this order. The deactivating one stands last because
    // its update remains in force: id 999 first leads to the active Cabin (row 20), and once no
    // playlist is active to the first one, Home list (row 10). An unknown section falls back to
    // live.
    const struct {
        QString location;
        qint64 firstRow;
        bool deactivate;
    } cases[] = {
        {"/categories", 20, false},
        {"/categories?playlistId=999", 20, false},
        {QStringLiteral("/categories?playlistId=%1&section=movie").arg(home), 12, false},
        {"/categories?section=sports", 20, false},
        {"/categories?playlistId=999", 10, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        if (c.deactivate)
            sql(ui, QStringLiteral("UPDATE playlists SET is_active = 0"));
        openCategories(ui, c.location, rowKey(c.firstRow));
        EXPECT_EQ(stateOf(ui)->rows()->ids().front(), c.firstRow);
        EXPECT_TRUE(visibleKey(ui, "categories-playlist-pill")) << "two playlists: the pill is a button";
    }
    // The first row cannot go up, the last cannot go down.
    test::runTask(PlaylistsDao(*dbOf(ui)).setActivePlaylist(cabin));
    // The loop left no playlist active, so Cabin has been made active again; its three rows give a
    // first, a middle and a last one to check the buttons on.
    openCategories(ui, "/categories", rowKey(20));
    UiProbe probe(ui.window());
    EXPECT_FALSE(probe.item(rowKey(20) + "-up")->isEnabled());
    EXPECT_TRUE(probe.item(rowKey(20) + "-down")->isEnabled());
    EXPECT_TRUE(probe.item(rowKey(22) + "-up")->isEnabled());
    EXPECT_FALSE(probe.item(rowKey(22) + "-down")->isEnabled());
    // Row 21 is the second of the three. The number stands between a left-to-right isolate and its
    // closing mark, so that it keeps its place inside right-to-left text; the comparison has to
    // include both marks.
    EXPECT_EQ(textOf(ui, rowKey(21) + "-position"), QStringLiteral("\u20662\u2069"));
    // Left-to-right marks are taken out before the comparison. The isolate around the playlist's
    // name stays, since it keeps a name in another writing direction from disturbing the label.
    EXPECT_EQ(textOf(ui, "categories-playlist-pill-label").remove(QChar(0x200E)),
              QStringLiteral("Playlist: \u2068Cabin\u2069"));
    // "Move down" on the first row: one move, written at once.
    clickKey(ui, rowKey(20) + "-down");
    ui.settle();
    EXPECT_FALSE(test::dialogOpen(ui)) << "the button does not also open the row's actions";
    // From 20, 21, 22 the first row goes down one place to give 21, 20, 22. The database and the
    // shown list are waited for separately, because one being right does not prove the other.
    ASSERT_TRUE(test::waitUntil([&] { return storedOrder(ui, cabin, "live") == QList<qint64>({21, 20, 22}); }));
    ASSERT_TRUE(test::waitUntil([&] { return stateOf(ui)->rows()->ids() == QList<qint64>({21, 20, 22}); }));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// With one playlist its name is plain text: nothing to focus or open.
TEST(ManageCategories, WithOnePlaylistThePillIsNotFocusable)
{
    UiHarness ui(categoriesAt("en", FormFactor::tv));
    const qint64 only = seedPlaylist(ui, "Only list", true);
    seedCategories(ui, only, "live", {{30, "News"}, {31, "Sport"}});
    openCategories(ui, "/categories", rowKey(30));
    UiProbe probe(ui.window());
    EXPECT_FALSE(visibleKey(ui, "categories-playlist-pill"));
    EXPECT_TRUE(visibleKey(ui, "categories-playlist-text"));
    EXPECT_EQ(probe.focusKey(), rowKey(30)) << "the television focuses the first row";
    // Up from the first row leads towards the head of the page, where the name stands. Wherever
    // the focus ends, it must not be on the text or on a pill.
    KeyScript(ui.window()).send(QStringLiteral("Up Up"));
    ui.settle();
    const QString focus = UiProbe(ui.window()).focusKey();
    EXPECT_NE(focus, "categories-playlist-text");
    EXPECT_NE(focus, "categories-playlist-pill");
}

// ---- the row buttons by keys -----------------------------------------------------

QString focusKeyOf(UiHarness &ui) { return UiProbe(ui.window()).focusKey(); }

// Presses `key` until the focus is on `target`, at most `most` times.
bool pressUntil(UiHarness &ui, const QString &key, const QString &target, int most = 8)
{
    // The focus is compared before each press, so nothing is sent when it is already on the
    // target. The limit turns a target that cannot be reached into a plain false instead of an
    // endless loop, and the last press is still checked by the return.
    KeyScript keys(ui.window());
    for (int i = 0; i < most && focusKeyOf(ui) != target; ++i)
        keys.send(key);
    return focusKeyOf(ui) == target;
}

// Opened by keys from the settings, the page focuses its first row once the
// rows are there (not its scroll area, with no ring); the first Down goes on
// to the second row, and every item of the page is reached by arrows and
// left both ways; on a desktop and a television, in both mirrorings.
TEST(ManageCategories, OpenedByKeysTheFirstRowHasTheFocusAndEveryItemIsReachedBothWays)
{
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            UiHarness ui(categoriesAt(language, formFactor));
            const qint64 playlist = seedPlaylist(ui, "Home list", true);
            // With a second playlist the name is a button instead of plain text, and the walk
            // below expects to reach it.
            seedPlaylist(ui, "Other list", false);
            seedCategories(ui, playlist, "live", {{50, "News"}, {51, "Sport"}, {52, "Kids"}});
            ui.router().go(QStringLiteral("/settings"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "settings-row-category-order"); }));
            // The page is opened by keys and not through openCategories because the way in is part
            // of what is tested: the focus has to arrive on the first row without a further press.
            ASSERT_TRUE(test::openByKeys(ui, QStringLiteral("settings-row-category-order")));
            ASSERT_TRUE(test::waitUntil([&] { return focusKeyOf(ui) == rowKey(50); })) << focusKeyOf(ui).toStdString();
            test::saveScreenshot(ui.window(),
                                 QStringLiteral("categories-opened-%1%2")
                                     .arg(QLatin1String(language), formFactor == FormFactor::tv ? "-tv" : ""));
            KeyScript(ui.window()).send(QStringLiteral("Down"));
            EXPECT_EQ(focusKeyOf(ui), rowKey(51)) << "the first Down goes down";
            KeyScript(ui.window()).send(QStringLiteral("Up"));
            ASSERT_EQ(focusKeyOf(ui), rowKey(50));
            // The focus is back on the first row when the walk starts. Besides having no faults,
            // the walk must have reached named places from the top bar to the last row, so that a
            // walk ending early does not pass.
            const test::FocusWalkResult walk = test::walkFocus(ui, {.page = test::topScreen(ui)});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            for (const QString &key :
                 {QStringLiteral("categories-bar-back"), QStringLiteral("categories-playlist-pill"),
                  QStringLiteral("categories-section-movie"), rowKey(52)})
                EXPECT_TRUE(walk.reached.contains(key)) << key.toStdString();
        }
    }
}

// Off a television each row ends with "Move up", "Move down" and "More
// actions": the arrow in the writing direction steps from the row through
// its enabled buttons and back, Up and Down go on to the rows around, and
// each button does its job where it stands.
TEST(ManageCategories, EveryRowButtonIsReachedByKeysInBothMirrorings)
{
    // The keys are named by reading direction: forward is towards the end of the row, which is
    // Right in English and French and Left in Arabic. The steps below are then the same for all
    // three.
    struct Case {
        const char *language;
        const char *forward, *backward;
    };
    for (const Case &c : {Case{"en", "Right", "Left"}, Case{"fr", "Right", "Left"}, Case{"ar", "Left", "Right"}}) {
        SCOPED_TRACE(c.language);
        UiHarness ui(categoriesAt(c.language));
        const qint64 playlist = seedPlaylist(ui, "Home list", true);
        seedCategories(ui, playlist, "live", {{40, "News"}, {41, "Sport"}, {42, "Kids"}, {43, "Music"}});
        openCategories(ui, "/categories", rowKey(40));
        const QString forward = QString::fromLatin1(c.forward), backward = QString::fromLatin1(c.backward);
        KeyScript keys(ui.window());
        // The router opened the page here, not a key, so the test does not assume where the focus
        // is; it presses Down until the first row has it, and not at all if it is there already.
        ASSERT_TRUE(pressUntil(ui, QStringLiteral("Down"), rowKey(40))) << focusKeyOf(ui).toStdString();
        EXPECT_EQ(UiProbe(ui.window()).items().at(rowKey(40)).mirrored, QLatin1String(c.language) == "ar");

        // The first row: "Move up" is disabled and skipped.
        const QString first[] = {rowKey(40) + "-down", rowKey(40) + "-more"};
        for (const QString &stop : first) {
            keys.send(forward);
            EXPECT_EQ(focusKeyOf(ui), stop);
        }
        keys.send(backward);
        EXPECT_EQ(focusKeyOf(ui), rowKey(40) + "-down");
        keys.send(backward);
        EXPECT_EQ(focusKeyOf(ui), rowKey(40)) << "back on the row itself";

        // Down from a button goes to the next row; there every button is enabled.
        keys.send(forward);
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKeyOf(ui), rowKey(41));
        const QString second[] = {rowKey(41) + "-up", rowKey(41) + "-down", rowKey(41) + "-more"};
        for (const QString &stop : second) {
            keys.send(forward);
            EXPECT_EQ(focusKeyOf(ui), stop);
        }
        test::saveScreenshot(ui.window(), QStringLiteral("categories-row-more-%1").arg(QLatin1String(c.language)));
        {
            // In the writing direction the buttons follow each other.
            const UiProbe probe(ui.window());
            // The key steps alone would also pass if the buttons were drawn in the wrong order.
            // Comparing the centres ties the focus order to the layout: "Move up" lies left of
            // "More actions", and right of it in Arabic.
            const qreal up = probe.find(rowKey(41) + "-up")->rect.center().x();
            const qreal more = probe.find(rowKey(41) + "-more")->rect.center().x();
            EXPECT_EQ(up < more, QLatin1String(c.language) != "ar");
        }

        // "More actions" opens the category's actions; dismissed, the focus is back on the button.
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "category-actions-hide"); }));
        ASSERT_TRUE(test::dialogShown(ui));
        EXPECT_EQ(textOf(ui, "category-actions-title"), "Sport");
        keys.send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] { return !test::dialogOpen(ui); }));
        // The dialog counts as closed before its popup has settled, so the focus is looked at only
        // after this and with a wait.
        ui.settlePopups();
        ASSERT_TRUE(test::waitUntil([&] { return focusKeyOf(ui) == rowKey(41) + "-more"; }))
            << focusKeyOf(ui).toStdString();

        // "Move down" by keys moves the category; the focus stays on the
        // button, so that the next Return moves it on.
        keys.send(backward);
        ASSERT_EQ(focusKeyOf(ui), rowKey(41) + "-down");
        keys.send(QStringLiteral("Return"));
        // Sport starts at index 1 of 40, 41, 42, 43. The first Return gives 40, 42, 41, 43 (index
        // 2), the second 40, 42, 43, 41 (index 3), which makes 43 the row above it at the end.
        ASSERT_TRUE(test::waitUntil([&] { return storedOrder(ui, playlist, "live").indexOf(41) == 2; }));
        // The wait before looks at the database alone. The page's list is read only once the
        // watches have settled and the new order has had its chance to arrive there.
        ui.settleWatches();
        ui.settle();
        EXPECT_EQ(stateOf(ui)->rows()->indexOf(41), 2);
        EXPECT_EQ(focusKeyOf(ui), rowKey(41) + "-down");
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return storedOrder(ui, playlist, "live").indexOf(41) == 3; }));
        ui.settleWatches();
        ui.settle();
        // Now last: its "Move down" is disabled; the focus stays in the row.
        ASSERT_TRUE(test::waitUntil([&] { return focusKeyOf(ui).startsWith(rowKey(41)); }))
            << focusKeyOf(ui).toStdString();
        // Which part of the row got the focus is left open, so the test first goes back to the row
        // itself. Three presses are enough, as a row has three buttons.
        ASSERT_TRUE(pressUntil(ui, backward, rowKey(41), 3)) << focusKeyOf(ui).toStdString();
        keys.send(forward);
        EXPECT_EQ(focusKeyOf(ui), rowKey(41) + "-up");
        keys.send(forward);
        EXPECT_EQ(focusKeyOf(ui), rowKey(41) + "-more") << "the disabled Move down is skipped";
        keys.send(backward);
        keys.send(backward);
        EXPECT_EQ(focusKeyOf(ui), rowKey(41));
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(focusKeyOf(ui), rowKey(43)) << "the row above the moved one";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// An action picked by keys from a row's "More actions" leaves the focus on
// the category's row (that button, or the row itself), in view, wherever
// the row went: hidden
// in place, moved to the bottom past the fold, moved to the top again; the
// next Down goes on from it.
TEST(ManageCategories, AfterEachActionTheFocusIsOnTheRowInView)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const char *forward = QLatin1String(language) == "ar" ? "Left" : "Right";
        UiHarness ui(categoriesAt(language));
        const qint64 playlist = seedPlaylist(ui, "Home list", true);
        // Thirty rows, so that the bottom place lies outside the visible part of the list and the
        // page has to scroll to keep the focused row in view. The tested category 101 starts at
        // index 1.
        seedCategories(ui, playlist, "live", numberedCategories(100, 30));
        openCategories(ui, "/categories", rowKey(100));
        KeyScript keys(ui.window());
        ASSERT_TRUE(pressUntil(ui, QStringLiteral("Down"), rowKey(100))) << focusKeyOf(ui).toStdString();
        keys.send(QStringLiteral("Down"));
        ASSERT_EQ(focusKeyOf(ui), rowKey(101));
        struct Step {
            const char *action;
            int index; // the row's place afterwards
        };
        // The steps build on one another with the same row: hiding leaves it at 1, "bottom" takes
        // it to 29, the last of 30, and "top" to 0. The checks after the loop expect the traces of
        // all three, hidden and first.
        for (const Step &step : {Step{"hide", 1}, Step{"bottom", 29}, Step{"top", 0}}) {
            SCOPED_TRACE(step.action);
            const QString choice = QStringLiteral("category-actions-%1").arg(QLatin1String(step.action));
            // From the row itself it takes at most three presses to get here, and none when the
            // step before left the focus on the button. Both are allowed results of an action.
            ASSERT_TRUE(pressUntil(ui, QString::fromLatin1(forward), rowKey(101) + "-more", 4))
                << focusKeyOf(ui).toStdString();
            keys.send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, choice); }));
            ui.settlePopups();
            ASSERT_TRUE(pressUntil(ui, QStringLiteral("Down"), choice, 10)) << focusKeyOf(ui).toStdString();
            keys.send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return !test::dialogOpen(ui); }));
            ASSERT_TRUE(test::waitUntil([&] { return stateOf(ui)->rows()->indexOf(101) == step.index; }));
            ui.settleWatches();
            ui.settle();
            // The button, or the row when its place took another delegate.
            ASSERT_TRUE(test::waitUntil([&] {
                return focusKeyOf(ui) == rowKey(101) + "-more" || focusKeyOf(ui) == rowKey(101);
            })) << focusKeyOf(ui).toStdString();
            // The focused item (a reused row may still carry the name elsewhere).
            const auto inView = [&] {
                QQuickItem *focused = ui.window()->activeFocusItem();
                if (!focused || !focused->isVisible() || !focused->objectName().startsWith(rowKey(101)))
                    return false;
                // The whole rectangle has to lie inside the list, so a row that is cut off at the
                // edge does not count as in view. Both rectangles are in scene coordinates, which
                // makes them comparable.
                const QRectF rect = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
                return UiProbe(ui.window()).find(QStringLiteral("categories-list"))->rect.contains(rect);
            };
            EXPECT_TRUE(test::waitUntil(inView)) << "the focused row in view: " << focusKeyOf(ui).toStdString();
            EXPECT_TRUE(focusKeyOf(ui).startsWith(rowKey(101))) << focusKeyOf(ui).toStdString();
        }
        EXPECT_EQ(storedOrder(ui, playlist, "live").front(), 101);
        EXPECT_EQ(scalarOf(ui, QStringLiteral("SELECT hidden FROM categories WHERE id = 101")), 1);
        // Back from the button to the row itself, against the writing direction, so that the Down
        // below starts from the row whichever of the two had the focus.
        ASSERT_TRUE(
            pressUntil(ui, QString::fromLatin1(forward == QLatin1String("Left") ? "Right" : "Left"), rowKey(101), 3));
        keys.send(QStringLiteral("Down"));
        // After "top" the order begins 101, 100, 102, so the row below is 100 and no longer 102.
        EXPECT_EQ(focusKeyOf(ui), rowKey(100)) << "the next arrow goes on from the row";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// ---- move mode ------------------------------------------------------------------

struct MoveModeFixture {
    // Members are initialised in the order they are declared: the window has to exist before the
    // playlist can be seeded into it, and both before the constructor's body adds the categories.
    // The form factor is the television, where holding OK starts move mode.
    UiHarness ui{categoriesAt("en", FormFactor::tv)};
    qint64 playlist = seedPlaylist(ui, "Home list", true);
    QList<qint64> ids;

    explicit MoveModeFixture(int n = 40)
    {
        seedCategories(ui, playlist, "live", numberedCategories(100, n));
        seedCategories(ui, playlist, "movie", {{900, "Films"}});
        // The counters are in place before the page opens, so an order written by merely opening
        // it would show up in the counts as well.
        countOrderWrites(ui);
        openCategories(ui, "/categories", rowKey(100));
        // The order before any move, kept so that a failed write can be checked against it.
        ids = storedOrder(ui, playlist, "live");
    }
    // Counts updated rows and not calls. Together with distinctWrites it shows repeated writing:
    // equal numbers mean that no category was written twice.
    qint64 writes() { return scalarOf(ui, QStringLiteral("SELECT COUNT(*) FROM order_writes")); }
    qint64 distinctWrites() { return scalarOf(ui, QStringLiteral("SELECT COUNT(DISTINCT id) FROM order_writes")); }
    ManageCategoriesPage *state() { return stateOf(ui); }
    // A hold of OK on the focused row.
    void holdOk() { holdKey(ui, Qt::Key_Return, 1); }
};

TEST(ManageCategories, AHeldDownMovesTheRowAndReturnWritesTheShownOrderOnce)
{
    MoveModeFixture f;
    ASSERT_EQ(UiProbe(f.ui.window()).focusKey(), rowKey(100));
    f.holdOk();
    ASSERT_TRUE(f.state()->moving());
    EXPECT_EQ(f.state()->movingId(), std::optional<qint64>(100));
    // Taken after move mode has begun, so that only the steps themselves are measured. A reset
    // would rebuild the whole list, while a move keeps the focused row in place as an item.
    const int resets = f.state()->rows()->resets();
    holdKey(f.ui, Qt::Key_Down, 29); // 30 presses
    EXPECT_EQ(f.state()->rows()->indexOf(100), 30);
    EXPECT_EQ(f.state()->rows()->moves(), 30);
    EXPECT_EQ(f.state()->rows()->resets(), resets) << "each step is a move of one row";
    EXPECT_EQ(UiProbe(f.ui.window()).focusKey(), rowKey(100));
    EXPECT_EQ(f.writes(), 0) << "moving writes nothing";
    // Sideways keys have no meaning while a row moves. They must neither take the focus off the
    // row nor end the mode.
    KeyScript(f.ui.window()).send(QStringLiteral("Left Right Left"));
    EXPECT_EQ(UiProbe(f.ui.window()).focusKey(), rowKey(100));
    EXPECT_TRUE(f.state()->moving());
    test::saveScreenshot(f.ui.window(), QStringLiteral("categories-moving-en-tv"));

    KeyScript(f.ui.window()).send(QStringLiteral("Return"));
    EXPECT_FALSE(f.state()->moving());
    ASSERT_TRUE(test::waitUntil([&] { return f.writes() > 0; }));
    // The wait ends at the first written row. Settling here gives a second write, if there were
    // one, time to be counted before the exact numbers are checked.
    f.ui.settleWatches();
    // One write of the whole order: rows 0..30 changed place once each.
    EXPECT_EQ(f.writes(), 31);
    EXPECT_EQ(f.distinctWrites(), 31);
    EXPECT_EQ(storedOrder(f.ui, f.playlist, "live"), f.state()->rows()->ids());
    EXPECT_EQ(f.state()->rows()->indexOf(100), 30);
    EXPECT_EQ(UiProbe(f.ui.window()).focusKey(), rowKey(100));
    EXPECT_TRUE(f.ui.warnings().isEmpty()) << f.ui.warnings().join('\n').toStdString();
}

// Back in move mode does what Return does, it places the row where it stands and stores that, and
// the page stays open. Only with the mode ended does Back reach the router.
TEST(ManageCategories, BackEndsMoveModeThenASecondBackClosesThePage)
{
    MoveModeFixture f(5);
    f.holdOk();
    KeyScript(f.ui.window()).send(QStringLiteral("Down"));
    ASSERT_EQ(f.state()->rows()->indexOf(100), 1);
    KeyScript(f.ui.window()).press(Qt::Key_Back);
    f.ui.settle();
    EXPECT_FALSE(f.state()->moving());
    EXPECT_EQ(f.ui.router().location(), "/categories");
    // One Down gave 101, 100, 102 and so on, so index 1 must hold 100. value() returns 0 for an
    // index outside the list, so a short list fails the comparison without stopping the test.
    ASSERT_TRUE(test::waitUntil([&] { return storedOrder(f.ui, f.playlist, "live").value(1) == 100; }));
    KeyScript(f.ui.window()).press(Qt::Key_Back);
    EXPECT_TRUE(test::waitUntil([&] { return f.ui.router().location() == "/settings"; }))
        << f.ui.router().location().toStdString();
}

TEST(ManageCategories, SwitchingTheSectionPlacesTheCategoryAndEndsMoveMode)
{
    MoveModeFixture f(5);
    f.holdOk();
    KeyScript(f.ui.window()).send(QStringLiteral("Down Down"));
    // The click arrives with the row still in the air. The mode has to end at once, while the
    // order of the section being left is stored for that section, not for the one just opened.
    clickKey(f.ui, "categories-section-movie");
    EXPECT_FALSE(f.state()->moving());
    EXPECT_EQ(f.state()->sectionName(), "movie");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(f.ui, rowKey(900)); }));
    ASSERT_TRUE(test::waitUntil([&] { return storedOrder(f.ui, f.playlist, "live").value(2) == 100; }));
    // Two steps down turn 100, 101, 102 into 101, 102, 100. Three categories have a new place, and
    // the other two of the five are not written.
    EXPECT_EQ(f.distinctWrites(), 3);
}

// A sync writes a new generation while a category moves: the shown order of
// the ids still listed stays, the new ids follow in their stored order, and
// placing stores what is shown.
TEST(ManageCategories, ANewGenerationDuringAMoveKeepsTheShownOrder)
{
    MoveModeFixture f(6);
    f.holdOk();
    KeyScript(f.ui.window()).send(QStringLiteral("Down Down Down"));
    const QList<qint64> shown = f.state()->rows()->ids();
    // After three steps the shown order is 101, 102, 103, 100, 104, 105, while the database still
    // has 100 in front. Which of the two survives the new generation is what the rest of the test
    // is about.
    ASSERT_EQ(shown.indexOf(100), 3);
    // Generation 2: category 105 is gone, 200 and 201 are new.
    sql(f.ui,
        QStringLiteral("UPDATE categories SET last_seen_gen = 2 WHERE playlist_id = ? AND section = 'live' AND "
                       "id <> 105"),
        {f.playlist});
    // The ids are listed in reverse on purpose for the check: 201 gets order 50 and 200 gets 51,
    // so sorting the new rows by id would give a different result from the stored order.
    seedCategories(f.ui, f.playlist, "live", {{201, "New two"}, {200, "New one"}}, 50, 2);
    // The section changes to generation 2 last. Until then the new rows are not yet in range (2 <=
    // 1 fails) and the old ones still are, so the page does not see a half-written list.
    sql(f.ui,
        QStringLiteral("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = ? AND section = "
                       "'live'"),
        {f.playlist});
    f.ui.settleWatches();
    QList<qint64> expected = shown;
    expected.removeAll(105);
    expected << 201 << 200;
    ASSERT_TRUE(test::waitUntil([&] { return f.state()->rows()->ids() == expected; }));
    EXPECT_TRUE(f.state()->moving());
    EXPECT_EQ(UiProbe(f.ui.window()).focusKey(), rowKey(100));
    KeyScript(f.ui.window()).send(QStringLiteral("Down Return"));
    // The list was 101, 102, 103, 100, 104, 201, 200. The one Down takes 100 from index 3 to 4,
    // behind 104, and Return stores exactly that, the new ids included.
    expected.move(3, 4);
    ASSERT_TRUE(test::waitUntil([&] { return storedOrder(f.ui, f.playlist, "live") == expected; }));
    f.ui.settleWatches();
    EXPECT_EQ(f.state()->rows()->ids(), expected);
}

// A refused write: the notice, and the list back in the stored order.
TEST(ManageCategories, AFailedPlaceShowsTheNoticeAndTheStoredOrder)
{
    MoveModeFixture f(4);
    // Switched on after the page has opened, so the refusal meets the placing of the row and
    // nothing before it.
    sql(f.ui, QStringLiteral("UPDATE fail_order SET on_ = 1"));
    f.holdOk();
    KeyScript(f.ui.window()).send(QStringLiteral("Down Down Return"));
    std::shared_ptr<SnackbarService> snackbar = f.ui.container().read(snackbarServiceProvider());
    ASSERT_TRUE(test::waitUntil([&] { return snackbar->isVisible(); }));
    EXPECT_EQ(snackbar->message(), "That change could not be saved. Please try again.");
    // The screen had shown 101, 102, 100, 103 when Return was pressed. After the refusal it has to
    // go back to 100, 101, 102, 103, the order the database kept.
    EXPECT_EQ(f.state()->rows()->ids(), f.ids);
    EXPECT_EQ(storedOrder(f.ui, f.playlist, "live"), f.ids);
}

// ---- locks and chips -------------------------------------------------------------

struct LockFixture {
    // Declared before the options because their initialiser copies this pointer. The counter is
    // shared, so the test can read it while the prompt inside the window counts it up.
    std::shared_ptr<int> prompts = std::make_shared<int>(0);
    UiHarnessOptions options = [this] {
        UiHarnessOptions o = categoriesAt("en");
        const QString hash = test::runTask(hashPin(PinHasher(1000, secureRandomBytes), QStringLiteral("1234")));
        o.settings[QStringLiteral("parental.enabled")] = QStringLiteral("true");
        o.settings[QStringLiteral("parental.pinHash")] = QStringLiteral("\"%1\"").arg(hash);
        // The lambdas take a copy of the shared pointer and not the fixture itself, so the
        // override can be copied along with the options and still point at the same counter.
        auto count = prompts;
        o.overrides.push_back(pinPromptProvider().overrideWith([count](ProviderRef &) {
            return std::make_shared<ParentalController::PinPrompt>(
                [count](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> {
                    ++*count;
                    // The prompt refuses at once without showing a page. A test with this fixture
                    // sees how the screen takes a "no", and the count proves that it asked.
                    co_return false;
                });
        }));
        return o;
    }();
};

TEST(ManageCategories, ARefusedPinChangesNothing)
{
    LockFixture lock;
    UiHarness ui(lock.options);
    const qint64 playlist = seedPlaylist(ui, "Home list", true);
    seedCategories(ui, playlist, "live", {{40, "News"}, {41, "Sport"}});
    openCategories(ui, "/categories", rowKey(40));
    clickKey(ui, rowKey(41) + "-more");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "category-actions-lock"); }));
    ASSERT_TRUE(test::dialogShown(ui));
    EXPECT_EQ(textOf(ui, "category-actions-title"), "Sport");
    // Sport is the last of two rows and can still go up, so the first action is enabled and has
    // the focus.
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), "category-actions-up");
    clickKey(ui, "category-actions-lock");
    // A refusal leaves nothing new on the screen to wait for, so the counter is the sign that the
    // action got as far as the prompt. Only then does it mean anything that no lock was stored and
    // no chip appeared.
    ASSERT_TRUE(test::waitUntil([&] { return *lock.prompts == 1; }));
    ui.settleWatches();
    EXPECT_FALSE(test::dialogOpen(ui)) << "one dialog for one press";
    EXPECT_EQ(scalarOf(ui, QStringLiteral("SELECT COUNT(*) FROM parental_locks")), 0);
    EXPECT_FALSE(visibleKey(ui, rowKey(41) + "-chip-locked"));
    EXPECT_EQ(ui.router().location(), "/categories");
}

// "Lock with the PIN" and "Remove the lock" go through the PIN page (opened
// from the row on a television, from its "More actions" elsewhere, in both
// mirrorings); once it is gone the focus is back in the category's row (on
// the button that opened the actions), and the next Down moves on to the
// row below.
TEST(ManageCategories, AfterEachPinActionTheFocusIsBackOnTheRow)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *forward;
    };
    // Without a forward key, Return on the row itself opens the actions, as on the television. The
    // desktop cases first step to "More actions" and expect the focus back on that button.
    const Case cases[] = {
        {"en", FormFactor::tv, nullptr}, {"en", FormFactor::desktop, "Right"}, {"ar", FormFactor::desktop, "Left"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + enumText(c.formFactor).toStdString());
        UiHarnessOptions o = categoriesAt(c.language, c.formFactor);
        const QString hash = test::runTask(hashPin(PinHasher(1000, secureRandomBytes), QStringLiteral("1234")));
        o.settings[QStringLiteral("parental.enabled")] = QStringLiteral("true");
        o.settings[QStringLiteral("parental.pinHash")] = QStringLiteral("\"%1\"").arg(hash);
        // The page gets a hasher built with the same arguments as the one that made the stored
        // hash, so the typed PIN can be checked against it.
        o.overrides.push_back(
            pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)));
        // The real PIN page is used here, unlike the fixture that refuses at once, since the way
        // there and back is what moves the focus.
        o.overrides.push_back(pinPromptOnTheRouter());
        UiHarness ui(o);
        const qint64 playlist = seedPlaylist(ui, "Home list", true);
        seedCategories(ui, playlist, "live", {{40, "News"}, {41, "Sport"}, {42, "Kids"}});
        openCategories(ui, "/categories", rowKey(40));
        KeyScript keys(ui.window());
        ASSERT_TRUE(pressUntil(ui, QStringLiteral("Down"), rowKey(40))) << focusKeyOf(ui).toStdString();
        keys.send(QStringLiteral("Down"));
        ASSERT_EQ(focusKeyOf(ui), rowKey(41));
        // The order counts: "unlock" is offered for the lock that the first round has just stored.
        for (const char *action : {"lock", "unlock"}) {
            SCOPED_TRACE(action);
            const QString choice = QStringLiteral("category-actions-%1").arg(QLatin1String(action));
            if (c.forward) {
                ASSERT_TRUE(pressUntil(ui, QString::fromLatin1(c.forward), rowKey(41) + "-more", 3));
            }
            keys.send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, choice); }));
            ui.settlePopups();
            ASSERT_TRUE(pressUntil(ui, QStringLiteral("Down"), choice, 10)) << focusKeyOf(ui).toStdString();
            keys.send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, QStringLiteral("pin-keypad-5")); }))
                << ui.router().location().toStdString();
            ui.settle();
            // The fourth digit completes the PIN and closes the page; no confirming key is sent.
            keys.send(QStringLiteral("1 2 3 4"));
            ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/categories"); }));
            // One comparison serves both rounds: the chip must be there after "lock" and gone
            // after "unlock".
            ASSERT_TRUE(test::waitUntil(
                [&] { return visibleKey(ui, rowKey(41) + "-chip-locked") == (QLatin1String(action) == "lock"); }));
            // The row, or on the desktop the row's button that opened the actions.
            const QString back = c.forward ? rowKey(41) + "-more" : rowKey(41);
            ASSERT_TRUE(test::waitUntil([&] { return focusKeyOf(ui) == back; })) << focusKeyOf(ui).toStdString();
        }
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(focusKeyOf(ui), rowKey(42)) << "the next arrow goes on from the row";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// Hidden rows at 55 %; a lock while parental control is on, the same lock
// paused while it is off, and an adult category locked automatically.
TEST(ManageCategories, ChipsShowHiddenLockedPausedAndAdultCategories)
{
    LockFixture lock;
    UiHarness ui(lock.options);
    const qint64 playlist = seedPlaylist(ui, "Home list", true);
    // One row for each state: a hidden one with a single item, one without items that gets a lock
    // below, an adult one, and one with an empty name whose ext id makes the page show
    // "Uncategorized".
    seedCategories(ui, playlist, "live",
                   {{50, "News", 1, true},
                    {51, "Sport", 0},
                    {52, "Late night", 12, false, true},
                    {53, "", 2, false, false, QStringLiteral("__uncategorized__")}});
    // The lock is written directly, so no PIN is asked for. It finds its category by playlist,
    // section and ext id, and ext-51 is what seedCategories made for id 51.
    sql(ui,
        QStringLiteral("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (?, 'live', "
                       "'ext-51', 'Sport')"),
        {playlist});
    openCategories(ui, "/categories", rowKey(50));
    ui.settleWatches();
    UiProbe probe(ui.window());
    EXPECT_EQ(textOf(ui, rowKey(50) + "-chip-hidden-label"), "Hidden");
    EXPECT_DOUBLE_EQ(probe.item(rowKey(50))->opacity(), 0.55);
    EXPECT_DOUBLE_EQ(probe.item(rowKey(51))->opacity(), 1.0);
    EXPECT_TRUE(visibleKey(ui, rowKey(51) + "-chip-locked"));
    EXPECT_EQ(textOf(ui, rowKey(52) + "-chip-adult-label"), "Locked automatically (adult)");
    EXPECT_EQ(textOf(ui, rowKey(53) + "-name"), "Uncategorized");
    // The three counts cover the forms of the text: 1 takes the singular, 12 the plural, and 0 has
    // words of its own without a number.
    EXPECT_EQ(textOf(ui, rowKey(50) + "-count"), QStringLiteral("\u20661\u2069 item"));
    EXPECT_EQ(textOf(ui, rowKey(52) + "-count"), QStringLiteral("\u206612\u2069 items"));
    EXPECT_EQ(textOf(ui, rowKey(51) + "-count"), "No items");

    // The stored lock is not touched, only the switch. The manual lock therefore stays visible as
    // paused, while the automatic one has no row of its own and its chip goes away.
    ui.writeSetting(QStringLiteral("parental.enabled"), QStringLiteral("false"));
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, rowKey(51) + "-chip-lockPaused"); }));
    EXPECT_EQ(textOf(ui, rowKey(51) + "-chip-lockPaused-label"), "Lock paused");
    EXPECT_FALSE(visibleKey(ui, rowKey(52) + "-chip-adult")) << "no automatic lock while parental control is off";
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// A row reads from its start edge in both mirrorings: the badge, then the
// name with its item count and chips right under it, the buttons at the
// far end; the side panel's icon stands at the start edge above the name.
TEST(ManageCategories, RowsAndThePanelReadFromTheStartEdgeInBothMirrorings)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool rtl = QLatin1String(language) == "ar";
        UiHarness ui(categoriesAt(language));
        const qint64 playlist = seedPlaylist(ui, "Home list", true);
        seedCategories(ui, playlist, "live", {{80, "News", 24, true}, {81, "Sport", 2}});
        openCategories(ui, "/categories", rowKey(80));
        // Wide enough for the side panel, which the screenshots test finds at 840 and above, so
        // that its icon and name can be measured too.
        contentWidth(ui, 900);
        const UiProbe probe(ui.window());
        ASSERT_TRUE(probe.find(QStringLiteral("categories-panel")));
        // The start edge of a rectangle, and how far it lies from `edge`
        // towards the end.
        const auto start = [&](const QRectF &r) { return rtl ? r.right() : r.left(); };
        // Makes one set of comparisons serve both directions. With a row starting at 100, a left
        // edge of 150 is 50 in; in Arabic, with a row starting at 1000 on the right, a right edge
        // of 950 is also 50 in.
        const auto fromStart = [&](const QRectF &r, qreal edge) { return rtl ? edge - r.right() : r.left() - edge; };
        const QRectF row = probe.find(rowKey(80))->rect;
        const QRectF badge = probe.find(rowKey(80) + "-badge")->rect;
        const QRectF name = probe.find(rowKey(80) + "-name")->rect;
        const QRectF count = probe.find(rowKey(80) + "-count")->rect;
        const QRectF chip = probe.find(rowKey(80) + "-chip-hidden")->rect;
        const QRectF more = probe.find(rowKey(80) + "-more")->rect;
        EXPECT_LT(fromStart(badge, start(row)), fromStart(name, start(row))) << "the badge first";
        EXPECT_NEAR(start(count), start(name), 1) << "the count under the name";
        EXPECT_GT(fromStart(chip, start(row)), fromStart(count, start(row))) << "the chip after the count";
        // The check before would also pass with the chip at the far end of the row. The bound of
        // 200 from the start of the name keeps it next to the count.
        EXPECT_LT(fromStart(chip, start(row)), fromStart(name, start(row)) + 200) << "the chip beside the count";
        EXPECT_GT(fromStart(more, start(row)), fromStart(chip, start(row))) << "the buttons at the far end";
        const QRectF icon = probe.find(QStringLiteral("categories-panel-icon"))->rect;
        const QRectF panelName = probe.find(QStringLiteral("categories-panel-name"))->rect;
        EXPECT_NEAR(start(icon), start(panelName), 1) << "the panel's icon at the start edge";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// ---- screenshots ---------------------------------------------------------------

TEST(ManageCategories, Screenshots)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *suffix;
    };
    const Case cases[] = {{"en", FormFactor::desktop, "en"},
                          {"fr", FormFactor::desktop, "fr"},
                          {"ar", FormFactor::desktop, "ar"},
                          {"en", FormFactor::tv, "en-tv"}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        UiHarness ui(categoriesAt(c.language, c.formFactor));
        const qint64 playlist = seedPlaylist(ui, "Home list", true);
        // A second playlist makes the pill a button that can be clicked for the chooser, and its
        // Arabic name puts both writing directions into one list.
        seedPlaylist(ui, "قائمة المنزل", false);
        seedCategories(ui, playlist, "live",
                       {{60, "News", 24},
                        {61, "Sport", 1, true},
                        {62, "أخبار عربية", 8},
                        {63, "Late night", 12, false, true},
                        {64, "Kids", 0},
                        {65, "", 5, false, false, QStringLiteral("__uncategorized__")}});
        seedCategories(ui, playlist, "movie", {{70, "Films"}});
        const QString suffix = QString::fromLatin1(c.suffix);
        const auto shot = [&](const QString &name) {
            ui.settle();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("categories-%1-%2").arg(name, suffix));
        };
        openCategories(ui, "/categories", rowKey(60));
        // The two sides of the limit for the side panel: at 840 it is shown, one pixel less and it
        // is gone.
        for (const int width : {840, 839}) {
            contentWidth(ui, width);
            EXPECT_EQ(visibleKey(ui, "categories-panel"), width >= 840);
            shot(QString::number(width));
        }
        contentWidth(ui, 900);
        ManageCategoriesPage *state = stateOf(ui);
        ASSERT_TRUE(state);
        // Move mode is started on the page object itself and not by a hold, so the same lines
        // serve the desktop and the television. The row is placed again without a step, which
        // leaves the order as it was for the next pictures.
        state->startMoving(62);
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).items().at(rowKey(62)).mirrored, suffix == "ar");
        shot(QStringLiteral("moving"));
        state->place();
        ui.settleWatches();

        // On a television a tap on the row opens its actions; elsewhere "More actions".
        clickKey(ui, c.formFactor == FormFactor::tv ? rowKey(61) : rowKey(61) + "-more");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "category-actions"); }));
        ASSERT_TRUE(test::dialogShown(ui));
        shot(QStringLiteral("actions"));
        test::servicesOf(ui)->dialogs()->dismiss();
        ASSERT_TRUE(test::waitUntil([&] { return !test::dialogOpen(ui); }));
        ui.settlePopups();

        clickKey(ui, "categories-playlist-pill");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "playlist-chooser"); }));
        ASSERT_TRUE(test::dialogShown(ui));
        // The chooser opens with the focus on the playlist being shown, not simply on its first
        // entry.
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("playlist-chooser-%1").arg(playlist));
        shot(QStringLiteral("chooser"));
        test::servicesOf(ui)->dialogs()->dismiss();
        ASSERT_TRUE(test::waitUntil([&] { return !test::dialogOpen(ui); }));
        ui.settlePopups();

        // No categories were seeded for series, so this section has nothing to list.
        clickKey(ui, "categories-section-series");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "categories-empty"); }));
        shot(QStringLiteral("empty"));

        // With the table renamed the next load fails, and the retry is what starts that load. This
        // has to be the last picture of a case, since nothing can read the categories afterwards;
        // the following case has a window of its own.
        sql(ui, QStringLiteral("ALTER TABLE categories RENAME TO categories_gone"));
        state->retryCategories();
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "categories-load-error"); }));
        shot(QStringLiteral("error"));
        UiProbe probe(ui.window());
        // The lints look at the scene as it is now, the error state, while the warnings are those
        // gathered over the whole case.
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Seven is the number of pictures per case: the two widths, moving, actions, chooser, empty
    // and error. With a new picture in the loop this number has to follow.
    test::saveContactSheet(shots, QStringLiteral("categories-sheet"), 7);
}

} // namespace
} // namespace manage_categories_test
} // namespace torvel
