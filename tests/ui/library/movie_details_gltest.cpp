// The movie details page in a real window over a seeded database file and
// the fake provider on 127.0.0.1 (its get_vod_info as real panels send it):
// the invalid link, the gone states (an unknown key, a row that leaves while
// the page is open, no active playlist), the skeleton while the active
// playlist is still read, broken and loosely typed details,
// a failed read with Retry, saved details when the provider is down, the
// newest of two overlapping reads, row rewrites that change nothing, the
// trailer button behind a fake launcher, the television's text block, and
// screenshots in English, French and Arabic.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/database_worker.h"
#include "frame/async/async_completer.h"
#include "frame/url_launcher.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/library/trailer.h"
#include "ui/routes/app_router.h"

#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/details_playlist.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace torvel {
namespace {

using test::FakeFault;
using test::FakeJson;
using test::FakeProvider;
using test::FakeSecureStorage;
using test::ProbedItem;
using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

const QString kKey = QStringLiteral("x:100001");
// The colon of the movie's key x:100001 is escaped as %3A, as the router's own locations write it;
// a test compares the location with this string.
const QString kPage = QStringLiteral("/movies/detail?key=x%3A100001");
const QString kTrailer = QStringLiteral("https://www.youtube.com/watch?v=aBcDeFgHiJk");

// A launcher whose check answers when the test says so.
class FakeTrailerLauncher : public TrailerLauncher {
public:
    FakeTrailerLauncher() : TrailerLauncher(nullptr) {}
    // One completer for every call: completing it answers each check that waits on it, and while
    // it is left open the trailer button must not show.
    CompleterPtr answer = makeCompleter();
    QList<QStringList> asked;
    QCoro::Task<std::optional<QString>> firstOpenable(QStringList addresses) override
    {
        asked.append(addresses);
        // The coroutine keeps its own reference, so the completer stays alive while it waits even
        // if the launcher goes first.
        auto completer = answer;
        const std::optional<QVariant> value = co_await Completer::Awaiter(completer, std::nullopt);
        if (!value || value->toString().isEmpty())
            co_return std::nullopt;
        co_return value->toString();
    }
};

// The active playlist read by a database worker of its own, held until the
// test lets it go: the first answer about the active playlist is late.
struct HeldActiveRead {
    std::promise<void> gate;
    // A shared_future can be copied into the job that waits on it, which a plain future cannot.
    std::shared_future<void> opened = gate.get_future().share();
    bool released = false;
    // May be called twice, by a test and again by the window's destructor. A second set_value on
    // the same promise would throw, which the flag prevents.
    void release()
    {
        if (!released) {
            released = true;
            gate.set_value();
        }
    }
    ProviderOverride heldOverride(std::shared_ptr<HeldActiveRead> self)
    {
        // The provider is rebuilt on a second CatalogDatabase over the same file. Blocking the
        // harness's own worker instead would hold up the page's other reads and the test's
        // statements too.
        return activePlaylistIdProvider().overrideWith([self](ProviderRef &ref) {
            const auto main = ref.read(catalogDatabaseProvider());
            auto db = std::shared_ptr<CatalogDatabase>(CatalogDatabase::open(main->worker()->filePath()));
            // The worker runs its jobs in turn: the active playlist waits behind this one.
            auto opened = self->opened;
            auto held = db->run([opened](SqlConnection &) { opened.wait(); });
            (void)held;
            // ActivePlaylistId is built on db, so the deleter holds db and lets it go only after
            // the object is deleted.
            return std::shared_ptr<ActivePlaylistId>(new ActivePlaylistId(*db),
                                                     [db](ActivePlaylistId *a) { delete a; });
        });
    }
};

// Builds the whole get_vod_info answer around an info part of whatever shape the test wants, even
// an array. The stream id is fixed at 100001; a test that opens another movie sets its own.
FakeJson vodReply(FakeJson info)
{
    return {{"info", std::move(info)},
            {"movie_data", {{"stream_id", 100001}, {"name", "Harbor Lights"}, {"container_extension", "mp4"}}}};
}

// Rich details whose values differ from the seeded row where it matters: rating 7.3 here against
// 6.1 there tells which source a label came from. The 5400 seconds show as 1 h 30 min.
FakeJson fullInfo(const char *plot = "Two keepers of a lighthouse wait out a storm.")
{
    return {{"name", "Harbor Lights"},         {"plot", plot},     {"cast", "Ana Ruiz, Tom Berg"},
            {"director", "Lena Moss"},         {"genre", "Drama"}, {"releasedate", "2019-05-01"},
            {"duration_secs", 5400},           {"rating", 7.3},    {"backdrop_path", FakeJson::array()},
            {"youtube_trailer", "aBcDeFgHiJk"}};
}

// The tests set these with designated initializers, which C++ accepts only in the order of
// declaration, so moving a field can stop a test from compiling.
struct DetailsOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = kPage;
    bool withPlaylist = true;
    bool activate = true;
    int width = 1280;
    FakeJson info = fullInfo();
    // Another status: get_vod_info answers it with an empty body.
    int vodStatus = 200;
    // Details stored 10 days before the harness's clock.
    bool savedLongAgo = false;
    // The first read of the active playlist waits for `HeldActiveRead::release`.
    bool holdActiveRead = false;
    // False: the test opens the page itself.
    bool push = true;
};

