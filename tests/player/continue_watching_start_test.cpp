// Continue watching's start against the fake Xtream panel on loopback, its
// catalog synced into a real database file and the container the start-up
// builds over it (real libmpv on the null audio output): a movie resumes
// full screen at its position through the login's address, an episode
// loads its series from the panel and starts through the episode launcher
// under the recorded series title, and the failures become their notices: a
// title gone from the catalog ("This title is no longer offered", with
// Remove on a desktop and the dialog on a television), a panel that does
// not answer ("Provider did not answer") and a blocked login ("Sign-in
// details need attention").

#include "data/credential_store_fallback_dao.h"
#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/settings_dao.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "player/media_backend.h"
#include "player/player_providers.h"
#include "player/support/engine_harness.h"
#include "sources/details_repository.h"
#include "sources/playlists_dao.h"
#include "start/app_providers.h"
#include "sync/catalog_sync_run.h"
#include "ui/kit/dialog_service.h"
#include "ui/library/continue_watching.h"

#include "frame/support/fake_secure_storage.h"
#include "support/fake_provider.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui/support/manual_key_timers.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The fake panel, the sync request and the secure storage all take the password from here, so a
// refused sign-in in these tests cannot come from values that differ.
const QString kCwPassword = QStringLiteral("s3cret");

// Answers every confirmation with `confirm` and remembers the requests.
class AnsweringDialogs : public DialogService {
public:
    bool confirm = true;
    std::vector<DialogRequest> asked;
    QCoro::Task<DialogAnswer> request(DialogRequest request) override
    {
        asked.push_back(request);
        co_return DialogAnswer(QVariant(confirm));
    }
};

