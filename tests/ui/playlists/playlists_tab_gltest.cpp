// The playlists tab in a real window over a real catalog file: the loading,
// failed and empty states, five cards (active, syncing with its bar, a
// refused login, an expired account, a pending notice) at 599, 600 and 1280
// wide, progress published by hand ("Not downloaded yet" while queued,
// "Syncing…" without a bar before a fraction, "Updated just now" after the
// flip), equal sorts by id, a rename written elsewhere with the focus kept,
// a late dismissal that keeps the newer notice, and 1,234 playlists whose
// last card Down reaches; in English, French and Arabic, and on a television.

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "sources/all_playlists.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/playlists/playlists_page.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::KeyScript;
using test::must;
using test::runTask;
using test::UiHarness;
using test::UiProbe;

const UtcMicros kTabNow = utcFromMicros(1'765'000'000'000'000LL);

Playlist seeded(const QString &name, PlaylistKind kind, qint64 sort = 0)
{
    static int serial = 0;
    Playlist p;
    p.uid = QStringLiteral("0b7c4d2e-0000-4000-8000-%1").arg(++serial, 12, 10, QLatin1Char('0'));
    p.kind = kind;
    p.name = name;
    p.sort = sort;
    if (kind == PlaylistKind::xtream) {
        p.baseUrl = QStringLiteral("http://panel.example.com:8080");
        p.username = QStringLiteral("viewer");
    } else if (kind == PlaylistKind::m3uUrl) {
        p.m3uUrl = QStringLiteral("https://lists.example/get.php?username=u&password=p");
    } else {
        p.m3uFilePath = QStringLiteral("/home/viewer/tv.m3u");
    }
    return p;
}

// The tab over a seeded file, with the progress feeds of playlists 1..6 and
// the notice store in the test's hands.
struct Tab {
    std::map<qint64, std::shared_ptr<SyncProgressFeed>> feeds;
    std::shared_ptr<SyncNoticeStore> notices = std::make_shared<SyncNoticeStore>();
    std::shared_ptr<std::vector<qint64>> activated = std::make_shared<std::vector<qint64>>();
    std::unique_ptr<UiHarness> ui;

    explicit Tab(const char *language = "en", int width = 1280, FormFactor form = FormFactor::desktop,
                 std::vector<ProviderOverride> extra = {})
    {
        std::vector<ProviderOverride> overrides{syncNoticeStoreProvider().overrideWithValue(notices)};
        for (qint64 id = 1; id <= 6; ++id) {
            feeds[id] = std::make_shared<SyncProgressFeed>(id);
            overrides.push_back(syncProgressProvider(id).overrideWithValue(feeds[id]));
        }
        auto action = std::make_shared<PlaylistCardAction>();
        action->run = [log = activated](const Playlist &p, bool) { log->push_back(p.id); };
        overrides.push_back(playlistCardActionProvider().overrideWithValue(action));
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        ui = std::make_unique<UiHarness>(
            test::UiHarnessOptions{.formFactor = form,
                                   .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)}},
                                   .now = kTabNow,
                                   .location = QStringLiteral("/playlists"),
                                   .overrides = std::move(overrides)});
        ui->window()->resize(width, 800);
        settle();
    }
    CatalogDatabase &db() const { return *ui->container().read(catalogDatabaseProvider()); }
    qint64 add(const Playlist &p)
    {
        PlaylistsDao dao(db());
        return runTask(dao.insertPlaylist(p));
    }
    void flipLive(qint64 id, UtcMicros at)
    {
        SectionsDao sections(db());
        runTask(sections.ensureSections(id));
        const qint64 gen = runTask(sections.beginGeneration(id, Section::live));
        runTask(sections.flipSection(id, Section::live, gen, at));
    }
    void publish(qint64 id, SyncPhase phase, std::optional<double> fraction = std::nullopt)
    {
        feeds.at(id)->publish({.playlistId = id, .phase = phase, .fraction = fraction});
        settle();
    }
    void settle() { ui->settleWatches(); }
    QString text(const QString &key) const
    {
        UiProbe probe(ui->window());
        const auto *item = probe.find(key);
        return item && item->text ? *item->text : QString();
    }
    QString focus() const { return UiProbe(ui->window()).focusKey(); }
    void keys(const char *script)
    {
        KeyScript(ui->window()).send(QString::fromLatin1(script));
        settle();
    }
    QString shot(const QString &name) const { return test::saveScreenshot(ui->window(), name); }
};

