// The storage page in the real window over a real catalog seeded with
// playlists, favorites, history, locks and stored playlist files, a real
// image cache folder, a detector of free space and a scheduler of the test:
// the figures and their placeholder, the first focus on a television, the
// clears (confirmed, cancelled, failing) and what they leave alone, the
// refresh of the target with the row disabled until its job has ended, a
// scheduler that has not started, the interval setting and its failed
// write, and the settings home's used figure; screenshots in English,
// French, Arabic and on a television.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/user_daos.h"
#include "frame/async/async_completer.h"
#include "frame/device_profile.h"
#include "frame/images/image_cache.h"
#include "frame/images/image_providers.h"
#include "frame/l10n/l10n.h"
#include "frame/settings/settings_store.h"
#include "frame/state_error.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "ui/settings/storage_usage.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/sync_progress_feed.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "support/undeletable_file.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"
#include "ui/support/window_checks.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace storage_settings_test {
namespace {

using test::dialogOpen;
using test::dialogShown;
using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

constexpr qint64 kFreeBytes = 5'100'000'000; // 4.75 GiB, shown as 4.7

// Answers the free space it is given, or none; held until released when
// asked to.
class StorageDetector : public DeviceProfileDetector {
public:
    std::optional<std::int64_t> free = kFreeBytes;
    CompleterPtr gate; // set: the answer waits for it
    QCoro::Task<std::optional<std::int64_t>> freeDiskBytes() override
    {
        if (CompleterPtr g = gate)
            co_await awaitCompleter(g);
        co_return free;
    }
};

// Records the playlists asked for; each job ends when the test completes
// it. `started` false: the call fails as the real scheduler's does before
// its start.
class StorageScheduler : public SyncScheduler {
public:
    bool started = true;
    std::vector<qint64> asked;
    std::vector<CompleterPtr> jobs;
    QCoro::Task<void> start(SyncSchedulerOptions) override { co_return; }
    QCoro::Task<void> runDueSyncs() override { co_return; }
    CompleterPtr requestCatalogSync(qint64 playlistId) override
    {
        if (!started)
            throw StateError("SyncSchedulerImpl: start() has not been called");
        asked.push_back(playlistId);
        jobs.push_back(makeCompleter());
        return jobs.back();
    }
    // As the real one: a feed for each playlist.
    std::shared_ptr<SyncProgressFeed> watchProgress(qint64 playlistId) override { return feeds.of(playlistId); }
    test::ProgressFeeds feeds;
    void dispose() override {}
};

// What the page sees of the device: the harness's database folder, an image
// cache in a folder of the test (three pictures named by its record store),
// the detector and the scheduler.
struct StorageWorld {
    test::TempDir temp;
    std::shared_ptr<QString> support = std::make_shared<QString>();
    std::shared_ptr<StorageDetector> detector = std::make_shared<StorageDetector>();
    std::shared_ptr<StorageScheduler> scheduler = std::make_shared<StorageScheduler>();
    std::shared_ptr<ImageCache> cache;

    QString images() const { return temp.file(QStringLiteral("torvelImages")); }

    StorageWorld()
    {
        ImageCacheConfig config;
        config.directory = images();
        config.recordFile = temp.file(QStringLiteral("torvelImages.json"));
        EXPECT_TRUE(QDir().mkpath(config.directory));
        QByteArray records = "{\"name\":\"torvelImages\",\"version\":1,\"objects\":[";
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("picture-%1.jpg").arg(i);
            QFile f(QDir(config.directory).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(i + 1) * 700'000));
            records += QStringLiteral("%1{\"url\":\"http://127.0.0.1:9/p%2.jpg\",\"file\":\"%3\",\"validTill\":%4,"
                                      "\"touched\":%4,\"eTag\":\"\",\"lastModified\":\"\"}")
                           .arg(i ? QStringLiteral(",") : QString())
                           .arg(i)
                           .arg(name)
                           .arg(now + 86'400'000)
                           .toUtf8();
        }
        records += "]}";
        QFile store(config.recordFile);
        EXPECT_TRUE(store.open(QIODevice::WriteOnly) && store.write(records) == records.size());
        store.close();
        cache = std::make_shared<ImageCache>(config, [](QUrl, HttpHeaders) -> QCoro::Task<ImageHttpResponse> {
            throw ImageLoadError(0, QStringLiteral("no network in this test"));
            co_return ImageHttpResponse();
        });
        EXPECT_EQ(cache->objectCount(), 3);
    }

