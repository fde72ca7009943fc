// The playlist actions in a real window over a real catalog file, with the
// container's own dialog service, snack bar, router and sync trigger: keys
// through the sheet, the confirmations and the rename dialog of ten
// playlists, where the focus goes after each (back to the card, the renamed
// card, the card that took a removed one's place, the new last one), the
// removal of the active one and of the only one; the sheet (active,
// blocked), the confirmations, the rename error and the buttons at 360
// wide in English, French and Arabic.

#include "data/sections_dao.h"
#include "frame/log.h"
#include "guide/sync_task_bundle.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::KeyScript;
using test::runTask;
using test::UiHarness;
using test::UiProbe;

// Waits for the state itself (never for a time); a miss fails the test.
#define WAIT_FOR(condition) ASSERT_TRUE(test::waitUntil([&] { return bool(condition); }, 20s)) << #condition
#define WAIT_FOCUS(w, key)                                                                \
    ASSERT_TRUE(test::waitUntil([&] { return (w).focus() == QStringLiteral(key); }, 20s)) \
        << "focus " << (w).focus().toStdString() << ", not " << (key)

struct ActionsWindow {
    std::unique_ptr<UiHarness> ui;

    explicit ActionsWindow(const char *language = "en", int width = 1280, std::vector<ProviderOverride> overrides = {})
    {
        ui = std::make_unique<UiHarness>(test::UiHarnessOptions{
            .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}},
            .location = QStringLiteral("/playlists"),
            .overrides = std::move(overrides)});
        ui->window()->resize(width, 800);
        settle();
    }
    CatalogDatabase &db() const { return *ui->container().read(catalogDatabaseProvider()); }
    // Stores the playlist with a live section synced at `synced`.
    qint64 addSynced(const Playlist &p, UtcMicros synced)
    {
        PlaylistsDao dao(db());
        const qint64 id = runTask(dao.insertPlaylist(p));
        SectionsDao sections(db());
        const qint64 gen = runTask(sections.beginGeneration(id, Section::live));
        runTask(sections.flipSection(id, Section::live, gen, synced));
        return id;
    }
    qint64 add(const QString &name, qint64 sort, bool blocked = false)
    {
        Playlist p;
        p.uid = QStringLiteral("6a1f0c3e-0000-4000-8000-%1").arg(sort + 1, 12, 10, QLatin1Char('0'));
        p.kind = PlaylistKind::m3uUrl;
        p.name = name;
        p.sort = sort;
        p.authBlocked = blocked;
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/%1.m3u").arg(sort);
        PlaylistsDao dao(db());
        const qint64 id = runTask(dao.insertPlaylist(p));
        SectionsDao sections(db());
        const qint64 gen = runTask(sections.beginGeneration(id, Section::live));
        runTask(sections.flipSection(id, Section::live, gen, utcFromMicros(1'764'990'000'000'000LL)));
        return id;
    }
    void seed(int count)
    {
        for (int i = 1; i <= count; ++i)
            add(QStringLiteral("Playlist %1").arg(i), i);
        runTask(PlaylistsDao(db()).setActivePlaylist(1));
        settle();
        WAIT_FOR(test::shown(UiProbe(ui->window()), "playlist-card-1"));
    }
    void settle() { ui->settleWatches(); }
    QString focus() const { return UiProbe(ui->window()).focusKey(); }
    void keys(const char *script)
    {
        KeyScript(ui->window()).send(QString::fromLatin1(script));
        settle();
    }
    // Opens the focused card's sheet, waits for its first row, goes `downs`
    // rows down and activates that row.
    void chooseRow(const char *firstRow, int downs)
    {
        keys("Return");
        EXPECT_TRUE(test::waitUntil([&] { return focus() == QLatin1String(firstRow); }, 20s)) << focus().toStdString();
        QStringList script(downs, QStringLiteral("Down"));
        script << QStringLiteral("Return");
        KeyScript(ui->window()).send(script.join(u' '));
        settle();
    }
    void focusCard(qint64 id)
    {
        QQuickItem *card = UiProbe(ui->window()).item(QStringLiteral("playlist-card-%1").arg(id));
        ASSERT_TRUE(card);
        card->forceActiveFocus();
        settle();
    }
    void type(const QString &text)
    {
        KeyScript(ui->window()).press(Qt::Key_A, Qt::ControlModifier);
        typeMore(text);
    }
    void typeMore(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(ui->window(), c.toLatin1());
        settle();
    }
    QString text(const QString &key) const
    {
        UiProbe probe(ui->window());
        const auto *item = probe.find(key);
        return item && item->text ? *item->text : QString();
    }
    DialogService &dialogs() const { return *ui->container().read(dialogServiceProvider()); }
    SnackbarService &snack() const { return *ui->container().read(snackbarServiceProvider()); }
    QString names() const
    {
        QStringList out;
        for (const Playlist &p : runTask(PlaylistsDao(db()).listPlaylists()))
            out << p.name;
        return out.join(u',');
    }
    // Once the dialog that holds `key` has faded in.
    bool opaque(const QString &key) const
    {
        qreal opacity = 1;
        for (QQuickItem *item = UiProbe(ui->window()).item(key); item; item = item->parentItem())
            opacity *= item->opacity();
        return UiProbe(ui->window()).item(key) && opacity >= 0.999;
    }
    QString shot(const QString &name, const QString &shownKey)
    {
        EXPECT_TRUE(test::waitUntil([&] { return opaque(shownKey); }, 20s)) << shownKey.toStdString();
        settle();
        return test::saveScreenshot(ui->window(), name);
    }
    // The card's top inside the window.
    qreal cardTop(qint64 id) const
    {
        QQuickItem *card = UiProbe(ui->window()).item(QStringLiteral("playlist-card-%1").arg(id));
        return card ? card->mapToScene(QPointF(0, 0)).y() : -1;
    }
    bool visibleInWindow(qint64 id) const
    {
        QQuickItem *card = UiProbe(ui->window()).item(QStringLiteral("playlist-card-%1").arg(id));
        if (!card || !card->isVisible())
            return false;
        const QRectF r = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        return r.top() >= 0 && r.bottom() <= ui->window()->height();
    }
};

TEST(PlaylistActionsScreen, KeysRunTheFlowsAndTheFocusFollowsTheCards)
{
    ActionsWindow w;
    // Reveals jump to the focused card, so the card's place read below is
    // where the list rests, not a step of a scroll still running on a
    // loaded machine.
    w.ui->writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    w.seed(10);
    w.focusCard(1);
    w.keys("Down Down Down Down Down Down");
    ASSERT_EQ(w.focus(), QStringLiteral("playlist-card-7"));

    // The sheet: its first row focused; Escape gives the card back.
    w.keys("Return");
    WAIT_FOCUS(w, "playlist-action-makeActive");
    w.keys("Escape");
    WAIT_FOCUS(w, "playlist-card-7");
    EXPECT_FALSE(w.dialogs().isOpen());

    // Rename, Save: the card renamed and focused, the list not scrolled.
    const qreal top = w.cardTop(7);
    w.chooseRow("playlist-action-makeActive", 3);
    WAIT_FOR(w.focus().startsWith(QStringLiteral("manage-dialog-rename-field")));
    w.type(QStringLiteral("Seventh heaven"));
    w.keys("Tab Tab");
    WAIT_FOCUS(w, "manage-dialog-confirm");
    w.keys("Return");
    WAIT_FOR(w.text(QStringLiteral("playlist-card-7-name")).remove(QChar(0x200E)) == QStringLiteral("Seventh heaven"));
    WAIT_FOCUS(w, "playlist-card-7");
    EXPECT_EQ(w.cardTop(7), top);

    // Remove 7: the former 8 takes the focus.
    w.chooseRow("playlist-action-makeActive", 6);
    WAIT_FOCUS(w, "manage-dialog-cancel");
    w.keys("Right");
    WAIT_FOCUS(w, "manage-dialog-confirm");
    w.keys("Return");
    WAIT_FOR(!w.names().contains(QStringLiteral("Seventh")));
    WAIT_FOCUS(w, "playlist-card-8");
    WAIT_FOR(w.snack().message().remove(QChar(0x2068)).remove(QChar(0x2069)) ==
             QStringLiteral("Seventh heaven was removed"));

    // Remove the last: the new last one is focused and in view.
    w.focusCard(10);
    w.chooseRow("playlist-action-makeActive", 6);
    WAIT_FOCUS(w, "manage-dialog-cancel");
    w.keys("Right Return");
    WAIT_FOR(!w.names().contains(QStringLiteral("Playlist 10")));
    WAIT_FOCUS(w, "playlist-card-9");
    WAIT_FOR(w.visibleInWindow(9));

    // Select at once on a confirmation cancels it.
    w.chooseRow("playlist-action-makeActive", 0);
    WAIT_FOCUS(w, "manage-dialog-cancel");
    w.keys("Return");
    WAIT_FOCUS(w, "playlist-card-9");
    EXPECT_TRUE(runTask(PlaylistsDao(w.db()).getPlaylist(1))->isActive);

    // Edit, Back: the card again.
    w.chooseRow("playlist-action-makeActive", 2);
    WAIT_FOR(w.ui->router().location() == playlistEditLocation(9));
    w.ui->router().pop();
    w.settle();
    WAIT_FOCUS(w, "playlist-card-9");

    // Remove the active one: its neighbour focused, the first card active.
    w.focusCard(1);
    w.chooseRow("playlist-action-refresh", 5);
    WAIT_FOCUS(w, "manage-dialog-cancel");
    w.keys("Right Return");
    WAIT_FOCUS(w, "playlist-card-2");
    WAIT_FOR(runTask(PlaylistsDao(w.db()).getPlaylist(2))->isActive);
    WAIT_FOR(test::shown(UiProbe(w.ui->window()), "playlist-card-2-active"));
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

TEST(PlaylistActionsScreen, RemovingTheOnlyPlaylistLandsOnWelcomeWithoutAMessage)
{
    ActionsWindow w;
    w.seed(1);
    w.focusCard(1);
    w.chooseRow("playlist-action-refresh", 5);
    WAIT_FOCUS(w, "manage-dialog-cancel");
    w.keys("Right Return");
    WAIT_FOR(w.ui->router().location() == QStringLiteral("/welcome"));
    EXPECT_FALSE(w.snack().isVisible());
    EXPECT_TRUE(w.names().isEmpty());
}

// A card's actions open as a dialog in the centre, in the frame of the
// playlist screens' dialogs: the name, its question 4 below, the rows 16
// below that, 8 apart and as wide as the dialog's content.
TEST(PlaylistActionsScreen, TheActionsOpenAsADialogInTheCentre)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        ActionsWindow w(language);
        w.seed(2);
        w.focusCard(2);
        w.keys("Return");
        WAIT_FOCUS(w, "playlist-action-makeActive");
        ASSERT_TRUE(test::dialogShown(*w.ui));
        const UiProbe probe(w.ui->window());
        // The content of the dialog: 468 wide, in the centre of the window.
        const QRectF content = test::must(probe, "playlist-actions").rect;
        const QRectF window(0, 0, w.ui->window()->width(), w.ui->window()->height());
        EXPECT_NEAR(content.center().x(), window.center().x(), 1) << "in the centre, not at the bottom";
        EXPECT_NEAR(content.center().y(), window.center().y(), 1);
        EXPECT_DOUBLE_EQ(content.width(), 468);
        EXPECT_FALSE(test::shown(probe, "options-sheet-frame"));
        const QRectF title = test::must(probe, "playlist-actions-title").rect;
        const QRectF question = test::must(probe, "playlist-actions-message").rect;
        // The first row is focused (grown about its centre): the rows below
        // it give the layout.
        const QRectF second = test::must(probe, "playlist-action-refresh").rect;
        const QRectF third = test::must(probe, "playlist-action-edit").rect;
        EXPECT_NEAR(question.top() - title.bottom(), 4, 0.5);
        EXPECT_NEAR(second.top() - 56 - 8 - question.bottom(), 16, 0.5);
        EXPECT_NEAR(third.top() - second.bottom(), 8, 0.5);
        EXPECT_NEAR(second.width(), 468, 2) << "the rows span the dialog's content";
        EXPECT_NEAR(second.left(), content.left(), 1);
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-2");
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
}

TEST(PlaylistActionsScreen, SheetsConfirmationsAndTheRenameErrorInEveryLanguage)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        ActionsWindow w(language);
        w.seed(2);
        w.add(QStringLiteral("Old panel"), 3, true);
        w.settle();
        WAIT_FOR(test::shown(UiProbe(w.ui->window()), "playlist-card-3"));

        // The active one's sheet starts with "Refresh catalog".
        w.focusCard(1);
        w.keys("Return");
        WAIT_FOCUS(w, "playlist-action-refresh");
        EXPECT_FALSE(test::shown(UiProbe(w.ui->window()), "playlist-action-makeActive"));
        shots << w.shot(QStringLiteral("playlist-actions-sheet-%1").arg(lang), "playlist-action-refresh");
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-1");

        // A blocked one starts with "Change login".
        w.focusCard(3);
        w.keys("Return");
        WAIT_FOCUS(w, "playlist-action-edit");
        shots << w.shot(QStringLiteral("playlist-actions-sheet-blocked-%1").arg(lang), "playlist-action-edit");
        // Make active: its confirmation.
        w.keys("Down Return");
        WAIT_FOCUS(w, "manage-dialog-cancel");
        shots << w.shot(QStringLiteral("playlist-confirm-switch-%1").arg(lang), "manage-dialog-cancel");
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-3");

        // Remove: the danger confirmation.
        w.chooseRow("playlist-action-edit", 6);
        WAIT_FOCUS(w, "manage-dialog-cancel");
        UiProbe confirm(w.ui->window());
        EXPECT_TRUE(test::shown(confirm, "manage-dialog-badge"));
        shots << w.shot(QStringLiteral("playlist-confirm-remove-%1").arg(lang), "manage-dialog-cancel");
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-3");

        // Rename to spaces only: the error under the field, gone at the
        // next edit.
        w.chooseRow("playlist-action-edit", 3);
        WAIT_FOR(w.focus().startsWith(QStringLiteral("manage-dialog-rename-field")));
        w.type(QStringLiteral("   "));
        w.keys("Return");
        WAIT_FOR(test::shown(UiProbe(w.ui->window()), "manage-dialog-rename-field-message"));
        EXPECT_TRUE(w.dialogs().isOpen());
        shots << w.shot(QStringLiteral("playlist-rename-error-%1").arg(lang), "manage-dialog-confirm");
        w.typeMore(QStringLiteral("x"));
        WAIT_FOR(!test::shown(UiProbe(w.ui->window()), "manage-dialog-rename-field-message"));
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-3");
        EXPECT_EQ(runTask(PlaylistsDao(w.db()).getPlaylist(3))->name, QStringLiteral("Old panel"));

        // At 360 wide the confirmation's buttons stand stacked.
        w.ui->window()->resize(360, 800);
        w.settle();
        w.focusCard(2);
        w.chooseRow("playlist-action-makeActive", 6);
        WAIT_FOCUS(w, "manage-dialog-cancel");
        UiProbe narrow(w.ui->window());
        QQuickItem *cancel = narrow.item(QStringLiteral("manage-dialog-cancel"));
        QQuickItem *remove = narrow.item(QStringLiteral("manage-dialog-confirm"));
        ASSERT_TRUE(cancel && remove);
        // Side by side while they fit, stacked otherwise; never past the
        // dialog's edges.
        for (QQuickItem *button : {cancel, remove}) {
            const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            EXPECT_GE(r.left(), 16);
            EXPECT_LE(r.right(), 360 - 16);
        }
        shots << w.shot(QStringLiteral("playlist-confirm-remove-360-%1").arg(lang), "manage-dialog-cancel");
        w.keys("Escape");
        WAIT_FOCUS(w, "playlist-card-2");
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    for (const QString &s : shots)
        EXPECT_FALSE(s.isEmpty());
}

// A text without the direction marks and isolates that wrap its parts.
QString plain(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// "Refresh catalog" run by keys from the tab against a link that answers
// 404, a server that is not there and a stored file that is no playlist:
// each card keeps what it had ("Updated …") and says under it why the last
// refresh failed, the home shows its failure banner for the active one, a
// log line tells it; once a refresh succeeds the card's line and the banner
// go. The real scheduler and catalog sync, in English, French and Arabic.
TEST(PlaylistActionsScreen, ARefreshThatFailsSaysWhyOnTheCardUntilOneSucceeds)
{
    struct Language {
        const char *code;
        const char *notFound, *unreachable, *notPlaylist;
    };
    const Language languages[] = {
        {"en", "Last refresh failed: not found (404)", "Last refresh failed: server unreachable",
         "Last refresh failed: not a playlist"},
        {"fr", "Échec de la dernière actualisation : introuvable (404)",
         "Échec de la dernière actualisation : serveur injoignable",
         "Échec de la dernière actualisation : ce n’est pas une playlist"},
        {"ar", "فشل آخر تحديث: غير موجود (404)", "فشل آخر تحديث: تعذّر الوصول إلى الخادم",
         "فشل آخر تحديث: ليست قائمة تشغيل"},
    };
    QStringList shots;
    for (const Language &l : languages) {
        SCOPED_TRACE(l.code);
        test::TempDir dir;
        const QString broken = dir.file(QStringLiteral("broken.m3u"));
        {
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("PK\x03\x04", 4) + QByteArray(300, '\1'));
        }
        test::TestHttpServer server;
        auto listed = std::make_shared<bool>(false);
        server.route(QStringLiteral("/gone.m3u"), [listed](const test::RecordedRequest &) {
            return *listed ? test::TestResponse::text(200, "#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:9/1.ts\n")
                           : test::TestResponse::html(404, "<html><body>#EXTM3U is not here</body></html>");
        });
        ActionsWindow w(l.code, 1280,
                        {syncTaskBundleFactoryProvider().overrideWithValue(
                            std::make_shared<SyncTaskBundleFactory>(makeDefaultSyncTaskBundle))});
        const UtcMicros synced = utcFromMicros(1'764'999'700'000'000LL); // 5 min before the harness's now
        Playlist gone;
        gone.uid = QStringLiteral("3c9a1e52-0000-4000-8000-000000000001");
        gone.kind = PlaylistKind::m3uUrl;
        gone.name = QStringLiteral("Gone list");
        gone.m3uUrl = server.urlText(QStringLiteral("/gone.m3u"));
        Playlist away = gone;
        away.uid = QStringLiteral("3c9a1e52-0000-4000-8000-000000000002");
        away.name = QStringLiteral("Away list");
        away.sort = 1;
        away.m3uUrl = QStringLiteral("http://127.0.0.1:%1/list.m3u").arg(closedPort());
        Playlist damaged;
        damaged.uid = QStringLiteral("3c9a1e52-0000-4000-8000-000000000003");
        damaged.kind = PlaylistKind::m3uFile;
        damaged.name = QStringLiteral("Damaged file");
        damaged.sort = 2;
        damaged.m3uFilePath = broken;
        const qint64 goneId = w.addSynced(gone, synced);
        const qint64 awayId = w.addSynced(away, synced);
        const qint64 damagedId = w.addSynced(damaged, synced);
        runTask(PlaylistsDao(w.db()).setActivePlaylist(goneId));
        w.settle();
        WAIT_FOR(test::shown(UiProbe(w.ui->window()), "playlist-card-3"));
        const QString updated = w.text(QStringLiteral("playlist-card-1-sync-text"));
        EXPECT_FALSE(updated.isEmpty());

        ScopedLogCapture log;
        const auto refresh = [&](qint64 id) {
            w.focusCard(id);
            // The active card's sheet starts with "Refresh catalog", the others' one row above it.
            w.chooseRow(id == goneId ? "playlist-action-refresh" : "playlist-action-makeActive", id == goneId ? 0 : 1);
            WAIT_FOCUS(w, "manage-dialog-cancel");
            // The confirm button follows Cancel in the reading direction.
            w.keys(QLatin1String(l.code) == QLatin1String("ar") ? "Left" : "Right");
            WAIT_FOCUS(w, "manage-dialog-confirm");
            w.keys("Return");
        };
        const auto failure = [&](qint64 id) {
            return plain(w.text(QStringLiteral("playlist-card-%1-sync-failure-text").arg(id)));
        };
        refresh(goneId);
        WAIT_FOR(failure(goneId) == QString::fromUtf8(l.notFound));
        refresh(awayId);
        WAIT_FOR(failure(awayId) == QString::fromUtf8(l.unreachable));
        refresh(damagedId);
        WAIT_FOR(failure(damagedId) == QString::fromUtf8(l.notPlaylist));
        // What the device has stays, and says since when.
        EXPECT_EQ(w.text(QStringLiteral("playlist-card-1-sync-text")), updated);
        EXPECT_TRUE(test::shown(UiProbe(w.ui->window()), "playlist-card-1-sync-failure"));
        // One log line each, written once the scheduler has the job's end.
        const auto logged = [&](const QString &line) { return log.lines().filter(line).size() == 1; };
        WAIT_FOR(logged(QStringLiteral("Catalog sync of playlist %1 failed: httpStatus (HTTP 404)").arg(goneId)));
        WAIT_FOR(logged(QStringLiteral("Catalog sync of playlist %1 failed: network").arg(awayId)));
        WAIT_FOR(logged(QStringLiteral("Catalog sync of playlist %1 failed: m3uRejected").arg(damagedId)));
        w.focusCard(goneId);
        shots << test::saveScreenshot(w.ui->window(),
                                      QStringLiteral("playlist-cards-refresh-failed-%1").arg(QLatin1String(l.code)));

        // The home tells the same failure of the active playlist.
        w.ui->router().go(QStringLiteral("/home"));
        w.settle();
        WAIT_FOR(test::shown(UiProbe(w.ui->window()), "home-stale"));
        w.ui->router().go(QStringLiteral("/playlists"));
        w.settle();
        WAIT_FOR(test::shown(UiProbe(w.ui->window()), "playlist-card-1"));

        // The link answers again: its next refresh succeeds, and the card
        // and the home say no more of the failure.
        *listed = true;
        refresh(goneId);
        WAIT_FOR(!test::shown(UiProbe(w.ui->window()), "playlist-card-1-sync-failure") &&
                 !w.text(QStringLiteral("playlist-card-1-sync-text")).isEmpty() &&
                 w.text(QStringLiteral("playlist-card-1-sync-text")) != updated);
        EXPECT_EQ(failure(awayId), QString::fromUtf8(l.unreachable));
        w.ui->router().go(QStringLiteral("/home"));
        w.settle();
        EXPECT_FALSE(test::shown(UiProbe(w.ui->window()), "home-stale"));
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-cards-refresh-failed-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel
