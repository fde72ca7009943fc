// The search page in a real window over a seeded database file and its real
// search index: the route's query, the debounce on hand-moved key timers,
// counts and "See all", the chips, re-runs on a flip, a completed sync and a
// new lock, the keys (the back rule, the shell's shortcut and focus
// requests, a television's strips), where results lead, and screenshots of
// every state on a desktop and a television in English, French and Arabic.

#include "data/database_providers.h"
#include "data/search_dao.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "sync/search_inputs.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/search/search_screen.h"
#include "ui/shell/shell_services.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/sync_progress_feed.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/focus_walk.h"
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

using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The uid, name and address are fixed, but the row id is not set here: insertPlaylist() returns it
// and SearchWindow keeps it in playlistId. The address points at the local machine and is plain
// data for these tests, since seed() writes the channels, movies and series straight into the
// tables.
Playlist searchPagePlaylist()
{
    Playlist p;
    p.uid = QStringLiteral("5b0e8f0c-3f4e-4d62-9c55-0a7f3c2d9e11");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/home.m3u");
    return p;
}

// Tests fill this with designated initialisers, which C++ accepts only in the order of
// declaration. A new field must therefore go where the existing braces still list their fields in
// order, and it needs a default so that they still compile.
struct SearchPageOptions {
    // Goes into the "locale" setting between escaped double quotes, so en is stored as "en" with
    // its quotes.
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = QStringLiteral("/search");
    // When false, nothing is inserted or seeded, playlistId stays 0 and the window opens directly
    // at location.
    bool withPlaylist = true;
};

// One application window with its own timers, sync feed and seeded playlist. The member order
// matters: the initialiser of ui reads timers and progress, so both must be declared before it,
// and members are destroyed in reverse, so ui goes while the two still exist.
struct SearchWindow {
    test::ManualKeyTimers timers;
    // Shared because the overridden progress source captures a copy of the pointer; the feed stays
    // alive for as long as either side holds it. Tests push phases into it to play a sync.
    std::shared_ptr<test::PushedSyncProgress> progress = std::make_shared<test::PushedSyncProgress>();
    UiHarness ui;
    qint64 playlistId = 0;

    // With a playlist the window starts on "/home" and goes to the wanted location after the rows,
    // the index and the active playlist are in place, so a query in the route meets a filled
    // index. Without one it starts at the location itself.
    explicit SearchWindow(SearchPageOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = o.withPlaylist ? QStringLiteral("/home") : o.location,
              .overrides = {
                  keyLayerTimersProvider().overrideWithValue(std::make_shared<KeyTimerFactory>(timers.factory())),
                  syncProgressSourceProvider().overrideWithValue(std::make_shared<SyncProgressSource>(
                      [p = progress](qint64) { return test::PushedSyncProgress::stream(p); }))}})
    {
        // One fixed size for desktop and television, as some checks depend on the layout: the
        // series strip, for example, must start below the visible part of the strips.
        ui.window()->resize(1280, 800);
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            // The id has to be known before seed() runs, because exec() writes it into each
            // statement in place of $P.
            playlistId = runTask(playlists.insertPlaylist(searchPagePlaylist()));
            seed();
            runTask(playlists.setActivePlaylist(playlistId));
            ui.router().go(o.location);
        }
        settle();
    }
    // Closes the feed before the members are destroyed, while the interface that listens to it
    // still exists.
    ~SearchWindow() { progress->close(); }

    CatalogDatabase &db() { return *ui.container().read(catalogDatabaseProvider()); }
    // Works on a copy of the statement and replaces every $P in it as plain text, inside quoted
    // values too, so seeded names must not contain that sequence. The statement is run through
    // runTask(), so the next line of a test can build on its effect.
    void exec(const QString &sql) { runTask(db().execute(QString(sql).replace("$P", QString::number(playlistId)))); }
    // Live: News 1..31, Cable 1..1000. Movies: Daily 1..30, News Movie (in
    // category 21), Harbor 1..3. Series: Newsroom.
    void seed()
    {
        // Each section starts at generation 1, and the rows below carry gen 1 to match. The flip
        // test later raises both together, since a row counts when its generation is the section's
        // current one.
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'live', 1, "
             "1), ($P, 'movie', 1, 1), ($P, 'series', 1, 1)");
        // The item counts follow the rows below: 31 News and 1,000 Cable channels make 1,031, and
        // 30 Daily and 3 Harbor films make 33. News Movie stands alone in category 21, so hiding
        // that category removes exactly one movie.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(10, $P, 'live', 'all', 'All channels', 0, 0, 0, 0, 1, 1, 1031), "
             "(20, $P, 'movie', 'films', 'Films', 0, 0, 0, 0, 1, 1, 33), "
             "(21, $P, 'movie', 'late', 'Late', 1, 1, 0, 0, 1, 1, 1), "
             "(30, $P, 'series', 'shows', 'Shows', 0, 0, 0, 0, 1, 1, 1)");
        // The counter i serves as id, number and key. At 31 the name is News 31, at 32 it becomes
        // Cable 1 (32 - 31), and at 1031 it is Cable 1000. Keys have the form x:1, which the tests
        // meet again as x%3A1 in a location.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1031) INSERT INTO channels "
             "(id, playlist_id, key, number, name, name_norm, url, gen) SELECT i, $P, 'x:' || i, i, CASE WHEN i <= 31 "
             "THEN 'News ' || i ELSE 'Cable ' || (i - 31) END, CASE WHEN i <= 31 THEN 'news ' || i ELSE 'cable ' || "
             "(i - 31) END, 'http://127.0.0.1:9/' || i || '.ts', 1 FROM n");
        // Takes every row of the channels table without asking for the playlist, so it relies on
        // the statement before it having written all the channels there are. The channel's id
        // doubles as its position.
        exec("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) SELECT id, 10, 1, id, "
             "name_norm FROM channels");
        // Numbers 1 to 30 give Daily 1 to Daily 30, 31 gives News Movie with the key x:m31, and 32
        // to 34 give Harbor 1 to Harbor 3. Only number 31 goes to category 21.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 34) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) SELECT $P, 'x:m' || i, "
             "CASE WHEN i <= 30 THEN 'Daily ' || i WHEN i = 31 THEN 'News Movie' ELSE 'Harbor ' || (i - 31) END, "
             "CASE WHEN i <= 30 THEN 'daily ' || i WHEN i = 31 THEN 'news movie' ELSE 'harbor ' || (i - 31) END, "
             "7.5, 1990 + i, i, CASE WHEN i = 31 THEN 21 ELSE 20 END, 1 FROM n");
        // The name begins with "news" but is longer, so the query "news" finds it and fills a
        // third strip, while "newsr" finds this series alone.
        exec("INSERT INTO series (playlist_id, key, name, name_norm, rating, year, added_at, category_id, gen) VALUES "
             "($P, 'x:s1', 'Newsroom', 'newsroom', 8, 2012, 1, 30, 1)");
        // Comes last, since the index is built from the rows written above.
        reindex();
    }
    // Rows written through exec() do not reach the index by themselves in these tests, so this
    // must follow any change of names or generations that a search should see. Each section is
    // rebuilt on its own, and the full-text part once after all three.
    void reindex()
    {
        SearchDao dao(db());
        for (Section s : {Section::live, Section::movie, Section::series})
            runTask(dao.rebuild(playlistId, s));
        runTask(dao.rebuildFts());
    }
    // The short real wait between the two passes lets work that finishes a little later come in,
    // and the second pass then handles what it changed. It does not bring the debounce nearer,
    // because those timers move only through timers.advance().
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    // Looked up anew on each call, because navigation can replace the page or take it away. Gives
    // null while no search page is in the window; strips() and chips() do not check for that, so a
    // test must first have waited for the page.
    SearchResultsPage *screen()
    {
        QQuickItem *page = UiProbe(ui.window()).item(QStringLiteral("search-page"));
        return page ? page->property("screen").value<SearchResultsPage *>() : nullptr;
    }
    // Built with the English texts whatever the window's language, so that a test can compare them
    // in a French or Arabic window too. The vector is a fresh copy, not a view of what the page
    // holds.
    std::vector<SearchStripView> strips() { return screen()->stripsIn(appLocalizationsFor(AppLanguage::en)); }
    std::vector<SearchChipView> chips() { return screen()->chipsIn(appLocalizationsFor(AppLanguage::en)); }
    // Until the page shows `content`.
    bool waitFor(const char *content)
    {
        // Holds at once if the page already shows this content. After a second query over existing
        // results, "results" may thus still mean the old answer; tests that need the new one
        // compare the search generation as well.
        const bool ok = waitUntil([&] { return screen() && screen()->contentText() == QLatin1String(content); });
        settle();
        return ok;
    }
    // The debounce's time passes; until the search of it has landed.
    bool typeAndSearch(const QString &text, const char *content = "results")
    {
        for (const QChar c : text)
            QTest::keyClick(ui.window(), c.toLatin1());
        // The timers stand still during the loop, so this single step after the last character is
        // what lets the search start, for the whole text and not for each letter.
        timers.advance(SearchState::kDebounceMs);
        return waitFor(content);
    }
    QString focus() { return UiProbe(ui.window()).focusKey(); }
    // Gives back the string from saveScreenshot(), which the screenshot test collects for its
    // contact sheet.
    QString shot(const QString &name) { return test::saveScreenshot(ui.window(), name); }
};

// Returns null when the section has no strip, which is how tests check that a section has no hits.
// The pointer goes into the caller's vector: keep that vector in a variable to use the pointer
// later. With a temporary, as in stripOf(w.strips(), "movie")->hasMore, it is valid just to the
// end of that expression.
const SearchStripView *stripOf(const std::vector<SearchStripView> &strips, const char *section)
{
    for (const SearchStripView &s : strips) {
        if (s.section == QLatin1String(section))
            return &s;
    }
    return nullptr;
}

// The query "news" has 31 channels, one movie and one series. A strip holds at most 30 tiles, so
// the live strip is the one that is cut and offers See all, while its count still tells the full
// 31.
TEST(SearchPage, RouteQuerySearchesOnceTheInputsAreReadyAndBlankIsIdle)
{
    SearchWindow w({.location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    EXPECT_EQ(w.screen()->fieldText(), u"news");
    const auto strips = w.strips();
    ASSERT_EQ(strips.size(), 3u);
    const SearchStripView *live = stripOf(strips, "live");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->tiles.size(), 30);
    EXPECT_TRUE(live->hasMore);
    // U+2066 and U+2069 are the Unicode marks that isolate a left-to-right run, so the number
    // keeps its order inside right-to-left text. The comparison must include them.
    EXPECT_EQ(live->countText, QStringLiteral("\u2066"
                                              "31"
                                              "\u2069"));
    // One hit fits in the strip, so there is nothing more to offer.
    EXPECT_FALSE(stripOf(strips, "movie")->hasMore);
    UiProbe probe(w.ui.window());
    EXPECT_TRUE(test::shown(probe, "search-strip-live-see-all"));
    EXPECT_FALSE(test::shown(probe, "search-strip-movie-see-all"));

    // Two encoded spaces: a query of nothing but blanks counts as no query, and the field opens
    // empty and not with the spaces in it.
    SearchWindow blank({.location = QStringLiteral("/search?q=%20%20")});
    ASSERT_TRUE(blank.waitFor("idle"));
    EXPECT_EQ(blank.screen()->fieldText(), u"");
    EXPECT_TRUE(test::shown(UiProbe(blank.ui.window()), "search-idle"));
}

// Follows the two limits of a strip at their edges: 30 hits fill it without See all, and 1,000
// hits are the first number no longer written out. After that it checks which chips can be chosen
// and when a chosen type is given up.
TEST(SearchPage, CountsChipsAndTheChosenType)
{
    SearchWindow w;
    ASSERT_TRUE(w.waitFor("idle"));
    EXPECT_TRUE(w.chips().empty());
    // 30 hits: no See all; 1,000: 999+.
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("daily")));
    EXPECT_FALSE(stripOf(w.strips(), "movie")->hasMore);
    EXPECT_EQ(stripOf(w.strips(), "movie")->tiles.size(), 30);
    // Typing adds to the field, so without this the next query would be "dailycable".
    w.screen()->clearSearch();
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("cable")));
    EXPECT_EQ(stripOf(w.strips(), "live")->countText, QStringLiteral("\u2066"
                                                                     "999+"
                                                                     "\u2069"));

    // Only movies: All, Live TV and Series not enabled, one strip.
    w.screen()->clearSearch();
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("harbor")));
    // The order is fixed: All, Live TV, Movies, Series. The three Harbor films give All a count of
    // 3 and leave Movies as the one type that can be chosen.
    const auto chips = w.chips();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[0].key, u"search-chip-all");
    EXPECT_EQ(chips[0].count, QVariant(qint64(3)));
    EXPECT_TRUE(chips[0].selected);
    EXPECT_FALSE(chips[1].enabled);
    EXPECT_TRUE(chips[2].enabled);
    EXPECT_FALSE(chips[3].enabled);
    EXPECT_EQ(w.strips().size(), 1u);

    // The Movies chip shows the grid; a query without movies returns to All.
    w.screen()->activateChip(QStringLiteral("section"), QStringLiteral("movie"));
    w.settle();
    EXPECT_EQ(w.screen()->gridSectionText(), u"movie");
    EXPECT_TRUE(test::shown(UiProbe(w.ui.window()), "search-grid-movie"));
    // submit() searches without waiting for the debounce, so no timer is moved here. The channels
    // named Cable have no movie among them, so the Movies choice cannot stand and both the chosen
    // type and the grid fall back to empty.
    w.screen()->submit(QStringLiteral("cable"));
    ASSERT_TRUE(waitUntil([&] { return w.screen()->search()->status().kind == SearchStatus::loaded; }));
    EXPECT_EQ(w.screen()->chosenTypeText(), u"");
    EXPECT_EQ(w.screen()->gridSectionText(), u"");
}