// The stored form of details with a plot, a genre and a running time.
QString storedDetails()
{
    // The stored form names its fields differently from the provider's reply: durationSec rather
    // than duration_secs, releaseDate rather than releasedate. The 3660 seconds show as 1 h 1 min,
    // which no fresh reply here gives.
    return QString::fromStdString(FakeJson({{"plot", "Saved plot."},
                                            {"cast", nullptr},
                                            {"director", nullptr},
                                            {"genre", "Thriller"},
                                            {"releaseDate", nullptr},
                                            {"durationSec", 3660},
                                            {"backdrops", FakeJson::array()},
                                            {"trailer", nullptr},
                                            {"tmdbId", nullptr},
                                            {"rating", 5.5},
                                            {"ext", nullptr},
                                            {"poster", nullptr},
                                            {"country", nullptr}})
                                      .dump());
}

// Ten days of 86,400 s before the harness's clock give 1,764,136,000 s, in microseconds. The
// number must follow that clock, or the saved copy might no longer count as out of date.
constexpr qint64 kTenDaysAgo = 1'765'000'000'000'000LL - 10LL * 86'400'000'000LL;

// A window with everything behind it: the provider, the credentials, the launchers and the seeded
// database. The shared members stand above ui because ui's initializer calls overrides(), which
// reads them; declared below, they would not exist yet. Destruction runs in reverse, so ui is torn
// down before the provider that answers its requests.
struct DetailsWindow {
    FakeProvider provider;
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    std::shared_ptr<FakeTrailerLauncher> trailers = std::make_shared<FakeTrailerLauncher>();
    // What the fake browser launch reports. It is shared with the launcher's lambda, so a test can
    // turn it to false after the window is built.
    std::shared_ptr<bool> opens = std::make_shared<bool>(true);
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    std::shared_ptr<HeldActiveRead> activeRead = std::make_shared<HeldActiveRead>();
    UiHarness ui;
    qint64 playlistId = 0;