    UiHarnessOptions options(const char *language, FormFactor formFactor = FormFactor::desktop) const
    {
        UiHarnessOptions o;
        o.location = QStringLiteral("/home");
        o.formFactor = formFactor;
        o.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
        const auto folder = support;
        const QString imageFolder = images();
        o.overrides.push_back(storageUsageReaderProvider().overrideWithValue(
            std::make_shared<StorageUsageReader>(StorageFolders{[folder]() -> QCoro::Task<QString> {
                                                                    // A copy: g++ 12 would move the captured text away.
                                                                    const QString path = *folder;
                                                                    co_return path;
                                                                },
                                                                [imageFolder] { return imageFolder; }})));
        o.overrides.push_back(imageCacheManagerProvider().overrideWithValue(cache));
        o.overrides.push_back(deviceProfileDetectorProvider().overrideWithValue(detector));
        o.overrides.push_back(syncSchedulerProvider().overrideWithValue(scheduler));
        return o;
    }
    void attach(UiHarness &ui) const { *support = ui.dataFolder(); }
    QStringList pictures() const { return QDir(images()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

std::shared_ptr<CatalogDatabase> dbOf(UiHarness &ui) { return ui.container().read(catalogDatabaseProvider()); }

void sql(UiHarness &ui, const QString &statement, SqlArgs args = {})
{
    test::runTask(dbOf(ui)->execute(statement, std::move(args)));
}

qint64 countOf(UiHarness &ui, const QString &statement)
{
    const SqlResult r = test::runTask(dbOf(ui)->execute(statement));
    return r.rows.empty() ? -1 : r.rows.front().at(0).toInt();
}

// Two playlists (neither active unless told), each with a stored file,
// history, a favorite and a lock; their ids in list order.
QList<qint64> seedCatalog(UiHarness &ui, std::optional<int> activeIndex = std::nullopt)
{
    auto db = dbOf(ui);
    PlaylistsDao playlists(*db);
    QList<qint64> ids;
    for (int i = 0; i < 2; ++i) {
        Playlist p;
        p.uid = QStringLiteral("uid-storage-%1").arg(i);
        p.name = QStringLiteral("List %1").arg(i);
        p.kind = PlaylistKind::m3uFile;
        const QString file = QDir(ui.dataFolder()).filePath(QStringLiteral("playlists/%1.m3u").arg(p.uid));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("#EXTM3U\n") > 0);
        p.m3uFilePath = file;
        ids << test::runTask(playlists.insertPlaylist(p));
    }
    sql(ui, QStringLiteral("UPDATE playlists SET is_active = 0"));
    if (activeIndex)
        test::runTask(playlists.setActivePlaylist(ids[*activeIndex]));
    HistoryDao history(*db);
    FavoritesDao favorites(*db);
    ParentalLocksDao locks(*db);
    for (qint64 id : ids) {
        test::runTask(history.record(id, MediaKind::movie, QStringLiteral("x:1"), std::nullopt, QStringLiteral("M"),
                                     std::nullopt, 60'000, 120'000, UtcMicros(Micros(1))));
        test::runTask(history.record(id, MediaKind::live, QStringLiteral("x:2"), std::nullopt, QStringLiteral("L"),
                                     std::nullopt, {}, {}, UtcMicros(Micros(2))));
        test::runTask(favorites.mark(id, Section::movie, QStringLiteral("x:1"), QStringLiteral("M"), std::nullopt,
                                     UtcMicros(Micros(3))));
        test::runTask(locks.lock(id, Section::live, QStringLiteral("9"), QStringLiteral("Adult")));
    }
    return ids;
}

QString textOf(const UiProbe &probe, const char *key) { return must(probe, key).text.value_or(QString()); }

void clickKey(UiHarness &ui, const char *key)
{
    const test::ProbedItem *item = UiProbe(ui.window()).find(QString::fromLatin1(key));
    ASSERT_TRUE(item) << key;
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item->rect.center().toPoint());
}

bool figuresShown(UiHarness &ui)
{
    const UiProbe probe(ui.window());
    return shown(probe, "storage-used-value") && !shown(probe, "storage-loading");
}

void openStorage(UiHarness &ui)
{
    ui.router().go(QStringLiteral("/settings"));
    ui.settle();
    ui.router().pushLocation(QStringLiteral("/settings/storage"));
    ui.settle();
}

// Activates a maintenance row and answers its confirmation.
void confirmRow(UiHarness &ui, const char *row, bool confirm)
{
    clickKey(ui, row);
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("confirm-dialog-cancel")) << "Cancel is focused first";
    clickKey(ui, confirm ? "confirm-dialog-confirm" : "confirm-dialog-cancel");
    ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
}

QString noticeAfter(UiHarness &ui)
{
    EXPECT_TRUE(test::waitUntil([&] { return test::servicesOf(ui)->snackbar()->isVisible(); }));
    return test::servicesOf(ui)->snackbar()->message();
}

// The usage the page was given by its reader (shown once measured).
StorageUsage measured(UiHarness &ui)
{
    const std::shared_ptr<StorageUsageFigure> figure = ui.container().read(storageUsageProvider());
    EXPECT_TRUE(figure->value().has_value());
    return figure->value().value_or(StorageUsage{});
}

AppLanguage languageOf(const char *code) { return appLanguageFromCode(QString::fromLatin1(code)).value(); }

// The placeholder while the free space is measured, then both figures; the
// interval's hours; mirrored rows in Arabic; a television's first focus on
// "Clear downloaded images"; then a refresh with no active playlist asks
// for the first one, reads "Refreshing…" and stays disabled until its job
// has ended, after which the figures are read again.
TEST(StorageSettings, FiguresFocusAndARefreshInEveryLanguage)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *hours;
        const char *refreshing;
        const char *suffix;
    };
    const Case cases[] = {
        {"en", FormFactor::desktop, " h", "Refreshing…", "en"},
        {"fr", FormFactor::desktop, " h", "Actualisation…", "fr"},
        {"ar", FormFactor::desktop, " س", "جارٍ التحديث…", "ar"},
        {"en", FormFactor::tv, " h", "Refreshing…", "en-tv"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        StorageWorld world;
        world.detector->gate = makeCompleter();
        UiHarness ui(world.options(c.language, c.formFactor));
        world.attach(ui);
        const QList<qint64> ids = seedCatalog(ui);
        openStorage(ui);
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "storage-loading"); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_FALSE(shown(probe, "storage-used"));
            EXPECT_EQ(must(probe, "storage-loading-used").rect.height(), 48);
            EXPECT_EQ(
                must(probe, "storage-loading-free").rect.top() - must(probe, "storage-loading-used").rect.bottom(), 12);
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("storage-loading-") + QLatin1String(c.suffix));
        world.detector->gate->complete();
        ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
        ui.settle();
        const AppLanguage language = languageOf(c.language);
        {
            UiProbe probe(ui.window());
            const StorageUsage usage = measured(ui);
            EXPECT_GE(usage.imageBytes, 4'200'000);
            EXPECT_EQ(textOf(probe, "storage-used-value"), formatStorageSize(language, usage.totalBytes()));
            EXPECT_EQ(textOf(probe, "storage-free-value"), formatStorageSize(language, kFreeBytes));
            EXPECT_TRUE(textOf(probe, "storage-free-value").startsWith(QStringLiteral("\u20664.7\u2069")));
            EXPECT_EQ(textOf(probe, "settings-catalog-refresh-hours-pill-label"),
                      QStringLiteral("\u206624\u2069") + QString::fromUtf8(c.hours));
            const bool arabic = QLatin1String(c.language) == "ar";
            EXPECT_EQ(must(probe, "storage-used").mirrored, arabic);
            const QRectF row = must(probe, "storage-used").rect;
            const QRectF value = must(probe, "storage-used-value").rect;
            EXPECT_EQ(value.center().x() < row.center().x(), arabic) << "the value at the end edge";
            const bool tv = c.formFactor == FormFactor::tv;
            EXPECT_EQ(probe.item(QStringLiteral("storage-clear-images"))->property("focus").toBool(), tv);
            EXPECT_FALSE(probe.item(QStringLiteral("storage-clear-history"))->property("focus").toBool());
            EXPECT_TRUE(probe.item(QStringLiteral("storage-refresh"))->isEnabled());
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("storage-") + QLatin1String(c.suffix));

        const int loadsBefore = ui.container().read(storageUsageProvider())->loads();
        confirmRow(ui, "storage-refresh", true);
        ASSERT_EQ(world.scheduler->asked, std::vector<qint64>{ids[0]}) << "no active playlist: the first";
        EXPECT_TRUE(test::waitUntil([&] { return !test::servicesOf(ui)->snackbar()->message().isEmpty(); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(textOf(probe, "storage-refresh-subtitle"), QString::fromUtf8(c.refreshing));
            EXPECT_FALSE(probe.item(QStringLiteral("storage-refresh"))->isEnabled());
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("storage-refreshing-") + QLatin1String(c.suffix));
        clickKey(ui, "storage-refresh");
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui)) << "a disabled row does nothing";
        EXPECT_EQ(world.scheduler->asked.size(), 1u);
        world.scheduler->jobs[0]->complete();
        ASSERT_TRUE(
            test::waitUntil([&] { return UiProbe(ui.window()).item(QStringLiteral("storage-refresh"))->isEnabled(); }));
        EXPECT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
        EXPECT_GT(ui.container().read(storageUsageProvider())->loads(), loadsBefore) << "read again after the job";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("storage-sheet"), 3).isEmpty());
}