// Three different events must each lead to a new search without any typing. The steps build on
// each other: the lock at the end works on the strips that the flip and the sync have left.
TEST(SearchPage, AFlipASyncAndALockRunTheQueryAgain)
{
    SearchWindow w({.location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    // The generation grows with new searches, so a higher value later proves that the query ran
    // again even where the answer looks the same.
    const unsigned long long first = w.screen()->search()->generation();

    // A flip: a new generation of the live section with one more channel.
    w.exec("UPDATE channels SET gen = 2 WHERE playlist_id = $P");
    w.exec("UPDATE channel_categories SET gen = 2");
    // The new channel gets no row in channel_categories, and the expected 32 includes it all the
    // same.
    w.exec("INSERT INTO channels (id, playlist_id, key, number, name, name_norm, url, gen) VALUES (2000, $P, 'x:2000', "
           "2000, 'News Flash', 'news flash', 'http://127.0.0.1:9/2000.ts', 2)");
    w.exec("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = $P AND section = 'live'");
    w.reindex();
    // The series section flips after the index holds the new channel.
    w.exec("UPDATE series SET gen = 2 WHERE playlist_id = $P");
    w.exec("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = $P AND section = 'series'");
    // The vector is held in a local, because the pointer from stripOf() is used twice after it.
    ASSERT_TRUE(waitUntil([&] {
        const auto strips = w.strips();
        const SearchStripView *live = stripOf(strips, "live");
        return live && live->countText.contains(QStringLiteral("32"));
    }));
    EXPECT_GT(w.screen()->search()->generation(), first);

    // A completed sync without a flip.
    const unsigned long long beforeSync = w.screen()->search()->generation();
    w.progress->push(SyncPhase::running);
    w.progress->push(SyncPhase::done);
    // Both conditions are needed: "loaded" alone already holds for the earlier answer, and a
    // higher generation alone does not say that the new answer has arrived.
    ASSERT_TRUE(waitUntil([&] {
        return w.screen()->search()->generation() > beforeSync &&
               w.screen()->search()->status().kind == SearchStatus::loaded;
    }));

    // Locking a category (adult, locked while parental control is on) drops its movie.
    ASSERT_TRUE(stripOf(w.strips(), "movie"));
    // Setting a PIN turns parental control on. The category is marked as adult afterwards, and no
    // reindex follows: the exclusion works on the search, not on the stored index.
    runTask(w.ui.container().read(parentalControllerProvider())->setPin(QStringLiteral("1234")));
    w.exec("UPDATE categories SET is_adult = 1 WHERE id = 21");
    // News Movie is the only movie for "news", so the whole strip goes. Asking that other strips
    // remain keeps a passing state without any strip from counting as success.
    ASSERT_TRUE(waitUntil([&] { return !stripOf(w.strips(), "movie") && !w.strips().empty(); }));
    EXPECT_TRUE(stripOf(w.strips(), "series"));
}

// Covers the time between a key press and its answer: the text has changed, but until the debounce
// has passed the strips on screen still belong to "news".
TEST(SearchPage, TypingShowsTheOldStripsUnderTheProgressLine)
{
    SearchWindow w({.location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    w.screen()->edit(QStringLiteral("newsr"));
    w.settle();
    EXPECT_EQ(w.screen()->contentText(), u"results");
    EXPECT_TRUE(w.screen()->progressShown());
    UiProbe probe(w.ui.window());
    EXPECT_TRUE(test::shown(probe, "search-strip-live"));
    // Kept for the comparison after the search: the line must hold the same rectangle when it no
    // longer shows, or the strips below would jump at the start and end of each search.
    const QRectF line = test::must(probe, "search-progress").rect;
    w.timers.advance(SearchState::kDebounceMs);
    ASSERT_TRUE(w.waitFor("results"));
    EXPECT_FALSE(w.screen()->progressShown());
    // The line's room stays.
    EXPECT_EQ(test::must(UiProbe(w.ui.window()), "search-progress").rect, line);
    // Of the three sections, only the series Newsroom matches "newsr".
    EXPECT_EQ(w.strips().size(), 1u);
}

// A new answer over the same sections changes the strip shown in place: the
// strip drawn while the next search runs, and after its answer, is the one
// drawn before, with the new count and tiles (building every strip and its
// tiles again delayed the answer's first frame).
TEST(SearchPage, ANewAnswerChangesTheStripsInPlace)
{
    SearchWindow w({.location = QStringLiteral("/search")});
    ASSERT_TRUE(w.waitFor("idle"));
    // "news 2" finds News 2 and News 20 to News 29, which makes 11, and nothing among movies or
    // series. "news 3" later finds News 3, 30 and 31. Both answers thus have the live section
    // alone, the case in which the strip is to be reused.
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("news 2")));
    // Makes a new probe on every call, so that it reads the text drawn now and not the one from
    // before the search.
    const auto countOf = [&] {
        return test::must(UiProbe(w.ui.window()), "search-strip-live-count-text").text.value_or(QString());
    };
    EXPECT_EQ(countOf(), QStringLiteral("\u2066"
                                        "11"
                                        "\u2069"));
    // A QPointer turns null when its item is destroyed, so a strip built anew cannot pass for the
    // old one, even at the same address.
    const QPointer<QQuickItem> strip = UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live"));
    ASSERT_TRUE(strip);

    w.screen()->edit(QStringLiteral("news 3"));
    w.settle();
    ASSERT_TRUE(w.screen()->progressShown());
    EXPECT_EQ(UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live")), strip.data())
        << "the search under way left the strip as it was";
    const unsigned long long before = w.screen()->search()->generation();
    w.timers.advance(SearchState::kDebounceMs);
    // Waiting for "results" would not do here, as the old answer shows the same content. The
    // search must be newer than the one noted and have its answer.
    ASSERT_TRUE(waitUntil([&] {
        return w.screen()->search()->generation() > before &&
               w.screen()->search()->status().kind == SearchStatus::loaded;
    }));
    w.settle();
    ASSERT_TRUE(strip);
    EXPECT_EQ(UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live")), strip.data());
    EXPECT_EQ(countOf(), QStringLiteral("\u2066"
                                        "3"
                                        "\u2069"));
    ASSERT_EQ(w.strips().size(), 1u);
    EXPECT_EQ(w.strips()[0].tiles.size(), 3);
}

// A cleared field hides the strips and keeps them: the next answer over the
// same sections draws in the strip drawn before (building every strip and
// its tiles again held up its first frame), with that answer's count and
// names.
TEST(SearchPage, AClearedFieldKeepsTheStripsForTheNextAnswer)
{
    SearchWindow w({.location = QStringLiteral("/search")});
    ASSERT_TRUE(w.waitFor("idle"));
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("news 2")));
    const QPointer<QQuickItem> strip = UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live"));
    ASSERT_TRUE(strip);

    // Clearing the text does not show its effect at once in this test: the debounce is moved on,
    // and the wait ends when the page no longer counts as showing results.
    w.screen()->clearSearch();
    w.timers.advance(SearchState::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return w.screen()->contentText() != u"results"; }));
    w.settle();
    // Asks whether the strip is shown, not whether it exists: it should be hidden and still alive,
    // as the pointer shows after the next search.
    EXPECT_FALSE(test::shown(UiProbe(w.ui.window()), "search-strip-live")) << "no strip shows without a query";
    EXPECT_FALSE(test::shown(UiProbe(w.ui.window()), "search-live-0"));

    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("news 3")));
    const UiProbe probe(w.ui.window());
    ASSERT_TRUE(strip) << "the strip was kept";
    EXPECT_EQ(probe.item(QStringLiteral("search-strip-live")), strip.data());
    EXPECT_TRUE(test::shown(probe, "search-strip-live"));
    EXPECT_EQ(test::must(probe, "search-strip-live-count-text").text.value_or(QString()), QStringLiteral("\u2066"
                                                                                                         "3"
                                                                                                         "\u2069"));
    ASSERT_EQ(w.strips().size(), 1u);
    ASSERT_EQ(w.strips()[0].tiles.size(), 3);
    // Compares the data with what is drawn: a tile that is used again must take the new name, and
    // "news 2" and "news 3" share no channel, so a leftover title would be noticed.
    const QString first = w.strips()[0].tiles[0].value<SearchTileView>().name;
    const test::ProbedItem *drawn = probe.find(QStringLiteral("search-live-0-title"));
    ASSERT_TRUE(drawn && drawn->visible);
    EXPECT_EQ(drawn->text.value_or(QString()), first) << "the first tile shows the new answer's first result";
}

