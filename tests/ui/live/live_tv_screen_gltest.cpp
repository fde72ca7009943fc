// The live TV page in a real window over a real catalog file (the playlist
// and the active id), its channels fed by hand: the three bodies either
// side of 864, the phone, the row height by text scale, the keys on the
// list (preview, player page, radio, DRM, channel keys, typed digits), the
// route's requests, the tiles, a language chosen while running, the
// no-playlist page, and screenshots of every state in English, French and
// Arabic.

#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "ui/focus/list_position_memory.h"
#include "ui/kit/category_pane_model.h"
#include "ui/kit/dialog_service.h"
#include "ui/live/live_providers.h"
#include "ui/live/live_tv_screen.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/focus_walk.h"
#include "ui/support/live_fakes.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/l10n/l10n.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

const UtcTime kNow = utcFromMicros(1'765'000'000'000'000LL);

Playlist homeTv()
{
    Playlist p;
    p.uid = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home TV");
    p.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
    return p;
}

struct ChannelSpec {
    int i;
    std::optional<qint64> number;
    QString name;
    bool radio = false;
    bool drm = false;
    qint64 catchupDays = 0;
    QStringList categories = {};
};

Channel channelOf(const ChannelSpec &s)
{
    return Channel({.playlistId = 1,
                    .key = parseItemKey(QStringLiteral("x:%1").arg(s.i)),
                    .number = s.number,
                    .name = s.name,
                    .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(s.i),
                    .categoryExtIds = s.categories,
                    .catchupMode = s.catchupDays > 0 ? CatchupMode::xc : CatchupMode::none,
                    .catchupDays = s.catchupDays,
                    .isRadio = s.radio,
                    .drm = s.drm});
}

// Channel 0 a television channel, 1 a radio, 2 with DRM, 3 a DRM radio with
// catch-up, then plain ones.
QList<Channel> seededChannels(int count = 8)
{
    QList<Channel> out = {
        channelOf({0, 12345, QStringLiteral("Arte HD"), false, false, 1}),
        channelOf({1, 2, QStringLiteral("Radio Swiss Jazz"), true}),
        channelOf({2, 3, QStringLiteral("Canal Plus"), false, true}),
        channelOf({3, 4, QStringLiteral("Nova Radio"), true, true, 2}),
    };
    for (int i = 4; i < count; ++i)
        out.append(channelOf({i, i + 1, QStringLiteral("Channel %1").arg(i)}));
    return out;
}

struct LiveOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = QStringLiteral("/live");
    bool withPlaylist = true;
    // The number commit and the toasts on a hand-moved clock.
    bool manualTimers = false;
};

std::vector<ProviderOverride> liveOverrides(const LiveOptions &o, std::vector<ProviderOverride> fakes,
                                            test::ManualKeyTimers &timers)
{
    if (o.manualTimers)
        fakes.push_back(liveKeyTimersProvider().overrideWithValue(std::make_shared<KeyTimerFactory>(timers.factory())));
    return fakes;
}

struct LiveWindow {
    std::shared_ptr<test::FakeLiveData> data = std::make_shared<test::FakeLiveData>();
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    std::shared_ptr<test::FakeWindowSource> guide = std::make_shared<test::FakeWindowSource>();
    std::shared_ptr<test::FakeNowNextSource> epg = std::make_shared<test::FakeNowNextSource>();
    test::ManualKeyTimers timers;
    UiHarness ui;

    explicit LiveWindow(LiveOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .now = kNow,
              .location = o.location,
              .overrides = liveOverrides(o,
                                         {liveTvDataProvider().overrideWithValue(data),
                                          livePlayerProvider().overrideWithValue(player),
                                          nowNextWindowSourceProvider().overrideWithValue(guide),
                                          nowNextSourceProvider().overrideWithValue(epg)},
                                         timers)})
    {
        epg->start = kNow - 30min;
        ui.window()->resize(1280, 800);
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            const qint64 id = runTask(playlists.insertPlaylist(homeTv()));
            runTask(playlists.setActivePlaylist(id));
        }
        settle();
    }
    void settle()
    {
        test::settle();
        ui.settleWatches();
    }
    // The watches' first answers; `categoryList` feeds a route's category.
    void load(const QList<Channel> &channels, std::vector<Category> categories = {},
              std::optional<QList<Channel>> categoryList = std::nullopt)
    {
        ASSERT_TRUE(waitUntil([&] { return data->excluded.count() > 0 && data->favorites.count() > 0; }));
        data->excluded.last().push({});
        data->categories.last().push(std::move(categories));
        data->favorites.last().push({});
        settle();
        ASSERT_TRUE(waitUntil([&] { return data->allChannels.count() > 0; }));
        data->allChannels.last().push(test::rowsOf(channels));
        if (categoryList) {
            ASSERT_TRUE(waitUntil([&] { return data->categoryChannels.count() > 0; }));
            data->categoryChannels.last().push(test::rowsOf(*categoryList));
        }
        settle();
    }
    // Resizes the window so that the live body gets `width`.
    void bodyWidth(int width)
    {
        for (int round = 0; round < 3; ++round) {
            const UiProbe probe(ui.window());
            const auto *body = probe.find(QStringLiteral("live-body"));
            if (!body)
                return;
            const int now = qRound(body->rect.width());
            if (now == width)
                return;
            ui.window()->resize(ui.window()->width() + width - now, 800);
            settle();
        }
    }
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
};

double widthOf(const UiProbe &probe, const char *key)
{
    const auto *item = probe.find(QString::fromLatin1(key));
    return item && item->visible ? item->rect.width() : -1;
}

using test::shown;

TEST(LiveTvScreenWindow, BodiesEitherSideOf864AndOnAPhone)
{
    {
        LiveWindow w;
        w.load(seededChannels());
        w.bodyWidth(863);
        UiProbe medium(w.ui.window());
        EXPECT_EQ(widthOf(medium, "category-pane"), 224) << test::dump(medium).toStdString();
        EXPECT_FALSE(shown(medium, "livePreviewPane"));
        // The first row has the focus: its card stands above the list.
        EXPECT_EQ(w.focus(), QStringLiteral("live-channel-x:0")) << test::dump(medium).toStdString();
        ASSERT_TRUE(shown(medium, "live-preview-card"));
        EXPECT_LE(medium.find(QStringLiteral("live-preview-card"))->rect.bottom(),
                  medium.find(QStringLiteral("live-channel-list"))->rect.top() + 1);

        w.bodyWidth(864);
        UiProbe wide(w.ui.window());
        EXPECT_EQ(widthOf(wide, "category-pane"), 256);
        EXPECT_EQ(widthOf(wide, "livePreviewPane"), 288);
        EXPECT_FALSE(shown(wide, "live-preview-card"));

        w.bodyWidth(2000);
        EXPECT_EQ(widthOf(UiProbe(w.ui.window()), "livePreviewPane"), 720);
        EXPECT_TRUE(UiProbe(w.ui.window()).allLints().isEmpty())
            << UiProbe(w.ui.window()).allLints().join('\n').toStdString();
    }
    {
        LiveWindow w({.formFactor = FormFactor::phone});
        w.load(seededChannels());
        UiProbe phone(w.ui.window());
        EXPECT_FALSE(shown(phone, "category-pane"));
        EXPECT_FALSE(shown(phone, "livePreviewPane"));
        EXPECT_FALSE(shown(phone, "live-preview-card"));
        EXPECT_TRUE(shown(phone, "live-chip-all"));
        EXPECT_TRUE(shown(phone, "live-chip-recent"));
        EXPECT_FALSE(shown(phone, "live-chip-favorites"));
        // Digits and channel keys are not the screen's on a phone.
        w.keys("1 PageDown");
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "live-channel-number"));
        EXPECT_TRUE(w.player->opens.empty());
    }
}

