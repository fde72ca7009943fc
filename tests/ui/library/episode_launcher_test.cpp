// The episode launcher: the playable order it holds, the media of an
// episode (address, title, image, duration hint), the hooks (next and
// previous with their labels, the caption and the panel), where a
// neighbour starts from the history of a real database file, and the
// failures of a start.

#include "ui/library/episode_launcher.h"

#include "data/catalog_reads.h"
#include "data/repo_unavailable.h"
#include "ui/library/episode_hooks.h"

#include "data/support/db_support.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Builds an episode of playlist 7 and series x:s1. Without a key of its own it gets one from the
// id, so id 2 has the key x:2; passing a key lets two episodes with different ids share it. The
// address has a blank at each end on purpose, so that the media test can see it trimmed. The
// length of 2700 s is the 45 minutes that the history test records.
Episode launcherEpisode(qint64 id, qint64 season, qint64 number, QString title = {}, QString key = {})
{
    return Episode({.id = id,
                    .playlistId = 7,
                    .seriesKey = parseItemKey(QStringLiteral("x:s1")),
                    .key = parseItemKey(key.isEmpty() ? QStringLiteral("x:%1").arg(id) : key),
                    .season = season,
                    .episode = number,
                    .title = std::move(title),
                    .url = QStringLiteral(" http://127.0.0.1:1/series/u/p/%1.mp4 ").arg(id),
                    .headers = {{QStringLiteral("User-Agent"), QStringLiteral("Torvel")}},
                    .durationSec = 2700});
}

// Creates a launcher with the given episodes. With the default services there is neither an
// address lookup nor a history, which the tests of a missing address rely on.
std::shared_ptr<EpisodeLauncher> launcherOf(QList<Episode> episodes, std::optional<Series> series = std::nullopt,
                                            std::optional<QString> fallback = std::nullopt,
                                            EpisodeLauncherServices services = {})
{
    return EpisodeLauncher::create({.episodes = std::move(episodes),
                                    .playlistId = 7,
                                    .series = std::move(series),
                                    .seriesKey = parseItemKey(QStringLiteral("x:s1")),
                                    .fallbackTitle = std::move(fallback)},
                                   std::move(services));
}

// Ids are compared instead of keys, because entries listed twice share a key and could not be told
// apart by it.
QList<qint64> idsOf(const QList<Episode> &episodes)
{
    QList<qint64> ids;
    for (const Episode &e : episodes)
        ids << e->id;
    return ids;
}