// Cancel changes nothing; a confirmed clear empties the folder and the used
// figure shrinks on the page; the catalog rows, favorites, history, locks
// and stored playlist files stay; a file that cannot be deleted gives its
// notice.
TEST(StorageSettings, ClearingImagesTakesOnlyThePictures)
{
    StorageWorld world;
    UiHarness ui(world.options("en"));
    world.attach(ui);
    const QList<qint64> ids = seedCatalog(ui, 1);
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    const QString before = textOf(UiProbe(ui.window()), "storage-used-value");
    const auto keptCounts = [&] {
        return QList<qint64>{countOf(ui, QStringLiteral("SELECT COUNT(*) FROM playlists")),
                             countOf(ui, QStringLiteral("SELECT COUNT(*) FROM favorites")),
                             countOf(ui, QStringLiteral("SELECT COUNT(*) FROM history")),
                             countOf(ui, QStringLiteral("SELECT COUNT(*) FROM parental_locks"))};
    };
    const QList<qint64> counts = keptCounts();
    EXPECT_EQ(counts, (QList<qint64>{2, 2, 4, 2}));

    confirmRow(ui, "storage-clear-images", false);
    ui.settle();
    EXPECT_EQ(world.pictures().size(), 3);
    EXPECT_EQ(world.cache->objectCount(), 3);
    EXPECT_FALSE(test::servicesOf(ui)->snackbar()->isVisible());

    confirmRow(ui, "storage-clear-images", true);
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("Images cleared."));
    EXPECT_TRUE(world.pictures().isEmpty());
    EXPECT_EQ(world.cache->objectCount(), 0);
    EXPECT_EQ(ui.router().location(), QStringLiteral("/settings/storage"));
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    const QString after = textOf(UiProbe(ui.window()), "storage-used-value");
    EXPECT_EQ(measured(ui).imageBytes, 0);
    EXPECT_NE(after, before) << "the used figure shrank by the pictures' 4 MB";
    EXPECT_EQ(keptCounts(), counts);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            QFile::exists(QDir(ui.dataFolder()).filePath(QStringLiteral("playlists/uid-storage-%1.m3u").arg(i))));
    EXPECT_TRUE(QFile::exists(QDir(ui.dataFolder()).filePath(QStringLiteral("torvel.sqlite"))));

    const QString stuckPath = QDir(world.images()).filePath(QStringLiteral("stuck.jpg"));
    QFile stuckFile(stuckPath);
    ASSERT_TRUE(stuckFile.open(QIODevice::WriteOnly) && stuckFile.write("x") == 1);
    stuckFile.close();
    test::UndeletableFile stuck(stuckPath);
    if (!stuck.made())
        GTEST_SKIP() << "no file can be made undeletable here";
    test::servicesOf(ui)->snackbar()->dismiss();
    confirmRow(ui, "storage-clear-images", true);
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("Images could not be cleared."));
    EXPECT_TRUE(QFile::exists(stuckPath));
    EXPECT_EQ(keptCounts(), counts);
    Q_UNUSED(ids);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The history of every playlist goes, favorites and locks stay; without any
