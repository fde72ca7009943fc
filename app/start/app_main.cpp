#include "start/app_main.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/settings_dao.h"
#include "frame/app_leave_watch.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/host_link.h"
#include "frame/images/art_image_provider.h"
#include "frame/images/image_cache.h"
#include "frame/images/image_providers.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/package_info.h"
#include "frame/platform_environment.h"
#include "frame/private_files.h"
#include "frame/settings/settings_store.h"
#include "frame/state_error.h"
#include "frame/url_launcher.h"
#include "lan/lan_providers.h"
#include "player/media_library.h"
#include "player/player_providers.h"
#include "start/app_providers.h"
#include "sync/sync_providers.h"
#include "ui/help/library_notices.h"
#include "ui/kit/ui_defaults.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/router_provider.h"
#include "ui/update/update_panel_model.h"
#include "update/checking_update_controller.h"
#include "update/update_controller.h"
#include "update/update_quit.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace torvel {

namespace {

// The application's version is the build's package version label.
void setPackageVersion()
{
    const std::optional<PackageInfo> package = builtPackageInfo();
    if (!package)
        throw StateError("the build has no package version");
    QCoreApplication::setApplicationVersion(versionLabelOf(*package));
}

// Files an earlier installation left readable by others become the user's
// alone, off the window thread (the database file is tightened by its
// worker before it opens it).
void tightenProgramFiles()
{
    const ImageCacheConfig images = defaultImageCacheConfig();
    const QStringList roots{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                            QStandardPaths::writableLocation(QStandardPaths::CacheLocation), images.directory,
                            images.recordFile};
    QThreadPool::globalInstance()->start([roots] {
        for (const QString &root : roots)
            if (!root.isEmpty())
                tightenPrivateTree(root);
    });
}

// Platform services the application uses, checked in turn before the start;
// a failing one is logged and the rest still run.
void registerNativePlugins()
{
    struct Step {
        const char *name;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"secure credential storage", [] { createPlatformSecureStorage(); }},
        {"package information", [] { setPackageVersion(); }},
        {"application folders",
         [] {
             applicationSupportDirectory();
             tightenProgramFiles();
         }},
        {"URL launcher", [] { checkUrlLauncher(); }},
        {"wake lock", [] {}},
        {"file picker", [] {}},
    };
    for (const Step &step : steps) {
        try {
            step.run();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Plug-in ") + QString::fromUtf8(step.name) +
                    QStringLiteral(" could not be registered: ") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<void> loadDateFormatData()
{
    // ICU loads its locale data on first use: format one date per language
    // now, so that the first screen does not pay for it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const char *language : {"ar", "en", "fr"}) {
        formatLocalDate(now, QString::fromLatin1(language), DateStyle::medium);
        formatLocalDate(now, QString::fromLatin1(language), DateStyle::weekday);
    }
    co_return;
}

// The window the update sheet opens over.
QQuickWindow *updateRootWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            return quick;
    return nullptr;
}

// After an installer took over: playback stops, the database closes, the
// process ends with 0.
void quitForInstaller(ProviderContainer &container)
{
    UpdateQuitSteps steps;
    auto player = container.read(playerControllerProvider());
    auto database = container.read(catalogDatabaseProvider());
    steps.stopPlayback = [player]() -> QCoro::Task<void> {
        auto stopping = player->stop();
        co_await stopping;
    };
    steps.closeDatabase = [database] { return closeDatabaseForQuit(database); };
    steps.exit = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    static std::unique_ptr<QCoro::Task<void>> quitting;
    if (!quitting)
        quitting = std::make_unique<QCoro::Task<void>>(updateQuitSequence(std::move(steps)));
}

// The "update" hook: the parts of the update controller that need the
// container, then its start. The no-op updater has nothing to start.
void startUpdateService(ProviderContainer &container)
{
    auto controller = std::dynamic_pointer_cast<CheckingUpdateController>(container.read(updateControllerProvider()));
    if (!controller || !controller->isWorking())
        return;
    auto credentials = container.read(credentialStoreProvider());
    controller->setStore(std::make_shared<SecureUpdateStore>(credentials));
    auto detector = container.read(deviceProfileDetectorProvider());
    controller->setFreeSpace([detector] { return detector->freeDiskBytes(); });
    controller->setQuit([&container] { quitForInstaller(container); });
    UpdatePromptPresenter::Parts parts;
    parts.controller = controller.get();
    auto router = container.read(appRouterProvider());
    parts.router = router.get();
    parts.hasRoot = [] { return updateRootWindow() != nullptr; };
    parts.showSheet = [&container] { return showUpdateSheet(container); };
    parts.afterFrame = [](std::function<void()> run) {
        QQuickWindow *window = updateRootWindow();
        if (!window) {
            run();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [connection, run] {
                // Frames already queued may still arrive: the first one runs.
                if (!QObject::disconnect(*connection))
                    return;
                run();
            },
            Qt::QueuedConnection);
        window->update();
    };
    auto *presenter = new UpdatePromptPresenter(std::move(parts), controller.get());
    controller->setPrompt([presenter](const UpdateStatus &) { presenter->request(); });
    controller->setLeaveWatch(new AppLeaveWatch(controller.get()));
    controller->start();
}

void registerDefaultHooks(AppReadyHooks &hooks)
{
    hooks.registerHook(QStringLiteral("playlists.syncScheduler"),
                       [](ProviderContainer &container) -> QCoro::Task<void> {
                           auto startup = container.read(syncSchedulerStartupProvider());
                           co_await startup->wait();
                       });
    hooks.registerHook(QStringLiteral("update"), [](ProviderContainer &container) -> QCoro::Task<void> {
        startUpdateService(container);
        co_return;
    });
}

} // namespace