    // The order matters: the provider's reply, the rows and any saved details are in place before
    // the playlist is made active and the page is pushed, so the first read already meets them.
    // The locale setting is stored with its quotes, as a JSON string.
    explicit DetailsWindow(DetailsOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = QStringLiteral("/home"),
              .overrides = overrides(o.holdActiveRead)})
    {
        ui.window()->resize(o.width, 720);
        if (o.vodStatus == 200) {
            provider.setResponse(QStringLiteral("get_vod_info"), test::detailsJsonResponse(vodReply(o.info)));
        } else {
            test::TestResponse status;
            status.status = o.vodStatus;
            provider.setResponse(QStringLiteral("get_vod_info"), status);
        }
        if (o.withPlaylist) {
            playlistId = addPlaylist(provider);
            seed(playlistId);
            if (o.savedLongAgo)
                runTask(ui.container()
                            .read(catalogDatabaseProvider())
                            ->execute(QStringLiteral("UPDATE movies SET info_json = ?, info_fetched_at = ?"),
                                      {storedDetails(), kTenDaysAgo}));
            if (o.activate)
                activate(playlistId);
        }
        ui.settle();
        if (o.push)
            ui.router().pushLocation(o.location);
        settle();
    }
    // The held worker must be let go before the harness closes its database.
    ~DetailsWindow() { activeRead->release(); }
    DetailsWindow(const DetailsWindow &) = delete;
    DetailsWindow &operator=(const DetailsWindow &) = delete;
    // Runs while ui is still being built, so the lambdas capture shared pointers and not this.
    // Without a held read the gate is opened here at once, and the later release in the destructor
    // does nothing.
    std::vector<ProviderOverride> overrides(bool holdActiveRead)
    {
        auto secureStorage = secure;
        auto launcher = trailers;
        auto opensFlag = opens;
        auto openedList = opened;
        std::vector<ProviderOverride> list{
            test::fakeCredentialStore(secureStorage),
            trailerLauncherProvider().overrideWithValue(launcher),
            urlLauncherProvider().overrideWithValue(
                std::make_shared<UrlLauncher>(UrlLauncherPlatform{[](const char *) { return QString(); },
                                                                  [opensFlag, openedList](const QUrl &url) {
                                                                      openedList->append(url);
                                                                      return *opensFlag;
                                                                  }})),
        };
        if (holdActiveRead)
            list.push_back(activeRead->heldOverride(activeRead));
        else
            activeRead->release();
        return list;
    }
    qint64 addPlaylist(FakeProvider &p) { return test::addDetailsPlaylist(ui, p, *secure); }
    void activate(qint64 id) { test::activateDetailsPlaylist(ui, id); }
    // $P in the statement stands for the playlist. An id of 0 means the window's own one, so seed
    // passes the id it was given, to fill a second playlist as well.
    void exec(QString sql, qint64 id = 0) { test::execDetailsSql(ui, std::move(sql), id ? id : playlistId); }
    void seed(qint64 id)
    {
        // Replaces a section row that is already there instead of failing on it. Generation 1 is
        // current, and both movies below belong to it.
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES "
             "($P, 'movie', 1, 1)",
             id);
        // The two movies complement each other: the first has a rating and no year, the second a
        // year, no rating and HDCAM in its title for the low-quality mark. With a second playlist
        // the same keys exist twice, told apart by playlist_id.
        exec("INSERT INTO movies (playlist_id, key, stream_id, name, name_norm, poster, rating, year, ext, gen) "
             "VALUES ($P, 'x:100001', '100001', 'Harbor Lights', 'harbor lights', NULL, 6.1, NULL, 'mp4', 1), "
             "($P, 'x:100002', '100002', 'Night Train HDCAM', 'night train hdcam', NULL, NULL, 2001, 'mp4', 1)",
             id);
    }
    // The short wait between the two rounds lets answers from the database workers and the
    // provider arrive; the second round then applies them to the page.
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    QQuickItem *screenItem() const { return UiProbe(ui.window()).item(QStringLiteral("movie-details")); }
    // Names the state the page shows. "no screen" (the page is not there) is kept apart from
    // "none" (it is there but shows none of the three), so a failed comparison tells which it was.
    QString view() const
    {
        if (!screenItem())
            return QStringLiteral("no screen");
        const UiProbe probe(ui.window());
        if (shown(probe, "movie-details-page"))
            return QStringLiteral("page");
        if (shown(probe, "movie-details-gone"))
            return QStringLiteral("gone");
        if (shown(probe, "movie-details-skeleton"))
            return QStringLiteral("skeleton");
        return QStringLiteral("none");
    }
    bool waitView(const char *wanted)
    {
        const bool ok = waitUntil([&] { return view() == QLatin1String(wanted); });
        settle();
        return ok;
    }
    bool waitShown(const char *key, bool wanted = true)
    {
        const bool ok = waitUntil([&] { return shown(UiProbe(ui.window()), key) == wanted; });
        settle();
        return ok;
    }
    // Empty for an item that is missing, hidden or without text, so comparing with a real string
    // also checks that the item is on screen.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const ProbedItem *item = probe.find(QString::fromLatin1(key));
        return item && item->visible && item->text ? plain(*item->text) : QString();
    }
    // Takes out the invisible characters that set the direction of text (isolates U+2066 to U+2069
    // and the marks U+200E, U+200F and U+061C). Where a label carries them, a plain comparison
    // would fail on a text that looks the same.
    static QString plain(QString t)
    {
        t.remove(QRegularExpression(QStringLiteral("[\u2066\u2067\u2068\u2069\u200e\u200f\u061c]")));
        return t;
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    int vodReads() const { return provider.apiRequestCount(QStringLiteral("get_vod_info")); }
};

// Two kinds of bad link. 100001 has no x: before it and is refused before the movie page is built;
// x:424242 is well formed, reaches the page and finds no row.
TEST(MovieDetailsScreen, AKeyWithoutAPrefixIsAnInvalidLinkAndAnUnknownKeyIsGone)
{
    DetailsWindow w({.location = QStringLiteral("/movies/detail?key=100001")});
    EXPECT_TRUE(w.waitShown("invalid-link-back"));
    EXPECT_EQ(w.screenItem(), nullptr);

    w.ui.router().pushLocation(QStringLiteral("/movies/detail?key=x%3A424242"));
    ASSERT_TRUE(w.waitView("gone"));
    EXPECT_EQ(w.text("movie-details-gone-message"), QStringLiteral("It was removed from this playlist's catalog."));
    EXPECT_EQ(w.vodReads(), 0) << "nothing to read for a movie that is not offered";
}