// The playable order goes by season, then by episode number, and entries equal in both keep the
// order they were given in: ids 2 and 5 are both S1 E3 and stay 2, 5. Season 0 comes first, and a
// negative season is left out altogether, so six given episodes leave five.
TEST(EpisodeLauncher, NeighboursFollowThePlayableOrder)
{
    // Given as S2 E1, S1 E3, S1 E1, S0 E1, a second entry of S1 E3's key and a negative season.
    const Episode s2e1 = launcherEpisode(1, 2, 1);
    const Episode s1e3 = launcherEpisode(2, 1, 3, QStringLiteral("Storm"));
    const Episode s1e1 = launcherEpisode(3, 1, 1);
    const Episode sp1 = launcherEpisode(4, 0, 1);
    const Episode again = launcherEpisode(5, 1, 3, {}, QStringLiteral("x:2"));
    const Episode lost = launcherEpisode(6, -1, 4);
    const auto launcher = launcherOf({s2e1, s1e3, s1e1, sp1, again, lost});
    EXPECT_EQ(idsOf(launcher->episodes()), (QList<qint64>{4, 3, 2, 5, 1}));

    struct Case {
        const char *name;
        Episode episode;
        std::optional<qint64> next, previous;
    };
    // A neighbour never has the key of the episode it is asked for. From id 2 the next is 1,
    // passing over 5, and from id 5 the previous is 3, passing over 2. Going back from S2 E1
    // passes over nothing and lands on 5, the entry right before it.
    const Case cases[] = {
        {"the specials come first", sp1, 3, std::nullopt},
        {"the same key listed twice is skipped going on", s1e3, 1, 3},
        {"the second entry goes on too", again, 1, 3},
        {"the last episode", s2e1, std::nullopt, 5},
        {"a negative season has neither", lost, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlaybackHooks hooks = launcher->hooksFor(c.episode);
        // A hook has to exist exactly where a neighbour does, and the presence is settled here
        // before the neighbours' ids are compared.
        ASSERT_EQ(hooks.next.has_value(), c.next.has_value());
        ASSERT_EQ(hooks.previous.has_value(), c.previous.has_value());
        if (c.next) {
            EXPECT_EQ(launcher->nextOf(c.episode).value()->id, *c.next);
        }
        if (c.previous) {
            EXPECT_EQ(launcher->previousOf(c.episode).value()->id, *c.previous);
        }
        // Only next, previous, the caption and the panel are set.
        EXPECT_TRUE(hooks.controlsInfoBuilder && hooks.episodesPanelBuilder);
        // These hooks have to stay empty for an episode; one set by mistake would give the player
        // a control that does not belong to it.
        EXPECT_FALSE(hooks.onChannelStep || hooks.onDigit || hooks.onLastChannel || hooks.onSeekRebuild ||
                     hooks.auxiliaryBuilder || hooks.channelsPanelBuilder || hooks.overlayBuilder);
    }
    const PlaybackHooks hooks = launcher->hooksFor(s1e1);
    // The label names the neighbour, not the episode being played: its season and number, then its
    // title if it has one. Season 0 is written SP, and the special has no title, so nothing
    // follows its number.
    EXPECT_EQ(hooks.next->label, QStringLiteral("S1 E3 · Storm"));
    EXPECT_EQ(hooks.previous->label, QStringLiteral("SP E1"));
    EXPECT_EQ(hooks.next->subtitle, std::nullopt) << "no series title";
    // Without a series the fallback title serves as the subtitle, with its outer blanks removed.
    EXPECT_EQ(launcherOf({s1e1, s1e3}, std::nullopt, QStringLiteral(" Harbour "))->hooksFor(s1e1).next->subtitle,
              QStringLiteral("Harbour"));
}

// The title takes the series' name first, then the fallback title, each followed by the season and
// number. With neither, the episode's own title comes after the number instead. A fallback of
// blanks counts as none, which is why the third case reaches Pilot.
TEST(EpisodeLauncher, MediaOfAnEpisode)
{
    const Series harbour({.name = QStringLiteral(" Harbour "), .cover = QStringLiteral("http://127.0.0.1:1/c.jpg")});
    const Episode pilot = launcherEpisode(2, 1, 2, QStringLiteral(" Pilot "));
    struct Case {
        const char *name;
        std::optional<Series> series;
        std::optional<QString> fallback;
        QString title;
    };
    const Case cases[] = {
        {"series title", harbour, QStringLiteral("Other"), QStringLiteral("Harbour · S1 E2")},
        {"fallback title", std::nullopt, QStringLiteral("Quay"), QStringLiteral("Quay · S1 E2")},
        {"episode title", std::nullopt, QStringLiteral("  "), QStringLiteral("S1 E2 · Pilot")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(launcherOf({pilot}, c.series, c.fallback)->mediaFor(pilot, 0s)->title, c.title);
    }
    // With no title from anywhere the season and number stand alone, without a separator.
    EXPECT_EQ(launcherOf({launcherEpisode(1, 1, 2)})->mediaFor(launcherEpisode(1, 1, 2), 0s)->title,
              QStringLiteral("S1 E2"));

    const PlayableMedia media = launcherOf({pilot}, harbour)->mediaFor(pilot, 90s);
    EXPECT_EQ(media->url, QStringLiteral("http://127.0.0.1:1/series/u/p/2.mp4"));
    EXPECT_EQ(media->headers, pilot->headers);
    EXPECT_EQ(media->kind, MediaKind::episode);
    EXPECT_EQ(media->playlistId, 7);
    EXPECT_EQ(media->itemKey, pilot->key);
    EXPECT_EQ(media->seriesKey, QStringLiteral("x:s1"));
    EXPECT_EQ(media->image, QStringLiteral("http://127.0.0.1:1/c.jpg")) << "the series cover stands in";
    EXPECT_EQ(media->resumePosition, Micros(90s));
    // The hint is the episode's stored length of 2700 s; the start position of 90 s does not
    // shorten it.
    EXPECT_EQ(media->durationHint, Micros(2700s));
    EXPECT_FALSE(media->isRadio);

    Episode::Data d = pilot.data();
    // The episode's own image goes before the series' cover, which is still there in this
    // launcher.
    d.image = QStringLiteral("http://127.0.0.1:1/e.jpg");
    d.durationSec = 0;
    const PlayableMedia own = launcherOf({pilot}, harbour)->mediaFor(Episode(d), 0s);
    EXPECT_EQ(own->image, QStringLiteral("http://127.0.0.1:1/e.jpg"));
    EXPECT_EQ(own->durationHint, std::nullopt) << "a length of 0 s gives no hint";
    // A blank image counts as none, and this launcher has no series whose cover could stand in.
    d.image = QStringLiteral("  ");
    EXPECT_EQ(launcherOf({pilot})->mediaFor(Episode(d), 0s)->image, std::nullopt);

    // A missing address and one of blanks are refused in the same way, so the check has to come
    // after the trimming.
    for (const std::optional<QString> &url : {std::optional<QString>(), std::optional<QString>(QStringLiteral(" "))}) {
        d.url = url;
        try {
            (void)launcherOf({pilot})->mediaFor(Episode(d), 0s);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "an episode without address plays";
        } catch (const RepoUnavailable &e) {
            EXPECT_EQ(e.kind(), RepoErrorKind::notFound);
        }
    }
}

// The label is wrapped in a left-to-right isolate (U+2066) and the title in a first-strong isolate
// (U+2068), each closed by U+2069. In an Arabic interface S1 E2 thus keeps its order while the
// title follows its own script. An episode without title gets no separator and no empty isolate.
TEST(EpisodeLauncher, TheCaptionIsTheLabelThenTheTitle)
{
    const auto launcher = launcherOf({launcherEpisode(1, 1, 2, QStringLiteral("Pilot")), launcherEpisode(2, 1, 3)});
    // A default handle is passed in, so the caption has to be built from the episode alone.
    const PlayerScreenHandle none;
    for (const auto &[episode, text] : {std::pair{launcherEpisode(1, 1, 2, QStringLiteral("Pilot")),
                                                  QStringLiteral("\u2066S1 E2\u2069  ·  \u2068Pilot\u2069")},
                                        std::pair{launcherEpisode(2, 1, 3), QStringLiteral("\u2066S1 E3\u2069")}}) {
        const HookView view = launcher->hooksFor(episode).controlsInfoBuilder(none);
        // The cast gives null for a model of another type, so it is asserted before use. The
        // pointer is borrowed from the view, which has to stay in scope.
        auto *caption = qobject_cast<EpisodeCaptionModel *>(view.model.get());
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->plainText(), text);
        EXPECT_EQ(view.source, episodeCaptionView());
    }
}

// The members are built in the order they are declared: the history needs the database and the
// reader, and the reader needs the database. They are destroyed in reverse, so this order has to
// be kept.
struct LauncherHistory : ::testing::Test {
    TempDatabase t;
    CatalogDatabase &db = *t.db;
    std::unique_ptr<CatalogDatabase> reader = openCatalogReader(db);
    // A fixed clock, so what is recorded does not depend on when the test runs.
    TimeSource now = [] { return utcFromMicros(1'000'000); };
    std::shared_ptr<HistoryRepository> history = std::make_shared<HistoryRepository>(db, *reader, now);

    void SetUp() override
    {
        // The history below is recorded under playlist 7, so its row is put in before any test
        // body runs.
        runTask(db.execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (7, 'p7', 'xtream')")));
    }
    EpisodeLauncherServices services()
    {
        EpisodeLauncherServices s;
        // The callback holds its own share of the repository. It asks for entries of the episode
        // kind, the kind under which the test records them.
        s.historyEntry = [h = history](qint64 playlistId, QString key) {
            return h->entry(playlistId, MediaKind::episode, std::move(key));
        };
        return s;
    }
};

TEST_F(LauncherHistory, ANeighbourStartsFromItsSavedPlace)
{
    // 45-minute episodes: E2 never played, E3 at 10 min, E4 watched, E5 at 20 s.
    QList<Episode> episodes;
    // Id and episode number are the same here, so episodes[1] is E2 with the key x:2.
    for (int i = 1; i <= 5; ++i)
        episodes << launcherEpisode(i, 1, i);
    // The position is given against a length of 45 minutes, which decides what counts as watched.
    const auto record = [&](int id, Micros position) {
        runTask(history->record(Micros(45min), std::nullopt, QStringLiteral("x:%1").arg(id), QStringLiteral("E"), 7,
                                position, QStringLiteral("x:s1"), MediaKind::episode));
    };
    record(3, 10min);
    // 44 of 45 minutes is 97.8 %, beyond the 95 % limit, so the episode starts over. The 10
    // minutes above are 22 % and are kept.
    record(4, 44min);
    record(5, 20s);
    const auto launcher = launcherOf(episodes, std::nullopt, std::nullopt, services());
    // Where there is no place to resume the answer is 0, the beginning, and not an empty value.
    EXPECT_EQ(runTask(launcher->neighbourResume(episodes[1])), Micros(0)) << "never played";
    EXPECT_EQ(runTask(launcher->neighbourResume(episodes[2])), Micros(10min));
    EXPECT_EQ(runTask(launcher->neighbourResume(episodes[3])), Micros(0)) << "watched";
    EXPECT_EQ(runTask(launcher->neighbourResume(episodes[4])), Micros(0)) << "30 s or less";
}

TEST(EpisodeLauncher, AStartFailsWithTheKindOfItsCause)
{
    Episode::Data d = launcherEpisode(1, 1, 1).data();
    d.url = std::nullopt;
    const Episode stored(d);
    // The login's refusal, from the address lookup, reaches the caller as it is.
    EpisodeLauncherServices blocked;
    // The body has no co_await or co_return, so this is a plain function that throws when it is
    // called, not when its task is awaited. play() has to pass on a refusal that comes this early,
    // too.
    blocked.resolveAddress = [](Episode) -> QCoro::Task<Episode> { throw RepoUnavailable(RepoErrorKind::authBlocked); };
    try {
        // The launcher is a temporary, which lives to the end of the full expression and so until
        // runTask has finished with play().
        runTask(launcherOf({stored}, std::nullopt, std::nullopt, blocked)->play(stored, 0s));
        ADD_FAILURE() << "played without address";
    } catch (const RepoUnavailable &e) {
        EXPECT_EQ(e.kind(), RepoErrorKind::authBlocked);
    }
    // Without a lookup the episode is not found.
    try {
        // The same episode as above with default services, so the missing address itself is what
        // stops the start.
        runTask(launcherOf({stored})->play(stored, 0s));
        ADD_FAILURE() << "played without address";
    } catch (const RepoUnavailable &e) {
        EXPECT_EQ(e.kind(), RepoErrorKind::notFound);
    }
    // The player gone: the start fails, nothing is opened.
    EXPECT_THROW(runTask(launcherOf({launcherEpisode(1, 1, 1)})->play(launcherEpisode(1, 1, 1), 0s)),
                 std::runtime_error);
}

// The text depends on the kind of failure. Refused and missing sign-in details share one text and
// the network has its own. Everything else in the table, notFound as well as an exception that is
// no RepoUnavailable, gets the general one.
TEST(EpisodeLauncher, AFailedStartFromThePlayerIsToldByKindAndPassedOnToBeLogged)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    struct Case {
        // An exception_ptr keeps the thrown object's real type, so the text can be chosen from the
        // kind without the caller knowing it.
        std::exception_ptr failure;
        const char *en, *fr, *ar;
    };
    const Case cases[] = {
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::authBlocked)), "Sign-in details need attention",
         "Les identifiants doivent être vérifiés", "بيانات تسجيل الدخول تحتاج إلى مراجعة"},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::credentialsMissing)), "Sign-in details need attention",
         "Les identifiants doivent être vérifiés", "بيانات تسجيل الدخول تحتاج إلى مراجعة"},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::network)), "Provider did not answer",
         "Le fournisseur n'a pas répondu", "لم يستجب مزوّد الخدمة"},
        {std::make_exception_ptr(RepoUnavailable(RepoErrorKind::notFound)), "Could not start playback",
         "Impossible de lancer la lecture", "تعذر بدء التشغيل"},
        {std::make_exception_ptr(std::runtime_error("boom")), "Could not start playback",
         "Impossible de lancer la lecture", "تعذر بدء التشغيل"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(episodeStartFailureText(en, c.failure), QString::fromUtf8(c.en));
        EXPECT_EQ(episodeStartFailureText(fr, c.failure), QString::fromUtf8(c.fr));
        EXPECT_EQ(episodeStartFailureText(ar, c.failure), QString::fromUtf8(c.ar));
    }

    // The next episode of a refused login: told once, then raised for the player's log.
    Episode::Data d = launcherEpisode(2, 1, 2).data();
    // Without a stored address the start has to go through the lookup, which refuses it.
    d.url = std::nullopt;
    QStringList told;
    EpisodeLauncherServices services;
    services.resolveAddress = [](Episode) -> QCoro::Task<Episode> {
        throw RepoUnavailable(RepoErrorKind::authBlocked);
    };
    services.startFailed = [&](std::exception_ptr failure) { told << episodeStartFailureText(en, failure); };
    const Episode first = launcherEpisode(1, 1, 1);
    const auto launcher = launcherOf({first, Episode(d)}, std::nullopt, std::nullopt, services);
    const PlaybackHooks hooks = launcher->hooksFor(first);
    // The next hook is offered although its episode has no address; that shows when the hook is
    // opened.
    ASSERT_TRUE(hooks.next);
    // open() has to do both: report the failure through startFailed and raise it again. Swallowing
    // it after the report would leave the player nothing to log.
    EXPECT_THROW(runTask(hooks.next->open()), RepoUnavailable);
    EXPECT_EQ(told, QStringList{QStringLiteral("Sign-in details need attention")});
    // A start from the panel takes the same path, so the list grows by exactly one more text.
    EXPECT_THROW(runTask(launcher->playFromPanel(Episode(d), 0s)), RepoUnavailable);
    EXPECT_EQ(told.size(), 2);
}

} // namespace