// A section in the route differs from a type chosen by chip: its chips are there before any
// search, and leaving it means going to another location.
TEST(SearchPage, ARouteSectionShowsItsChipAndSearchEverywhereBeforeResults)
{
    SearchWindow w({.location = QStringLiteral("/search?section=movie")});
    ASSERT_TRUE(w.waitFor("idle"));
    auto chips = w.chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].key, u"search-chip-movie");
    // Without a query there is nothing to count, so the count is an invalid QVariant and not 0.
    // After "daily" it becomes 30.
    EXPECT_FALSE(chips[0].count.isValid());
    EXPECT_EQ(chips[1].key, u"search-chip-everywhere");
    EXPECT_EQ(w.screen()->title(nullptr), u"Search in Movies");
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("daily")));
    EXPECT_EQ(w.screen()->gridSectionText(), u"movie");
    EXPECT_EQ(w.screen()->gridTiles().size(), 30);
    EXPECT_EQ(w.chips()[0].count, QVariant(qint64(30)));
    // Search everywhere: a new page without the section.
    w.screen()->activateChip(QStringLiteral("everywhere"), QString());
    w.settle();
    EXPECT_EQ(w.ui.router().location(), u"/search?q=daily");
    ASSERT_TRUE(w.waitFor("results"));
    EXPECT_EQ(w.screen()->routeSectionText(), u"");
}

