#include "ui/kit/ui_services.h"

#include "frame/app_clock.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/locale_controller.h"
#include "frame/log.h"
#include "frame/platform_environment.h"
#include "frame/provider_container.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "player/player_engine.h"
#include "player/player_providers.h"
#include "player/transport_action_sink.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit_items.h"
#include "ui/kit/theme_rules.h"
#include "ui/routes/router_provider.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvel {

namespace {

constexpr char kContainerProperty[] = "_torvel_container";

L10nBridge *l10nOf(QQmlEngine *engine)
{
    const int id = qmlTypeId("Torvel", 1, 0, "L10n");
    return id < 0 ? nullptr : engine->singletonInstance<L10nBridge *>(id);
}

QString describeFocus(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("none");
    // Inside a control that enters a secret (the code keypad) only the
    // control is named: which key has the focus would tell the code.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (i->property("traceHidden").toBool())
            return i->objectName();
    }
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            return i->objectName();
    }
    return QString::fromLatin1(item->metaObject()->className());
}

// With the trace on, each key let go in the window is told once it has
// settled: "ui: key settled <key>" (a key that types a character is told as
// "character", never by what it types; any key inside a control that enters
// a secret as "hidden"). Settled is after a whole frame of
// the window in which the focus did not move, so that what the key set off
// (an item it reached passing the focus on to its first row, a page built
// in a frame's polish) is in the lines before it.
class KeySettledTrace : public QObject {
public:
    KeySettledTrace(QQuickWindow *window, std::function<void(const QString &)> line, QObject *parent)
        : QObject(parent), window_(window), line_(std::move(line))
    {
        window->installEventFilter(this);
        connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] { moved_ = true; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: the window also sends events while it is
        // destroyed, its QQuickWindow part gone, when window_ cannot be read.
        if (event->type() != QEvent::KeyRelease || watched != window_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return false;
        pending_ << keyName(*key);
        // The frame after the one that shows the key's effect must be quiet too.
        moved_ = true;
        if (!waiting_) {
            waiting_ = true;
            // After the release has been handled.
            QTimer::singleShot(0, this, [this] { awaitQuietFrame(); });
        }
        return false;
    }

private:
    QString keyName(const QKeyEvent &key) const
    {
        // Inside a control that enters a secret not even the arrows are
        // named: they would tell the code as the focus would.
        for (QQuickItem *i = window_->activeFocusItem(); i; i = i->parentItem()) {
            if (i->property("traceHidden").toBool())
                return QStringLiteral("hidden");
        }
        if (key.key() < Qt::Key_Escape)
            return QStringLiteral("character");
        return QKeySequence(key.key()).toString(QKeySequence::PortableText);
    }

    void awaitQuietFrame()
    {
        afterWindowFrame(window_, [this, alive = QPointer<QObject>(this)] {
            if (!alive)
                return;
            if (std::exchange(moved_, false)) {
                awaitQuietFrame();
                return;
            }
            waiting_ = false;
            for (const QString &key : std::exchange(pending_, {}))
                line_(QStringLiteral("ui: key settled ") + key);
        });
    }

    QPointer<QQuickWindow> window_;
    std::function<void(const QString &)> line_;
    QStringList pending_;
    bool moved_ = false;
    bool waiting_ = false;
};

} // namespace

QMarginsF pagePadding(FormFactor formFactor, const QMarginsF &reported)
{
    if (formFactor != FormFactor::tv)
        return reported;
    return {std::max(reported.left(), 48.0), std::max(reported.top(), 27.0), std::max(reported.right(), 48.0),
            std::max(reported.bottom(), 27.0)};
}

qreal clampedTextScale(FormFactor formFactor, qreal base, qreal minimum, qreal maximum)
{
    return screenTextScaler(formFactor, base).clamped(minimum, maximum).factor();
}

qreal UiServices::clampedTextScale(qreal minimum, qreal maximum) const
{
    return torvel::clampedTextScale(formFactor_, environment_->textScaleFactor(), minimum, maximum);
}

void UiServices::install(QQmlEngine &engine, ProviderContainer &container)
{
    engine.setProperty(kContainerProperty, QVariant::fromValue(quintptr(&container)));
    // The module "Torvel" lies at qrc:/Torvel.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

ProviderContainer *UiServices::containerOf(const QObject *qmlObject)
{
    QQmlEngine *engine = qmlObject ? qmlEngine(qmlObject) : nullptr;
    if (!engine)
        return nullptr;
    return reinterpret_cast<ProviderContainer *>(engine->property(kContainerProperty).value<quintptr>());
}

UiServices *UiServices::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *container = reinterpret_cast<ProviderContainer *>(qmlEngine->property(kContainerProperty).value<quintptr>());
    if (!container) {
        qmlEngine->throwError(QStringLiteral("UiServices: no container installed on this engine"));
        return nullptr;
    }
    return new UiServices(*container, qmlEngine);
}