// A movie is offered while its gen keeps up with the section's cur_gen. Leaving one row at the old
// number and raising the section is how a sync drops a movie, so the test does it in those two
// steps.
TEST(MovieDetailsScreen, ARowThatLeavesWhileOpenTurnsTheGoneStateAndBackPopsIt)
{
    DetailsWindow w;
    ASSERT_TRUE(w.waitView("page"));
    EXPECT_EQ(w.text("movie-details-title"), QStringLiteral("Harbor Lights"));
    // A sync's new generation without the movie.
    w.exec("UPDATE movies SET gen = 2 WHERE playlist_id = $P AND key = 'x:100002'");
    w.exec("UPDATE playlist_sections SET cur_gen = 2, max_gen = 2 WHERE playlist_id = $P AND section = 'movie'");
    ASSERT_TRUE(w.waitView("gone"));
    // The next generation brings it back.
    w.exec("UPDATE movies SET gen = 3 WHERE playlist_id = $P");
    w.exec("UPDATE playlist_sections SET cur_gen = 3, max_gen = 3 WHERE playlist_id = $P AND section = 'movie'");
    ASSERT_TRUE(w.waitView("page"));
    w.exec("UPDATE movies SET gen = 4 WHERE playlist_id = $P AND key = 'x:100002'");
    w.exec("UPDATE playlist_sections SET cur_gen = 4, max_gen = 4 WHERE playlist_id = $P AND section = 'movie'");
    ASSERT_TRUE(w.waitView("gone"));
    EXPECT_EQ(w.text("movie-details-gone-title"), QStringLiteral("This movie is no longer offered"));
    EXPECT_EQ(w.text("movie-details-gone-action-label"), QStringLiteral("Back"));
    QTest::mouseClick(
        w.ui.window(), Qt::LeftButton, Qt::NoModifier,
        UiProbe(w.ui.window()).find(QStringLiteral("movie-details-gone-action"))->rect.center().toPoint());
    EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == QStringLiteral("/home"); }))
        << w.ui.router().location().toStdString();
}

TEST(MovieDetailsScreen, WithoutAnActivePlaylistTheMovieIsGone)
{
    DetailsWindow w({.activate = false});
    ASSERT_TRUE(w.waitView("gone"));
    EXPECT_EQ(w.vodReads(), 0);
    // The page is still open from before; making the playlist active is enough to turn gone into
    // the movie.
    w.activate(w.playlistId);
    ASSERT_TRUE(w.waitView("page")) << "an active playlist binds the page";
}

TEST(MovieDetailsScreen, WhileTheActivePlaylistIsStillReadTheSkeletonShows)
{
    // The read of the active playlist queues behind the held job, so the page cannot yet tell "no
    // playlist" from "not known yet" and must show neither gone nor a movie.
    DetailsWindow w({.holdActiveRead = true});
    ASSERT_EQ(w.view(), QStringLiteral("skeleton"));
    // Time for a wrong state to appear; without it the check could pass merely because nothing had
    // happened yet.
    QTest::qWait(100);
    w.settle();
    EXPECT_EQ(w.view(), QStringLiteral("skeleton")) << "neither gone nor a page before the answer";
    EXPECT_EQ(w.vodReads(), 0);
    w.activeRead->release();
    ASSERT_TRUE(w.waitView("page"));
    EXPECT_EQ(w.text("movie-details-title"), QStringLiteral("Harbor Lights"));
}

TEST(MovieDetailsScreen, LooselyTypedDetailsAreReadAndEmptyDetailsLeaveACompletePage)
{
    {
        // Numbers sent as text.
        DetailsWindow w(
            {.info = {{"name", "Harbor Lights"}, {"plot", "A film."}, {"rating", "7.3"}, {"duration_secs", "5400"}}});
        ASSERT_TRUE(w.waitView("page"));
        ASSERT_TRUE(w.waitShown("movie-details-story"));
        EXPECT_EQ(w.text("movie-details-rating-text"), QStringLiteral("7.3")) << "the details' rating wins";
        // The text "5400" is read as seconds: 3600 make the hour and the other 1800 the 30
        // minutes.
        EXPECT_EQ(w.text("movie-details-runtime-label"), QStringLiteral("1 h 30 min"));
        const UiProbe probe(w.ui.window());
        EXPECT_FALSE(shown(probe, "movie-details-banner"));
    }
    {
        // "info": [] as loose panels send it: the page stands on the row.
        DetailsWindow w({.info = FakeJson::array()});
        ASSERT_TRUE(w.waitView("page"));
        // The absences below mean something only after the answer has come and been taken in, so
        // the request is counted first and the page given time after it.
        ASSERT_TRUE(waitUntil([&] { return w.vodReads() == 1; }));
        w.settle();
        QTest::qWait(100);
        w.settle();
        const UiProbe probe(w.ui.window());
        EXPECT_EQ(w.text("movie-details-title"), QStringLiteral("Harbor Lights"));
        EXPECT_EQ(w.text("movie-details-rating-text"), QStringLiteral("6.1")) << "the row's rating";
        EXPECT_TRUE(shown(probe, "movie-details-play"));
        EXPECT_TRUE(shown(probe, "movie-details-favorite"));
        // An empty answer is not a failed one: no banner, no saved mark, no skeleton left running,
        // and the story part is left out instead of standing empty.
        EXPECT_FALSE(shown(probe, "movie-details-banner"));
        EXPECT_FALSE(shown(probe, "movie-details-saved"));
        EXPECT_FALSE(shown(probe, "movie-details-text-skeleton"));
        EXPECT_FALSE(shown(probe, "movie-sections"));
    }
}