// Members are initialised in the order they stand: the database file needs the directory, the
// settings store needs the database, and the snackbar needs the timers. Moving one above what it
// uses breaks the rig before the constructor body runs.
struct ContinueRig {
    // One series with one season of two episodes gives 1 × 1 × 2 = 2 episodes; the resume test
    // relies on that count when it takes `episodes[1]`.
    FakeProvider provider{[] {
        FakeProvider::Options o;
        o.password = kCwPassword;
        o.catalog.liveStreams = 1;
        o.catalog.movies = 2;
        o.catalog.series = 1;
        o.catalog.seasonsPerSeries = 1;
        o.catalog.episodesPerSeason = 2;
        return o;
    }()};
    TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
    // The snackbar gets its timers from here, so its show time passes when a test calls `advance`,
    // not by the wall clock.
    ManualKeyTimers timers;
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers.factory());
    std::shared_ptr<AnsweringDialogs> dialogs = std::make_shared<AnsweringDialogs>();
    std::shared_ptr<FakeSecureStorage> secure = std::make_shared<FakeSecureStorage>();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<PlayerController> controller;
    qint64 playlistId = 0;
    // Its address identifies the full-screen host in the registry; the value itself is not read.
    int page = 0;

    // The steps depend on each other: the login row must exist before the sync can name it, its
    // password must be stored before the credential store loads, and the overrides must be
    // complete before the container is built.
    explicit ContinueRig(FormFactor formFactor = FormFactor::desktop)
    {
        provider.serveStreams(SharedClips::get().audio10s, "audio/mp4");
        runTask(store->load());
        playlistId = addLogin(QStringLiteral("c1"), provider.baseUrl());
        CatalogSyncRun run(*db, CatalogSyncRequest{.playlist = playlist(playlistId), .password = kCwPassword});
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. A failed sync therefore lets the set-up run on, and the later checks fail
        // as well.
        EXPECT_EQ(runTask(run.run(), 60s).phase, SyncPhase::done);
        auto credentials =
            std::make_shared<CredentialStore>(secure, std::make_shared<CredentialFallbackDao>(*db), *store);
        runTask(credentials->load());
        std::vector<ProviderOverride> overrides;
        overrides.push_back(credentialStoreProvider().overrideWithValue(credentials));
        overrides.push_back(snackbarServiceProvider().overrideWithValue(snackbar));
        overrides.push_back(dialogServiceProvider().overrideWithValue(dialogs));
        overrides.push_back(formFactorProvider().overrideWithValue(std::make_shared<FormFactor>(formFactor)));
        container = buildProviderContainer(db, store, std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()),
                                           std::move(overrides));
        // Set before the controller is read and before anything plays, so that the player is
        // created with the null audio output and needs no sound device.
        container->read(mediaBackendProvider())
            ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
        controller = container->read(playerControllerProvider());
        // Stands in for the player page: it gives full-screen playback a host although no user
        // interface runs here. The callback has nothing to do.
        container->read(videoSlotRegistryProvider())->addFullScreenHost(&page, [] {});
    }
    ~ContinueRig()
    {
        // The rig's own reference to the controller goes first, then the container that built it,
        // and the database closes last because the container's services work on it.
        controller.reset();
        container->dispose();
        db->close();
    }
    // Adds a login without syncing it. The row goes in with `authBlocked` as given; the password
    // goes to the secure storage and not into the row.
    qint64 addLogin(const QString &uid, const QString &baseUrl, bool blocked = false)
    {
        Playlist p;
        p.uid = uid;
        p.name = QStringLiteral("Panel ") + uid;
        p.kind = PlaylistKind::xtream;
        p.baseUrl = baseUrl;
        p.username = QStringLiteral("tester");
        p.authBlocked = blocked;
        PlaylistsDao playlists(*db);
        const qint64 id = runTask(playlists.insertPlaylist(p));
        // The storage key is derived from the stored playlist, so the row is inserted and read
        // back before the password can be filed under it.
        secure->entries[passwordKeyOf(playlist(id))] = kCwPassword;
        return id;
    }
    Playlist playlist(qint64 id)
    {
        // The result is dereferenced without a check: the id must be one that `addLogin` returned.
        PlaylistsDao playlists(*db);
        return *runTask(playlists.getPlaylist(id));
    }
    ContinueWatchingServices services()
    {
        return ContinueWatchingServices::of(
            *container, []() -> const AppLocalizations & { return appLocalizationsFor(AppLanguage::en); });
    }
    // Starts the entry as the screen does and shows the notice of a failure.
    void start(const ContinueWatchingEntry &entry, std::function<void()> remove = {})
    {
        // The exception is kept past the catch block, and the notice is shown after it. On success
        // the pointer stays null and no notice appears. An empty `remove` asks for a notice
        // without an action.
        std::exception_ptr failure;
        try {
            runTask(ContinueWatching::playEntry(services(), entry), 40s);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            runTask(showPlaybackError(*container, appLocalizationsFor(AppLanguage::en), failure, std::move(remove)));
    }
    bool playing(const QString &key)
    {
        // Comparing the key keeps an earlier title that still plays from passing. `ended` counts
        // too: the 10 s clip resumed at 4 s has 6 s left and may finish before a poll sees it
        // playing.
        return waitUntil(
            [&] {
                const PlayRequestPtr r = controller->currentRequest();
                const PlayerState s = controller->snapshot().state;
                return r && r->media->itemKey.text() == key && (s == PlayerState::playing || s == PlayerState::ended);
            },
            40s);
    }
    QString firstKey(const char *table)
    {
        // A table name cannot be bound as an SQL parameter, so it is put into the text; callers
        // pass literals. Ordering by id makes the pick repeatable, and an empty table gives an
        // empty string.
        const auto rows =
            runTask(db->execute(QStringLiteral("SELECT key FROM %1 ORDER BY id LIMIT 1").arg(QLatin1String(table))))
                .rows;
        return rows.empty() ? QString() : rows.front().at(0).toText();
    }
};

