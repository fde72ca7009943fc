#pragma once
// The screens' way into the application: the dependency container installed
// on the QML engine, and the QML singleton UiServices that exposes what the
// application root and every page share (router, page stacks, form factor,
// safe area, text scale, reduce motion). C++ types that QML creates find the
// container of their engine with containerOf().

#include "frame/device_profile.h"
#include "frame/provider_container.h"
#include "ui/focus/key_timer.h"
#include "ui/focus/window_frames.h"
#include "ui/kit/form_factor_kind.h"
#include "ui/kit/route_stack_model.h"

#include <QHash>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

namespace torvel {

class DialogService;
class KeyDispatcher;
class SnackbarService;
class L10nBridge;
class LocaleController;
class ProviderContainer;
class SettingWatch;
class PlatformEnvironment;

// Runs `call` once the window of `owner`'s parent item has shown its next
// frame (asked for here), while `owner` lives; on the next turn of the event
// loop when that item has no window.
void afterOwnerFrame(QObject *owner, std::function<void()> call, Qt::ConnectionType type = Qt::AutoConnection);

class UiServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(torvel::AppRouter *router READ router CONSTANT)
    Q_PROPERTY(torvel::RouteStackModel *rootStack READ rootStack CONSTANT)
    Q_PROPERTY(bool shellVisible READ shellVisible NOTIFY navigationChanged)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY navigationChanged)
    // One bit per branch (bit i for branch i) that has been shown.
    Q_PROPERTY(int visitedBranches READ visitedBranches NOTIFY navigationChanged)
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind CONSTANT)
    Q_PROPERTY(bool tv READ isTv CONSTANT)
    Q_PROPERTY(bool phone READ isPhone CONSTANT)
    Q_PROPERTY(bool desktop READ isDesktop CONSTANT)
    Q_PROPERTY(qreal textScale READ textScale CONSTANT)
    Q_PROPERTY(qreal safeLeft READ safeLeft NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeTop READ safeTop NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeRight READ safeRight NOTIFY safeAreaChanged)
    Q_PROPERTY(qreal safeBottom READ safeBottom NOTIFY safeAreaChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // The window's key layer and its focus navigator (after attachWindow).
    Q_PROPERTY(torvel::KeyDispatcher *keys READ keys NOTIFY keysChanged)
    // The container's dialogs and snackbar, drawn by the root's DialogHost
    // and SnackbarHost.
    Q_PROPERTY(torvel::DialogService *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(torvel::SnackbarService *snackbar READ snackbar CONSTANT)

public:
    // Makes the container the one of `engine`'s screens; call before the
    // first QML file that uses UiServices is loaded. The container outlives
    // the engine.
    static void install(QQmlEngine &engine, ProviderContainer &container);
    // The container of the engine that created `qmlObject`; nullptr when
    // the object has no engine or the engine has none installed.
    static ProviderContainer *containerOf(const QObject *qmlObject);
    // The singleton of the engine (made on first use).
    static UiServices *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    UiServices(ProviderContainer &container, QQmlEngine *engine, QObject *parent = nullptr);
    ~UiServices() override;

    AppRouter *router() const { return router_.get(); }
    RouteStackModel *rootStack() const { return rootStack_; }
    Q_INVOKABLE torvel::RouteStackModel *branchStack(int index) const;
    bool shellVisible() const;
    int currentBranch() const;
    int visitedBranches() const { return visited_; }

    FormFactor formFactor() const { return formFactor_; }
    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    bool isTv() const { return formFactor_ == FormFactor::tv; }
    bool isPhone() const { return formFactor_ == FormFactor::phone; }
    bool isDesktop() const { return formFactor_ == FormFactor::desktop; }
    // 1.25 on a television, else 1.
    // The platform's text factor, times 1.25 on a television.
    qreal textScale() const { return textScale_; }
    // The text scale of a page that keeps its text within the bounds.
    Q_INVOKABLE qreal clampedTextScale(qreal minimum, qreal maximum) const;
    // The padding pages see: the platform's, raised on a television to at
    // least 48 on the left and right and 27 at the top and bottom.
    qreal safeLeft() const { return safe_.left(); }
    qreal safeTop() const { return safe_.top(); }
    qreal safeRight() const { return safe_.right(); }
    qreal safeBottom() const { return safe_.bottom(); }
    bool reduceMotion() const;
    LocaleController *locale() const { return locale_.get(); }

    // Pages register the root item of their screen under their page id, so
    // that back asks the top page first (its handleBack(), when it has one).
    Q_INVOKABLE void registerPage(quint64 pageId, QObject *screen);
    Q_INVOKABLE void unregisterPage(quint64 pageId, QObject *screen);
    QObject *pageScreen(quint64 pageId) const { return pages_.value(pageId); }
    // The application root hands over its window: its key layer is
    // installed (and the focus trace, when asked for).
    Q_INVOKABLE void attachWindow(QObject *window);
    // A line of a screen's own for the trace ("ui: " and the line), when
    // tracing is on: where a screen's focus moves inside one item.
    Q_INVOKABLE void trace(const QString &line) const { traceLine(QStringLiteral("ui: ") + line); }

    KeyDispatcher *keys() const { return keys_; }
    // Whether a page opening now gives its first actionable element the
    // focus: always on a television, elsewhere when it opens by keys (the
    // window's last input was a key). A page asks once, as it is built.
    Q_INVOKABLE bool opensFocused() const;
    DialogService *dialogs() const { return dialogs_.get(); }
    SnackbarService *snackbar() const { return snackbar_.get(); }

signals:
    void navigationChanged();
    void reduceMotionChanged();
    void keysChanged();
    // The platform's padding changed the safe area.
    void safeAreaChanged();

private:
    void onNavigation();
    bool askPageBack(quint64 pageId);
    void traceLine(const QString &line) const;
    void hookPlayerTrace();

    ProviderContainer &container_;
    std::shared_ptr<AppRouter> router_;
    std::shared_ptr<PlatformEnvironment> environment_;
    std::shared_ptr<SettingWatch> reduceMotion_;
    std::unique_ptr<LocaleController> locale_;
    std::shared_ptr<DialogService> dialogs_;
    std::shared_ptr<SnackbarService> snackbar_;
    RouteStackModel *rootStack_ = nullptr;
    std::array<RouteStackModel *, 8> branchStacks_{};
    int visited_ = 0;
    FormFactor formFactor_ = FormFactor::desktop;
    QMarginsF safe_;
    qreal textScale_ = 1.0;
    QHash<quint64, QPointer<QObject>> pages_;
    QPointer<L10nBridge> l10n_;
    KeyDispatcher *keys_ = nullptr;
    bool trace_ = false;
    bool playerTraced_ = false;
    // Until the player exists, each frame of the window looks for it.
    QMetaObject::Connection playerTraceWatch_;
};

// The padding pages see for a form factor and the platform's padding.
QMarginsF pagePadding(FormFactor formFactor, const QMarginsF &reported);

// A page's text scale clamped to [minimum, maximum] over the platform's
// `base` factor. Elsewhere than on a television: base within the bounds. On
// a television the factor is 1.25 × base, and a clamp bounds the base by
// the bounds divided by 1.25 (equal bounds fix the scale at that value; 0
// and infinity leave it as it is).
qreal clampedTextScale(FormFactor formFactor, qreal base, qreal minimum, qreal maximum);

// The timers of the window's key layer: its controls' long press and the
// back-key guard (the event loop's; tests move them by hand).
const Provider<KeyTimerFactory> &keyLayerTimersProvider();

} // namespace torvel