QCoro::Task<void> closeDatabaseForQuit(std::shared_ptr<CatalogDatabase> database)
{
    if (database->ownsWorker() && !database->isClosed()) {
        const std::shared_ptr<DatabaseWorker> worker = database->worker();
        QFuture<void> stopping = QtConcurrent::run([worker] { worker->stop(); });
        co_await stopping;
    }
    database->close();
}

QCoro::Task<void> startApplication(AppSession &session, QQmlApplicationEngine &engine,
                                   std::function<void()> onHooksDone)
{
    // 1-2. Toolkit binding (the application object exists) and media library.
    ensureMediaLibrary();
    // 3-4. Library notices and date-format data.
    registerLibraryNotices();
    co_await loadDateFormatData();
    // 5. The database object; its worker opens the file on first use.
    session.database = std::shared_ptr<CatalogDatabase>(CatalogDatabase::open());
    // 6. Settings, loaded before the first frame.
    auto settings = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*session.database));
    co_await settings->load();
    // 7. Device profile, at most 3 s.
    auto detector = std::make_shared<DeviceProfileDetector>();
    auto profile = std::make_shared<DeviceProfile>(co_await detectDeviceProfile(*detector));
    // 8. No decoded-image cap is set here: Qt Quick keeps the images that
    // items show for as long as they show them and, of the others, only a
    // small fixed amount; it never reads QPixmapCache's limit, and offers no
    // byte limit of its own to set.
    // 9. Update controller.
    auto updates = createUpdateController(*profile);
    // 10. Container with the start-up overrides.
    std::vector<ProviderOverride> further{deviceProfileDetectorProvider().overrideWithValue(detector),
                                          updateControllerProvider().overrideWithValue(updates)};
    if (const auto formFactor = formFactorFromEnvironment())
        further.push_back(formFactorProvider().overrideWithValue(std::make_shared<FormFactor>(*formFactor)));
    if (lanLoopbackFromEnvironment())
        for (ProviderOverride &o : lanLoopbackOverrides())
            further.push_back(std::move(o));
    session.container = buildProviderContainer(session.database, settings, profile, std::move(further));
    // 11. App-ready hooks.
    registerDefaultHooks(session.hooks);
    // 12. The root of the screen tree over the container, with the artwork provider.
    UiServices::install(engine, *session.container);
    engine.addImageProvider(QStringLiteral("art"),
                            new ArtImageProvider(session.container->read(imageCacheManagerProvider())));
    engine.load(QUrl(QStringLiteral("qrc:/Torvel/start/AppRoot.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        throw std::runtime_error("the root screen could not be loaded");
    attachHostWindow(window);
    // 13. After the first frame, the hooks, once and not awaited here.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&session, connection, onHooksDone] {
        // The signal comes from the render thread: a second frame may already
        // be queued when the first one disconnects.
        if (session.hooksRun)
            return;
        QObject::disconnect(*connection);
        std::fprintf(stderr, "torvel: first frame\n");
        std::fflush(stderr);
        auto run = [](AppSession &s, std::function<void()> done) -> QCoro::Task<void> {
            co_await runAppReadyHooks(s.hooks, *s.container);
            if (done)
                done();
        };
        session.hooksRun = std::make_unique<QCoro::Task<void>>(run(session, onHooksDone));
    });
}

int appMain(int argc, char **argv, const TorvelHostInterface *host)
{
    setHostInterface(host);
    // libmpv renders through OpenGL, so the scene graph must use it too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Torvel Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Torvel"));
    std::setlocale(LC_NUMERIC, "C");
    applyUiDefaults();
    registerNativePlugins();

    AppSession session;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    const bool quitAfterHooks = qEnvironmentVariableIsSet("TORVEL_QUIT_AFTER_FIRST_FRAME");
    int exitCode = 0;
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await startApplication(session, *engine, [quitAfterHooks] {
                if (quitAfterHooks)
                    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            });
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
            std::fprintf(stderr, "torvel: start-up failed\n");
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    };
    auto started = start();
    const int loopCode = app.exec();
    // Screens go first, then the services they used: the engine ends the
    // window and its pages, whose ends still use the container.
    engine.reset();
    session.hooksRun.reset();
    session.container.reset();
    if (session.database)
        session.database->close();
    return exitCode ? exitCode : loopCode;
}

} // namespace torvel