TEST(LiveTvScreenWindow, RowsAre88HighUntilTheTextGrows)
{
    LiveWindow w;
    w.load(seededChannels());
    for (const auto &[scale, height] : {std::pair{0.8, 88.0}, std::pair{1.5, 132.0}}) {
        QQuickItem *body = UiProbe(w.ui.window()).item(QStringLiteral("live-list-body"));
        ASSERT_TRUE(body);
        body->setProperty("textScale", scale);
        w.settle();
        UiProbe probe(w.ui.window());
        const auto *row = probe.find(QStringLiteral("live-channel-x:1"));
        ASSERT_TRUE(row) << scale;
        EXPECT_EQ(row->rect.height(), height) << scale;
    }
}

TEST(LiveTvScreenWindow, KeysOnTheList)
{
    LiveWindow w;
    w.load(seededChannels());
    w.bodyWidth(1000);
    ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));

    // A television channel starts in the preview; Return again, while it
    // plays, brings up the player page without opening it again.
    w.keys("Return");
    ASSERT_EQ(w.player->opens.size(), 1u);
    EXPECT_EQ(w.player->opens[0].presentation, PlayerPresentation::preview);
    EXPECT_EQ(w.player->openedKey(0), QStringLiteral("x:0"));
    EXPECT_TRUE(shown(UiProbe(w.ui.window()), "live-preview-video"));
    w.player->playerState = PlayerState::opening;
    w.keys("Return");
    EXPECT_EQ(w.player->opens.size(), 1u);
    EXPECT_EQ(w.player->playerRouteOpens, 1);
    w.player->playerState = PlayerState::playing;

    // A radio channel goes full screen at once.
    w.keys("Down Return");
    EXPECT_EQ(w.focus(), QStringLiteral("live-channel-x:1"));
    ASSERT_EQ(w.player->opens.size(), 2u);
    EXPECT_EQ(w.player->opens[1].presentation, PlayerPresentation::fullScreen);

    // A DRM channel only shows the notice.
    w.keys("Down Return");
    EXPECT_EQ(w.player->opens.size(), 2u);
    EXPECT_EQ(w.text("live-toast-text"), QStringLiteral("DRM: not supported"));
    EXPECT_TRUE(shown(UiProbe(w.ui.window()), "live-preview-drm-notice"));

    // Page Down on the first row focuses the last one without playing.
    w.keys("Up Up PageDown");
    EXPECT_EQ(w.focus(), QStringLiteral("live-channel-x:7"));
    EXPECT_EQ(w.player->opens.size(), 2u);

    w.keys("1 2 3 4");
    EXPECT_EQ(w.text("live-channel-number-text"), isolateLtr(QStringLiteral("1 2 3 4 _")));
    EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
}

// Every kind of popup over the live screen holds the keys: nothing behind it
// moves, plays or navigates, and Escape closes only the popup.
TEST(LiveTvScreenWindow, AnOpenPopupKeepsEveryKeyFromTheScreenBehindIt)
{
    LiveWindow w({.manualTimers = true});
    {
        std::shared_ptr<CatalogDatabase> db = w.ui.container().read(catalogDatabaseProvider());
        runTask(db->execute(QStringLiteral(
            "INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
            "first_seen_gen, last_seen_gen, item_count) SELECT 9, playlist_id, 'live', 'n', 'News', 0, 0, 0, "
            "cur_gen, cur_gen, 4 FROM playlist_sections WHERE section = 'live'")));
    }
    w.load(seededChannels());
    w.bodyWidth(1000);
    ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));
    w.keys("Down Down Down Down");
    ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:4"));
    auto dialogs = w.ui.container().read(dialogServiceProvider());

    const auto click = [&](const QString &key, Qt::MouseButton button) {
        const UiProbe probe(w.ui.window());
        const auto *item = probe.find(key);
        ASSERT_TRUE(item && item->visible) << key.toStdString() << "\n" << test::dump(probe).toStdString();
        QTest::mouseClick(w.ui.window(), button, Qt::NoModifier, item->rect.center().toPoint());
        w.settle();
    };
    struct Popup {
        const char *name;
        const char *shownKey;
        const char *returnsTo; // the control that opened it
        std::function<void()> open;
    };
    std::optional<QCoro::Task<bool>> asked;
    const Popup popups[] = {
        {"sort menu", "sort-menu", "liveHeaderSort", [&] { click(QStringLiteral("liveHeaderSort"), Qt::LeftButton); }},
        {"confirmation", "confirm-dialog", "live-channel-x:4",
         [&] {
             asked.emplace(showConfirmDialog(w.ui.container(), QStringLiteral("Clear history?"),
                                             QStringLiteral("Gone for good."), QStringLiteral("Clear history")));
             w.settle();
         }},
        {"profile menu", "profileMenuEntry0", "desktopRailProfile",
         [&] { click(QStringLiteral("desktopRailProfile"), Qt::LeftButton); }},
        {"category pane dialog", "categoryPaneHideDialog", "category-pane-row-9",
         [&] { click(QStringLiteral("category-pane-row-9"), Qt::RightButton); }},
    };
    for (const Popup &popup : popups) {
        SCOPED_TRACE(popup.name);
        // A click leaves the focus where the popup closes back to.
        w.ui.window()->contentItem()->setFocus(false);
        UiProbe(w.ui.window()).item(QStringLiteral("live-channel-x:4"))->forceActiveFocus();
        w.settle();
        popup.open();
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), popup.shownKey); }))
            << test::dump(UiProbe(w.ui.window())).toStdString();
        const QString inside = w.focus();
        EXPECT_NE(inside, QStringLiteral("live-channel-x:4")) << "the popup takes the focus";

        w.keys("4 2 PageDown PageUp / Up Down Left Right");
        test::KeyScript(w.ui.window()).press(Qt::Key_F, Qt::ControlModifier);
        for (const int media : {Qt::Key_MediaPlay, Qt::Key_MediaTogglePlayPause, Qt::Key_MediaNext}) {
            QKeyEvent press(QEvent::KeyPress, media, Qt::NoModifier);
            QCoreApplication::sendEvent(w.ui.window(), &press);
            QKeyEvent release(QEvent::KeyRelease, media, Qt::NoModifier);
            QCoreApplication::sendEvent(w.ui.window(), &release);
        }
        w.settle();
        w.timers.advance(3000);
        w.settle();
        EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live"));
        EXPECT_TRUE(w.player->opens.empty()) << "no channel started behind the popup";
        EXPECT_TRUE(shown(UiProbe(w.ui.window()), popup.shownKey));
        EXPECT_FALSE(shown(UiProbe(w.ui.window()), "live-channel-number")) << "no number typed behind it";

        w.keys("Escape");
        ASSERT_TRUE(waitUntil([&] { return !shown(UiProbe(w.ui.window()), popup.shownKey) && !dialogs->isOpen(); }));
        w.settle();
        EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live")) << "Escape closed only the popup";
        EXPECT_EQ(w.focus(), QString::fromLatin1(popup.returnsTo)) << "the focus is back where it was";
        EXPECT_TRUE(UiProbe(w.ui.window()).item(QStringLiteral("live-channel-x:4"))->hasFocus())
            << "the list's focused row is unchanged";
    }
    ASSERT_TRUE(asked && asked->isReady());
    EXPECT_FALSE(runTask(std::move(*asked)));

    // Without a popup the same keys reach the screen after the list.
    w.keys("4 2");
    EXPECT_EQ(w.text("live-channel-number-text"), isolateLtr(QStringLiteral("4 2 _")));
    w.timers.advance(2000);
    w.settle();
    EXPECT_EQ(w.player->opens.size(), 0u) << "42 names no channel";
    EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
}

