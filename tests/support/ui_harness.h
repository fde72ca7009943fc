#pragma once
// A real application root in a real window over a test container: a seeded
// SQLite file, a fixed clock, a device profile and form factor, and the
// platform's language and padding as the test sets them. Every warning of
// the test's process while the harness lives (the QML engine's and Qt's own,
// from any thread) is collected; a harness that saw one the test did not
// name as expected fails its test when it ends.

#include "frame/clock.h"
#include "frame/device_profile.h"
#include "frame/platform_environment.h"
#include "frame/provider_container.h"

#include <QMarginsF>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QQuickWindow;
class QQuickItem;

namespace torvel {
class AppRouter;
class CatalogDatabase;
class SettingsStore;
class UiServices;
} // namespace torvel

namespace torvel::test {

class TempDir;

// The platform as a test wants it.
class FakePlatformEnvironment : public PlatformEnvironment {
public:
    QString locale = QStringLiteral("en_US.UTF-8");
    QMarginsF padding;
    qreal textFactor = 1.0;
    bool noAnimations = false;
    QString systemLocaleTag() const override { return locale; }
    QMarginsF viewPadding() const override { return padding; }
    qreal textScaleFactor() const override { return textFactor; }
    bool disableAnimations() const override { return noAnimations; }
    // A new padding, told to the screens as the platform tells it.
    void setPadding(QMarginsF p)
    {
        padding = p;
        notifyChanged();
    }
};

struct UiHarnessOptions {
    FormFactor formFactor = FormFactor::desktop;
    QMarginsF viewPadding;
    qreal textScaleFactor = 1.0;
    QString systemLocale = QStringLiteral("en_US.UTF-8");
    // Settings rows (key to JSON text) stored before the store loads.
    std::map<QString, QString> settings;
    UtcTime now = utcFromMicros(1'765'000'000'000'000LL);
    // Shown before the root loads; the router's own start otherwise.
    QString location;
    // Further overrides of the container (fakes of a test), after the harness's own.
    std::vector<ProviderOverride> overrides;
    // The warnings the test provokes on purpose: a line that matches one of
    // them is kept apart (expectedWarnings()) and fails nothing.
    std::vector<QRegularExpression> expectedWarnings;
};

class UiHarness {
public:
    explicit UiHarness(UiHarnessOptions options = {});
    ~UiHarness();
    UiHarness(const UiHarness &) = delete;
    UiHarness &operator=(const UiHarness &) = delete;

    QQuickWindow *window() const { return window_; }
    QQuickItem *root() const;
    AppRouter &router() const;
    SettingsStore &settings() const { return *settings_; }
    ProviderContainer &container() const { return *container_; }
    FakePlatformEnvironment &platform() const { return *platform_; }
    QQmlApplicationEngine &engine() { return *engine_; }
    // The folder of the harness's database file ("torvel.sqlite").
    QString dataFolder() const;

    // Writes a setting through the store (watchers see it at once).
    void writeSetting(const QString &key, const QString &json);
    // Runs the event loop until the scene graph has drawn the current state.
    void settle();
    // Settles until every popup (dialogs, sheets, menus) has ended its
    // transition: each one shown is fully open, each one closing is gone.
    void settlePopups();
    // Settles until every watch of the database has delivered the changes
    // written so far and waits for the next one (what a write shows is on
    // screen), then draws.
    void settleWatches();
    // The warnings seen so far (the QML engine's and Qt's own, as
    // "category: message"); clearWarnings() forgets them (for a test that
    // provokes one on purpose and reads it).
    QStringList warnings() const;
    void clearWarnings();
    // The lines that matched the expected warnings of the options.
    QStringList expectedWarnings() const;
    // Names one more warning the test provokes on purpose.
    void expectWarning(const QRegularExpression &pattern);

    // Takes one line of the process's message handler (any thread).
    void takeWarning(const QString &line);

private:
    std::unique_ptr<TempDir> dir_;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<FakePlatformEnvironment> platform_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow *window_ = nullptr;
    mutable QMutex warningsLock_;
    QStringList warnings_;
    QStringList expectedSeen_;
    std::vector<QRegularExpression> expected_;
};

} // namespace torvel::test