// Search chosen on the rail by keys (a desktop and a television, both
// mirrorings) opens with the focus in its field, so that typing searches at
// once (a television too: not on the rail, where typing did nothing); the
// page is reached and left both ways, and the arrow towards the rail
// reaches Search's own entry.
TEST(SearchPage, ChosenOnTheRailByKeysTheFieldHasTheFocusAndTypingSearches)
{
    for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (form == FormFactor::tv ? " tv" : " desktop"));
            SearchWindow w({.language = language, .formFactor = form, .location = QStringLiteral("/home")});
            // Search is the entry with index 4 on both rails; only the prefix of the key differs.
            const QString entry = QLatin1String(form == FormFactor::tv ? "tvDestination4" : "desktopDestination4");
            ASSERT_TRUE(waitUntil([&] { return test::shown(UiProbe(w.ui.window()), entry.toLatin1().constData()); }));
            ASSERT_TRUE(test::openByKeys(w.ui, entry));
            // Settles inside the condition, because the page appears first and the focus may reach
            // the field a little later.
            ASSERT_TRUE(waitUntil([&] {
                w.settle();
                return w.screen() && w.focus() == u"search-field-text-input";
            })) << w.focus().toStdString();
            w.shot(
                QStringLiteral("search-opened-%1%2").arg(QLatin1String(language), form == FormFactor::tv ? "-tv" : ""));
            // Walks the focus over the page, and the walk must end where it began: the typing
            // below goes to the focused item and would miss the field otherwise.
            const test::FocusWalkResult walk = test::walkFocus(w.ui, {.page = test::topScreen(w.ui)});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            ASSERT_EQ(w.focus(), u"search-field-text-input");
            EXPECT_TRUE(w.typeAndSearch(QStringLiteral("news")));
            EXPECT_EQ(w.screen()->fieldText(), u"news");
        }
    }
}

// One window is used for the whole sequence, so each part starts from the focus, field text and
// location the part before has left.
TEST(SearchPage, DesktopKeys)
{
    SearchWindow w({.location = QStringLiteral("/home")});
    test::KeyScript keys(w.ui.window());
    // "/" from "/home" lands in the field.
    keys.press(Qt::Key_Slash);
    ASSERT_TRUE(waitUntil([&] { return w.screen() && w.focus() == u"search-field-text-input"; }))
        << w.focus().toStdString();
    w.settle();
    EXPECT_EQ(w.focus(), u"search-field-text-input");
    // "/" in the field types.
    keys.press(Qt::Key_Slash);
    EXPECT_EQ(w.screen()->fieldText(), u"/");
    // Removes the "/" just typed, which would otherwise become part of the query.
    w.screen()->clearSearch();
    ASSERT_TRUE(w.typeAndSearch(QStringLiteral("news")));

    // Escape on a tile: the field; once more: nothing moves.
    UiProbe(w.ui.window()).item(QStringLiteral("search-movie-0"))->forceActiveFocus();
    w.settle();
    EXPECT_EQ(w.focus(), u"search-movie-0");
    keys.send("Escape");
    EXPECT_EQ(w.focus(), u"search-field-text-input");
    // With the focus already in the field, Escape stays on the page here, whereas Back on a
    // television goes home from the same place.
    keys.send("Escape");
    w.settle();
    EXPECT_EQ(w.focus(), u"search-field-text-input");
    // The location has no query although "news" was typed: typing changes the page, not the route.
    EXPECT_EQ(w.ui.router().location(), u"/search");
    // Escape on a chip.
    UiProbe(w.ui.window()).item(QStringLiteral("search-chip-all"))->forceActiveFocus();
    keys.send("Escape");
    EXPECT_EQ(w.focus(), u"search-field-text-input");

    // A channel tile the keys focus shows its whole ring inside the strip.
    QQuickItem *channel = UiProbe(w.ui.window()).item(QStringLiteral("search-live-2"));
    channel->forceActiveFocus();
    // The ring is measured after the tile has grown past this scale, as a tile still growing is
    // smaller and its ring might fit although the final one does not.
    ASSERT_TRUE(waitUntil([&] { return channel->scale() > 1.0399; })) << "the focused tile grows";
    const QStringList clipped = test::clippedRing(channel);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
    // Ctrl+F from a tile returns to the field.
    keys.press(Qt::Key_F, Qt::ControlModifier);
    w.settle();
    EXPECT_EQ(w.focus(), u"search-field-text-input");

    // A movie result pushes its details; Back returns to the results and the tile.
    UiProbe(w.ui.window()).item(QStringLiteral("search-movie-0"))->forceActiveFocus();
    keys.send("Return");
    w.settle();
    // The first movie tile is News Movie, whose key x:m31 appears with its colon encoded as %3A.
    EXPECT_EQ(w.ui.router().location(), u"/movies/detail?key=x%3Am31");
    keys.send("Escape");
    w.settle();
    EXPECT_EQ(w.ui.router().location(), u"/search");
    // Back must restore the results and the very tile that was opened, not put the focus in the
    // field as a newly opened page does.
    EXPECT_EQ(w.focus(), u"search-movie-0");
    EXPECT_EQ(w.screen()->contentText(), u"results");

    // Right moves along the strip; a channel result plays on "/live".
    UiProbe(w.ui.window()).item(QStringLiteral("search-live-0"))->forceActiveFocus();
    keys.send("Right");
    EXPECT_EQ(w.focus(), u"search-live-1");
    keys.send("Left");
    EXPECT_EQ(w.focus(), u"search-live-0");
    keys.send("Return");
    w.settle();
    // Tests the start of the location and play=1 separately, so the check does not depend on what
    // stands between the key and that parameter.
    EXPECT_TRUE(w.ui.router().location().startsWith(u"/live?key=x%3A1")) << w.ui.router().location().toStdString();
    EXPECT_TRUE(w.ui.router().location().contains(u"play=1"));
}