// On a television the focused control hears a key before the screen's
// zapping: digits typed into the activated category filter land in it;
// elsewhere they start the number entry.
TEST(LiveTvScreenWindow, DigitsGoToTheFocusedFilterBeforeTheNumberEntry)
{
    LiveWindow w({.formFactor = FormFactor::tv, .manualTimers = true});
    w.load(seededChannels());
    w.bodyWidth(1000);
    auto *input = UiProbe(w.ui.window()).item(QStringLiteral("category-pane-filter-text-input"));
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    w.keys("Return 4 2");
    EXPECT_EQ(UiProbe(w.ui.window()).item(QStringLiteral("category-pane-filter-text"))->property("text").toString(),
              QStringLiteral("42"));
    EXPECT_FALSE(shown(UiProbe(w.ui.window()), "live-channel-number")) << "typing is never zapping";
    w.timers.advance(3000);
    w.settle();
    EXPECT_TRUE(w.player->opens.empty());

    w.keys("Back");
    UiProbe(w.ui.window()).item(QStringLiteral("live-channel-x:0"))->forceActiveFocus();
    w.settle();
    w.keys("7");
    EXPECT_EQ(w.text("live-channel-number-text"), isolateLtr(QStringLiteral("7 _")));
}

// Keys only, on a desktop as on a television and in both writing directions:
// the arrow toward the rail leaves the page for the rail, Down moves along
// it, and the arrow toward the content returns to the item focused last.
TEST(LiveTvScreenWindow, ArrowsReachTheRailAndComeBackOnDesktopAndTelevision)
{
    for (const FormFactor ff : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "ar"}) {
            SCOPED_TRACE(std::string(language) + (ff == FormFactor::tv ? " tv" : " desktop"));
            const bool rtl = QLatin1String(language) == QLatin1String("ar");
            const char *toRail = rtl ? "Right" : "Left";
            const char *toContent = rtl ? "Left" : "Right";
            const QString rail =
                ff == FormFactor::tv ? QStringLiteral("tvDestination") : QStringLiteral("desktopDestination");
            ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 1);
            LiveWindow w({.language = language, .formFactor = ff});
            w.load(seededChannels());
            w.bodyWidth(1000);
            if (ff == FormFactor::tv) {
                EXPECT_EQ(w.focus(), rail + u'1') << "the television rail takes the first focus";
                w.keys(toContent);
            }
            ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));

            // The category pane stands between the list and the rail.
            QString lastInPage;
            for (int press = 0; press < 4 && !w.focus().startsWith(rail); ++press) {
                lastInPage = w.focus();
                w.keys(toRail);
            }

            EXPECT_EQ(w.focus(), rail + u'1') << "the rail's current destination";
            w.keys("Down");
            EXPECT_EQ(w.focus(), rail + u'2');
            EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live")) << "moving along the rail only moves";
            w.keys(toContent);
            EXPECT_EQ(w.focus(), lastInPage) << "back to the item focused last";
            w.keys(toContent);
            EXPECT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));

            // A page without lists (the parental settings without a PIN):
            // its back button, its one action and the rail.
            goToLocation(w.ui.router(), QStringLiteral("/settings/parental"));
            w.settle();
            ASSERT_EQ(w.focus(), QStringLiteral("parental-setup-pin"));
            w.keys("Up");
            ASSERT_EQ(w.focus(), QStringLiteral("parental-header-back"));
            if (ff == FormFactor::tv) {
                w.keys(toRail);
                EXPECT_TRUE(w.focus().startsWith(rail));
                w.keys(toContent);
            }
            ASSERT_EQ(w.focus(), QStringLiteral("parental-header-back"));
            w.keys(toRail);
            EXPECT_EQ(w.focus(), rail + u'7') << "the destination of the page shown";
            w.keys("Up");
            EXPECT_EQ(w.focus(), rail + u'6');
            w.keys(toContent);
            EXPECT_EQ(w.focus(), QStringLiteral("parental-header-back"));
        }
    }
}

