// Playing a movie from its details page in the real application root: a
// clip made with ffmpeg served by the fake provider on 127.0.0.1 at the
// login's movie path, Play opening the player from the start and Back
// returning to the page with Play focused, a saved position offered as
// "Resume from 0:31" and played from there (back on the page the label shows
// the position reached), and the notices of a refused
// login and of a movie without an address.

#include "data/database_providers.h"
#include "player/support/player_page.h"
#include "player/support/test_media.h"
#include "sources/playlists_dao.h"
#include "ui/routes/app_router.h"

#include "support/fake_credentials.h"
#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The key is the percent-encoded form of x:100001, the key of the movie row. The tests compare the
// router's location with this exact text.
const QString kMoviePage = QStringLiteral("/movies/detail?key=x%3A100001");

// The fake credential store has to be among the overrides before the harness is built from these
// options.
UiHarnessOptions moviePlayerHarness(std::shared_ptr<FakeSecureStorage> secure)
{
    UiHarnessOptions o = playerHarnessIn("en");
    o.overrides.push_back(fakeCredentialStore(std::move(secure)));
    return o;
}

// The order of the members matters: the clip is written into dir, ui is built with secure, and
// controller comes from ui. Destruction runs the other way, so the harness goes before the
// provider and the directory.
struct MoviePlayRig {
    TempDir dir;
    QString clip = makeClip(dir.path(), QStringLiteral("movie.mp4"), {.seconds = 60});
    FakeProvider provider;
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    UiHarness ui{moviePlayerHarness(secure)};
    std::shared_ptr<PlayerController> controller = quietPlayer(ui);
    qint64 playlistId = 0;

    MoviePlayRig()
    {
        provider.serveStreams(clip, "video/mp4");
        Playlist p;
        p.uid = QStringLiteral("movie-rig");
        p.kind = PlaylistKind::xtream;
        p.name = QStringLiteral("Panel");
        p.baseUrl = provider.baseUrl();
        p.username = QStringLiteral("tester");
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        playlistId = runTask(playlists.insertPlaylist(p));
        // The id is known only after the insert and is filled in before the password key is
        // derived from p.
        p.id = playlistId;
        secure->entries[passwordKeyOf(p)] = QStringLiteral("secret");
        // cur_gen is 1 and the movie below is stored with gen 1, so the row belongs to the
        // section's current generation.
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'movie', 1, 1)");
        // The stream id and the extension show up again in the requested address, which ends in
        // /100001.mp4.
        exec("INSERT INTO movies (playlist_id, key, stream_id, name, name_norm, ext, gen) VALUES "
             "($P, 'x:100001', '100001', 'Harbor Lights', 'harbor lights', 'mp4', 1)");
        // The playlist becomes active only once its section and movie are stored.
        runTask(playlists.setActivePlaylist(playlistId));
        ui.settle();
    }
    // Every $P in the statement is replaced by the given id, or by the rig's own playlist when the
    // id is 0. The text is taken by value because replace changes it in place.
    void exec(QString sql, qint64 id = 0)
    {
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(sql.replace("$P", QString::number(id ? id : playlistId))));
    }
    void settle()
    {
        ui.settle();
        // Real time has to pass for timers and deferred work; the second settle then handles what
        // they set off.
        QTest::qWait(30);
        ui.settle();
    }
    QString text(const char *key) const
    {
        QString t = textOf(UiProbe(ui.window()), key);
        // Labels can carry invisible direction marks and isolates. They are removed so that a
        // label can be compared with plain text.
        t.remove(QRegularExpression(QStringLiteral("[\u2066\u2067\u2068\u2069\u200e\u200f]")));
        return t;
    }
    bool waitShown(const char *key)
    {
        const bool ok = waitUntil([&] { return shown(UiProbe(ui.window()), key); }, 20s);
        // Settles after the wait as well, so that a following click uses the item's final place.
        settle();
        return ok;
    }
    void click(const char *key)
    {
        const ProbedItem *item = UiProbe(ui.window()).find(QString::fromLatin1(key));
        // A fatal assertion returns only from this helper, not from the calling test, which goes
        // on with the failure recorded.
        ASSERT_TRUE(item) << key;
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        settle();
    }
    void openPage()
    {
        ui.router().pushLocation(kMoviePage);
        ASSERT_TRUE(waitShown("movie-details-play"));
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
};