// The thirty channels of "news" by keys alone, on a desktop and on a
// television, in both directions of writing: every tile of the strip from
// the first and back, the end of the strip keeping the focus.
TEST(SearchPage, EveryTileOfAStripIsReachedByKeysAndBack)
{
    for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "ar"}) {
            const bool tv = form == FormFactor::tv, mirrored = language == std::string("ar");
            SCOPED_TRACE(std::string(language) + (tv ? " tv" : " desktop"));
            SearchWindow w({.language = language, .formFactor = form, .location = QStringLiteral("/search?q=news")});
            ASSERT_TRUE(w.waitFor("results"));
            ASSERT_EQ(stripOf(w.strips(), "live")->tiles.size(), 30);
            test::KeyScript keys(w.ui.window());
            // The first group takes the number of a tile, the second the See all tile. The anchors
            // keep out keys of parts inside a tile, such as search-live-0-title.
            static const QRegularExpression tileKey(QStringLiteral("^search-live-(?:([0-9]+)|(see-all))$"));
            // Gives -1 when the focus is outside the strip and 30 for See all, which follows the
            // tiles 0 to 29.
            auto focusedIndex = [&] {
                const auto m = tileKey.match(w.focus());
                if (!m.hasMatch())
                    return -1;
                return m.capturedLength(2) > 0 ? 30 : m.captured(1).toInt();
            };
            // From the television's rail into the page, Down from the field
            // and the chips to the first strip, and along it to its first
            // tile.
            const QString forward = QString::fromLatin1(mirrored ? "Left" : "Right");
            const QString backward = QString::fromLatin1(mirrored ? "Right" : "Left");
            // Picks each key by where the focus is: out of the rail, down until the strip is
            // reached, then back to the start. Landing on tile 2, for instance, takes two presses
            // backward. The limit of 40 ends the loop when the focus gets stuck, and the assertion
            // after it then reports where.
            for (int i = 0; i < 40 && focusedIndex() != 0; ++i) {
                const bool inRail = w.focus().startsWith(u"tvRail") || w.focus().startsWith(u"tvDestination");
                keys.send(inRail ? forward : focusedIndex() < 0 ? QStringLiteral("Down") : backward);
                w.settle();
            }
            ASSERT_EQ(focusedIndex(), 0) << w.focus().toStdString();
            // A key press can start a scroll and leave the target index pending until its tile is
            // ready. The next key must wait for both to finish, or the walk would read the focus
            // of the step before.
            auto settle = [&] {
                QQuickItem *list = UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live-list"));
                auto *collection = list ? list->property("collection").value<QObject *>() : nullptr;
                if (collection) {
                    EXPECT_TRUE(waitUntil([&] {
                        return !collection->property("scrolling").toBool() &&
                               collection->property("pendingIndex").toInt() < 0;
                    }));
                }
                w.settle();
            };
            // On a television See all follows the last tile.
            const QStringList failures = test::walkEveryItem(keys, {.count = tv ? 31 : 30,
                                                                    .rightToLeft = mirrored,
                                                                    .focusedIndex = focusedIndex,
                                                                    .settle = settle,
                                                                    .focusName = [&] { return w.focus(); }});
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        }
    }
}

// While a popup is open, the shell's shortcut must not navigate beneath it. "/home" is the
// location that was there before, so an ignored key leaves it as it is.
TEST(SearchPage, SlashUnderTheProfileMenuDoesNothing)
{
    SearchWindow w({.location = QStringLiteral("/home")});
    test::KeyScript keys(w.ui.window());
    QQuickItem *profile = UiProbe(w.ui.window()).item(QStringLiteral("desktopRailProfile"));
    ASSERT_TRUE(profile);
    profile->forceActiveFocus();
    keys.send("Return");
    // The menu has to be open before the key is sent; otherwise "/" would act as on the plain page
    // and open the search.
    w.ui.settlePopups();
    keys.press(Qt::Key_Slash);
    w.settle();
    EXPECT_EQ(w.ui.router().location(), u"/home");
    keys.send("Escape");
    w.ui.settlePopups();
}

// See all is the tile at the far end of the strip, where the edge of the view is most likely to
// cut its ring. Arabic puts that end on the left, so both sides are covered.
TEST(SearchPage, TelevisionSeeAllShowsItsWholeRingInEveryLanguage)
{
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        SearchWindow w(
            {.language = language, .formFactor = FormFactor::tv, .location = QStringLiteral("/search?q=news")});
        ASSERT_TRUE(w.waitFor("results"));
        QQuickItem *list = UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live-list"));
        ASSERT_TRUE(list);
        list->forceActiveFocus();
        QObject *collection = list->property("collection").value<QObject *>();
        ASSERT_TRUE(collection);
        // Right along the strip to its last tile, as the remote does.
        test::KeyScript keys(w.ui.window());
        const QString along = QString::fromLatin1(language) == u"ar" ? QStringLiteral("Left") : QStringLiteral("Right");
        // See all has index 30, so 30 presses from the first tile are just enough.
        for (int i = 0; i < 30 && w.focus() != u"search-live-see-all"; ++i) {
            keys.send(along);
            w.settle();
        }
        ASSERT_EQ(w.focus(), u"search-live-see-all");
        // The focus is on search-live-see-all, but growth and ring are read from the separate tile
        // item with the "-tile" key.
        QQuickItem *tile = UiProbe(w.ui.window()).item(QStringLiteral("search-live-see-all-tile"));
        ASSERT_TRUE(waitUntil([&] { return tile->scale() > 1.0399; })) << "the focused tile grows";
        // Measured during the scroll, the tile could still lie partly outside the view and look
        // cut.
        ASSERT_TRUE(waitUntil([&] { return !collection->property("scrolling").toBool(); }));
        const QStringList clipped = test::clippedRing(tile);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
        w.shot(QStringLiteral("search-tv-see-all-") + QString::fromLatin1(language));
    }
}