// The first sync ends on the gate page: Live TV opens with the focus in the
// channel list, on a television as on a desktop (not on the rail, where OK
// would leave Live TV), in both mirrorings; the channel list, the category
// pane and the rail are reached and left both ways.
TEST(LiveTvScreenWindow, AfterTheFirstSyncLiveTvOpensOnTheChannelList)
{
    for (const FormFactor ff : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (ff == FormFactor::tv ? " tv" : " desktop"));
            LiveWindow w(
                {.language = language, .formFactor = ff, .location = QStringLiteral("/playlists/1/first-sync")});
            ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "first-sync-background"); }));
            SectionsDao sections(*w.ui.container().read(catalogDatabaseProvider()));
            const qint64 gen = runTask(sections.beginGeneration(1, Section::live));
            runTask(sections.flipSection(1, Section::live, gen, utcFromMicros(1'765'000'000'000'000LL)));
            ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/live"; }))
                << w.ui.router().location().toStdString();
            w.load(seededChannels());
            ASSERT_TRUE(waitUntil([&] {
                w.settle();
                return w.focus() == QStringLiteral("live-channel-x:0");
            })) << w.focus().toStdString();
            test::saveScreenshot(w.ui.window(), QStringLiteral("live-after-first-sync-%1%2")
                                                    .arg(QLatin1String(language), ff == FormFactor::tv ? "-tv" : ""));
            const test::FocusWalkResult walk =
                test::walkFocus(w.ui, {.page = test::topScreen(w.ui),
                                       // One row of the list stands for the rest.
                                       .passOver = [](const QString &key) {
                                           return key.startsWith(u"live-channel-") && key != u"live-channel-x:0";
                                       }});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
        }
    }
}

// The category filter by keys, on a desktop as on a television and in both
// writing directions: on a desktop the arrow toward the rail goes from the
// channel list into the filter, where typing stays and the remote's Back
// goes back (home); on a television Select edits it, Back ends the editing
// and a second Back goes home.
TEST(LiveTvScreenWindow, BackInTheCategoryFilterEndsEditingThenGoesBack)
{
    for (const test::KeysCase &c : test::kKeysCases) {
        SCOPED_TRACE(c.trace());
        const bool tv = c.tv();
        LiveWindow w({.language = c.language, .formFactor = c.formFactor});
        w.load(seededChannels());
        w.bodyWidth(1000);
        const QString filter = QStringLiteral("category-pane-filter-text-input");
        QQuickItem *input = UiProbe(w.ui.window()).item(filter);
        ASSERT_TRUE(input);
        const auto editing = [&] {
            return UiProbe(w.ui.window())
                .item(QStringLiteral("category-pane-filter-text"))
                ->property("editing")
                .toBool();
        };
        if (tv) {
            // The rail holds the first focus; the filter is reached from the pane's rows.
            input->forceActiveFocus();
            w.settle();
            w.keys("Return");
            EXPECT_TRUE(editing());
            w.keys("Back");
            EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live"));
            EXPECT_EQ(w.focus(), filter) << "Back ends the editing";
            EXPECT_FALSE(editing());
        } else {
            ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));
            w.keys(c.toRail().toLatin1().constData());
            ASSERT_EQ(w.focus(), filter) << "the list's neighbour toward the rail";
            w.keys("a");
            EXPECT_EQ(input->property("text").toString(), QStringLiteral("a"));
            w.keys("Escape");
            EXPECT_EQ(w.ui.router().location(), QStringLiteral("/live")) << "Escape stays with the text";
        }
        w.keys("Back");
        EXPECT_TRUE(waitUntil([&] { return w.ui.router().location() == QStringLiteral("/home"); }))
            << w.ui.router().location().toStdString() << " focus " << w.focus().toStdString();
    }
}

// A language chosen while the program runs (mirrored or not) leaves the
// channel list giving its focus to a row, as a start in that language does:
// chosen on the list itself, in the settings before coming back, and in the
// settings before the live page was ever shown.
TEST(LiveTvScreenWindow, ALanguageChosenWhileRunningKeepsTheListFocusOnARow)
{
    enum class Where { onTheList, backFromSettings, firstVisit };
    for (const FormFactor ff : {FormFactor::desktop, FormFactor::tv})
        for (const char *language : {"fr", "ar"}) {
            for (const Where where : {Where::onTheList, Where::backFromSettings, Where::firstVisit}) {
                SCOPED_TRACE(std::string(language) + " case " + std::to_string(int(where)) +
                             (ff == FormFactor::tv ? " tv" : ""));
                const bool first = where == Where::firstVisit;
                LiveWindow w({.formFactor = ff,
                              .location = first ? QStringLiteral("/settings/general") : QStringLiteral("/live")});
                if (!first) {
                    w.load(seededChannels());
                    w.bodyWidth(1000);
                    if (ff == FormFactor::tv)
                        w.keys("Right"); // from the rail, which takes the television's first focus
                    ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));
                    w.keys("Down");
                    ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:1"));
                }
                if (where == Where::backFromSettings) {
                    goToLocation(w.ui.router(), QStringLiteral("/settings/general"));
                    w.settle();
                }
                if (where == Where::onTheList) {
                    w.ui.writeSetting(QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language)));
                } else {
                    // Picked by keys in the language dialog, as a user does.
                    QQuickItem *tile = UiProbe(w.ui.window()).item(QStringLiteral("settings-app-language"));
                    ASSERT_TRUE(tile);
                    tile->forceActiveFocus();
                    w.keys("Return");
                    ASSERT_TRUE(waitUntil([&] { return test::dialogShown(w.ui); }));
                    const QString wanted = QLatin1String(language) == QLatin1String("ar") ? QStringLiteral("العربية")
                                                                                          : QStringLiteral("Français");
                    for (int press = 0;
                         press < 5 && w.text((w.focus() + QStringLiteral("-label")).toLatin1()) != wanted; ++press)
                        w.keys("Down");
                    ASSERT_EQ(w.text((w.focus() + QStringLiteral("-label")).toLatin1()), wanted);
                    w.keys("Return");
                    ASSERT_TRUE(waitUntil([&] { return !test::dialogOpen(w.ui); }));
                }
                w.settle();
                const bool rtl = QLatin1String(language) == QLatin1String("ar");
                const char *toRail = rtl ? "Right" : "Left";
                const char *toContent = rtl ? "Left" : "Right";
                const QString rail =
                    ff == FormFactor::tv ? QStringLiteral("tvDestination") : QStringLiteral("desktopDestination");
                if (where != Where::onTheList) {
                    // Back to the live page by the rail's keys.
                    for (int press = 0; press < 4 && !w.focus().startsWith(rail); ++press)
                        w.keys(toRail);
                    ASSERT_TRUE(w.focus().startsWith(rail)) << w.focus().toStdString();
                    for (int press = 0; press < 8 && w.focus() != rail + u'1'; ++press)
                        w.keys("Up");
                    ASSERT_EQ(w.focus(), rail + u'1');
                    w.keys("Return");
                    ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == QStringLiteral("/live"); }));
                    w.settle();
                }
                if (first)
                    w.load(seededChannels());
                w.bodyWidth(1000);
                if (w.focus().startsWith(rail))
                    w.keys(toContent);
                QTRY_VERIFY_WITH_TIMEOUT(
                    UiProbe(w.ui.window()).find(QStringLiteral("live-channel-list")) &&
                        UiProbe(w.ui.window()).find(QStringLiteral("live-channel-list"))->mirrored == rtl,
                    5000);
                QTRY_VERIFY_WITH_TIMEOUT(w.focus().startsWith(QStringLiteral("live-channel-x:")), 5000);
                const QString row = w.focus();
                w.keys("Down");
                EXPECT_NE(w.focus(), row) << "Down moves along the list";
                EXPECT_TRUE(w.focus().startsWith(QStringLiteral("live-channel-x:"))) << w.focus().toStdString();
                // Out to the rail and back: the arrow toward the content reaches a row again.
                for (int press = 0; press < 4 && !w.focus().startsWith(rail); ++press)
                    w.keys(toRail);
                ASSERT_TRUE(w.focus().startsWith(rail)) << w.focus().toStdString();
                for (int press = 0; press < 4 && !w.focus().startsWith(QStringLiteral("live-channel-x:")); ++press)
                    w.keys(toContent);
                EXPECT_TRUE(w.focus().startsWith(QStringLiteral("live-channel-x:"))) << w.focus().toStdString();
                EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
            }
        }
}