// The tab's list of rows, through the page's controller.
PlaylistCardsModel *cardsOf(const Tab &tab)
{
    QQuickItem *page = UiProbe(tab.ui->window()).item(QStringLiteral("playlists-page"));
    auto *ctl = page ? qobject_cast<PlaylistsPage *>(page->property("tab").value<QObject *>()) : nullptr;
    return ctl ? qobject_cast<PlaylistCardsModel *>(ctl->cards()) : nullptr;
}

AccountInfo accountWith(const char *status, UtcMicros expires)
{
    AccountInfo a;
    a.status = QString::fromLatin1(status);
    a.expDate = expires;
    return a;
}

// The five cards of the screenshots: 1 active and up to date, 2 syncing at
// 42 %, 3 refused, 4 expired, 5 with a pending notice.
void seedFive(Tab &tab)
{
    tab.add(seeded(QStringLiteral("Harbor TV"), PlaylistKind::xtream, 0));
    tab.add(seeded(QStringLiteral("Lisbon lists"), PlaylistKind::m3uUrl, 1));
    Playlist refused = seeded(QStringLiteral("Old panel"), PlaylistKind::xtream, 2);
    refused.authBlocked = true;
    refused.account = accountWith("Expired", kTabNow - 24h);
    tab.add(refused);
    Playlist expired = seeded(QStringLiteral("القمر"), PlaylistKind::xtream, 3);
    expired.account = accountWith("Active", kTabNow - 1h);
    tab.add(expired);
    tab.add(seeded(QStringLiteral("Kitchen file"), PlaylistKind::m3uFile, 4));
    PlaylistsDao dao(tab.db());
    runTask(dao.setActivePlaylist(1));
    tab.flipLive(1, kTabNow - 3h);
    tab.flipLive(5, kTabNow - 2 * 24h);
    tab.notices->post(5, {QStringLiteral("News"), QStringLiteral("Kids")});
    tab.settle();
    tab.publish(2, SyncPhase::running, 0.42);
}

TEST(PlaylistsTabScreen, LoadingFailedAndEmptyStates)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        {
            // The skeleton, as the tab shows it while its list loads.
            Tab tab(language);
            auto sample =
                test::mountInTopPage(*tab.ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/playlists/SkeletonSample.qml"));
            ASSERT_TRUE(sample);
            tab.settle();
            UiProbe probe(tab.ui->window());
            EXPECT_EQ(must(probe, "playlists-loading-card-2").rect.height(), 112);
            EXPECT_NEAR(must(probe, "playlists-loading-card-1").rect.top() -
                            must(probe, "playlists-loading-card-0").rect.bottom(),
                        16, 0.5);
            shots << tab.shot(QStringLiteral("playlists-loading-%1").arg(QLatin1String(language)));
        }
        {
            // A failed watch: the error; Retry loads the list again.
            Tab tab(language);
            tab.add(seeded(QStringLiteral("Harbor TV"), PlaylistKind::xtream));
            tab.settle();
            runTask(tab.db().execute(QStringLiteral("ALTER TABLE playlists RENAME TO playlists_gone")));
            tab.db().notifyTableUpdates({TableUpdate{TableId::playlists}});
            ASSERT_TRUE(test::waitUntil([&] { return test::shown(UiProbe(tab.ui->window()), "playlists-error"); }));
            tab.settle();
            EXPECT_FALSE(test::shown(UiProbe(tab.ui->window()), "playlist-card-1"));
            shots << tab.shot(QStringLiteral("playlists-error-%1").arg(QLatin1String(language)));
            runTask(tab.db().execute(QStringLiteral("ALTER TABLE playlists_gone RENAME TO playlists")));
            tab.keys("Down");
            EXPECT_EQ(tab.focus(), QStringLiteral("playlists-error-action"));
            tab.keys("Return");
            ASSERT_TRUE(test::waitUntil([&] { return test::shown(UiProbe(tab.ui->window()), "playlist-card-1"); }));
        }
        Tab tab(language);
        UiProbe empty(tab.ui->window());
        ASSERT_TRUE(test::shown(empty, "playlists-empty")) << test::dump(empty).toStdString();
        EXPECT_FALSE(test::shown(empty, "playlists-add")) << "the header waits for a first playlist";
        EXPECT_FALSE(empty.focusKey().startsWith(QStringLiteral("playlists-empty")))
            << "nothing takes the focus on entry";
        shots << tab.shot(QStringLiteral("playlists-empty-%1").arg(QLatin1String(language)));
        if (QLatin1String(language) == QLatin1String("en")) {
            EXPECT_EQ(tab.text(QStringLiteral("playlists-empty-title")), QStringLiteral("No playlists yet"));
            tab.keys("Down");
            tab.keys("Return");
            EXPECT_EQ(tab.ui->router().location(), QStringLiteral("/playlists/add"));
        }
        EXPECT_TRUE(tab.ui->warnings().isEmpty()) << tab.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlists-states-sheet"), 3).isEmpty());
}