TEST(MovieDetailsScreen, AFailedReadShowsTheBannerAndRetryShowsTheTextSkeletonThenTheStory)
{
    DetailsWindow w;
    w.provider.setResponse(QStringLiteral("get_vod_info"), test::TestResponse{});
    w.provider.setFault(QStringLiteral("get_vod_info"), FakeFault::serverError);
    // The page opened before the fault took: open it again.
    w.ui.router().pop();
    // The other movie is opened because the first one's details were already read by the page the
    // constructor pushed.
    w.ui.router().pushLocation(QStringLiteral("/movies/detail?key=x%3A100002"));
    ASSERT_TRUE(w.waitView("page"));
    ASSERT_TRUE(w.waitShown("movie-details-banner"));
    const UiProbe failed(w.ui.window());
    EXPECT_EQ(w.text("movie-details-banner-text"), QStringLiteral("Could not load the details"));
    EXPECT_FALSE(shown(failed, "movie-sections"));
    EXPECT_TRUE(shown(failed, "movie-details-low-quality")) << "HDCAM in the title";
    EXPECT_EQ(w.text("movie-details-year-label"), QStringLiteral("2001"));

    w.provider.clearFaults();
    auto mended = vodReply(fullInfo());
    mended["movie_data"]["stream_id"] = 100002;
    // The delay of 1.5 s keeps the retry running long enough for the text skeleton to be seen.
    w.provider.setResponse(QStringLiteral("get_vod_info"),
                           test::detailsJsonResponse(mended, std::chrono::milliseconds(1500)));
    QTest::mouseClick(w.ui.window(), Qt::LeftButton, Qt::NoModifier,
                      failed.find(QStringLiteral("movie-details-banner-retry"))->rect.center().toPoint());
    ASSERT_TRUE(w.waitShown("movie-details-text-skeleton")) << "the text skeleton while the retry runs";
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "movie-details-banner"));
    ASSERT_TRUE(w.waitShown("movie-details-story"));
    EXPECT_EQ(w.text("movie-details-story-caption"), QStringLiteral("Story"));
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "movie-details-text-skeleton"));
}

TEST(MovieDetailsScreen, SavedDetailsShowWhenTheProviderIsDown)
{
    // The provider answers 500, and the copy saved 10 days ago is shown in its place with a mark.
    // The banner is kept for the case where there is nothing to show.
    DetailsWindow w({.vodStatus = 500, .savedLongAgo = true});
    ASSERT_TRUE(w.waitView("page"));
    ASSERT_TRUE(w.waitShown("movie-details-saved"));
    EXPECT_EQ(w.text("movie-details-saved-label"), QStringLiteral("Saved details"));
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "movie-details-banner"));
    EXPECT_EQ(w.text("movie-details-runtime-label"), QStringLiteral("1 h 1 min"));
    EXPECT_EQ(w.text("movie-details-story-body"), QStringLiteral("Saved plot."));
    EXPECT_EQ(w.vodReads(), 1) << "the provider was asked: the saved copy is out of date";
}

TEST(MovieDetailsScreen, OfTwoOverlappingReadsTheSecondWins)
{
    // Declared before the window and so destroyed after it, because the window may still have
    // requests to this server.
    FakeProvider second;
    DetailsWindow w;
    ASSERT_TRUE(w.waitView("page"));
    w.ui.router().pop();
    w.settle();
    // The first playlist's provider answers late; the second's at once.
    auto slow = vodReply(fullInfo("From the first playlist."));
    // Late by 1.5 s, so that the second playlist's answer overtakes it. The 2 s wait near the end
    // outlasts the delay, and the stale answer has arrived when the text is checked again.
    w.provider.setResponse(QStringLiteral("get_vod_info"),
                           test::detailsJsonResponse(slow, std::chrono::milliseconds(1500)));
    second.setResponse(QStringLiteral("get_vod_info"),
                       test::detailsJsonResponse(vodReply(fullInfo("From the second playlist."))));
    const qint64 other = w.addPlaylist(second);
    w.seed(other);
    // The page opened by the constructor left stored details behind. With those cleared the next
    // page has to ask the provider, or no first read would be under way.
    runTask(w.ui.container()
                .read(catalogDatabaseProvider())
                ->execute(QStringLiteral("UPDATE movies SET info_json = NULL, info_fetched_at = NULL")));
    const int before = w.vodReads();
    w.ui.router().pushLocation(kPage);
    ASSERT_TRUE(waitUntil([&] { return w.vodReads() == before + 1; })) << "the first read is under way";
    // Another playlist becomes the active one while the first read runs.
    w.activate(other);
    ASSERT_TRUE(waitUntil([&] { return w.text("movie-details-story-body") == "From the second playlist."; }))
        << w.text("movie-details-story-body").toStdString();
    // The first answer arrives after the second: it changes nothing.
    QTest::qWait(2000);
    w.settle();
    EXPECT_EQ(w.text("movie-details-story-body"), QStringLiteral("From the second playlist."));
}

