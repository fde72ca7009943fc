// The series details page in a real window over a seeded database file and
// the fake provider on 127.0.0.1 (get_series_info as real panels send it:
// numbers as text, episodes as an object keyed by season or as arrays,
// "info": []): the gone and placeholder states, the shapes of the episodes,
// the empty and failed panes with Retry, stored details behind a failing
// refresh, the main button by progress, the route's season, specials, the
// wide keys and Back, the narrow chips and cards, a playlist switch during
// a read, a refused login at start, and screenshots in English, French and
// Arabic.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/details_playlist.h"
#include "ui/support/sample_mount.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::FakeJson;
using test::FakeProvider;
using test::FakeSecureStorage;
using test::ProbedItem;
using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// An item that is missing from the window and one that is there but hidden both count as not
// shown, so a false result does not tell the two apart.
bool seriesShown(const UiProbe &probe, const QString &key)
{
    const ProbedItem *item = probe.find(key);
    return item && item->visible;
}

// The key is the percent-encoded form of x:7, the key that seed() writes into the series table.
// Tests compare the router's location with this exact string, so the encoding has to stay. Extend
// it with + and not with arg(), which would take the %3 for a place marker.
const QString kSeriesPage = QStringLiteral("/series/detail?key=x%3A7");

// Builds one episode as the provider lists it. The id is sent as text in either case; asText only
// changes how the episode and season numbers are sent. The 2700 seconds are the same 45 minutes
// that watched() writes as the duration.
FakeJson episodeJson(int season, int number, bool asText = false, const char *title = nullptr)
{
    // The id encodes both numbers, so a test can name an episode by its key: season 2 episode 1
    // gives 7000 + 200 + 1 = 7201, which the page knows as x:7201. It stays unique while episode
    // numbers are below 100.
    const int id = 7000 + season * 100 + number;
    FakeJson e{{"id", std::to_string(id)},
               {"title", title ? std::string(title) : "Episode " + std::to_string(number)},
               {"container_extension", "mp4"},
               {"info", {{"duration_secs", 2700}, {"plot", "The keepers wait."}}}};
    e["episode_num"] = asText ? FakeJson(std::to_string(number)) : FakeJson(number);
    e["season"] = asText ? FakeJson(std::to_string(season)) : FakeJson(season);
    return e;
}

FakeJson seriesInfoJson(FakeJson episodes, FakeJson info = nullptr)
{
    // Only a null info is replaced by the full details. An empty array is not null and goes out as
    // it is, which is how the tests send "info": [].
    if (info.is_null())
        info = {{"name", "Harbor Watch"},
                {"plot", "Two keepers of a lighthouse and the town below."},
                {"cast", "Ana Ruiz, Tom Berg"},
                {"director", "Lena Moss"},
                {"genre", "Drama"},
                {"releaseDate", "2019-05-01"},
                {"rating", "8.1"},
                {"episode_run_time", "45"}};
    // The seasons array is sent empty in every reply, so the seasons that the page shows have to
    // come from the episodes.
    return {{"seasons", FakeJson::array()}, {"info", info}, {"episodes", std::move(episodes)}};
}

// Season 1 with four episodes, season 2 with two, keyed by season.
FakeJson twoSeasons()
{
    FakeJson one = FakeJson::array(), two = FakeJson::array();
    for (int e = 1; e <= 4; ++e)
        one.push_back(episodeJson(1, e));
    for (int e = 1; e <= 2; ++e)
        two.push_back(episodeJson(2, e));
    return {{"1", one}, {"2", two}};
}

// The tests fill this with designated initializers, which must follow the order of declaration. A
// new field can go anywhere, but moving an existing one breaks the calls that name it together
// with its neighbours.
struct SeriesOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    // Used only when push is true.
    QString location = kSeriesPage;
    // False still adds and seeds the playlist but leaves it inactive, so the page has a row in the
    // database and no playlist to read it for.
    bool activate = true;
    // False leaves the series out of the catalog while its section row is still written, so all
    // that the page can show has to come from the provider.
    bool withRow = true;
    int width = 1280;
    int height = 720;
    FakeJson reply = seriesInfoJson(twoSeasons());
    // With any status other than 200, neither the reply nor the delay is used: the provider
    // answers at once with the bare status.
    int status = 200;
    std::chrono::milliseconds delay{0};
    // False empties the secure store after the playlist has been added, so the playlist exists but
    // its login cannot be read.
    bool withPassword = true;
    // False: the test opens the page itself.
    bool push = true;
    // The player's page stands in as the About page over the series page
    // (a window test has no player page): open until Back closes it.
    bool playerPage = false;
};