// Follows the television's rules where they differ from the desktop: See all as a tile in the row,
// focus requests that move nothing, and Back in two steps.
TEST(SearchPage, TelevisionKeys)
{
    SearchWindow w({.formFactor = FormFactor::tv, .location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    test::KeyScript keys(w.ui.window());
    // The strip's last focusable tile is See all.
    QQuickItem *list = UiProbe(w.ui.window()).item(QStringLiteral("search-strip-live-list"));
    ASSERT_TRUE(list);
    list->forceActiveFocus();
    QObject *collection = list->property("collection").value<QObject *>();
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->property("itemCount").toInt(), 31);
    // Goes straight to the last index, 30 of 31 items, without 30 key presses. The tile may first
    // have to scroll into view, hence the wait for the focus.
    QMetaObject::invokeMethod(collection, "focusListItem", Q_ARG(int, 30));
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"search-live-see-all"; })) << w.focus().toStdString();
    EXPECT_FALSE(test::shown(UiProbe(w.ui.window()), "search-strip-live-see-all"));
    w.settle();
    // A focus request from the shell moves nothing.
    w.ui.container().read(searchFocusRequestsProvider())->increment();
    w.settle();
    EXPECT_EQ(w.focus(), u"search-live-see-all");
    // Back: the field; Back again: the shell goes home.
    keys.send("Back");
    EXPECT_EQ(w.focus(), u"search-field-text-input");
    keys.send("Back");
    w.settle();
    EXPECT_EQ(w.ui.router().location(), u"/home");
}