TEST(MovieDetailsPlayback, PlayStartsAtTheBeginningAndBackReturnsToPlay)
{
    MoviePlayRig rig;
    ASSERT_FALSE(rig.clip.isEmpty());
    rig.openPage();
    rig.click("movie-details-play");
    ASSERT_TRUE(waitUntil([&] { return rig.ui.router().location() == u"/player"; }, 20s))
        << rig.ui.router().location().toStdString();
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().state == PlayerState::playing; }, 40s));
    ASSERT_TRUE(rig.controller->snapshot().media);
    // A set position of 0 is not the same as no position: the request says explicitly to start at
    // the beginning.
    EXPECT_EQ((*rig.controller->snapshot().media)->resumePosition, std::optional<Micros>(Micros(0)))
        << "Play starts at 0";
    // Leaves room for the time between the start and this check, yet still rules out a start far
    // into the 60 second clip.
    EXPECT_LT(rig.controller->snapshot().position, 10s);
    const QList<RecordedRequest> streams = rig.provider.streamRequests();
    ASSERT_FALSE(streams.isEmpty());
    EXPECT_TRUE(streams.first().path.endsWith(QStringLiteral("/100001.mp4"))) << streams.first().path.toStdString();

    // Back hides the controls, the second Back leaves the player.
    KeyScript keys(rig.ui.window());
    // Stops as soon as the details page is back, because one more Escape would act on that page.
    // The third round is a spare.
    for (int i = 0; i < 3 && rig.ui.router().location() != kMoviePage; ++i) {
        keys.send(QStringLiteral("Escape"));
        rig.settle();
    }
    ASSERT_TRUE(waitUntil([&] { return rig.ui.router().location() == kMoviePage; }, 20s))
        << rig.ui.router().location().toStdString();
    rig.settle();
    EXPECT_EQ(rig.focus(), QStringLiteral("movie-details-play")) << "the pressed button keeps the focus";
}

TEST(MovieDetailsPlayback, ASavedPositionIsOfferedAndPlayedFromThere)
{
    MoviePlayRig rig;
    ASSERT_FALSE(rig.clip.isEmpty());
    // 31000 ms is shown as 0:31 and reaches the player as 31 seconds in microseconds. The duration
    // is left unknown.
    rig.exec("INSERT INTO history (playlist_id, type, item_key, name, position_ms, duration_ms, watched_at) VALUES "
             "($P, 'movie', 'x:100001', 'Harbor Lights', 31000, NULL, 1)");
    rig.openPage();
    ASSERT_TRUE(rig.waitShown("movie-details-resume"));
    EXPECT_EQ(rig.text("movie-details-resume-label"), QStringLiteral("Resume from 0:31"));
    saveScreenshot(rig.ui.window(), QStringLiteral("movie-details-resume-en"));
    rig.click("movie-details-resume");
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().state == PlayerState::playing; }, 40s));
    EXPECT_EQ((*rig.controller->snapshot().media)->resumePosition, std::optional<Micros>(Micros(31s)));
    // The state can turn to playing before the position has reached the resume point, so the
    // position is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().position >= 31s; }, 20s))
        << "playback starts at the saved position";
    EXPECT_LT(rig.controller->snapshot().position, 45s);

    // A few seconds on, leaving the player saves the position: the page
    // offers that one, not the position it showed before.
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().position >= 34s; }, 20s));
    KeyScript keys(rig.ui.window());
    for (int i = 0; i < 3 && rig.ui.router().location() != kMoviePage; ++i) {
        keys.send(QStringLiteral("Escape"));
        rig.settle();
    }
    ASSERT_TRUE(waitUntil([&] { return rig.ui.router().location() == kMoviePage; }, 20s))
        << rig.ui.router().location().toStdString();
    // Reads the stored position as whole seconds, rounded down: 34870 ms gives 34. Without a row
    // it gives 0, which keeps the wait below going.
    const auto savedSeconds = [&] {
        const SqlResult saved =
            runTask(rig.ui.container()
                        .read(catalogDatabaseProvider())
                        ->execute(QStringLiteral("SELECT position_ms FROM history WHERE item_key = 'x:100001'")));
        return saved.rows.empty() ? qint64(0) : saved.rows.front().at(0).toInt() / 1000;
    };
    // The location can change before the position is written, so the database is polled instead of
    // read once.
    ASSERT_TRUE(waitUntil([&] { return savedSeconds() >= 34; }, 20s)) << "leaving saves the position reached";
    const qint64 seconds = savedSeconds();
    // The label expected below is built with a fixed "0:" for the minutes, which holds only under
    // one minute.
    ASSERT_LT(seconds, 60);
    // Pads to two digits with zeros, so 34 gives "Resume from 0:34". The value is at least 34, so
    // the old label with 0:31 cannot match.
    const QString current = QStringLiteral("Resume from 0:%1").arg(seconds, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(waitUntil([&] { return rig.text("movie-details-resume-label") == current; }, 20s))
        << rig.text("movie-details-resume-label").toStdString() << " instead of " << current.toStdString();
    EXPECT_EQ(rig.focus(), QStringLiteral("movie-details-resume")) << "the pressed button keeps the focus";
}