// The store is shared: the move only empties this function's own copy of the pointer, and the
// window keeps reaching the same entries through its secure member.
std::vector<ProviderOverride> seriesOverrides(const SeriesOptions &o, std::shared_ptr<FakeSecureStorage> secure)
{
    std::vector<ProviderOverride> out{test::fakeCredentialStore(std::move(secure))};
    if (o.playerPage)
        out.push_back(playerPageOpenerProvider().overrideWith([](ProviderRef &ref) {
            // The opener holds the router weakly, so it does not keep it alive, and it does
            // nothing once the router is gone. While a push is awaited, the locked pointer lives
            // in the coroutine's frame and holds the router until the push ends.
            std::weak_ptr<AppRouter> router = ref.read(appRouterProvider());
            return std::make_shared<PlayerPageOpener>([router]() -> QCoro::Task<void> {
                if (auto r = router.lock())
                    co_await r->push(QStringLiteral("/about"));
            });
        }));
    return out;
}

// One window with its own provider, secure store and database. The order of the members matters:
// secure has to exist before ui, whose overrides are built from it, and both it and the provider
// are destroyed after ui.
struct SeriesWindow {
    FakeProvider provider;
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    UiHarness ui;
    qint64 playlistId = 0;

    // The window starts on /home and the series page is pushed over it, so Back and pop() have a
    // page to return to. The locale value carries its own double quotes inside the string.
    explicit SeriesWindow(SeriesOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = QStringLiteral("/home"),
              .overrides = seriesOverrides(o, secure)})
    {
        ui.window()->resize(o.width, o.height);
        // The answer is set before the page can open, so the very first read already meets it.
        answer(o.reply, o.status, o.delay);
        playlistId = addPlaylist(provider);
        // This has to follow addPlaylist(), which is handed the store; cleared earlier, the store
        // could be filled again.
        if (!o.withPassword)
            secure->entries.clear();
        seed(playlistId, o.withRow);
        if (o.activate)
            activate(playlistId);
        ui.settle();
        // Watching starts before the page is pushed, so no play request from the page can be
        // missed.
        opens = std::make_unique<test::PlayerOpens>(ui);
        if (o.push)
            ui.router().pushLocation(o.location);
        settle();
    }
    // Replaces the answer for later reads and can be called while the window is open, as the tests
    // do before a Retry or a second visit.
    void answer(const FakeJson &reply, int status = 200, std::chrono::milliseconds delay = {})
    {
        if (status == 200) {
            provider.setResponse(QStringLiteral("get_series_info"), test::detailsJsonResponse(reply, delay));
        } else {
            test::TestResponse r;
            r.status = status;
            provider.setResponse(QStringLiteral("get_series_info"), r);
        }
    }
    qint64 addPlaylist(FakeProvider &p) { return test::addDetailsPlaylist(ui, p, *secure); }
    void activate(qint64 id) { test::activateDetailsPlaylist(ui, id); }
    // An id of 0 stands for the window's own playlist, and $P in the statement for the id in use.
    // A second playlist has to be passed by its id, as seed() does.
    void exec(QString sql, qint64 id = 0) { test::execDetailsSql(ui, std::move(sql), id ? id : playlistId); }
    // The section row is written with or without the series. Its current generation and the
    // generation of the series row are both 1 and have to stay equal if either is changed.
    void seed(qint64 id, bool withRow)
    {
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
             "($P, 'series', 1, 1)",
             id);
        if (withRow)
            exec("INSERT INTO series (playlist_id, key, series_id, name, name_norm, rating, year, gen) VALUES "
                 "($P, 'x:7', '7', 'Harbor Watch', 'harbor watch', 8.1, 2019, 1)",
                 id);
    }
    // A saved position of an episode (minutes, of 45), saved after anything the
    // player writes meanwhile.
    void watched(int season, int episode, int minutes)
    {
        // For season 1, episode 4 and 10 minutes this writes item x:7104 at 600000 ms of 2700000.
        // The time of watching ends in season * 100 + episode, so a later episode always counts as
        // watched later: 202 for S2 E2 is newer than 104 for S1 E4. A second call for the same
        // episode replaces its position.
        exec(QStringLiteral(
                 "INSERT OR REPLACE INTO history (playlist_id, type, item_key, series_key, name, position_ms, "
                 "duration_ms, watched_at) VALUES ($P, 'episode', 'x:%1', 'x:7', 'Harbor Watch', %2, "
                 "2700000, %3)")
                 .arg(7000 + season * 100 + episode)
                 .arg(qint64(minutes) * 60000)
                 .arg(4'000'000'000'000'000LL + season * 100 + episode));
    }
    // The wait between the two rounds runs the event loop, so work that only arrives after the
    // first round is taken in by the second. It does not wait for a slow provider; use one of the
    // wait functions for that.
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    // Names the state on screen by the first match, in the order page, gone, skeleton. "no screen"
    // means that the details screen is not in the window at all, and "none" that it is there with
    // none of the three visible.
    QString view() const
    {
        const UiProbe probe(ui.window());
        if (!probe.find(QStringLiteral("series-details")))
            return QStringLiteral("no screen");
        if (seriesShown(probe, "series-details-page"))
            return QStringLiteral("page");
        if (seriesShown(probe, "series-details-gone"))
            return QStringLiteral("gone");
        if (seriesShown(probe, "series-details-skeleton"))
            return QStringLiteral("skeleton");
        return QStringLiteral("none");
    }
    // Settles after a failed wait too and returns what the wait found; the view is not looked at
    // again after settling.
    bool waitView(const char *wanted)
    {
        const bool ok = waitUntil([&] { return view() == QLatin1String(wanted); });
        settle();
        return ok;
    }
    bool waitShown(const QString &key, bool wanted = true)
    {
        const bool ok = waitUntil([&] { return seriesShown(UiProbe(ui.window()), key) == wanted; });
        settle();
        return ok;
    }
    // A missing or hidden item reads as an empty string, so waiting for an empty text also
    // succeeds when the item is not there.
    bool waitText(const QString &key, const QString &wanted)
    {
        const bool ok = waitUntil([&] { return text(key) == wanted; });
        settle();
        return ok;
    }
    QString text(const QString &key) const
    {
        const UiProbe probe(ui.window());
        const ProbedItem *item = probe.find(key);
        return item && item->visible && item->text ? plain(*item->text) : QString();
    }
    // Removes the invisible direction marks and isolates that surround text in mixed writing
    // directions. Without this an Arabic label would differ from the expected string while looking
    // the same.
    static QString plain(QString t)
    {
        t.remove(QRegularExpression(QStringLiteral("[\u2066\u2067\u2068\u2069\u200e\u200f\u061c]")));
        return t;
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // The season chips shown, as "label / count".
    QStringList seasons() const
    {
        QStringList out;
        // The chips are looked up by number from 0 to 9 and returned in that order, whatever their
        // place on the screen. A season above 9 would be left out.
        for (int n = 0; n <= 9; ++n) {
            const QString key = QStringLiteral("series-season-%1-chip").arg(n);
            if (!text(key + "-label").isEmpty())
                out << text(key + "-label") + " / " + text(key + "-count");
        }
        return out;
    }
    // The titles of the visible episode cards from top to bottom. Sorting by the top edge is
    // needed because the probe's items are keyed by name and not by position.
    QStringList episodeTitles() const
    {
        QList<std::pair<double, QString>> found;
        const UiProbe probe(ui.window());
        static const QRegularExpression titleKey(QStringLiteral("^series-episode-x:\\d+-card-title$"));
        for (const auto &[itemKey, item] : probe.items()) {
            if (item.visible && item.text && titleKey.match(itemKey).hasMatch())
                found.append({item.rect.top(), plain(*item.text)});
        }
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto &f : found)
            out << f.second;
        return out;
    }
    // Counts the requests to this window's own provider only; a second provider in a test keeps
    // its own count.
    int reads() const { return provider.apiRequestCount(QStringLiteral("get_series_info")); }
    void click(const QString &key)
    {
        const ProbedItem *item = UiProbe(ui.window()).find(key);
        // A fatal assertion needs a function that returns nothing, and it leaves only this helper:
        // the test goes on after a click on a missing item, with the failure recorded.
        ASSERT_TRUE(item) << key.toStdString();
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        settle();
    }
    // The newest request the player opened.
    PlayRequestPtr playing() const { return opens ? opens->last() : nullptr; }
    // Declared last, so it is destroyed before the ui it was built on.
    std::unique_ptr<test::PlayerOpens> opens;
};

TEST(SeriesDetailsScreen, GoneAndPlaceholderStates)
{
    {
        SeriesWindow w({.activate = false});
        ASSERT_TRUE(w.waitView("gone"));
        EXPECT_EQ(w.text("series-details-gone-title"), QStringLiteral("This series is no longer offered"));
        // With no active playlist the page does not ask the provider, although the series row is
        // in the database.
        EXPECT_EQ(w.reads(), 0);
    }
    {
        SeriesWindow w({.formFactor = FormFactor::tv, .activate = false});
        ASSERT_TRUE(w.waitView("gone"));
        EXPECT_EQ(w.focus(), QStringLiteral("series-details-gone-action")) << "Back first on a television";
    }
    {
        // Not in the catalog: the placeholder while the provider is asked,
        // gone after an empty answer.
        SeriesWindow w({.withRow = false,
                        .reply = seriesInfoJson(FakeJson::object(), FakeJson::array()),
                        .delay = std::chrono::milliseconds(800)});
        // The 800 ms delay keeps the answer away long enough for the placeholder to be seen. The
        // second wait then covers the rest of the delay.
        ASSERT_TRUE(w.waitView("skeleton"));
        ASSERT_TRUE(w.waitView("gone"));
    }
    {
        SeriesWindow w({.withRow = false, .status = 500});
        ASSERT_TRUE(w.waitView("gone")) << "a failed load and no row";
    }
    {
        // Not in the catalog but the provider lists episodes: a full page
        // with an empty title.
        SeriesWindow w({.withRow = false, .reply = seriesInfoJson(twoSeasons(), FakeJson::array())});
        ASSERT_TRUE(w.waitView("page"));
        ASSERT_TRUE(w.waitShown("series-seasons"));
        EXPECT_FALSE(seriesShown(UiProbe(w.ui.window()), "series-details-title"));
    }
}

TEST(SeriesDetailsScreen, EpisodesInEveryShapeAreListedBySeasonInOrder)
{
    FakeJson lists = FakeJson::array();
    // Episode 2 comes before episode 1, so the expected order below can only come from sorting by
    // number, here with the numbers as text.
    lists.push_back(FakeJson::array({episodeJson(1, 2, true), episodeJson(1, 1, true)}));
    lists.push_back(FakeJson::array({episodeJson(2, 1, true)}));
    // Nothing in this shape groups the seasons: each episode has to be placed by its own season
    // field.
    const FakeJson flat = FakeJson::array({episodeJson(2, 1), episodeJson(1, 2), episodeJson(1, 1)});
    // Keyed "2" before "1", numbers as text.
    const FakeJson keyed = {{"2", FakeJson::array({episodeJson(2, 1, true)})},
                            {"1", FakeJson::array({episodeJson(1, 2, true), episodeJson(1, 1, true)})}};
    struct Case {
        const char *name;
        FakeJson episodes;
    } cases[] = {{"array of lists", lists}, {"flat list", flat}, {"object keyed by season", keyed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SeriesWindow w({.reply = seriesInfoJson(c.episodes, FakeJson::array())});
        ASSERT_TRUE(w.waitView("page"));
        ASSERT_TRUE(w.waitShown("series-seasons"));
        EXPECT_EQ(w.seasons(), QStringList({"Season 1 / 2 episodes", "Season 2 / 1 episode"}));
        // Only the selected season is listed. Season 2 also has an "Episode 1", which would make
        // three titles if both were shown.
        EXPECT_EQ(w.episodeTitles(), QStringList({"Episode 1", "Episode 2"}));
        EXPECT_EQ(w.text("series-details-title"), QStringLiteral("Harbor Watch")) << "\"info\": [] keeps the row";
        EXPECT_EQ(w.text("series-details-seasons-label"), QStringLiteral("2 seasons"));
        EXPECT_EQ(w.text("series-watch-label"), QStringLiteral("Watch S1 E1"));
    }
}

TEST(SeriesDetailsScreen, EmptyAndFailedPanesKeepTheHeaderAndRetry)
{
    {
        // An empty object of episodes with full details: the answer is a success, so the pane says
        // that there are none and offers no error.
        SeriesWindow w({.reply = seriesInfoJson(FakeJson::object())});
        ASSERT_TRUE(w.waitShown("series-episodes-empty"));
        EXPECT_EQ(w.text("series-episodes-empty-title"), QStringLiteral("No episodes yet"));
        EXPECT_EQ(w.text("series-watch-label"), QStringLiteral("Play"));
        EXPECT_FALSE(UiProbe(w.ui.window()).item(QStringLiteral("series-watch"))->isEnabled()) << "nothing to play";
    }
    {
        SeriesWindow w({.status = 500});
        ASSERT_TRUE(w.waitShown("series-episodes-error"));
        EXPECT_EQ(w.text("series-episodes-error-title"), QStringLiteral("Could not load the episodes"));
        EXPECT_EQ(w.text("series-episodes-error-message"),
                  QStringLiteral("The provider did not answer. Try again in a moment."));
        EXPECT_EQ(w.text("series-details-title"), QStringLiteral("Harbor Watch")) << "the header stays";
        // The new answer has to be in place before the click, as Retry reads at once.
        w.answer(seriesInfoJson(twoSeasons()));
        w.click(QStringLiteral("series-episodes-error-action"));
        ASSERT_TRUE(w.waitShown("series-seasons"));
        EXPECT_EQ(w.seasons().size(), 2);
        // The seeded row has no plot, so this text shows that the details of the retried answer
        // reached the header as well as the episodes.
        EXPECT_EQ(w.text("series-details-story-body"),
                  QStringLiteral("Two keepers of a lighthouse and the town below."));
    }
    {
        // A login that cannot be used, and nothing stored.
        SeriesWindow w({.withPassword = false});
        // The provider would answer normally here. The failure comes from the empty secure store,
        // and the message is what tells it from a provider that is down.
        ASSERT_TRUE(w.waitShown("series-episodes-error"));
        EXPECT_EQ(w.text("series-episodes-error-message"), QStringLiteral("Sign-in details need attention"));
    }
}

TEST(SeriesDetailsScreen, StoredDetailsBehindAFailingRefreshShowTheBanner)
{
    SeriesWindow w;
    ASSERT_TRUE(w.waitShown("series-seasons"));
    // The first visit has stored the details. Leaving the page makes the push below a new opening,
    // which looks at their age again.
    w.ui.router().pop();
    w.settle();
    // Stored ten days ago, and the provider down.
    w.exec("UPDATE seasons SET fetched_at = 1000000000000000 WHERE playlist_id = $P");
    // The empty reply is not sent; only the status counts. The seasons checked at the end can
    // therefore only be the stored ones.
    w.answer({}, 500);
    w.ui.router().pushLocation(kSeriesPage);
    ASSERT_TRUE(w.waitShown("series-details-banner"));
    EXPECT_EQ(w.text("series-details-banner-message"),
              QStringLiteral("Provider did not answer. What you had is kept."));
    EXPECT_FALSE(w.text("series-details-banner-updated").isEmpty());
    EXPECT_EQ(w.seasons().size(), 2) << "the stored episodes";
}

TEST(SeriesDetailsScreen, TheMainButtonFollowsTheProgress)
{
    SeriesWindow w;
    ASSERT_TRUE(w.waitText("series-watch-label", "Watch S1 E1"));
    EXPECT_EQ(w.text("series-details-target"), QStringLiteral("Episode 1"));
    // An episode played to its end names the next one.
    w.watched(1, 1, 45);
    // The page stays open while history changes, so each of these waits also shows that the button
    // follows the database without a new opening.
    ASSERT_TRUE(w.waitText("series-watch-label", "Watch S1 E2"));
    w.watched(1, 2, 45);
    w.watched(1, 3, 45);
    // Ten of 45 minutes leaves the episode unfinished, so the button offers to resume it and does
    // not move on to season 2.
    w.watched(1, 4, 10);
    ASSERT_TRUE(w.waitText("series-watch-label", "Resume S1 E4"));
    EXPECT_TRUE(w.waitShown("series-episode-x:7103-card-badge")) << "the watched mark";
    EXPECT_TRUE(seriesShown(UiProbe(w.ui.window()), "series-episode-x:7104-card-progress"));
    w.click(QStringLiteral("series-watch"));
    ASSERT_TRUE(waitUntil([&] { return w.playing() != nullptr; }));
    EXPECT_EQ(w.playing()->media->itemKey.text(), QStringLiteral("x:7104"));
    // The position is in microseconds here and in milliseconds in the history table: 10 minutes is
    // 600000 ms, or 600'000'000.
    EXPECT_EQ(w.playing()->media->resumePosition, std::optional<Micros>(Micros(600'000'000)));
    w.watched(1, 4, 45);
    w.watched(2, 1, 45);
    w.watched(2, 2, 45);
    // All six episodes are now finished, so there is no next one to name.
    EXPECT_TRUE(w.waitText("series-watch-label", "Watch again"))
        << w.text("series-watch-label").toStdString() << " at " << w.ui.router().location().toStdString();
}

TEST(SeriesDetailsScreen, TheRouteSeasonAndSpecials)
{
    {
        SeriesWindow w({.location = kSeriesPage + "&season=2"});
        ASSERT_TRUE(w.waitShown("series-seasons"));
        // Both seasons use the same titles. Season 1 has four episodes, so two titles point to
        // season 2, and the key x:7201 on the next line settles it.
        EXPECT_EQ(w.episodeTitles(), QStringList({"Episode 1", "Episode 2"}));
        EXPECT_TRUE(seriesShown(UiProbe(w.ui.window()), "series-episode-x:7201-card")) << "season 2 selected";
        EXPECT_EQ(w.text("series-watch-label"), QStringLiteral("Watch S1 E1")) << "S1 holds the target";
        w.click(QStringLiteral("series-season-1"));
        // Only season 1 has an episode 4, so this card appears only if the click overrides the
        // season in the route.
        EXPECT_TRUE(w.waitShown("series-episode-x:7104-card")) << "the user's pick wins";
    }
    {
        SeriesWindow w({.location = kSeriesPage + "&season=5"});
        ASSERT_TRUE(w.waitShown("series-episode-x:7101-card")) << "an unknown season is ignored";
    }
    {
        const FakeJson specials = {{"0", FakeJson::array({episodeJson(0, 1), episodeJson(0, 2)})}};
        SeriesWindow w({.reply = seriesInfoJson(specials)});
        ASSERT_TRUE(w.waitShown("series-seasons"));
        EXPECT_EQ(w.seasons(), QStringList({"Specials / 2 episodes"}));
        // Specials are not counted as a season in the header, although they do get a chip in the
        // strip.
        EXPECT_FALSE(seriesShown(UiProbe(w.ui.window()), "series-details-seasons")) << "no seasons chip";
        EXPECT_EQ(w.text("series-watch-label"), QStringLiteral("Watch SP E1"));
    }
}

TEST(SeriesDetailsScreen, WideKeysChooseASeasonAndBackMovesOutward)
{
    SeriesWindow w({.formFactor = FormFactor::tv});
    ASSERT_TRUE(w.waitShown("series-seasons"));
    // The focus may arrive after the page is shown, so it is waited for before any key is sent.
    ASSERT_TRUE(waitUntil([&] { return w.focus() == QStringLiteral("series-watch"); })) << w.focus().toStdString();
    test::KeyScript keys(w.ui.window());
    // Into the pane: the strip or the list, then onto season 2.
    for (int i = 0; i < 6 && !w.focus().startsWith(QStringLiteral("series-season-")); ++i) {
        keys.send(QStringLiteral("Right"));
        w.settle();
        if (w.focus().startsWith(QStringLiteral("series-episode-")))
            keys.send(QStringLiteral("Up"));
        w.settle();
    }
    ASSERT_TRUE(w.focus().startsWith(QStringLiteral("series-season-"))) << w.focus().toStdString();
    if (w.focus() != QStringLiteral("series-season-2"))
        keys.send(QStringLiteral("Right"));
    w.settle();
    ASSERT_EQ(w.focus(), QStringLiteral("series-season-2"));
    keys.send(QStringLiteral("Return"));
    // On the wide page, choosing a season also moves the focus to its first episode.
    ASSERT_TRUE(waitUntil([&] { return w.focus() == QStringLiteral("series-episode-x:7201"); }))
        << w.focus().toStdString();
    keys.send(QStringLiteral("Down"));
    w.settle();
    EXPECT_EQ(w.focus(), QStringLiteral("series-episode-x:7202"));
    // Sent from the second row, so the check below also shows that Back leaves the list in one
    // step and does not go up row by row.
    keys.send(QStringLiteral("Escape"));
    w.settle();
    EXPECT_EQ(w.focus(), QStringLiteral("series-season-2")) << "Back: row to strip";
    keys.send(QStringLiteral("Escape"));
    w.settle();
    EXPECT_EQ(w.focus(), QStringLiteral("series-watch")) << "Back: strip to the main button";
    keys.send(QStringLiteral("Back"));
    EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == QStringLiteral("/home"); }))
        << w.ui.router().location().toStdString();
}