TEST(LiveTvScreenWindow, TheRoutesRequest)
{
    {
        LiveWindow w({.location = QStringLiteral("/live?key=x%3A5&play=1")});
        w.load(seededChannels());
        ASSERT_TRUE(waitUntil([&] { return !w.player->opens.empty(); }));
        EXPECT_EQ(w.player->openedKey(0), QStringLiteral("x:5"));
        EXPECT_EQ(w.player->opens[0].presentation, PlayerPresentation::fullScreen);
    }
    {
        LiveWindow w({.location = QStringLiteral("/live?key=x%3A5&play=0")});
        w.load(seededChannels());
        ASSERT_TRUE(waitUntil([&] { return w.focus() == u"live-channel-x:5"; })) << w.focus().toStdString();
        EXPECT_TRUE(w.player->opens.empty());
    }
    {
        // A locked route category asks for the PIN; cancelled, all channels show.
        LiveWindow w({.location = QStringLiteral("/live?cat=5")});
        w.data->unlockAnswer = false;
        w.load(seededChannels(), {test::liveCategory(5, QStringLiteral("Adult"))}, seededChannels(2));
        ASSERT_TRUE(waitUntil([&] { return !w.data->unlockAsks.empty(); }));
        EXPECT_EQ(w.data->unlockAsks, std::vector<qint64>{5});
        ASSERT_TRUE(waitUntil([&] { return w.text("live-header-count-text") == u"8 channels"; }))
            << w.text("live-header-count-text").toStdString();
    }
}

// A screen kept behind another branch (a playlist made active from the
// playlists page) asks for no PIN; coming back to Live TV asks once.
TEST(LiveTvScreenWindow, AScreenBehindAnotherPageAsksForNoPin)
{
    LiveWindow w({.location = QStringLiteral("/live?cat=5")});
    w.data->unlockAnswer = false;
    w.ui.router().go(QStringLiteral("/settings"));
    w.settle();
    w.load(seededChannels(), {test::liveCategory(5, QStringLiteral("Adult"))}, seededChannels(2));
    QTest::qWait(50);
    w.settle();
    EXPECT_TRUE(w.data->unlockAsks.empty()) << "nobody asked to open it";
    w.ui.router().go(QStringLiteral("/live?cat=5"));
    ASSERT_TRUE(waitUntil([&] { return !w.data->unlockAsks.empty(); }));
    w.settle();
    EXPECT_EQ(w.data->unlockAsks, std::vector<qint64>{5});
}

// The category pane of a Live TV page covered by another page computes
// nothing while a category moves, hides or becomes locked; back on Live TV
// it shows each change.
TEST(LiveTvScreenWindow, ThePaneBehindAnotherPageWaitsAndShowsEveryChangeOnReturn)
{
    LiveWindow w;
    w.load(seededChannels());
    const std::shared_ptr<CatalogDatabase> db = w.ui.container().read(catalogDatabaseProvider());
    const auto exec = [&](const char *sql) { runTask(db->execute(QString::fromUtf8(sql))); };
    exec("INSERT OR IGNORE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) SELECT id, 'live', 1, 1 "
         "FROM playlists");
    exec("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE section = 'live'");
    exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
         "first_seen_gen, last_seen_gen, item_count) SELECT c.id, p.id, 'live', c.ext, c.name, c.ord, c.ord, 0, 1, "
         "1, 3 FROM playlists p, (SELECT 1 AS id, 'a' AS ext, 'News' AS name, 0 AS ord UNION ALL SELECT 2, 'b', "
         "'Sport', 1 UNION ALL SELECT 3, 'c', 'Music', 2 UNION ALL SELECT 4, 'd', 'XXX Adults', 3) c");
    w.settle();
    const QPointer<QQuickItem> pane = UiProbe(w.ui.window()).item(QStringLiteral("category-pane"));
    ASSERT_TRUE(pane);
    auto *model = pane->findChild<CategoryPaneModel *>(QStringLiteral("category-pane-model"));
    ASSERT_TRUE(model);
    const auto categoryWires = [&] {
        QStringList wires;
        for (const CategoryPaneEntry &e : model->entries()) {
            if (e.category)
                wires << e.selector.wire() + (e.locked ? QStringLiteral("(locked)") : QString());
        }
        return wires;
    };
    ASSERT_TRUE(waitUntil([&] { return categoryWires().size() == 4; }));
    EXPECT_EQ(categoryWires(), (QStringList{"1", "2", "3", "4"}));

    const int liveBranch = w.ui.router().currentBranch();
    w.ui.router().go(QStringLiteral("/settings"));
    w.settle();
    ASSERT_NE(w.ui.router().currentBranch(), liveBranch);
    ASSERT_TRUE(pane);
    ASSERT_FALSE(pane->isVisible());
    const int deliveries = model->rows()->deliveries();
    exec("UPDATE categories SET user_order = CASE id WHEN 1 THEN 1 WHEN 2 THEN 0 ELSE user_order END");
    exec("UPDATE categories SET hidden = 1 WHERE id = 3");
    runTask(w.ui.container().read(parentalControllerProvider())->setPin(QStringLiteral("1234")));
    w.settle();
    EXPECT_EQ(model->rows()->deliveries(), deliveries) << "the covered pane's rows stay as they were";
    EXPECT_TRUE(model->stale());

    // Back by the rail: the branch's page as it was kept.
    w.ui.router().goBranch(liveBranch);
    ASSERT_TRUE(waitUntil([&] { return pane && pane->isVisible() && !model->stale(); }));
    w.settle();
    EXPECT_EQ(categoryWires(), (QStringList{"2", "1", "4(locked)"}));
    const UiProbe probe(w.ui.window());
    const test::ProbedItem *news = probe.find(QStringLiteral("category-pane-row-1"));
    const test::ProbedItem *sport = probe.find(QStringLiteral("category-pane-row-2"));
    ASSERT_TRUE(news && sport && news->visible && sport->visible);
    EXPECT_LT(sport->rect.top(), news->rect.top()) << "the moved row is drawn in its new place";
    EXPECT_FALSE(shown(probe, "category-pane-row-3")) << "the hidden category is left out";
    EXPECT_TRUE(shown(probe, "category-pane-row-4-lock")) << "the locked category shows its lock";
    EXPECT_FALSE(shown(probe, "category-pane-row-1-lock"));
}