TEST(MovieDetailsScreen, RowRewritesChangeNothingAndTheTrailerButtonWaitsForItsCheck)
{
    DetailsWindow w({.formFactor = FormFactor::tv});
    ASSERT_TRUE(w.waitView("page"));
    ASSERT_TRUE(w.waitShown("movie-details-story"));
    EXPECT_EQ(w.focus(), QStringLiteral("movie-details-play")) << "Play first on a television";
    // The check is asked with the full candidate list; its answer is still held by the completer,
    // and the button stays hidden until then.
    ASSERT_TRUE(waitUntil([&] { return !w.trailers->asked.isEmpty(); }));
    EXPECT_EQ(w.trailers->asked.first(), trailerCandidates(QStringLiteral("aBcDeFgHiJk")));
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "movie-details-trailer")) << "not before the check answers";

    // Each of the 50 statements writes the row with the same values. The watch on it may fire each
    // time, but equal data must not start a read of the details or take the focus.
    for (int i = 0; i < 50; ++i)
        w.exec("UPDATE movies SET name = name WHERE playlist_id = $P AND key = 'x:100001'");
    w.settle();
    QTest::qWait(200);
    w.settle();
    EXPECT_EQ(w.vodReads(), 1) << "one read of the details however often the row is written";
    EXPECT_EQ(w.focus(), QStringLiteral("movie-details-play"));

    w.trailers->answer->complete(kTrailer);
    ASSERT_TRUE(w.waitShown("movie-details-trailer"));
    EXPECT_EQ(w.text("movie-details-trailer-label"), QStringLiteral("Trailer"));
    EXPECT_EQ(w.focus(), QStringLiteral("movie-details-play")) << "the button's arrival moves no focus";

    // The desktop cannot start the browser: the notice, and the button stays.
    *w.opens = false;
    test::KeyScript keys(w.ui.window());
    // The number of buttons before the trailer is not fixed here; at most three steps, stopping on
    // it.
    for (int i = 0; i < 3 && w.focus() != QStringLiteral("movie-details-trailer"); ++i)
        keys.send(QStringLiteral("Right"));
    ASSERT_EQ(w.focus(), QStringLiteral("movie-details-trailer"));
    keys.send(QStringLiteral("Return"));
    w.settle();
    ASSERT_EQ(w.opened->size(), 1);
    EXPECT_EQ(w.opened->first().toString(), trailerCandidates(QStringLiteral("aBcDeFgHiJk")).first());
    EXPECT_TRUE(w.waitShown("snackbar-message"));
    EXPECT_EQ(w.text("snackbar-message"), QStringLiteral("Could not open the trailer"));
    EXPECT_TRUE(shown(UiProbe(w.ui.window()), "movie-details-trailer"));
}

TEST(MovieDetailsScreen, OnATelevisionDownScrollsTheTextToItsEndAndUpLeavesForTheActions)
{
    QString plot;
    for (int i = 1; i <= 60; ++i)
        plot += QStringLiteral("Line %1 of a long story about two keepers of a lighthouse. ").arg(i);
    DetailsWindow w({.formFactor = FormFactor::tv, .info = fullInfo(plot.toUtf8().constData())});
    ASSERT_TRUE(w.waitView("page"));
    ASSERT_TRUE(w.waitShown("movie-details-story"));
    QQuickItem *scroll = UiProbe(w.ui.window()).item(QStringLiteral("movie-details-scroll"));
    ASSERT_TRUE(scroll);
    const auto contentY = [&] { return scroll->property("contentY").toDouble(); };
    const double maxY = scroll->property("contentHeight").toDouble() - scroll->height();
    ASSERT_GT(maxY, scroll->height()) << "the story is longer than a screen";
    // Each step jumps, so every place read below is where the text rests,
    // not a point of a scroll still running on a loaded machine.
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    test::KeyScript keys(w.ui.window());
    for (int i = 0; i < 4 && w.focus() != QStringLiteral("movie-sections"); ++i) {
        keys.send(QStringLiteral("Down"));
        w.settle();
    }
    ASSERT_EQ(w.focus(), QStringLiteral("movie-sections"));
    ASSERT_TRUE(w.waitShown("movie-sections-frame"));
    double last = contentY();
    int steps = 0;
    // The half pixel allows for rounding at the end, and 40 steps bound the loop if a scroll never
    // gets there.
    while (contentY() < maxY - 0.5 && steps < 40) {
        keys.send(QStringLiteral("Down"));
        EXPECT_TRUE(waitUntil([&] { return contentY() > last + 1; })) << "down scrolls";
        // Two readings 20 ms apart that agree mean the text is at rest; only then is the step
        // measured.
        ASSERT_TRUE(waitUntil([&] {
            const double y = contentY();
            QTest::qWait(20);
            return y == contentY();
        }));
        const double moved = contentY() - last;
        // A step is at most 80 percent of the view, so at least a fifth of what was on screen
        // stays to read on from: in a view 500 high, 400 or less.
        EXPECT_LE(moved, 0.8 * scroll->height() + 0.5);
        last = contentY();
        ++steps;
    }
    EXPECT_NEAR(contentY(), maxY, 0.5) << "down reaches the end";
    // At the end the key must still be consumed; passed on, it could move the focus out of the
    // text.
    keys.send(QStringLiteral("Down"));
    w.settle();
    EXPECT_EQ(w.focus(), QStringLiteral("movie-sections")) << "down at the end is taken";
    // Up has to scroll back before it leaves from the top, so the number of presses depends on the
    // length of the text; 40 is only a bound.
    for (int i = 0; i < 40 && w.focus() == QStringLiteral("movie-sections"); ++i) {
        keys.send(QStringLiteral("Up"));
        w.settle();
        QTest::qWait(250);
    }
    EXPECT_TRUE(w.focus().startsWith(QStringLiteral("movie-details-"))) << w.focus().toStdString();
    EXPECT_NE(w.focus(), QStringLiteral("movie-sections"));
}