TEST(PlaylistsTabScreen, FiveCardsAtThreeWidthsInEveryLanguage)
{
    QStringList shots;
    const struct {
        const char *language;
        FormFactor form;
        const char *suffix;
    } runs[] = {{"en", FormFactor::desktop, ""},
                {"fr", FormFactor::desktop, ""},
                {"ar", FormFactor::desktop, ""},
                {"en", FormFactor::tv, "-tv"}};
    for (const auto &run : runs) {
        // Widths of the page beside the rail (88 wide below a window of 1100).
        for (const int width : {599, 600, 1280}) {
            if (run.form == FormFactor::tv && width != 1280)
                continue;
            SCOPED_TRACE(std::string(run.language) + run.suffix + " " + std::to_string(width));
            Tab tab(run.language, width == 1280 ? 1280 : width + 88, run.form);
            seedFive(tab);
            UiProbe probe(tab.ui->window());
            if (width != 1280) {
                ASSERT_EQ(must(probe, "playlists-page").rect.width(), width);
            }
            for (const char *key : {"playlist-card-1", "playlist-card-2", "playlist-card-3", "playlist-card-4",
                                    "playlist-card-5", "playlists-notice-5", "playlists-add", "playlists-count"})
                EXPECT_TRUE(test::shown(probe, key)) << key << "\n" << test::dump(probe).toStdString();
            EXPECT_TRUE(test::shown(probe, "playlist-card-1-active"));
            EXPECT_FALSE(test::shown(probe, "playlist-card-2-active"));
            EXPECT_FALSE(test::shown(probe, "playlist-card-5-host")) << "a file has no server";
            EXPECT_TRUE(test::shown(probe, "playlist-card-2-sync-bar"));
            const QRectF add = must(probe, "playlists-add").rect;
            const QRectF title = must(probe, "playlists-title").rect;
            const QRectF card = must(probe, "playlist-card-1").rect;
            if (width >= 600)
                EXPECT_LT(add.bottom(), title.bottom() + 40) << "beside the texts";
            else
                EXPECT_NEAR(add.width(), card.width(), 1) << "under the texts, as wide as the page";
            const bool mirrored = QLatin1String(run.language) == QLatin1String("ar");
            const QRectF badge = must(probe, "playlist-card-1-badge").rect;
            if (mirrored)
                EXPECT_GT(badge.left(), card.center().x()) << "the badge at the start side";
            else
                EXPECT_LT(badge.right(), card.center().x());
            // The notice stands above its card, 12 before it.
            const QRectF notice = must(probe, "playlists-notice-5-notice").rect;
            const QRectF fifth = must(probe, "playlist-card-5-surface").rect;
            EXPECT_NEAR(fifth.top() - notice.bottom(), 12, 1);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << tab.shot(QStringLiteral("playlists-%1-%2%3")
                                  .arg(width)
                                  .arg(QLatin1String(run.language), QLatin1String(run.suffix)));
            EXPECT_TRUE(tab.ui->warnings().isEmpty()) << tab.ui->warnings().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlists-sheet"), 3).isEmpty());
}

TEST(PlaylistsTabScreen, TheCardsFollowProgressFlipsRenamesAndNotices)
{
    Tab tab;
    seedFive(tab);
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-1-sync-text")), QStringLiteral("Updated 3 h ago"));
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-2-sync-percent")), QStringLiteral("\u206642%\u2069"));
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-3-problem-label")), QStringLiteral("Login refused"));
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-4-problem-label")), QStringLiteral("Account expired"));
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-1-host")), QStringLiteral("\u2066panel.example.com:8080\u2069"));
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-2-host")), QStringLiteral("\u2066lists.example\u2069"));
    EXPECT_EQ(tab.text(QStringLiteral("playlists-count-label")), QStringLiteral("\u20665\u2069"));

    // Playlist 3's first sync: queued, then running without a fraction.
    tab.publish(3, SyncPhase::queued);
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-3-sync-text")), QStringLiteral("Not downloaded yet"));
    tab.publish(3, SyncPhase::running);
    UiProbe running(tab.ui->window());
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-3-sync-text")), QStringLiteral("Syncing…"));
    EXPECT_FALSE(test::shown(running, "playlist-card-3-sync-percent"));
    EXPECT_FALSE(test::shown(running, "playlist-card-3-sync-bar"));

    // Focus on card 3 and keep it through ticks, the flip and a rename
    // written elsewhere.
    QQuickItem *third = running.item(QStringLiteral("playlist-card-3"));
    ASSERT_TRUE(third);
    third->forceActiveFocus();
    tab.settle();
    auto *model = cardsOf(tab);
    ASSERT_TRUE(model);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    tab.publish(3, SyncPhase::running, 0.5);
    tab.flipLive(3, kTabNow);
    tab.publish(3, SyncPhase::done, 1.0);
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-3-sync-text")), QStringLiteral("Updated just now"));
    PlaylistsDao dao(tab.db());
    Playlist renamed = *runTask(dao.getPlaylist(3));
    renamed.name = QStringLiteral("New panel");
    runTask(dao.updatePlaylist(renamed));
    tab.settle();
    EXPECT_EQ(tab.text(QStringLiteral("playlist-card-3-name")), QStringLiteral("\u200ENew panel"));
    EXPECT_EQ(tab.focus(), QStringLiteral("playlist-card-3"));
    EXPECT_EQ(resets.count(), 0) << "ticks, flips and renames change rows in place";

    // A late dismissal of the older notice keeps the newer one.
    const qint64 older = tab.notices->notice(5)->sequence;
    tab.notices->post(5, {QStringLiteral("Sport")});
    tab.settle();
    tab.notices->dismiss(5, older);
    tab.settle();
    EXPECT_EQ(tab.text(QStringLiteral("removed-categories-text")).contains(QStringLiteral("Sport")), true);
    // Dismissing from the screen: Up from card 5 reaches its notice.
    UiProbe before(tab.ui->window());
    before.item(QStringLiteral("playlist-card-5"))->forceActiveFocus();
    tab.settle();
    tab.keys("Up");
    EXPECT_EQ(tab.focus(), QStringLiteral("playlists-notice-5"));
    tab.keys("Return");
    EXPECT_FALSE(tab.notices->notice(5));
    EXPECT_EQ(tab.focus(), QStringLiteral("playlist-card-5")) << "the focus goes on to the notice's card";
    ASSERT_TRUE(cardsOf(tab));
    for (const PlaylistCardView &row : cardsOf(tab)->rows())
        EXPECT_FALSE(row.notice) << "the notice's row went";

    // Activating a card runs the card action with its playlist.
    UiProbe after(tab.ui->window());
    after.item(QStringLiteral("playlist-card-4"))->forceActiveFocus();
    tab.settle();
    tab.keys("Return");
    EXPECT_EQ(*tab.activated, std::vector<qint64>{4});

    // The focused card survives a page pushed from it and a branch switch.
    tab.ui->router().pushLocation(accountLocation(4));
    tab.settle();
    ASSERT_TRUE(tab.ui->router().canPop());
    tab.ui->router().pop();
    tab.settle();
    EXPECT_EQ(tab.focus(), QStringLiteral("playlist-card-4"));
    // Home and back by the rail; the arrow from the rail returns to the card.
    for (const char *destination : {"desktopDestination0", "desktopDestination6"}) {
        QQuickItem *entry = UiProbe(tab.ui->window()).item(QString::fromLatin1(destination));
        ASSERT_TRUE(entry) << destination;
        entry->forceActiveFocus();
        tab.settle();
        tab.keys("Return");
    }
    EXPECT_EQ(tab.ui->router().location(), QStringLiteral("/playlists"));
    tab.keys("Right");
    EXPECT_EQ(tab.focus(), QStringLiteral("playlist-card-4"));
    EXPECT_TRUE(tab.ui->warnings().isEmpty()) << tab.ui->warnings().join('\n').toStdString();
}

TEST(PlaylistsTabScreen, EqualSortsGoByIdAndDownReachesTheLastOfManyCards)
{
    Tab tab;
    tab.db();
    const int kCount = 1234;
    auto &db = tab.db();
    runTask(db.run([](SqlConnection &c) {
        c.transaction([&](SqlConnection &t) {
            for (int i = 0; i < kCount; ++i)
                PlaylistsDao::insertPlaylist(
                    t, seeded(QStringLiteral("Playlist %1").arg(i + 1), PlaylistKind::m3uUrl, i < 3 ? 5 : 10 + i));
            return 0;
        });
        return 0;
    }));
    tab.settle();
    // The watch's new rows reach the model when the reader has read them.
    auto *model = cardsOf(tab);
    ASSERT_TRUE(model);
    test::waitUntil([&] { return model->count() == kCount; });
    ASSERT_EQ(model->count(), kCount);
    tab.settle();
    EXPECT_EQ(tab.text(QStringLiteral("playlists-count-label")), QStringLiteral("\u20661,234\u2069"));
    // Three playlists of sort 5: by id.
    EXPECT_EQ(model->rows()[0].playlistId, 1);
    EXPECT_EQ(model->rows()[1].playlistId, 2);
    EXPECT_EQ(model->rows()[2].playlistId, 3);

    // The list builds its first cards once it has laid out the new rows.
    QQuickItem *first = nullptr;
    test::waitUntil([&] {
        first = UiProbe(tab.ui->window()).item(QStringLiteral("playlist-card-1"));
        return first != nullptr;
    });
    ASSERT_TRUE(first) << test::dump(UiProbe(tab.ui->window())).toStdString().substr(0, 4000);
    first->forceActiveFocus();
    tab.settle();
    // Down after Down, a frame drawn every few presses (a press that
    // meets a card not built yet moves on once it is: at most twice the
    // cards in all).
    // Scrolls then jump to the focused card: no animation to wait for.
    tab.ui->writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    tab.settle();
    KeyScript keys(tab.ui->window());
    for (int presses = 0; presses < 2 * kCount && tab.focus() != playlistCardKey(kCount); ++presses) {
        keys.send(QStringLiteral("Down"));
        if (presses % 8 == 0)
            tab.ui->settle();
    }
    tab.settle();
    EXPECT_EQ(tab.focus(), playlistCardKey(kCount));
    // On a loaded machine the list may still be laying out the cards it
    // just built; the card has to end in view, whenever that is.
    const QByteArray lastKey = playlistCardKey(kCount).toUtf8();
    const auto lastBottom = [&] { return must(UiProbe(tab.ui->window()), lastKey.constData()).rect.bottom(); };
    test::waitUntil([&] { return lastBottom() <= tab.ui->window()->height(); });
    EXPECT_LE(lastBottom(), tab.ui->window()->height()) << "the last card is in view";
}

} // namespace
} // namespace torvel
