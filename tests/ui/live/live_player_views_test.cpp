// Live TV's pieces of the player page over the live controller of the
// tests' own catalog and player: where the channels panel starts, its count
// line, the now/next line's source, the action buttons, the notices and the
// typed number, the renewal of the player's hooks after a favorite
// toggle, and pieces kept after the controller ended.

#include "ui/live/live_player_hooks.h"

#include "frame/l10n/app_localizations.h"
#include "ui/live/live_channel_model.h"
#include "ui/routes/route_table.h"
#include "ui/support/live_fakes.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::liveChannel;
using test::liveChannels;
using test::settle;
using namespace std::chrono_literals;

struct LivePlayerViewsTest : ::testing::Test, test::LiveRig {
    PlayerScreenHandle handle()
    {
        return {.closePanel = [this] { ++closes; }, .restartHideTimer = [this] { ++restarts; }};
    }
    // The player shows the channel as if the controller had started it.
    void playing(const Channel &channel, PlaybackHooks hooks = {})
    {
        player->current = makePlayRequest(playableMediaForChannel(channel), std::move(hooks));
        emit player->snapshotChanged();
    }
    Programme programme(UtcTime start, std::chrono::minutes length, const QString &title)
    {
        return Programme({.startUtc = start, .stopUtc = start + length, .title = title});
    }
    int closes = 0;
    int restarts = 0;
};

TEST_F(LivePlayerViewsTest, ThePanelStartsOnThePlayingRowOrTheFirst)
{
    load(liveChannels(6));
    struct Case {
        std::optional<int> playing; // none: nothing plays
        int row;
    } cases[] = {{2, 2}, {5, 5}, {std::nullopt, 0}};
    for (const Case &k : cases) {
        player->current.reset();
        if (k.playing)
            playing(c->channels()[*k.playing]);
        PlayerChannelsPanelModel panel(c.get(), handle());
        EXPECT_EQ(panel.initialIndex(), k.row) << k.playing.value_or(-1);
        EXPECT_EQ(panel.channels(), c->channelModelBase());
    }
    // A channel absent from the visible list starts at the first row.
    playing(liveChannel(40, 41));
    EXPECT_EQ(PlayerChannelsPanelModel(c.get(), handle()).initialIndex(), 0);
}

TEST_F(LivePlayerViewsTest, TheCountLineFollowsEachLanguagesPluralForms)
{
    struct Case {
        AppLanguage language;
        int count;
        const char *text;
    } cases[] = {
        {AppLanguage::en, 0, "No channels"},   {AppLanguage::en, 1, "1 channel"},  {AppLanguage::en, 12, "12 channels"},
        {AppLanguage::fr, 0, "Aucune chaîne"}, {AppLanguage::fr, 1, "1 chaîne"},   {AppLanguage::fr, 3, "3 chaînes"},
        {AppLanguage::ar, 0, "لا قنوات"},      {AppLanguage::ar, 1, "قناة واحدة"}, {AppLanguage::ar, 2, "قناتان"},
        {AppLanguage::ar, 5, "5 قنوات"},       {AppLanguage::ar, 11, "11 قناة"},   {AppLanguage::ar, 100, "100 قناة"},
    };
    for (const Case &k : cases) {
        test::LiveRig rig;
        rig.load(liveChannels(k.count));
        const TimeSource now = [] { return UtcTime{}; };
        L10nTexts texts(k.language, &now);
        PlayerChannelsPanelModel panel(rig.c.get(), {});
        EXPECT_EQ(panel.countText(&texts), QString::fromUtf8(k.text)) << k.count;
    }
}

TEST_F(LivePlayerViewsTest, APanelRowPlaysInPlaceAndClosesOnlyAfterASuccessfulStart)
{
    QList<Channel> all = liveChannels(4);
    all[1] = liveChannel(1, 2, true); // DRM
    load(all);
    PlayerChannelsPanelModel panel(c.get(), handle());

    panel.activate(2);
    settle();
    ASSERT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(player->openedKey(0), "x:2");
    EXPECT_EQ(player->opens[0].presentation, PlayerPresentation::keep);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(closes, 1);

    // A DRM row: the notice, nothing opens, the panel closes as after any start.
    panel.activate(1);
    settle();
    EXPECT_EQ(player->opens.size(), 1u);
    ASSERT_EQ(c->toasts().size(), 1);
    EXPECT_EQ(c->toasts()[0].kind, LiveToastKind::drm);

    // A failing start leaves the panel open.
    class ThrowingPlayer : public test::FakeLivePlayer {
    public:
        QCoro::Task<OpenResult> open(PlayRequestPtr, PlayerPresentation) override
        {
            throw std::runtime_error("engine gone");
            co_return OpenResult::opened;
        }
    };
    test::LiveRig failing;
    failing.player = std::make_shared<ThrowingPlayer>();
    failing.load(liveChannels(2));
    int failedCloses = 0;
    PlayerChannelsPanelModel broken(failing.c.get(), {.closePanel = [&] { ++failedCloses; }});
    broken.activate(0);
    settle();
    EXPECT_EQ(failedCloses, 0);

    // The long press toggles the row's favorite.
    panel.toggleFavorite(3);
    settle();
    EXPECT_EQ(data->toggles, std::vector<QString>{"x:3"});
}