struct LanguageShots {
    const char *code;
    const char *play, *story, *gone;
};

// Opened by keys, on a desktop as on a television and in both writing
// directions, the page gives Play the focus: Return plays (here it finds no
// sign-in details), Down reaches the story and not Back, Up comes back.
// Opened by a click on a desktop, nothing has the focus.
TEST(MovieDetailsScreen, OpenedByKeysPlayHasTheFocusAndOpenedByAClickNothingHas)
{
    // Each case joins a language, a form factor and a way of opening; the trace names the case
    // that failed, and every one gets a fresh window.
    for (const test::KeysCase &c : test::kOpeningCases) {
        SCOPED_TRACE(c.trace());
        DetailsWindow w({.language = c.language, .formFactor = c.formFactor, .push = false});
        // Opened from a page of the playlists branch, as from a tile.
        w.ui.router().go(QStringLiteral("/playlists"));
        w.settle();
        ASSERT_TRUE(test::openFromTopPage(w.ui, kPage, c.byKeys));
        ASSERT_EQ(w.ui.router().location(), kPage) << w.focus().toStdString();
        ASSERT_TRUE(w.waitShown("movie-details-story"));
        if (!c.byKeys) {
            EXPECT_EQ(w.focus(), QStringLiteral("movie-details")) << "the page, none of its controls";
            continue;
        }
        EXPECT_EQ(w.focus(), QStringLiteral("movie-details-play"));
        test::KeyScript keys(w.ui.window());
        keys.send(QStringLiteral("Down"));
        w.settle();
        EXPECT_EQ(w.focus(), QStringLiteral("movie-sections")) << "the story, not Back";
        keys.send(QStringLiteral("Up"));
        w.settle();
        EXPECT_EQ(w.focus(), QStringLiteral("movie-details-play"));
        // Emptied only now, after the page has loaded its details with the sign-in; Play then
        // finds none and a notice stands in for the player.
        w.secure->entries.clear();
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(w.waitShown("snackbar-message")) << "Return played";
        if (QLatin1String(c.language) == QLatin1String("en")) {
            EXPECT_EQ(w.text("snackbar-message"), QStringLiteral("Sign-in details need attention"));
        }
        test::saveScreenshot(w.ui.window(), QStringLiteral("movie-details-by-keys-%1-%2")
                                                .arg(QLatin1String(c.language))
                                                .arg(c.tv() ? "tv" : "desktop"));
    }
}

// Opened by keys with a saved place, on a desktop the page gives "Resume
// from" the focus, so that a first OK keeps the place; on a television Play
// has it, as there always. Either way OK starts where the focused button says.
TEST(MovieDetailsScreen, OpenedByKeysWithASavedPlaceTheDesktopFocusesResumeAndTheTelevisionPlay)
{
    for (const test::KeysCase &c : test::kOpeningCases) {
        if (!c.byKeys)
            continue;
        SCOPED_TRACE(c.trace());
        DetailsWindow w({.language = c.language, .formFactor = c.formFactor, .push = false});
        // The saved place is 124,000 ms, 2 min 4 s, shown as 2:04 and passed to the player as
        // 124,000,000 microseconds.
        w.exec("INSERT INTO history (playlist_id, type, item_key, name, position_ms, duration_ms, watched_at) "
               "VALUES ($P, 'movie', 'x:100001', 'Harbor Lights', 124000, 5400000, 60)");
        const test::PlayerOpens opens(w.ui);
        w.ui.router().go(QStringLiteral("/playlists"));
        w.settle();
        ASSERT_TRUE(test::openFromTopPage(w.ui, kPage, true));
        ASSERT_TRUE(w.waitShown("movie-details-resume"));
        EXPECT_EQ(w.text("movie-details-resume-label"), QLatin1String(c.language) == QLatin1String("ar")
                                                            ? QStringLiteral("متابعة من 2:04")
                                                            : QStringLiteral("Resume from 2:04"));
        const QString first = c.tv() ? QStringLiteral("movie-details-play") : QStringLiteral("movie-details-resume");
        ASSERT_TRUE(waitUntil([&] { return w.focus() == first; })) << w.focus().toStdString();
        test::saveScreenshot(w.ui.window(), QStringLiteral("movie-details-saved-place-%1-%2")
                                                .arg(QLatin1String(c.language))
                                                .arg(c.tv() ? "tv" : "desktop"));
        test::KeyScript(w.ui.window()).send(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return opens.last() != nullptr; }));
        // Play on the television starts at 0 in spite of the saved place; Resume on the desktop
        // starts at it.
        EXPECT_EQ(opens.last()->media->resumePosition, std::optional<Micros>(c.tv() ? Micros(0) : Micros(124'000'000)));
    }
}