// Channels 0, 3, 6, … in category "a", 1, 4, … in "b", 2, 5, … in "c";
// those of the categories `without` left out.
QList<Channel> channelsInThreeCategories(int count, const QSet<QString> &without = {})
{
    static const QStringList ext = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QList<Channel> out;
    for (int i = 0; i < count; ++i) {
        if (!without.contains(ext[i % 3]))
            out.append(channelOf({i, i + 1, QStringLiteral("Channel %1").arg(i), false, false, 0, {ext[i % 3]}}));
    }
    return out;
}

// The focused channel's category hidden (or locked by the PIN) while Live
// TV is covered by another branch, or on show: the selection and the list's
// focus go to a row of the new list (the first one after the page was
// covered), never to a channel further down; with the focus on the category
// pane, the selection still leaves the gone channel, and the arrow into the
// list reaches its first row.
TEST(LiveTvScreenWindow, TheFocusedChannelsCategoryGoneMovesTheSelectionAndTheFocusToARow)
{
    enum class Where { covered, coveredFromThePane, shown };
    struct Case {
        const char *name;
        Where where;
        int focusedRow;     // before the category goes
        CategoryIdSet gone; // category ids: 1 "a", 2 "b", 3 "c"
        QSet<QString> goneExt;
        const char *selected; // the channel selected afterwards, focused too unless from the pane
    };
    const std::vector<Case> cases = {
        {"covered, the first row's category", Where::covered, 0, {1}, {QStringLiteral("a")}, "x:1"},
        {"covered, a lower row's category", Where::covered, 5, {3}, {QStringLiteral("c")}, "x:0"},
        {"covered, two categories at once",
         Where::covered,
         3,
         {1, 2},
         {QStringLiteral("a"), QStringLiteral("b")},
         "x:2"},
        {"covered, the focus on the pane", Where::coveredFromThePane, 2, {3}, {QStringLiteral("c")}, "x:0"},
        {"shown, the first row's category", Where::shown, 0, {1}, {QStringLiteral("a")}, "x:1"},
        {"shown, a lower row's category", Where::shown, 5, {3}, {QStringLiteral("c")}, "x:0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiveWindow w;
        w.load(channelsInThreeCategories(30),
               {test::liveCategory(1, QStringLiteral("a")), test::liveCategory(2, QStringLiteral("b")),
                test::liveCategory(3, QStringLiteral("c"))});
        w.bodyWidth(1000);
        ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:0"));
        for (int i = 0; i < c.focusedRow; ++i)
            w.keys("Down");
        ASSERT_EQ(w.focus(), QStringLiteral("live-channel-x:%1").arg(c.focusedRow));
        auto *screen = UiProbe(w.ui.window()).item(QStringLiteral("live-screen"));
        ASSERT_TRUE(screen);
        const QPointer<LiveTvScreenState> state = screen->property("screen").value<LiveTvScreenState *>();
        ASSERT_TRUE(state);
        ASSERT_EQ(state->selectedKey(), QStringLiteral("x:%1").arg(c.focusedRow));
        QString paneFocus;
        if (c.where == Where::coveredFromThePane) {
            w.keys("Left");
            paneFocus = w.focus();
            ASSERT_TRUE(paneFocus.startsWith(QStringLiteral("category-pane-"))) << paneFocus.toStdString();
        }

        const int liveBranch = w.ui.router().currentBranch();
        if (c.where != Where::shown) {
            w.ui.router().go(QStringLiteral("/settings"));
            w.settle();
            ASSERT_NE(w.ui.router().currentBranch(), liveBranch);
        }
        const int watches = w.data->allChannels.count();
        w.data->excluded.last().push(c.gone);
        ASSERT_TRUE(waitUntil([&] { return w.data->allChannels.count() > watches; }));
        w.data->allChannels.last().push(test::rowsOf(channelsInThreeCategories(30, c.goneExt)));
        w.settle();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->selectedKey().toStdString(), c.selected) << "the selection leaves the gone channel at once";
        if (c.where != Where::shown) {
            w.ui.router().goBranch(liveBranch);
            w.settle();
        }

        const std::string row = "live-channel-" + std::string(c.selected);
        if (c.where == Where::coveredFromThePane) {
            EXPECT_EQ(w.focus(), paneFocus);
            w.keys("Right");
        }
        // The focus settles on a row of the new list in the frames after it
        // lands (a gone row may still hold it for one of them).
        QTRY_VERIFY_WITH_TIMEOUT(w.focus().toStdString() == row, 5000);
        EXPECT_EQ(w.focus().toStdString(), row);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->selectedKey().toStdString(), c.selected);
        EXPECT_EQ(w.text("live-preview-name").toStdString(), "Channel " + std::string(c.selected).substr(2));
        // Down moves from it to the next row of the list.
        w.keys("Down");
        EXPECT_TRUE(w.focus().startsWith(QStringLiteral("live-channel-x:"))) << w.focus().toStdString();
        EXPECT_NE(w.focus().toStdString(), row);
    }
}