TEST(SeriesDetailsScreen, NarrowChipsKeepTheFocusAndACardPlays)
{
    // One pixel below 720, the width from which these tests expect the wide layout.
    SeriesWindow w({.width = 719});
    ASSERT_TRUE(w.waitShown("series-season-chips"));
    test::KeyScript keys(w.ui.window());
    // The chip of season 2 takes the focus from the keys and is activated there.
    for (int i = 0; i < 12 && w.focus() != QStringLiteral("series-season-2"); ++i) {
        keys.send(w.focus().startsWith(QStringLiteral("series-season-")) ? QStringLiteral("Right")
                                                                         : QStringLiteral("Down"));
        w.settle();
    }
    ASSERT_EQ(w.focus(), QStringLiteral("series-season-2"));
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(w.waitShown("series-episode-x:7201-card"));
    EXPECT_FALSE(seriesShown(UiProbe(w.ui.window()), "series-episode-x:7101-card"));
    // Unlike the wide page, where choosing a season moves the focus on to its first episode.
    EXPECT_EQ(w.focus(), QStringLiteral("series-season-2")) << "the chip keeps the focus";
    // The cards are rows of the page's one list, keyed by the episode.
    QQuickItem *list = UiProbe(w.ui.window()).item(QStringLiteral("series-details-scroll"));
    ASSERT_TRUE(list);
    // Scrolls to the last card, so that the centre the click aims at lies inside the window.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    w.settle();
    w.click(QStringLiteral("x:7202"));
    ASSERT_TRUE(waitUntil([&] { return w.playing() != nullptr; }));
    EXPECT_EQ(w.playing()->media->itemKey.text(), QStringLiteral("x:7202"));
}