TEST(MovieDetailsScreen, ScreenshotsInTheThreeLanguages)
{
    const LanguageShots langs[] = {
        {"en", "Play", "Story", "This movie is no longer offered"},
        {"fr", "Lecture", "Histoire", "Ce film n'est plus disponible"},
        {"ar", "تشغيل", "القصة", "هذا الفيلم لم يعد متاحًا"},
    };
    QStringList shots;
    for (const LanguageShots &l : langs) {
        SCOPED_TRACE(l.code);
        // One width on each side of 720: at 719 the poster and the column are not held to a
        // side-by-side order.
        for (int width : {1280, 719}) {
            DetailsWindow w({.language = l.code, .width = width});
            ASSERT_TRUE(w.waitView("page"));
            ASSERT_TRUE(w.waitShown("movie-details-story"));
            EXPECT_EQ(w.text("movie-details-play-label"), QString::fromUtf8(l.play));
            EXPECT_EQ(w.text("movie-details-story-caption"), QString::fromUtf8(l.story));
            const UiProbe probe(w.ui.window());
            const bool rtl = QLatin1String(l.code) == QLatin1String("ar");
            const QRectF poster = probe.find(QStringLiteral("movie-details-poster"))->rect;
            const QRectF column = probe.find(QStringLiteral("movie-details-column"))->rect;
            if (width >= 720) {
                // In Arabic the start side is the right, so the poster's centre lies beyond the
                // column's; in English and French it does not.
                EXPECT_EQ(poster.center().x() > column.center().x(), rtl) << "the poster at the start side";
            }
            EXPECT_EQ(w.text("movie-details-rating-text"), QStringLiteral("7.3"));
            shots << test::saveScreenshot(w.ui.window(), QStringLiteral("movie-details-%1-%2").arg(width).arg(l.code));
        }
        DetailsWindow gone({.language = l.code, .location = QStringLiteral("/movies/detail?key=x%3A999")});
        ASSERT_TRUE(gone.waitView("gone"));
        shots << test::saveScreenshot(gone.ui.window(), QStringLiteral("movie-details-gone-%1").arg(l.code));
        // A provider error with nothing saved gives the banner; the next window has the same error
        // and a saved copy, and shows the saved mark instead.
        DetailsWindow failed({.language = l.code, .vodStatus = 500});
        ASSERT_TRUE(failed.waitShown("movie-details-banner"));
        shots << test::saveScreenshot(failed.ui.window(), QStringLiteral("movie-details-failed-%1").arg(l.code));
        DetailsWindow saved({.language = l.code, .vodStatus = 500, .savedLongAgo = true});
        ASSERT_TRUE(saved.waitShown("movie-details-saved"));
        shots << test::saveScreenshot(saved.ui.window(), QStringLiteral("movie-details-saved-%1").arg(l.code));
        DetailsWindow tv({.language = l.code, .formFactor = FormFactor::tv});
        ASSERT_TRUE(tv.waitShown("movie-details-story"));
        EXPECT_EQ(tv.focus(), QStringLiteral("movie-details-play"));
        shots << test::saveScreenshot(tv.ui.window(), QStringLiteral("movie-details-tv-%1").arg(l.code));
    }
    // An Arabic plot on an English page reads right to left.
    DetailsWindow mixed({.info = fullInfo("رجلان يحرسان منارة في ليلة عاصفة، وينتظران الصباح.")});
    ASSERT_TRUE(mixed.waitShown("movie-details-story"));
    QQuickItem *body = UiProbe(mixed.ui.window()).item(QStringLiteral("movie-details-story-body"));
    ASSERT_TRUE(body);
    // The alignment follows the text and not the page's language, which is English here.
    EXPECT_EQ(body->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
    shots << test::saveScreenshot(mixed.ui.window(), QStringLiteral("movie-details-arabic-plot-en"));
    // The sheet holds 19 pictures: for each language two widths, gone, failed, saved and
    // television, which makes 18, and the mixed page.
    test::saveContactSheet(shots, QStringLiteral("movie-details-sheet"));
}

} // namespace
} // namespace torvel