TEST(LiveTvScreenWindow, Tiles)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        LiveWindow w({.language = language});
        w.load(seededChannels());
        // Channel 0 airs from half an hour ago, channel 4 from now.
        ASSERT_TRUE(waitUntil([&] { return w.guide->windows.count() > 0; }));
        const Programme half({.startUtc = kNow - 30min, .stopUtc = kNow + 30min, .title = QStringLiteral("Journal")});
        const Programme starting({.startUtc = kNow, .stopUtc = kNow + 1h, .title = QStringLiteral("Film")});
        w.guide->windows.last().push({{QStringLiteral("x:0"), NowNext{half, std::nullopt}},
                                      {QStringLiteral("x:4"), NowNext{starting, std::nullopt}}});
        w.settle();
        w.bodyWidth(1000);
        UiProbe probe(w.ui.window());
        EXPECT_TRUE(w.text("live-channel-x:0-number-text").contains(isolateLtr(QStringLiteral("12,345"))))
            << w.text("live-channel-x:0-number-text").toStdString();
        const bool ar = QString::fromLatin1(language) == u"ar";
        EXPECT_EQ(w.text("live-channel-x:0-badge-catchup-label"),
                  ar ? QStringLiteral("يوم واحد") : QStringLiteral("1 day"));
        EXPECT_EQ(w.text("live-channel-x:3-badge-catchup-label"),
                  ar ? QStringLiteral("يومان") : QStringLiteral("2 days"));
        // A DRM radio with catch-up: catch-up, DRM, radio, in the reading order.
        const auto *c = probe.find(QStringLiteral("live-channel-x:3-badge-catchup"));
        const auto *d = probe.find(QStringLiteral("live-channel-x:3-badge-drm"));
        const auto *r = probe.find(QStringLiteral("live-channel-x:3-badge-radio"));
        ASSERT_TRUE(c && d && r);
        EXPECT_TRUE(c->visible && d->visible && r->visible);
        if (ar) {
            EXPECT_GT(c->rect.left(), d->rect.left());
            EXPECT_GT(d->rect.left(), r->rect.left());
        } else {
            EXPECT_LT(c->rect.left(), d->rect.left());
            EXPECT_LT(d->rect.left(), r->rect.left());
        }
        EXPECT_FALSE(shown(probe, "live-channel-x:1-badge-catchup"));
        EXPECT_FALSE(shown(probe, "live-channel-x:4-badge-catchup"));
        // Half of 20:00-21:00 at 20:30; none at the start.
        const auto *progress = probe.find(QStringLiteral("live-channel-x:0-progress"));
        ASSERT_TRUE(progress && progress->visible);
        QQuickItem *strip = probe.item(QStringLiteral("live-channel-x:0-progress"));
        EXPECT_DOUBLE_EQ(strip->property("filled").toDouble(), 0.5);
        EXPECT_TRUE(shown(probe, "live-channel-x:0-now"));
        EXPECT_TRUE(shown(probe, "live-channel-x:4-now"));
        EXPECT_FALSE(shown(probe, "live-channel-x:4-progress"));
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
    }
}

// The 24-hour clock switched while Live TV is open (from the settings, as a
// user does in another tab) reaches its rows and its preview at once, and
// back again.
TEST(LiveTvScreenWindow, TheClockSettingReachesAnOpenLiveTvAtOnce)
{
    // (French writes its times in 24 hours either way.)
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        LiveWindow w({.language = language});
        w.load(seededChannels());
        ASSERT_TRUE(waitUntil([&] { return w.guide->windows.count() > 0; }));
        const UtcTime start = kNow - 30min;
        const Programme half({.startUtc = start, .stopUtc = kNow + 30min, .title = QStringLiteral("Journal")});
        w.guide->windows.last().push({{QStringLiteral("x:0"), NowNext{half, std::nullopt}}});
        w.settle();
        const QString lang = QString::fromLatin1(language);
        const QString h24 = programmeStartText(start, true, lang);
        const QString h12 = programmeStartText(start, false, lang);
        ASSERT_NE(h24, h12);
        ASSERT_TRUE(waitUntil([&] { return w.text("live-channel-x:0-now-start") == h24; }))
            << w.text("live-channel-x:0-now-start").toStdString();
        w.ui.writeSetting(QStringLiteral("clock24h"), QStringLiteral("false"));
        w.settle();
        EXPECT_TRUE(waitUntil([&] { return w.text("live-channel-x:0-now-start") == h12; }))
            << w.text("live-channel-x:0-now-start").toStdString() << " is not " << h12.toStdString();
        test::saveScreenshot(w.ui.window(), QStringLiteral("live-tv-clock-12h-%1").arg(lang));
        w.ui.writeSetting(QStringLiteral("clock24h"), QStringLiteral("true"));
        w.settle();
        EXPECT_TRUE(waitUntil([&] { return w.text("live-channel-x:0-now-start") == h24; }))
            << w.text("live-channel-x:0-now-start").toStdString();
        EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
    }
}

// `inner` lies within `outer` (window coordinates, half a pixel of slack).
::testing::AssertionResult within(const QRectF &inner, const QRectF &outer)
{
    if (inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5 &&
        inner.top() >= outer.top() - 0.5 && inner.bottom() <= outer.bottom() + 0.5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << inner.x() << ", " << inner.y() << ", " << inner.width() << " x "
                                         << inner.height() << ") is not within (" << outer.x() << ", " << outer.y()
                                         << ", " << outer.width() << " x " << outer.height() << ")";
}

// The row's frame less its 8 inside at the sides: where its content goes.
QRectF rowContent(const UiProbe &probe, const QString &row)
{
    const auto *item = probe.find(row);
    return item ? item->rect.adjusted(8, 0, -8, 0) : QRectF();
}

TEST(LiveTvScreenWindow, RowsKeepTheirBadgesAndLinesInsideInEveryLanguage)
{
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        const bool ar = QString::fromLatin1(language) == u"ar";
        LiveWindow w({.language = language});
        w.load(seededChannels());
        for (const int width : {863, 864, 2000}) {
            SCOPED_TRACE(width);
            w.bodyWidth(width);
            // The focused first row reads its programme from the loader.
            ASSERT_TRUE(waitUntil([&] {
                const UiProbe p(w.ui.window());
                return shown(p, "live-channel-x:0-now") && shown(p, "live-channel-x:0-progress");
            })) << test::dump(UiProbe(w.ui.window())).toStdString();
            UiProbe probe(w.ui.window());
            ASSERT_EQ(probe.focusKey(), QStringLiteral("live-channel-x:0"));

            // The DRM radio with catch-up: its three badges shrink together,
            // in the reading order, side by side within the row.
            const QString row = QStringLiteral("live-channel-x:3");
            const QRectF content = rowContent(probe, row);
            std::vector<QRectF> badges;
            for (const char *name : {"catchup", "drm", "radio"}) {
                const QString key = row + QStringLiteral("-badge-") + QString::fromLatin1(name);
                const auto *badge = probe.find(key);
                ASSERT_TRUE(badge && badge->visible) << name;
                EXPECT_TRUE(within(badge->rect, content)) << name;
                const auto *label = probe.find(key + QStringLiteral("-label"));
                if (label && label->visible) {
                    EXPECT_TRUE(within(label->rect, badge->rect)) << name << " label";
                }
                badges.push_back(badge->rect);
            }
            for (size_t i = 1; i < badges.size(); ++i) {
                if (ar) {
                    EXPECT_LE(badges[i].right(), badges[i - 1].left() + 0.5) << i;
                } else {
                    EXPECT_GE(badges[i].left(), badges[i - 1].right() - 0.5) << i;
                }
            }

            // The focused row keeps its lines inside it.
            const QRectF focused = rowContent(probe, QStringLiteral("live-channel-x:0"));
            for (const char *part : {"-name", "-now", "-progress", "-badge-catchup"}) {
                const auto *item = probe.find(QStringLiteral("live-channel-x:0") + QString::fromLatin1(part));
                ASSERT_TRUE(item && item->visible) << part;
                EXPECT_TRUE(within(item->rect, focused)) << part;
            }
            // Its programme's title reads from the start edge, also in Arabic.
            QQuickItem *nowTitle = probe.item(QStringLiteral("live-channel-x:0-now-title"));
            ASSERT_TRUE(nowTitle);
            EXPECT_EQ(nowTitle->property("effectiveHorizontalAlignment").toInt(),
                      int(ar ? Qt::AlignRight : Qt::AlignLeft));
            if (width == 863) {
                // So does the preview card's, right after its label.
                QQuickItem *cardTitle = probe.item(QStringLiteral("live-preview-card-now-title"));
                ASSERT_TRUE(cardTitle);
                EXPECT_EQ(cardTitle->property("effectiveHorizontalAlignment").toInt(),
                          int(ar ? Qt::AlignRight : Qt::AlignLeft));
            }
            // Grown, it stays within the list that clips it.
            const auto *list = probe.find(QStringLiteral("live-channel-list"));
            ASSERT_TRUE(list);
            EXPECT_TRUE(within(probe.find(QStringLiteral("live-channel-x:0"))->rect.adjusted(-3, 0, 3, 0), list->rect));
        }
    }
}