// An episode started from the page, then its neighbour from the player's
// Next: Back on the page puts the focus on the episode the player played
// last, in its season, whichever layout shows it.
TEST(SeriesDetailsScreen, BackFromThePlayerFocusesTheEpisodeItPlayedLast)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        int width;
        const char *started, *next;
        int nextSeason;
    };
    // The second case crosses a season: x:7104 is the last episode of season 1 and its neighbour
    // x:7201 the first of season 2, so Back has to change the season as well as the row.
    const Case cases[] = {
        {"en", FormFactor::desktop, 1280, "x:7101", "x:7102", 1},
        {"ar", FormFactor::tv, 1280, "x:7104", "x:7201", 2},
        {"ar", FormFactor::desktop, 719, "x:7101", "x:7102", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
        const bool wide = c.width >= 720;
        SeriesWindow w({.language = c.language, .formFactor = c.formFactor, .width = c.width, .playerPage = true});
        ASSERT_TRUE(w.waitView("page"));
        ASSERT_TRUE(w.waitShown(wide ? QStringLiteral("series-seasons") : QStringLiteral("series-season-chips")));
        // The two layouts give the focus different keys for the same episode:
        // series-episode-x:7101 on the wide page and plain x:7101 on the narrow one.
        const QString started =
            wide ? QStringLiteral("series-episode-") + QLatin1String(c.started) : QString::fromLatin1(c.started);
        const QString next =
            wide ? QStringLiteral("series-episode-") + QLatin1String(c.next) : QString::fromLatin1(c.next);
        test::KeyScript keys(w.ui.window());
        // Into the episodes (Right into the pane beside the header, Down
        // through the narrow page), then down the season's rows.
        const bool rtl = QLatin1String(c.language) == "ar";
        for (int i = 0; i < 16 && w.focus() != started; ++i) {
            const bool inPane = w.focus().startsWith(QStringLiteral("series-episode-")) ||
                                w.focus().startsWith(QStringLiteral("series-season-")) ||
                                w.focus().startsWith(QStringLiteral("x:"));
            // On the wide page the first key crosses from the header to the pane, which lies to
            // the left in Arabic. Once the focus is inside, and throughout the narrow page, Down
            // is enough.
            keys.send(inPane || !wide ? QStringLiteral("Down")
                      : rtl           ? QStringLiteral("Left")
                                      : QStringLiteral("Right"));
            w.settle();
        }
        ASSERT_EQ(w.focus(), started);
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return w.playing() && w.playing()->media->itemKey.text() == c.started; }));
        ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == QStringLiteral("/about"); }))
            << w.ui.router().location().toStdString();
        // The player's Next.
        const PlayRequestPtr first = w.playing();
        ASSERT_TRUE(first->hooks.next);
        // The call is not awaited; the test watches the newest request change to the neighbour
        // instead.
        auto nextOpened = first->hooks.next->open();
        ASSERT_TRUE(waitUntil([&] { return w.playing()->media->itemKey.text() == c.next; }));
        w.settle();
        keys.send(QStringLiteral("Back"));
        ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == kSeriesPage; }))
            << w.ui.router().location().toStdString();
        EXPECT_TRUE(waitUntil([&] { return w.focus() == next; })) << w.focus().toStdString();
        // Its season is the one shown.
        EXPECT_TRUE(seriesShown(UiProbe(w.ui.window()), QStringLiteral("series-episode-%1-card").arg(c.next)));
        QQuickItem *chip = UiProbe(w.ui.window()).item(QStringLiteral("series-season-%1-chip").arg(c.nextSeason));
        ASSERT_TRUE(chip);
        // The card could be visible for other reasons, so the chip is asked directly whether its
        // season is the selected one.
        EXPECT_TRUE(chip->property("selected").toBool());
        EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
    }
}