ContinueWatchingEntry cwEntry(qint64 playlistId, MediaKind kind, const QString &key, const QString &name,
                              qint64 position)
{
    // The duration of 10'000 ms matches the 10 s clip that the panel serves, so a position of
    // 4'000 is 40 % of the way in.
    return {.playlistId = playlistId,
            .type = kind,
            .itemKey = key,
            .name = name,
            .positionMs = position,
            .durationMs = 10'000};
}

TEST(ContinueWatchingStartTest, AMovieAndAnEpisodeOfAnXtreamLoginResumeFullScreen)
{
    ContinueRig rig;
    const QString movieKey = rig.firstKey("movies");
    // An empty key would mean that the sync stored no movies; stopping here shows that cause
    // instead of a failed start.
    ASSERT_FALSE(movieKey.isEmpty());
    rig.start(cwEntry(rig.playlistId, MediaKind::movie, movieKey, QStringLiteral("A film"), 4'000));
    ASSERT_TRUE(rig.playing(movieKey)) << rig.controller->snapshot().toString().toStdString();
    const PlayerSnapshot movie = rig.controller->snapshot();
    EXPECT_TRUE(movie.fullScreen);
    // The entry counts in milliseconds and the request in `Micros`: 4'000 ms must arrive as 4 s.
    EXPECT_EQ(rig.controller->currentRequest()->media->resumePosition, std::optional<Micros>(4s));
    // The path holds the login's user name, which shows that the address was built from the stored
    // login.
    EXPECT_TRUE(rig.controller->currentRequest()->media->url.contains(QStringLiteral("/movie/tester/")));
    EXPECT_FALSE(rig.snackbar->isVisible());

    // The episode: its series is loaded from the panel; the recorded title
    // gives the series title when the entry has no series name.
    const QString seriesKey = rig.firstKey("series");
    // The test asks the panel for the same details the start will load, since the episode keys are
    // known from there.
    const SeriesDetails details =
        runTask(rig.container->read(detailsRepositoryProvider())->seriesInfo(rig.playlistId, parseItemKey(seriesKey)));
    ASSERT_EQ(details.episodes.size(), 2);
    const Episode second = details.episodes[1];
    // The recorded name and the series name below both differ from what the panel calls the
    // series, so the title check can tell which source was used.
    ContinueWatchingEntry episode =
        cwEntry(rig.playlistId, MediaKind::episode, second->key.text(), QStringLiteral("Whatever · S1 E2"), 3'000);
    episode.seriesKey = seriesKey;
    episode.seriesName = QStringLiteral("Harbour");
    rig.start(episode);
    ASSERT_TRUE(rig.playing(second->key.text())) << rig.controller->snapshot().toString().toStdString();
    const PlayRequestPtr played = rig.controller->currentRequest();
    EXPECT_EQ(played->media->kind, MediaKind::episode);
    EXPECT_EQ(played->media->resumePosition, std::optional<Micros>(3s));
    // A missing title turns into an empty string and fails here, instead of an empty optional
    // being read.
    EXPECT_TRUE(played->media->title.value_or(QString()).startsWith((*details.series)->name.trimmed()))
        << "the series of the details names it";
    EXPECT_TRUE(played->hooks.previous.has_value()) << "the launcher's hooks";
    EXPECT_TRUE(rig.controller->snapshot().fullScreen);
    runTask(rig.controller->stop(), 10s);
}

// Three failures run through one rig. The shared `removed` counter shows which notices could run
// the caller's action.
TEST(ContinueWatchingStartTest, FailuresShowTheirNotices)
{
    ContinueRig rig;
    // Gone from the catalog: Remove offered and waiting.
    int removed = 0;
    rig.start(cwEntry(rig.playlistId, MediaKind::movie, QStringLiteral("x:999999"), QStringLiteral("Gone"), 4'000),
              [&] { ++removed; });
    ASSERT_TRUE(rig.snackbar->isVisible());
    EXPECT_EQ(rig.snackbar->message(), QStringLiteral("This title is no longer offered"));
    EXPECT_EQ(rig.snackbar->actionLabel(), QStringLiteral("Remove"));
    // Twice the normal show time passes and the notice is still there: with an action to offer, it
    // waits for the user.
    rig.timers.advance(SnackbarService::kShowMs * 2);
    ASSERT_TRUE(rig.snackbar->isVisible());
    rig.snackbar->runAction();
    EXPECT_EQ(removed, 1);

    // A panel that does not answer, and a blocked login: 4 s, no action.
    const qint64 silent = rig.addLogin(QStringLiteral("c2"), QStringLiteral("http://127.0.0.1:9"));
    ContinueWatchingEntry episode =
        cwEntry(silent, MediaKind::episode, QStringLiteral("x:5001"), QStringLiteral("Far · S1 E1"), 4'000);
    episode.seriesKey = QStringLiteral("x:77");
    // Uses the address of the panel that works, so the different notice comes from the blocked
    // flag and not from the connection.
    const qint64 blocked = rig.addLogin(QStringLiteral("c3"), rig.provider.baseUrl(), true);
    ContinueWatchingEntry refused = episode;
    refused.playlistId = blocked;
    struct Case {
        ContinueWatchingEntry entry;
        const char *text;
    };
    for (const Case &c : {Case{episode, "Provider did not answer"}, Case{refused, "Sign-in details need attention"}}) {
        SCOPED_TRACE(c.text);
        // A remove action is passed here too, although the notice must not offer it: these
        // failures do not mean that the title is gone.
        rig.start(c.entry, [&] { ++removed; });
        ASSERT_TRUE(rig.snackbar->isVisible());
        EXPECT_EQ(rig.snackbar->message(), QString::fromUtf8(c.text));
        EXPECT_FALSE(rig.snackbar->hasAction());
        // Steps to the edge of the show time: visible 1 ms before the end, hidden once that last
        // millisecond has passed. The next case therefore starts with no notice on screen.
        rig.timers.advance(SnackbarService::kShowMs - 1);
        EXPECT_TRUE(rig.snackbar->isVisible());
        rig.timers.advance(1);
        EXPECT_FALSE(rig.snackbar->isVisible());
    }
    // Still 1 from the first part, so neither of the two cases above ran the action it was given.
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(rig.dialogs->asked.empty()) << "no dialog off the television";
}

TEST(ContinueWatchingStartTest, OnATelevisionAGoneTitleAsksFirst)
{
    ContinueRig rig(FormFactor::tv);
    int removed = 0;
    const ContinueWatchingEntry gone =
        cwEntry(rig.playlistId, MediaKind::movie, QStringLiteral("x:999999"), QStringLiteral("Gone"), 4'000);
    // Puts a notice on screen first, so the check in the loop proves that the dialog hides it and
    // not just that none was shown.
    rig.snackbar->show(QStringLiteral("an earlier notice"));
    // Refusal comes first: the count stays 0 after `false` and becomes 1 after `true`. The other
    // order could not show that a refusal removes nothing.
    for (bool confirm : {false, true}) {
        rig.dialogs->confirm = confirm;
        rig.start(gone, [&] { ++removed; });
        EXPECT_FALSE(rig.snackbar->isVisible()) << "the dialog takes the snackbar's place";
        EXPECT_EQ(removed, confirm ? 1 : 0);
    }
    // Both rounds must have asked; the ASSERT also guards the `front()` below against an empty
    // list.
    ASSERT_EQ(rig.dialogs->asked.size(), 2u);
    const DialogRequest &asked = rig.dialogs->asked.front();
    EXPECT_EQ(asked.look.key, QStringLiteral("homeUnavailableDialog"));
    EXPECT_EQ(asked.look.cancelKey, QStringLiteral("homeUnavailableCancel"));
    EXPECT_EQ(asked.look.confirmKey, QStringLiteral("homeUnavailableRemove"));
    EXPECT_EQ(asked.title, QStringLiteral("This title is no longer offered"));
    EXPECT_EQ(asked.message, QStringLiteral("Remove from Continue watching"));
    EXPECT_EQ(asked.confirmLabel, QStringLiteral("Remove"));
    EXPECT_EQ(asked.cancelLabel, QStringLiteral("Cancel"));

    // Without a remove action, a television shows the snackbar too.
    rig.start(gone);
    EXPECT_EQ(rig.snackbar->message(), QStringLiteral("This title is no longer offered"));
    EXPECT_FALSE(rig.snackbar->hasAction());
    EXPECT_EQ(rig.dialogs->asked.size(), 2u);
}

} // namespace