TEST(LiveTvScreenWindow, TheHeaderNamesTheSectionAboveTheWideBody)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool ar = QString::fromLatin1(language) == u"ar";
        LiveWindow w({.language = language});
        w.load(seededChannels());
        w.bodyWidth(863);
        {
            // Over the medium body the count stands alone, 8 after the title.
            UiProbe probe(w.ui.window());
            EXPECT_FALSE(shown(probe, "live-header-section"));
            const auto *title = probe.find(QStringLiteral("live-header-title"));
            const auto *count = probe.find(QStringLiteral("live-header-count"));
            ASSERT_TRUE(title && count && count->visible);
            if (ar) {
                EXPECT_LE(count->rect.right(), title->rect.left() - 8 + 0.5);
            } else {
                EXPECT_GE(count->rect.left(), title->rect.right() + 8 - 0.5);
            }
        }
        for (const int width : {864, 2000}) {
            SCOPED_TRACE(width);
            w.bodyWidth(width);
            UiProbe probe(w.ui.window());
            const auto *section = probe.find(QStringLiteral("live-header-section"));
            ASSERT_TRUE(section && section->visible) << test::dump(probe).toStdString();
            EXPECT_EQ(section->text.value_or(QString()), ar ? QStringLiteral("الكل") : QStringLiteral("All"));
            const auto *title = probe.find(QStringLiteral("live-header-title"));
            const auto *count = probe.find(QStringLiteral("live-header-count"));
            const auto *guide = probe.find(QStringLiteral("liveHeaderFullGuide"));
            ASSERT_TRUE(title && count && guide && count->visible);
            // Title, 16, section, 8, count, then the actions, in the reading order.
            if (ar) {
                EXPECT_LE(section->rect.right(), title->rect.left() - 16 + 0.5);
                EXPECT_LE(count->rect.right(), section->rect.left() - 8 + 0.5);
                EXPECT_GE(count->rect.left(), guide->rect.right());
            } else {
                EXPECT_GE(section->rect.left(), title->rect.right() + 16 - 0.5);
                EXPECT_GE(count->rect.left(), section->rect.right() + 8 - 0.5);
                EXPECT_LE(count->rect.right(), guide->rect.left());
            }
        }
    }
}

TEST(LiveTvScreenWindow, NoActivePlaylistOffersToAddOneOnEveryFormFactor)
{
    for (const FormFactor ff : {FormFactor::desktop, FormFactor::tv, FormFactor::phone}) {
        SCOPED_TRACE(int(ff));
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 1);
        LiveWindow w({.formFactor = ff, .withPlaylist = false});
        ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "live-no-playlist"); }));
        if (ff == FormFactor::tv) {
            // The rail has the first focus; the page keeps its own for the hand-over.
            EXPECT_EQ(w.focus(), QStringLiteral("tvDestination1"));
            w.keys("Right");
        }
        EXPECT_EQ(w.focus(), QStringLiteral("live-no-playlist-action"));
        w.keys("Return");
        ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/playlists"; }))
            << w.ui.router().location().toStdString();
    }
}

TEST(LiveTvScreenWindow, Screenshots)
{
    QStringList shots;
    auto shot = [&](LiveWindow &w, const QString &name) {
        UiProbe probe(w.ui.window());
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << name.toStdString();
        const QString path = test::saveScreenshot(w.ui.window(), name);
        EXPECT_FALSE(path.isEmpty());
        shots << path;
    };
    for (const char *language : {"en", "fr", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        for (const int width : {863, 864, 2000}) {
            LiveWindow w({.language = language});
            w.load(seededChannels());
            w.bodyWidth(width);
            // The focused row's programme, read 300 ms after the focus rests.
            EXPECT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "live-channel-x:0-progress"); }));
            w.settle();
            shot(w, QStringLiteral("live-%1-%2").arg(width).arg(lang));
            if (width == 864) {
                w.keys("Return");
                shot(w, QStringLiteral("live-playing-%1").arg(lang));
            }
        }
        for (const FormFactor ff : {FormFactor::tv, FormFactor::phone}) {
            LiveWindow w({.language = language, .formFactor = ff});
            w.load(seededChannels());
            if (ff == FormFactor::tv) {
                // The rail takes the first focus; the arrow toward the page enters the list.
                w.keys(lang == u"ar" ? "Left" : "Right");
                EXPECT_TRUE(waitUntil([&] { return shown(UiProbe(w.ui.window()), "live-channel-x:0-progress"); }));
                w.settle();
            }
            shot(w, QStringLiteral("live-%1-%2").arg(ff == FormFactor::tv ? u"tv" : u"phone").arg(lang));
        }
        {
            LiveWindow w({.language = language});
            shot(w, QStringLiteral("live-loading-%1").arg(lang));
            ASSERT_TRUE(waitUntil([&] { return w.data->excluded.count() > 0; }));
            w.data->excluded.last().fail();
            w.settle();
            shot(w, QStringLiteral("live-error-%1").arg(lang));
        }
        {
            LiveWindow w({.language = language});
            w.load({});
            shot(w, QStringLiteral("live-empty-%1").arg(lang));
        }
        {
            LiveWindow w({.language = language, .withPlaylist = false});
            shot(w, QStringLiteral("live-no-playlist-%1").arg(lang));
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("live-sheet"), 4).isEmpty());
}

} // namespace
} // namespace torvel