// The inputs of a search can fail as well as the search. The page then has to show the error in
// place of the earlier results, and Retry has to read the failed input again, not merely repeat
// the query.
TEST(SearchPage, FailingParentalExclusionsShowTheErrorUntilRetryReadsThemAgain)
{
    SearchWindow w({.location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    // The watch of the visible categories breaks (the search itself does not
    // read that column): every search fails with its error.
    w.exec("ALTER TABLE categories RENAME COLUMN first_seen_gen TO seen_from");
    // Sets the column to its own value: no data changes, yet it is a write to the table, which
    // makes the watch read again and run into the renamed column.
    w.exec("UPDATE playlist_sections SET max_gen = max_gen WHERE playlist_id = $P");
    ASSERT_TRUE(w.waitFor("failed"));
    // Shows that the failure came with the inputs, from the exclusions, and not from the search
    // query.
    ASSERT_TRUE(w.screen()->lastInputs() && w.screen()->lastInputs()->excludedError);
    UiProbe probe(w.ui.window());
    EXPECT_TRUE(test::shown(probe, "search-error"));
    EXPECT_FALSE(test::shown(probe, "search-strip-live"));
    QQuickItem *retry = probe.item(QStringLiteral("search-error-action"));
    ASSERT_TRUE(retry);

    // Mended: Retry reads the exclusions again and the results come back.
    w.exec("ALTER TABLE categories RENAME COLUMN seen_from TO first_seen_gen");
    // Looked up again, as the item found before the column was mended may have been replaced
    // since.
    retry = UiProbe(w.ui.window()).item(QStringLiteral("search-error-action"));
    ASSERT_TRUE(retry);
    retry->forceActiveFocus();
    test::KeyScript(w.ui.window()).send("Return");
    ASSERT_TRUE(w.waitFor("results"));
    // The error must be gone from the inputs too; if it stayed, the next search would fail again.
    EXPECT_FALSE(w.screen()->lastInputs()->excludedError.has_value());
    EXPECT_EQ(stripOf(w.strips(), "live")->tiles.size(), 30);
    EXPECT_TRUE(test::shown(UiProbe(w.ui.window()), "search-strip-live"));
}

// The focus can land on a strip that is partly or wholly outside the view. The list must then move
// until the entire strip is visible, not just the focused tile.
TEST(SearchPage, TelevisionFocusEnteringAStripScrollsItIntoView)
{
    SearchWindow w({.formFactor = FormFactor::tv, .location = QStringLiteral("/search?q=news")});
    ASSERT_TRUE(w.waitFor("results"));
    ASSERT_EQ(w.strips().size(), 3u);
    // Compares top and bottom edges and allows half a pixel for rounding. Left and right are left
    // out, since a strip scrolls sideways on its own.
    const auto inView = [&](const char *strip) {
        UiProbe probe(w.ui.window());
        const QRectF view = test::must(probe, "search-strips").rect;
        const QRectF r = test::must(probe, strip).rect;
        return r.top() >= view.top() - 0.5 && r.bottom() <= view.bottom() + 0.5;
    };
    // The starting condition of the test: if all three strips fitted, the later check would pass
    // without any scrolling.
    ASSERT_FALSE(inView("search-strip-series")) << "the series strip starts below the view";
    QQuickItem *strips = UiProbe(w.ui.window()).item(QStringLiteral("search-strips"));
    ASSERT_TRUE(strips);
    EXPECT_EQ(strips->property("contentY").toReal(), 0);

    // From the field into the last strip's tile: the whole strip is shown.
    UiProbe(w.ui.window()).item(QStringLiteral("search-field-text-input"))->forceActiveFocus();
    w.settle();
    UiProbe(w.ui.window()).item(QStringLiteral("search-series-0"))->forceActiveFocus();
    // A contentY above 0 tells only that the list has begun to move; settle() follows before the
    // position is judged.
    ASSERT_TRUE(waitUntil([&] { return strips->property("contentY").toReal() > 0; }));
    w.settle();
    EXPECT_EQ(w.focus(), u"search-series-0");
    EXPECT_TRUE(inView("search-strip-series"));
    // Back up to the first strip from outside: shown from its start again.
    UiProbe(w.ui.window()).item(QStringLiteral("search-field-text-input"))->forceActiveFocus();
    w.settle();
    UiProbe(w.ui.window()).item(QStringLiteral("search-live-0"))->forceActiveFocus();
    // Waits for the position itself, as the list takes time to scroll back.
    ASSERT_TRUE(waitUntil([&] { return inView("search-strip-live"); }));
}

// ---- screenshots ------------------------------------------------------------

struct SearchShotLanguage {
    const char *code;
};

// Each language and form factor passes through the states in a fixed order within one window. The
// error state comes last there because it destroys the index, and the state without a playlist
// needs a window of its own.
TEST(SearchPage, Screenshots)
{
    QStringList sheet;
    for (const char *language : {"en", "fr", "ar"}) {
        for (FormFactor f : {FormFactor::desktop, FormFactor::tv}) {
            const QString suffix = QStringLiteral("%1-%2").arg(QLatin1String(f == FormFactor::tv ? "tv" : "desktop"),
                                                               QLatin1String(language));
            SearchWindow w({.language = language, .formFactor = f, .location = QStringLiteral("/search")});
            ASSERT_TRUE(w.waitFor("idle"));
            sheet << w.shot(QStringLiteral("search-idle-") + suffix);
            w.screen()->submit(QStringLiteral("news"));
            ASSERT_TRUE(w.waitFor("results"));
            sheet << w.shot(QStringLiteral("search-results-") + suffix);
            // edit() leaves the debounce running, so the picture catches the old strips under the
            // progress line. The step of the timers afterwards lets that search finish before the
            // next query.
            w.screen()->edit(QStringLiteral("newsr"));
            w.settle();
            sheet << w.shot(QStringLiteral("search-searching-") + suffix);
            w.timers.advance(SearchState::kDebounceMs);
            ASSERT_TRUE(w.waitFor("results"));
            // No seeded name contains this text, which gives an answer without hits and not the
            // idle page.
            w.screen()->submit(QStringLiteral("zzz"));
            ASSERT_TRUE(w.waitFor("noResults"));
            sheet << w.shot(QStringLiteral("search-no-results-") + suffix);
            w.ui.router().go(QStringLiteral("/search?q=daily&section=movie"));
            w.settle();
            ASSERT_TRUE(w.waitFor("results"));
            sheet << w.shot(QStringLiteral("search-section-") + suffix);
            // Without this table the search query itself fails, unlike the test of the exclusions,
            // where an input fails. The table is not restored, so no later step in this window can
            // search.
            w.exec("DROP TABLE search_fts");
            w.screen()->submit(QStringLiteral("news"));
            ASSERT_TRUE(w.waitFor("failed"));
            sheet << w.shot(QStringLiteral("search-error-") + suffix);
            EXPECT_TRUE(UiProbe(w.ui.window()).allLints().isEmpty())
                << UiProbe(w.ui.window()).allLints().join(", ").toStdString();

            SearchWindow none({.language = language, .formFactor = f, .withPlaylist = false});
            // This state is recognised by the page's view value, and screen() is checked first
            // because the page may not be there yet. The plain wait does not settle the window, so
            // that follows before the picture.
            ASSERT_TRUE(waitUntil(
                [&] { return none.screen() && none.screen()->view() == SearchResultsPage::View::NoPlaylist; }));
            none.settle();
            sheet << none.shot(QStringLiteral("search-no-playlist-") + suffix);
        }
    }
    // Each combination adds seven pictures: idle, results, searching, no results, section, error
    // and no playlist. Three languages by two form factors make 42 in all. Adding or removing a
    // state changes the number per combination, which the 7 here matches.
    test::saveContactSheet(sheet, QStringLiteral("search-sheet"), 7);
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// The type chips by keys, in both writing directions, on a desktop and a
// television: they stand from the start edge; towards the end a disabled
// chip is passed over and at the last enabled one the focus stays (never up
// to the field's clear button); Down from "All" goes to the first result
// in reading order; from "All" towards the start edge the rail takes the
// focus; no chip's ring is cut.
TEST(SearchPage, TheChipsByKeysInBothDirections)
{
    for (const char *language : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            const bool rtl = QLatin1String(language) == "ar";
            SCOPED_TRACE(std::string(language) + (form == FormFactor::tv ? " tv" : ""));
            SearchWindow w({.language = language, .formFactor = form});
            // Sets the text directly, not by key presses, so the search does not depend on where
            // the focus is when the window opens.
            w.screen()->edit(QStringLiteral("harbor"));
            w.timers.advance(SearchState::kDebounceMs);
            ASSERT_TRUE(w.waitFor("results"));
            test::KeyScript keys(w.ui.window());
            const QString forward = rtl ? QStringLiteral("Left") : QStringLiteral("Right");
            const QString backward = rtl ? QStringLiteral("Right") : QStringLiteral("Left");
            {
                const UiProbe probe(w.ui.window());
                const QRectF all = test::must(probe, "search-chip-all").rect;
                const QRectF title = test::must(probe, "search-title").rect;
                // In Arabic the start edge is the right one, so right sides are compared there and
                // left sides otherwise, with one pixel allowed.
                EXPECT_NEAR(rtl ? all.right() : all.left(), rtl ? title.right() : title.left(), 1)
                    << "the chips start at the title's start edge";
            }
            // "Live TV" and "Series" have no hits: disabled.
            UiProbe(w.ui.window()).item(QStringLiteral("search-chip-all"))->forceActiveFocus();
            w.settle();
            EXPECT_TRUE(test::focusedRingClipping(w.ui).isEmpty())
                << test::focusedRingClipping(w.ui).join('\n').toStdString();
            keys.send(forward);
            w.settle();
            EXPECT_EQ(w.focus(), u"search-chip-movie") << "over the disabled Live TV";
            EXPECT_TRUE(test::focusedRingClipping(w.ui).isEmpty())
                << test::focusedRingClipping(w.ui).join('\n').toStdString();
            keys.send(forward);
            w.settle();
            EXPECT_EQ(w.focus(), u"search-chip-movie") << "only the disabled Series beyond: the focus stays";
            keys.send(backward);
            w.settle();
            EXPECT_EQ(w.focus(), u"search-chip-all");
            // Live TV has no strip for this query, so the first result below the chips is a movie.
            keys.send(QStringLiteral("Down"));
            w.settle();
            EXPECT_EQ(w.focus(), u"search-movie-0") << "the first result in reading order";
            keys.send(QStringLiteral("Up"));
            w.settle();
            EXPECT_EQ(w.focus(), u"search-chip-all");
            // All is the first chip, so a further step towards the start leaves the page for the
            // rail. Any entry of the rail is accepted, as only the prefix of the key is checked.
            keys.send(backward);
            w.settle();
            EXPECT_TRUE(w.focus().startsWith(form == FormFactor::tv ? u"tvDestination" : u"desktopDestination"))
                << w.focus().toStdString() << ": towards the start edge the rail";
            EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace torvel