UiServices::UiServices(ProviderContainer &container, QQmlEngine *engine, QObject *parent)
    : QObject(parent), container_(container), router_(container.read(appRouterProvider())),
      environment_(container.read(platformEnvironmentProvider())),
      reduceMotion_(container.read(reduceMotionStreamProvider())), dialogs_(container.read(dialogServiceProvider())),
      snackbar_(container.read(snackbarServiceProvider())), formFactor_(*container.read(formFactorProvider())),
      safe_(pagePadding(formFactor_, environment_->viewPadding())),
      textScale_(screenTextScaler(formFactor_, environment_->textScaleFactor()).factor()),
      trace_(qEnvironmentVariable("TORVEL_UI_TRACE") == QLatin1String("1"))
{
    // A padding the platform changes (a rotated or resized screen) moves
    // the safe area at once.
    environment_->setChangeListener([this] {
        const QMarginsF safe = pagePadding(formFactor_, environment_->viewPadding());
        if (safe == safe_)
            return;
        safe_ = safe;
        emit safeAreaChanged();
    });
    rootStack_ = new RouteStackModel(router_.get(), -1, this);
    for (int i = 0; i < 8; ++i)
        branchStacks_[size_t(i)] = new RouteStackModel(router_.get(), i, this);
    auto environment = environment_;
    L10nBridge *l10n = l10nOf(engine);
    l10n_ = l10n;
    locale_ = std::make_unique<LocaleController>(container.read(settingStreamProvider(settings::locale)), l10n,
                                                 [environment] { return environment->systemLocaleTag(); });
    // The language and writing direction in force: the one the start found,
    // then each time they change.
    if (l10n && trace_) {
        const auto traceLanguage = [this, l10n] {
            traceLine(
                QStringLiteral("ui: language %1 %2")
                    .arg(l10n->localeName(), l10n->rightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr")));
        };
        traceLanguage();
        connect(l10n, &L10nBridge::languageChanged, this, traceLanguage);
    }
    // Each snack bar as it comes up.
    if (trace_)
        connect(snackbar_.get(), &SnackbarService::currentChanged, this, [this] {
            if (snackbar_->isVisible())
                traceLine(QStringLiteral("ui: snackbar ") + snackbar_->message());
        });
    // Relative times ("3 min ago") are read against the corrected clock.
    if (l10n) {
        auto clock = container.read(appClockProvider());
        l10n->setNowSource([clock] { return clock->now(); });
    }
    connect(reduceMotion_.get(), &SettingWatch::valueChanged, this, &UiServices::reduceMotionChanged);
    connect(router_.get(), &AppRouter::locationChanged, this, &UiServices::onNavigation);
    router_->setBackHandler([this](quint64 pageId) { return askPageBack(pageId); });
    onNavigation();
}

UiServices::~UiServices()
{
    environment_->setChangeListener({});
    if (router_)
        router_->setBackHandler({});
}

RouteStackModel *UiServices::branchStack(int index) const
{
    if (index < 0 || index >= 8)
        return nullptr;
    return branchStacks_[size_t(index)];
}

bool UiServices::shellVisible() const { return router_->rootStack().empty(); }

int UiServices::currentBranch() const { return router_->currentBranch(); }

bool UiServices::opensFocused() const { return isTv() || (keys_ && keys_->keysLead()); }

bool UiServices::reduceMotion() const
{
    return reduceMotionOf(std::get<bool>(reduceMotion_->value()), environment_->disableAnimations());
}

void UiServices::onNavigation()
{
    const int branch = router_->currentBranch();
    if (branch >= 0)
        visited_ |= 1 << branch;
    // Where the focus was as the router moved decides where the next page's
    // goes; the screens follow the move as the signal goes out.
    if (keys_)
        keys_->navigationStarts(router_->lastMoveWasPop());
    emit navigationChanged();
    if (keys_)
        keys_->topPageMayHaveChanged();
    traceLine(QStringLiteral("ui: location ") + router_->location());
    hookPlayerTrace();
}

void UiServices::registerPage(quint64 pageId, QObject *screen)
{
    pages_.insert(pageId, screen);
    if (keys_)
        keys_->topPageMayHaveChanged();
}

void UiServices::unregisterPage(quint64 pageId, QObject *screen)
{
    if (pages_.value(pageId) == screen)
        pages_.remove(pageId);
}

bool UiServices::askPageBack(quint64 pageId)
{
    QObject *screen = pages_.value(pageId);
    if (!screen || screen->metaObject()->indexOfMethod("handleBack()") < 0)
        return false;
    QVariant handled;
    QMetaObject::invokeMethod(screen, "handleBack", Q_RETURN_ARG(QVariant, handled));
    return handled.toBool();
}

void afterOwnerFrame(QObject *owner, std::function<void()> call, Qt::ConnectionType type)
{
    auto *item = owner ? qobject_cast<QQuickItem *>(owner->parent()) : nullptr;
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window) {
        QTimer::singleShot(0, owner, std::move(call));
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, owner,
        [connection, call = std::move(call)] {
            QObject::disconnect(*connection);
            call();
        },
        type);
    window->update();
}

void UiServices::attachWindow(QObject *windowObject)
{
    auto *window = qobject_cast<QQuickWindow *>(windowObject);
    if (!window)
        return;
    // Whether the picture is still shown somewhere is judged by the
    // window's frames, in which the video slots report.
    container_.read(videoSlotRegistryProvider())
        ->setFrameScheduler([window = QPointer<QQuickWindow>(window)](std::function<void()> call) {
            afterWindowFrame(window, std::move(call));
        });
    if (!keys_) {
        KeyDispatcherDeps deps;
        deps.formFactor = formFactor_;
        deps.router = router_.get();
        deps.sink = container_.read(transportActionSinkProvider());
        deps.topPage = [this] { return qobject_cast<QQuickItem *>(pages_.value(router_->topPageId()).data()); };
        deps.pageStands = [](QQuickItem *page) { return !showsLoadingPlaceholder(page); };
        deps.rightToLeft = [this] { return l10n_ && l10n_->rightToLeft(); };
        deps.timers = *container_.read(keyLayerTimersProvider());
        keys_ = new KeyDispatcher(window, std::move(deps), this);
        emit keysChanged();
        keys_->topPageMayHaveChanged();
    }
    if (!trace_)
        return;
    connect(window, &QQuickWindow::activeFocusItemChanged, this,
            [this, window] { traceLine(QStringLiteral("ui: focus ") + describeFocus(window->activeFocusItem())); });
    new KeySettledTrace(
        window, [this](const QString &line) { traceLine(line); }, this);
    // The player is made by the first screen that plays, which may come
    // well after the last navigation (the live screen's preview).
    if (!playerTraced_)
        playerTraceWatch_ = connect(window, &QQuickWindow::afterAnimating, this, &UiServices::hookPlayerTrace);
}

void UiServices::traceLine(const QString &line) const
{
    if (trace_)
        logLine(line);
}

void UiServices::hookPlayerTrace()
{
    // The trace never makes the player: it follows it once something did.
    if (!trace_ || playerTraced_ || !container_.exists(playerEngineProvider()))
        return;
    playerTraced_ = true;
    disconnect(playerTraceWatch_);
    auto engine = container_.read(playerEngineProvider());
    auto last = std::make_shared<std::optional<PlayerState>>();
    // The position by ten seconds, told once each time it moves into
    // another ten: enough to follow a seek without a line per frame.
    auto lastTens = std::make_shared<std::optional<qint64>>();
    const auto follow = [this, last, lastTens](const PlayerEngineSnapshot &s) {
        const bool positioned = s.media && (s.state == PlayerState::playing || s.state == PlayerState::paused);
        const std::optional<qint64> tens =
            positioned
                ? std::optional<qint64>(std::chrono::duration_cast<std::chrono::seconds>(s.position).count() / 10)
                : std::nullopt;
        if (*last != s.state) {
            *last = s.state;
            traceLine(QStringLiteral("ui: player ") + playerStateName(s.state));
        }
        if (*lastTens != tens) {
            *lastTens = tens;
            if (tens)
                traceLine(QStringLiteral("ui: player at %1s").arg(*tens * 10));
        }
    };
    connect(engine.get(), &PlayerEngine::snapshotChanged, this, follow);
    // The state it is in when found.
    follow(engine->snapshot());
}

const Provider<KeyTimerFactory> &keyLayerTimersProvider()
{
    static const Provider<KeyTimerFactory> p(
        "keyLayerTimers", [](ProviderRef &) { return std::make_shared<KeyTimerFactory>(eventLoopKeyTimers()); });
    return p;
}

} // namespace torvel