TEST_F(LivePlayerViewsTest, TheNowNextLineReadsTheLoaderOnlyForThePlayingChannel)
{
    const QList<Channel> all = liveChannels(4);
    load(all);
    const UtcTime start = now - 15min;
    QHash<QString, NowNext> map;
    map.insert("x:0", NowNext{programme(start, 60min, "Window news"), programme(start + 60min, 30min, "Weather")});
    map.insert("x:1", NowNext{programme(start, 30min, "Window film"), std::nullopt});
    window->windows.last().push(map);
    settle();
    PlayerNowNextModel line(c.get(), QTimeZone::utc());
    int changes = 0;
    QObject::connect(&line, &PlayerNowNextModel::changed, [&] { ++changes; });

    // Channel 0 plays while the live list's focus rests on channel 2: the
    // loader works for channel 2, the line keeps the window's map.
    playing(all[0]);
    c->focusChannel(all[2]);
    clock.advance(300);
    settle();
    ASSERT_EQ(loader->value().channelKey, QString("x:2"));
    EXPECT_EQ(line.nowTitle(), isolateFirstStrong(u"Window news"));
    EXPECT_EQ(line.nextTitle(), isolateFirstStrong(u"Weather"));
    EXPECT_NEAR(line.progress(), 0.25, 1e-9);
    EXPECT_EQ(line.numberText(), isolateLtr(u"1"));

    // The loader's own read of the playing channel wins over the map.
    c->focusChannel(all[0]);
    clock.advance(300);
    settle();
    ASSERT_EQ(loader->value().channelKey, QString("x:0"));
    EXPECT_EQ(line.nowTitle(), isolateFirstStrong(u"Channel 0"));
    EXPECT_FALSE(line.hasNext()); // one text line and the bar
    EXPECT_GT(changes, 0);

    // No programme on air (never read, not in the window's map): only the
    // number; none without a known channel.
    playing(all[3]);
    EXPECT_FALSE(line.hasNow());
    EXPECT_TRUE(line.hasNumber());
    playing(liveChannel(50, 51));
    EXPECT_FALSE(line.hasNumber());

    // Times of day by the clock setting; the line is read again every minute.
    playing(all[0]);
    const TimeSource fixed = [] { return UtcTime{}; };
    L10nTexts en(AppLanguage::en, &fixed);
    EXPECT_EQ(line.nowStart(&en).length(), 5); // "HH:mm": the 24-hour clock by default
    const int before = changes;
    clock.advance(60'000);
    EXPECT_GT(changes, before);
}

TEST_F(LivePlayerViewsTest, TheActionButtons)
{
    const QList<Channel> all = liveChannels(3);
    load(all);
    data->favorites.last().push({"x:1"});
    settle();
    PlayerLiveActionsModel actions(c.get(), handle());
    struct Case {
        std::optional<Channel> plays;
        bool heart;
        bool favorite;
    } cases[] = {{all[1], true, true}, {all[0], true, false}, {liveChannel(77), false, false}};
    for (const Case &k : cases) {
        playing(*k.plays);
        EXPECT_EQ(actions.hasHeart(), k.heart) << (*k.plays)->key.text().toStdString();
        EXPECT_EQ(actions.favorite(), k.favorite) << (*k.plays)->key.text().toStdString();
    }

    // No recent channel but the playing one: the swap button is dimmed and does nothing.
    player->current.reset();
    memory->recentKeys.clear();
    [](LiveTvController *c, Channel ch) -> QCoro::Task<void> {
        const OpenResult r = co_await c->playChannel(ch, PlayerPresentation::fullScreen);
        (void)r;
    }(c.get(), all[0]);
    settle();
    EXPECT_FALSE(actions.canSwap());
    actions.lastChannel();
    settle();
    EXPECT_EQ(player->opens.size(), 1u);
    EXPECT_EQ(restarts, 0);
    // A second channel played: the swap goes back to the first.
    [](LiveTvController *c, Channel ch) -> QCoro::Task<void> {
        const OpenResult r = co_await c->playChannel(ch, PlayerPresentation::keep);
        (void)r;
    }(c.get(), all[2]);
    settle();
    EXPECT_TRUE(actions.canSwap());
    actions.lastChannel();
    settle();
    EXPECT_EQ(player->openedKey(2), "x:0");
    EXPECT_EQ(restarts, 1);

    // The list button leaves the full-screen player, playback going on,
    // for the playing channel's programme list of today.
    QStringList pushed;
    auto services = LiveTvServices{.data = data, .player = player, .memory = memory, .timers = clock.factory()};
    services.pushLocation = [&](const QString &location) { pushed << location; };
    LiveTvController withRouter(7, services);
    withRouter.start();
    PlayerLiveActionsModel guide(&withRouter, handle());
    player->setScreenOpen(true);
    guide.openGuide();
    settle();
    EXPECT_EQ(player->leaves, 1);
    EXPECT_EQ(pushed, QStringList{channelProgrammeLocation(parseItemKey("x:0"))});
    EXPECT_TRUE(player->current); // still playing
    withRouter.dispose();
}

TEST_F(LivePlayerViewsTest, AFavoriteToggleRenewsTheHooksOfThisPlaylistsLiveChannelOnly)
{
    const QList<Channel> all = liveChannels(3);
    load(all);
    const PlaybackHooks first = c->buildPlaybackHooks();
    ASSERT_TRUE(first.controlsInfoBuilder && first.auxiliaryBuilder && first.channelsPanelBuilder &&
                first.overlayBuilder);
    // Renewed hooks keep the same pieces: the page keeps what it shows.
    const PlaybackHooks again = c->buildPlaybackHooks();
    EXPECT_TRUE(again.channelsPanelBuilder == first.channelsPanelBuilder);
    EXPECT_TRUE(again.overlayBuilder == first.overlayBuilder);

    const PlayableMedia live = playableMediaForChannel(all[1]);
    PlayableMedia::Data replay = live.data();
    replay.catchupBase = CatchupBase({.offset = Micros(0)});
    PlayableMedia::Data elsewhere = live.data();
    elsewhere.playlistId = 8;
    struct Case {
        const char *what;
        std::optional<PlayableMedia> media;
        bool fails;
        bool renewed;
        std::optional<LiveToastKind> toast;
    } cases[] = {
        {"this playlist's live channel", live, false, true, LiveToastKind::favoriteAdded},
        {"again: removed", live, false, true, LiveToastKind::favoriteRemoved},
        {"a replay of it", PlayableMedia(replay), false, false, LiveToastKind::favoriteAdded},
        {"another playlist's channel", PlayableMedia(elsewhere), false, false, LiveToastKind::favoriteRemoved},
        {"nothing plays", std::nullopt, false, false, LiveToastKind::favoriteAdded},
        {"the toggle fails", live, true, false, std::nullopt},
    };
    for (const Case &k : cases) {
        player->current = k.media ? makePlayRequest(*k.media, first) : nullptr;
        data->toggleFails = k.fails;
        const size_t renewals = player->replacedHooks.size();
        const int toasts = int(c->toasts().size());
        [](LiveTvController *c, Channel ch) -> QCoro::Task<void> { co_await c->toggleFavorite(ch); }(c.get(), all[1]);
        settle();
        EXPECT_EQ(player->replacedHooks.size(), renewals + (k.renewed ? 1 : 0)) << k.what;
        if (k.renewed) {
            EXPECT_TRUE(player->replacedHooks.back().onChannelStep) << k.what;
            EXPECT_TRUE(player->replacedHooks.back().auxiliaryBuilder == first.auxiliaryBuilder) << k.what;
        }
        if (k.toast) {
            ASSERT_EQ(int(c->toasts().size()), toasts + 1) << k.what;
            EXPECT_EQ(c->toasts().back().kind, *k.toast) << k.what;
        } else {
            EXPECT_EQ(int(c->toasts().size()), toasts) << k.what;
        }
    }
}

TEST_F(LivePlayerViewsTest, TheLayerShowsTheNewestNoticeAndTheTypedNumber)
{
    load(liveChannels(2));
    LivePlayerOverlayModel layer(c.get());
    const TimeSource fixed = [] { return UtcTime{}; };
    L10nTexts fr(AppLanguage::fr, &fixed);
    EXPECT_EQ(layer.toastId(), 0);
    c->showToast(LiveToastKind::favoriteAdded);
    clock.advance(1000);
    c->showToast(LiveToastKind::noChannel, 1234);
    EXPECT_EQ(layer.toastId(), 2);
    EXPECT_EQ(layer.toastText(&fr), QStringLiteral("Aucune chaîne 1,234"));
    clock.advance(1500); // the first leaves; the newest stays
    EXPECT_EQ(layer.toastId(), 2);
    clock.advance(1000);
    EXPECT_EQ(layer.toastId(), 0);

    EXPECT_FALSE(layer.typing());
    c->onDigit(1);
    c->onDigit(2);
    EXPECT_EQ(layer.typedText(), isolateLtr(u"1 2 _"));
}

// The player page may keep a piece, or the builders in its hooks, after the
// live screen ended its controller: from the dispose on they reach nothing.
TEST_F(LivePlayerViewsTest, PiecesKeptBeyondTheControllerReachNothingOnceItIsDisposed)
{
    const QList<Channel> all = liveChannels(3);
    load(all);
    data->favorites.last().push({"x:1"});
    settle();
    playing(all[1]);
    const HookViewBuilder builders[] = {liveNowNextBuilder(c.get()), liveActionsBuilder(c.get()),
                                        liveChannelsPanelBuilder(c.get()), liveOverlayBuilder(c.get())};
    for (const HookViewBuilder &b : builders)
        EXPECT_TRUE(b(handle()).model);
    PlayerChannelsPanelModel panel(c.get(), handle());
    PlayerLiveActionsModel actions(c.get(), handle());
    LivePlayerOverlayModel layer(c.get());
    PlayerNowNextModel line(c.get());
    c->showToast(LiveToastKind::favoriteAdded);
    c->onDigit(4);
    EXPECT_EQ(panel.count(), 3);
    EXPECT_TRUE(actions.favorite());
    EXPECT_EQ(layer.toastId(), 1);
    EXPECT_TRUE(layer.typing());
    EXPECT_TRUE(line.hasNumber());

    c->dispose();
    for (const HookViewBuilder &b : builders)
        EXPECT_FALSE(b(handle()).model);
    EXPECT_EQ(panel.count(), 0);
    EXPECT_EQ(panel.channels(), nullptr);
    EXPECT_FALSE(actions.hasHeart());
    EXPECT_FALSE(actions.canSwap());
    EXPECT_EQ(layer.toastId(), 0);
    EXPECT_FALSE(layer.typing());
    EXPECT_FALSE(line.hasNumber());
    // Their actions do nothing, also once the controller is gone.
    panel.activate(0);
    actions.toggleFavorite();
    c.reset();
    panel.toggleFavorite(1);
    actions.lastChannel();
    actions.openGuide();
    settle();
    EXPECT_TRUE(player->opens.empty());
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(layer.typedText(), QString());
}

TEST(LiveNoticeTexts, EachKindInEachLanguage)
{
    struct Case {
        AppLanguage language;
        LiveToast toast;
        const char *text;
    } cases[] = {
        {AppLanguage::en, {1, LiveToastKind::drm, {}}, "DRM: not supported"},
        {AppLanguage::fr, {1, LiveToastKind::drm, {}}, "DRM : non pris en charge"},
        {AppLanguage::ar, {1, LiveToastKind::drm, {}}, "DRM: غير مدعوم"},
        {AppLanguage::en, {1, LiveToastKind::favoriteAdded, {}}, "Added to My favorites"},
        {AppLanguage::ar, {1, LiveToastKind::favoriteRemoved, {}}, "أُزيلت من المفضلة"},
        {AppLanguage::en, {1, LiveToastKind::noChannel, 1234}, "No channel 1,234"},
        {AppLanguage::en, {1, LiveToastKind::noChannel, {}}, "No channel 0"},
        {AppLanguage::ar, {1, LiveToastKind::noChannel, 7}, "لا توجد قناة 7"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(liveToastText(appLocalizationsFor(k.language), k.toast), QString::fromUtf8(k.text)) << k.text;

    EXPECT_EQ(numberEntryText({1, 2, 3, 4}), "1 2 3 4 _");
    EXPECT_EQ(numberEntryText({1, 2, 3, 4, 5}), "1 2 3 4 5");

    const UtcTime start = UtcTime(std::chrono::hours(1000));
    const Programme p({.startUtc = start, .stopUtc = start + 100s});
    EXPECT_DOUBLE_EQ(programmeProgress(p, start - 5s), 0);
    EXPECT_DOUBLE_EQ(programmeProgress(p, start + 25s + 900ms), 0.25); // whole seconds
    EXPECT_DOUBLE_EQ(programmeProgress(p, start + 500s), 1);
    EXPECT_DOUBLE_EQ(programmeProgress(Programme({.startUtc = start, .stopUtc = start}), start), 0);
}

} // namespace
} // namespace torvel
