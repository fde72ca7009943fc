#include "support/ui_harness.h"

#include "support/fake_startup_sources.h"
#include "ui/startup/start_screen.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/settings_dao.h"
#include "frame/app_clock.h"
#include "frame/images/image_providers.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui/kit/ui_defaults.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/router_provider.h"
#include "update/update_controller.h"

#include <QMutexLocker>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

void qml_register_types_Torvel();

namespace torvel::test {

namespace {

void ensureModule()
{
    static const bool done = [] {
        applyUiDefaults();
        qml_register_types_Torvel();
        return true;
    }();
    (void)done;
}

// The harnesses alive, which every warning of the process reaches, and the
// handler that was there before the first one.
QMutex harnessesLock;
std::vector<UiHarness *> liveHarnesses;
QtMessageHandler previousHandler = nullptr;

void harnessMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        const QLatin1String category(context.category ? context.category : "");
        const QString line = category.isEmpty() || category == QLatin1String("default")
                                 ? message
                                 : QString(category) + QStringLiteral(": ") + message;
        const QMutexLocker lock(&harnessesLock);
        for (UiHarness *harness : liveHarnesses)
            harness->takeWarning(line);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

void watchWarnings(UiHarness *harness)
{
    const QMutexLocker lock(&harnessesLock);
    if (liveHarnesses.empty())
        previousHandler = qInstallMessageHandler(harnessMessages);
    liveHarnesses.push_back(harness);
}

void unwatchWarnings(UiHarness *harness)
{
    const QMutexLocker lock(&harnessesLock);
    std::erase(liveHarnesses, harness);
    if (liveHarnesses.empty())
        qInstallMessageHandler(previousHandler);
}

} // namespace

QStringList UiHarness::warnings() const
{
    const QMutexLocker lock(&warningsLock_);
    return warnings_;
}

void UiHarness::clearWarnings()
{
    const QMutexLocker lock(&warningsLock_);
    warnings_.clear();
}

QStringList UiHarness::expectedWarnings() const
{
    const QMutexLocker lock(&warningsLock_);
    return expectedSeen_;
}

void UiHarness::expectWarning(const QRegularExpression &pattern)
{
    const QMutexLocker lock(&warningsLock_);
    expected_.push_back(pattern);
}

namespace {

// What Qt 6.4 says of its own bookkeeping as a skeleton's shimmer stops
// soon after a page opens: its animation timer stops an animation driver
// that is already stopped. Passed over here until the screens that show
// skeletons no longer set it off.
bool qtBookkeeping(const QString &line)
{
    return line == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running");
}

} // namespace

void UiHarness::takeWarning(const QString &line)
{
    if (qtBookkeeping(line))
        return;
    const QMutexLocker lock(&warningsLock_);
    for (const QRegularExpression &pattern : expected_) {
        if (pattern.match(line).hasMatch()) {
            expectedSeen_ << line;
            return;
        }
    }
    warnings_ << line;
}

QString UiHarness::dataFolder() const { return dir_->path(); }

UiHarness::UiHarness(UiHarnessOptions options)
    : dir_(std::make_unique<TempDir>()), expected_(std::move(options.expectedWarnings))
{
    ensureModule();
    watchWarnings(this);
    db_ = std::shared_ptr<CatalogDatabase>(CatalogDatabase::open(dir_->file(QStringLiteral("torvel.sqlite"))));
    auto dao = std::make_shared<SettingsDao>(*db_);
    for (const auto &[key, json] : options.settings)
        runTask(dao->upsertSetting(key, json));
    const UtcTime now = options.now;
    settings_ = std::make_shared<SettingsStore>(dao, [now] { return now; });
    runTask(settings_->load());

    platform_ = std::make_shared<FakePlatformEnvironment>();
    platform_->locale = options.systemLocale;
    platform_->padding = options.viewPadding;
    platform_->textFactor = options.textScaleFactor;
    auto profile = std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault());
    std::vector<ProviderOverride> overrides{
        catalogDatabaseProvider().overrideWithValue(db_),
        settingsStoreProvider().overrideWithValue(settings_),
        deviceProfileProvider().overrideWithValue(profile),
        formFactorProvider().overrideWithValue(std::make_shared<FormFactor>(options.formFactor)),
        nowSourceProvider().overrideWithValue(std::make_shared<TimeSource>([now] { return now; })),
        platformEnvironmentProvider().overrideWithValue(platform_),
        updateControllerProvider().overrideWithValue(createUpdateController(*profile)),
        // The start-up page stays on its first step, so that a test that
        // shows "/startup" keeps it; start-up tests give their own sources.
        startupSourcesProvider().overrideWithValue(heldStartupSources()),
        // Pictures are kept in the test's own folder, never in the one the
        // application and other test processes use.
        imageCacheManagerProvider().overrideWith(imageCacheFactory([dir = dir_->path()] {
            ImageCacheConfig config;
            config.directory = QDir(dir).filePath(config.name);
            config.recordFile = QDir(dir).filePath(config.name + QStringLiteral(".json"));
            return config;
        })),
    };
    for (auto &o : options.overrides)
        overrides.push_back(std::move(o));
    container_ = std::make_unique<ProviderContainer>(std::move(overrides));
    if (!options.location.isEmpty())
        container_->read(appRouterProvider())->go(options.location);