TEST(MovieDetailsPlayback, ARefusedLoginAndAMissingAddressShowTheirNotices)
{
    MoviePlayRig rig;
    rig.exec("UPDATE playlists SET auth_blocked = 1 WHERE id = $P");
    rig.openPage();
    rig.click("movie-details-play");
    ASSERT_TRUE(waitUntil([&] { return !rig.text("snackbar-message").isEmpty(); }, 20s));
    EXPECT_EQ(rig.text("snackbar-message"), QStringLiteral("Sign-in details need attention"));
    EXPECT_EQ(rig.ui.router().location(), kMoviePage) << "nothing else changes";
    // The login is refused before the provider is asked for a stream.
    EXPECT_TRUE(rig.provider.streamRequests().isEmpty());
    // The second half waits for a non-empty message, which the old notice would satisfy at once.
    // The page is popped too, so that the next openPage builds it for the other playlist.
    servicesOf(rig.ui)->snackbar()->dismiss();
    rig.ui.router().pop();
    rig.settle();

    // A link playlist's movie stored without an address.
    Playlist link;
    link.uid = QStringLiteral("movie-link");
    link.kind = PlaylistKind::m3uUrl;
    link.name = QStringLiteral("Link");
    link.m3uUrl = QStringLiteral("http://127.0.0.1:9/films.m3u");
    PlaylistsDao playlists(*rig.ui.container().read(catalogDatabaseProvider()));
    const qint64 other = runTask(playlists.insertPlaylist(link));
    rig.exec(
        "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'movie', 1, 1)",
        other);
    // The key is the same as in the first playlist, so the same page location leads to this movie
    // once the link playlist is active. The playlist id keeps the two rows apart.
    rig.exec("INSERT INTO movies (playlist_id, key, name, name_norm, url, gen) VALUES "
             "($P, 'x:100001', 'Harbor Lights', 'harbor lights', NULL, 1)",
             other);
    runTask(playlists.setActivePlaylist(other));
    rig.openPage();
    rig.click("movie-details-play");
    ASSERT_TRUE(waitUntil([&] { return !rig.text("snackbar-message").isEmpty(); }, 20s));
    EXPECT_EQ(rig.text("snackbar-message"), QStringLiteral("Could not start playback"));
    saveScreenshot(rig.ui.window(), QStringLiteral("movie-details-start-failed-en"));
}

} // namespace