TEST(SeriesDetailsScreen, ASwitchOfPlaylistDuringARead)
{
    // Declared before the window, so it outlives the window that talks to it.
    FakeProvider second;
    SeriesWindow w({.delay = std::chrono::milliseconds(1500)});
    // A season that the first playlist does not have, so the two answers cannot be confused.
    FakeJson other = {{"3", FakeJson::array({episodeJson(3, 1)})}};
    second.setResponse(QStringLiteral("get_series_info"), test::detailsJsonResponse(seriesInfoJson(other)));
    const qint64 otherId = w.addPlaylist(second);
    // The second playlist gets a series with the same key, x:7, so the route that is already open
    // is valid for it too.
    w.seed(otherId, true);
    // The first read has to be under way before the switch, or there would be no late answer to
    // drop.
    ASSERT_TRUE(waitUntil([&] { return w.reads() == 1; }));
    w.activate(otherId);
    ASSERT_TRUE(w.waitShown("series-season-3"));
    // Longer than the 1500 ms delay, so the first playlist's answer has had its time to arrive
    // before the seasons are checked.
    QTest::qWait(2000);
    w.settle();
    EXPECT_EQ(w.seasons(), QStringList({"Season 3 / 1 episode"})) << "the first playlist's late answer is dropped";
}

TEST(SeriesDetailsScreen, ARefusedLoginAtStartIsToldForFourSeconds)
{
    // This first visit stores the episodes, which the second one shows after the login is blocked.
    SeriesWindow w;
    ASSERT_TRUE(w.waitShown("series-seasons"));
    // The provider refused the login since: the stored episodes show, the start fails.
    w.ui.router().pop();
    w.settle();
    w.exec("UPDATE playlists SET auth_blocked = 1 WHERE id = $P");
    w.ui.router().pushLocation(kSeriesPage);
    ASSERT_TRUE(w.waitShown("series-episode-x:7101"));
    w.click(QStringLiteral("series-episode-x:7101"));
    ASSERT_TRUE(w.waitShown("snackbar-message"))
        << w.ui.router().location().toStdString() << " " << (w.playing() ? "playing" : "idle");
    EXPECT_EQ(w.text("snackbar-message"), QStringLiteral("Sign-in details need attention"));
}