// playlist the clear still reports success and the refresh row says to add
// a playlist and is disabled.
TEST(StorageSettings, ClearingHistoryWithAndWithoutPlaylists)
{
    struct Case {
        const char *language;
        bool playlists;
        const char *notice;
        const char *refresh;
    };
    const Case cases[] = {
        {"en", true, "History cleared.", "Downloads the latest channels, movies and series."},
        {"en", false, "History cleared.", "Add a playlist first."},
        {"fr", false, "Historique effacé.", "Ajoutez d’abord une playlist."},
        {"ar", true, "مُسح السجل.", "ينزّل أحدث القنوات والأفلام والمسلسلات."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << (c.playlists ? " with playlists" : " without"));
        StorageWorld world;
        UiHarness ui(world.options(c.language));
        world.attach(ui);
        if (c.playlists)
            seedCatalog(ui);
        openStorage(ui);
        ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
        ui.settleWatches();
        UiProbe probe(ui.window());
        EXPECT_EQ(textOf(probe, "storage-refresh-subtitle"), QString::fromUtf8(c.refresh));
        EXPECT_EQ(probe.item(QStringLiteral("storage-refresh"))->isEnabled(), c.playlists);
        if (!c.playlists) {
            clickKey(ui, "storage-refresh");
            ui.settle();
            EXPECT_FALSE(dialogOpen(ui));
        }
        confirmRow(ui, "storage-clear-history", true);
        EXPECT_EQ(noticeAfter(ui), QString::fromUtf8(c.notice));
        EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM history")), 0);
        EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM favorites")), c.playlists ? 2 : 0);
        EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM parental_locks")), c.playlists ? 2 : 0);
        EXPECT_EQ(world.pictures().size(), 3) << "the pictures stay";
        EXPECT_TRUE(world.scheduler->asked.empty());
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// A history clear the database refuses deletes nothing and says so.
TEST(StorageSettings, AHistoryClearTheDatabaseRefusesDeletesNothing)
{
    StorageWorld world;
    UiHarness ui(world.options("en"));
    world.attach(ui);
    seedCatalog(ui);
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    ui.settleWatches();
    // The second playlist's rows refuse to go: the first one's stay too.
    sql(ui, QStringLiteral("CREATE TRIGGER test_keep_history BEFORE DELETE ON history WHEN old.playlist_id = (SELECT "
                           "MAX(id) FROM playlists) BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    confirmRow(ui, "storage-clear-history", true);
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("History could not be cleared."));
    EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM history")), 4);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The active playlist is the one refreshed; a refresh does not outlive the
// visit's page; a scheduler that has not started gives its notice and
// leaves the row usable.
TEST(StorageSettings, TheRefreshTargetAndASchedulerThatHasNotStarted)
{
    StorageWorld world;
    UiHarness ui(world.options("en"));
    world.attach(ui);
    const QList<qint64> ids = seedCatalog(ui, 1);
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    ui.settleWatches();
    confirmRow(ui, "storage-refresh", false);
    EXPECT_TRUE(world.scheduler->asked.empty()) << "Cancel asks for nothing";
    confirmRow(ui, "storage-refresh", true);
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("Refresh started."));
    EXPECT_EQ(world.scheduler->asked, std::vector<qint64>{ids[1]});
    world.scheduler->jobs[0]->complete();
    ASSERT_TRUE(
        test::waitUntil([&] { return UiProbe(ui.window()).item(QStringLiteral("storage-refresh"))->isEnabled(); }));

    // Leaving during a refresh: the job runs on, the next visit is not
    // refreshing, and the job's late end changes nothing on it.
    confirmRow(ui, "storage-refresh", true);
    ASSERT_EQ(world.scheduler->jobs.size(), 2u);
    ui.router().pop();
    ui.settle();
    ui.router().pushLocation(QStringLiteral("/settings/storage"));
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    ui.settleWatches();
    EXPECT_TRUE(UiProbe(ui.window()).item(QStringLiteral("storage-refresh"))->isEnabled());
    world.scheduler->jobs[1]->complete();
    ui.settle();
    EXPECT_TRUE(UiProbe(ui.window()).item(QStringLiteral("storage-refresh"))->isEnabled());

    world.scheduler->started = false;
    test::servicesOf(ui)->snackbar()->dismiss();
    confirmRow(ui, "storage-refresh", true);
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("The refresh could not start. Try again shortly."));
    ui.settle();
    UiProbe probe(ui.window());
    EXPECT_TRUE(probe.item(QStringLiteral("storage-refresh"))->isEnabled());
    EXPECT_EQ(textOf(probe, "storage-refresh-subtitle"),
              QStringLiteral("Downloads the latest channels, movies and series."));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The interval's options read 6 h … 48 h; a pick is written; a write the
// database refuses shows the notice and keeps the value; a detector without
// a figure gives "Not available".
TEST(StorageSettings, TheIntervalSettingAndAFreeSpaceThatIsNotKnown)
{
    StorageWorld world;
    world.detector->free = std::nullopt;
    UiHarness ui(world.options("en"));
    world.attach(ui);
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    EXPECT_EQ(textOf(UiProbe(ui.window()), "storage-free-value"), QStringLiteral("Not available"));

    clickKey(ui, "settings-catalog-refresh-hours");
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    {
        UiProbe probe(ui.window());
        const char *hours[] = {"6", "12", "24", "48"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(textOf(probe, QStringLiteral("choice-dialog-option-%1-label").arg(i).toLatin1().constData()),
                      QStringLiteral("\u2066%1\u2069 h").arg(QLatin1String(hours[i])));
    }
    clickKey(ui, "choice-dialog-option-3");
    ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
    ASSERT_TRUE(test::waitUntil([&] {
        return ui.settings().cachedText(QStringLiteral("catalogRefreshHoursDefault")) == QStringLiteral("48");
    }));
    ui.settle();
    EXPECT_EQ(textOf(UiProbe(ui.window()), "settings-catalog-refresh-hours-pill-label"),
              QStringLiteral("\u206648\u2069 h"));

    test::runTask(dbOf(ui)->execute(QStringLiteral("PRAGMA query_only = 1")));
    clickKey(ui, "settings-catalog-refresh-hours");
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    clickKey(ui, "choice-dialog-option-0");
    EXPECT_EQ(noticeAfter(ui), QStringLiteral("Could not save the change."));
    EXPECT_EQ(ui.settings().cachedText(QStringLiteral("catalogRefreshHoursDefault")), QStringLiteral("48"));
    ui.settle();
    EXPECT_EQ(textOf(UiProbe(ui.window()), "settings-catalog-refresh-hours-pill-label"),
              QStringLiteral("\u206648\u2069 h"));
    test::runTask(dbOf(ui)->execute(QStringLiteral("PRAGMA query_only = 0")));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The database grows between two visits of the storage page (and the home
// behind it shows the same figure): the second visit measures it again.
TEST(StorageSettings, EveryVisitMeasuresTheFilesAgain)
{
    StorageWorld world;
    UiHarness ui(world.options("en"));
    world.attach(ui);
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui); }));
    const qint64 before = measured(ui).databaseBytes;
    sql(ui, QStringLiteral("CREATE TABLE test_growth (b BLOB)"));
    sql(ui, QStringLiteral("INSERT INTO test_growth VALUES (zeroblob(4000000))"));
    ui.router().maybePop();
    ui.settle();
    openStorage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return figuresShown(ui) && measured(ui).databaseBytes > before + 3000000; }))
        << measured(ui).databaseBytes << " after " << before;
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The settings home's Storage row: the total followed by " used" once
// measured, in each language.
TEST(SettingsHome, TheStorageRowShowsTheUsedFigure)
{
    const struct {
        const char *language;
        const char *used;
    } cases[] = {{"en", " used"}, {"fr", " utilisés"}, {"ar", " مستخدمة"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        StorageWorld world;
        UiHarness ui(world.options(c.language));
        world.attach(ui);
        ui.router().go(QStringLiteral("/settings"));
        ASSERT_TRUE(test::waitUntil([&] {
            return textOf(UiProbe(ui.window()), "settings-row-storage-subtitle").endsWith(QString::fromUtf8(c.used));
        }));
        const StorageUsage usage = measured(ui);
        EXPECT_GE(usage.imageBytes, 4'200'000) << "the three pictures";
        EXPECT_GT(usage.databaseBytes, 0);
        EXPECT_EQ(textOf(UiProbe(ui.window()), "settings-row-storage-subtitle"),
                  formatStorageSize(languageOf(c.language), usage.totalBytes()) + QString::fromUtf8(c.used));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

} // namespace
} // namespace storage_settings_test
} // namespace torvel