    // The engine's warnings reach the process's message handler.
    engine_ = std::make_unique<QQmlApplicationEngine>();
    UiServices::install(*engine_, *container_);
    engine_->load(QUrl(QStringLiteral("qrc:/Torvel/start/AppRoot.qml")));
    window_ = engine_->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine_->rootObjects().first());
    if (!window_) {
        ADD_FAILURE() << "the application root did not load: " << warnings().join(QLatin1Char('\n')).toStdString();
        return;
    }
    window_->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Items take the active focus only in the active window; on a busy
    // machine the activation can come after the exposure.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    settle();
}

UiHarness::~UiHarness()
{
    // Screens first, then the services they used; what they say as they go
    // counts too.
    engine_.reset();
    container_.reset();
    if (db_)
        db_->close();
    unwatchWarnings(this);
    const QStringList seen = warnings();
    EXPECT_TRUE(seen.isEmpty()) << "warnings:\n" << seen.join(QLatin1Char('\n')).toStdString();
}

QQuickItem *UiHarness::root() const { return window_ ? window_->contentItem() : nullptr; }

AppRouter &UiHarness::router() const { return *container_->read(appRouterProvider()); }

void UiHarness::writeSetting(const QString &key, const QString &json)
{
    const SettingDescriptor *d = findSettingDescriptor(key);
    ASSERT_TRUE(d) << key.toStdString();
    const auto value = d->decode(nlohmann::ordered_json::parse(json.toStdString()));
    ASSERT_TRUE(value) << json.toStdString();
    runTask(settings_->write(*d, *value));
    settle();
}

void UiHarness::settle()
{
    if (!window_)
        return;
    QCoreApplication::processEvents();
    bool swapped = false;
    auto c = QObject::connect(window_, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window_->update();
    waitUntil([&] { return swapped; }, std::chrono::seconds(3));
    QObject::disconnect(c);
    QCoreApplication::processEvents();
}

void UiHarness::settleWatches()
{
    settle();
    EXPECT_TRUE(waitUntil([this] { return db_->watchesSettled(); }, std::chrono::seconds(20)))
        << "a watch of the database did not settle";
    settle();
}

void UiHarness::settlePopups()
{
    if (!window_)
        return;
    const auto atRest = [this] {
        QList<QObject *> all = window_->findChildren<QObject *>();
        all += window_->contentItem()->findChildren<QObject *>();
        for (QObject *o : all) {
            // The popups of Qt Quick Controls: "opened" once the enter
            // transition has run, not visible once the exit one has.
            if (o->inherits("QQuickPopup") && o->property("visible").toBool() && !o->property("opened").toBool())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitUntil(atRest, std::chrono::seconds(20))) << "a popup did not end its transition";
    settle();
}

} // namespace torvel::test