// The texts expected in each language. They are UTF-8 and have to be read with fromUtf8(), as
// Latin-1 would garble the French and the Arabic.
struct SeriesShots {
    const char *code;
    const char *episodes, *watch;
};

// Opened by keys, on a desktop as on a television and in both writing
// directions, the page gives its main button the focus and Return plays.
// Opened by a click on a desktop, nothing has the focus.
TEST(SeriesDetailsScreen, OpenedByKeysTheMainButtonHasTheFocusAndOpenedByAClickNothingHas)
{
    for (const test::KeysCase &c : test::kOpeningCases) {
        SCOPED_TRACE(c.trace());
        // The constructor must not push the page itself, because the way of opening it, by keys or
        // by a click, is what decides the focus.
        SeriesWindow w({.language = c.language, .formFactor = c.formFactor, .push = false});
        // Opened from a page of the playlists branch, as from a tile.
        w.ui.router().go(QStringLiteral("/playlists"));
        w.settle();
        ASSERT_TRUE(test::openFromTopPage(w.ui, kSeriesPage, c.byKeys));
        ASSERT_TRUE(w.waitShown(QStringLiteral("series-seasons")));
        if (!c.byKeys) {
            EXPECT_EQ(w.focus(), QStringLiteral("series-details-page")) << "the page, none of its controls";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return w.focus() == QStringLiteral("series-watch"); })) << w.focus().toStdString();
        test::KeyScript keys(w.ui.window());
        // Taken before Return is sent, while the main button still holds the focus.
        test::saveScreenshot(w.ui.window(), QStringLiteral("series-details-by-keys-%1-%2")
                                                .arg(QLatin1String(c.language))
                                                .arg(c.tv() ? "tv" : "desktop"));
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(waitUntil([&] { return w.playing() != nullptr; })) << "Return plays";
    }
}

TEST(SeriesDetailsScreen, ScreenshotsInTheThreeLanguages)
{
    const SeriesShots langs[] = {
        {"en", "Episodes", "Watch S1 E1"},
        {"fr", "Épisodes", "Regarder S1 E1"},
        {"ar", "الحلقات", "مشاهدة S1 E1"},
    };
    QStringList shots;
    for (const SeriesShots &l : langs) {
        SCOPED_TRACE(l.code);
        const bool rtl = QLatin1String(l.code) == QLatin1String("ar");
        for (int width : {1280, 719}) {
            SeriesWindow w({.language = l.code, .width = width});
            ASSERT_TRUE(w.waitShown("series-episode-x:7101-card"));
            EXPECT_EQ(w.text("series-episodes-title"), QString::fromUtf8(l.episodes));
            EXPECT_EQ(w.text("series-watch-label"), QString::fromUtf8(l.watch));
            if (width >= 720) {
                const UiProbe probe(w.ui.window());
                const QRectF header = probe.find(QStringLiteral("series-details-header"))->rect;
                const QRectF pane = probe.find(QStringLiteral("series-episodes-pane"))->rect;
                // Compares the centres: in Arabic the header has to be to the right of the pane,
                // in English and French to the left. Only the wide page has the two side by side.
                EXPECT_EQ(header.center().x() > pane.center().x(), rtl) << "the header at the start side";
            }
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("series-details-%1-%2").arg(width).arg(l.code));
        }
        const FakeJson specials = {{"0", FakeJson::array({episodeJson(0, 1), episodeJson(0, 2)})}};
        SeriesWindow sp({.language = l.code, .reply = seriesInfoJson(specials)});
        ASSERT_TRUE(sp.waitShown("series-season-0"));
        shots << test::saveScreenshot(sp.ui.window(), QStringLiteral("series-details-specials-%1").arg(l.code));
        SeriesWindow stale({.language = l.code});
        ASSERT_TRUE(stale.waitShown("series-seasons"));
        // The details are stored by the first visit, then aged, and the page is opened again with
        // the provider failing, so that the banner is in the picture.
        stale.ui.router().pop();
        stale.settle();
        stale.exec("UPDATE seasons SET fetched_at = 1000000000000000 WHERE playlist_id = $P");
        stale.answer({}, 500);
        stale.ui.router().pushLocation(kSeriesPage);
        ASSERT_TRUE(stale.waitShown("series-details-banner"));
        shots << test::saveScreenshot(stale.ui.window(), QStringLiteral("series-details-stale-%1").arg(l.code));
        SeriesWindow failed({.language = l.code, .status = 500});
        ASSERT_TRUE(failed.waitShown("series-episodes-error"));
        shots << test::saveScreenshot(failed.ui.window(), QStringLiteral("series-details-failed-%1").arg(l.code));
        SeriesWindow tv({.language = l.code, .formFactor = FormFactor::tv});
        ASSERT_TRUE(tv.waitShown("series-seasons"));
        tv.watched(1, 1, 45);
        // Episode 1 is finished and episode 2 stands at 20 of 45 minutes, so one picture holds a
        // finished episode and one in progress.
        tv.watched(1, 2, 20);
        ASSERT_TRUE(tv.waitShown("series-episode-x:7102-card-progress"));
        shots << test::saveScreenshot(tv.ui.window(), QStringLiteral("series-details-tv-%1").arg(l.code));
    }
    // Each language adds six pictures (two widths, specials, stale, failed and television), so the
    // sheet holds 18.
    test::saveContactSheet(shots, QStringLiteral("series-details-sheet"));
}

} // namespace
} // namespace torvel
