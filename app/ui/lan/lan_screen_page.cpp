/*
 * Runs the life that the LAN pages share, from opening to closing. start() collects the services
 * and the route's arguments and passes them to the page's startOn(), whose steps must keep an
 * order: takeServices() before makeRingTimer() and openParts(), and showSession() before the
 * session starts. From then on the controller's signals reach the page through its hooks until
 * disposing() cuts them. A focus wish travels from focusAfterFrame() through the window's next
 * frame to frameDrawn(), and QML answers it with focusAnswered().
 */
#include "ui/lan/lan_screen_page.h"

#include "frame/app_leave_watch.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QTimer>

namespace torvel {

LanScreenPage::LanScreenPage(QObject *parent) : torvel::ScreenPage(parent)
{
    // The parts are made here and not on opening because QML reads them as CONSTANT properties, so
    // their pointers must not change later.
    const LanPageLink shared = link();
    code_ = new LanCodePart(shared, this);
    network_ = new LanNetworkPart(shared, this);
    help_ = new LanHelpPart(shared, this);
    connect(help_, &LanHelpPart::focusWanted, this, &LanScreenPage::focusHelpAfterFrame);
}

LanPageLink LanScreenPage::link()
{
    // The link carries mounted() as a call, not as a value: while the constructor runs it is still
    // false, as opened_ turns true only in openParts().
    return {this, &scope(), [this] { return mounted(); }};
}

void LanScreenPage::showSession(LanSessionPart *session)
{
    sessionPart_ = session;
    connect(session, &LanSessionPart::changed, this, &LanScreenPage::bodyMayHaveChanged);
}

void LanScreenPage::start()
{
    // The services ask for the language and mountedness only while the scope lives.
    PairingScreenServices s = pairingScreenServicesOf(
        *container(), this, scope().token(), [this] { return l10n().language(); }, [this] { return mounted(); });
    const std::shared_ptr<AppRouter> router = container()->read(appRouterProvider());
    leaveWatch_ = new AppLeaveWatch(this);
    connect(leaveWatch_, &AppLeaveWatch::left, this, [this] { didChangeAppLifecycleState(PairingLifecycle::paused); });
    connect(leaveWatch_, &AppLeaveWatch::returned, this,
            [this] { didChangeAppLifecycleState(PairingLifecycle::resumed); });
    // The page stack hands the location over only once the page is loaded:
    // until then the page being opened is the router's current one.
    startOn(std::move(s), resolveLocation(pageLocation().isEmpty() ? router->location() : pageLocation()).args);
}

void LanScreenPage::takeServices(PairingScreenServices services)
{
    services_ = std::move(services);
    focus_.askFrame = [this](bool ask) { emit frameWanted(ask); };
    focus_.request = [this](const QStringList &keys) { emit focusRequested(keys); };
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (!services_.afterFrame)
        services_.afterFrame = [this](std::function<void()> callback) {
            // The zero timer has the page as its context, so a callback still due when the page is
            // destroyed is dropped.
            QTimer::singleShot(0, this, std::move(callback));
        };
}

void LanScreenPage::makeRingTimer()
{
    // Needs the clock that takeServices() leaves in services_, the system's one if none was given.
    ringTimer_ = services_.clock->createTimer(true);
    connect(ringTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (mounted())
            ringTicked();
    });
}

void LanScreenPage::openParts()
{
    // Must come first: mounted() depends on it, and the bodyMayHaveChanged() at the end would
    // otherwise return before giving the first body its focus.
    opened_ = true;
    help_->setDesktop(services_.formFactor == FormFactor::desktop);
    bindController(services_.controller.get());
    // The start waits for the first frame.
    services_.afterFrame([this, alive = scope().token()] {
        if (alive.alive())
            sessionPart_->start();
    });
    emit opened();
    bodyMayHaveChanged();
}

void LanScreenPage::bindController(LanSessionController *controller)
{
    controller_ = controller;
    code_->bind(controller);
    network_->bind(controller);
    help_->bind(controller);
    // Read before bindParts(), so that the page's hook finds the state already set. With a null
    // controller the parts are still bound, to null, and no signal is connected.
    if (controller)
        lastUiState_ = controller->state();
    bindParts(controller);
    if (!controller)
        return;
    subscriptions_ << connect(controller, &LanSessionController::changed, this, &LanScreenPage::onControllerChanged);
    subscriptions_ << connect(controller, &LanSessionController::serverEvent, this, &LanScreenPage::onServerEvent);
}

void LanScreenPage::disposing()
{
    // The scope ends first: the answers the closing frees are dropped.
    scope().dispose();
    if (ringTimer_)
        ringTimer_->stop();
    closeParts();
    // Kept in a local because controller_ is cleared before the session is stopped. The
    // connections go first, so nothing that stop() emits reaches the page's hooks any more. The
    // pointer is null if the controller is already gone, and then there is nothing to stop.
    LanSessionController *controller = controller_.data();
    for (const QMetaObject::Connection &c : std::as_const(subscriptions_))
        disconnect(c);
    subscriptions_.clear();
    controller_.clear();
    if (controller) {
        auto stopping = controller->stop();
        Q_UNUSED(stopping);
    }
}

void LanScreenPage::languageChanged()
{
    if (!mounted())
        return;
    sessionPart_->relabel();
    relabelParts();
    code_->relabel();
    network_->relabel();
    help_->relabel();
}

void LanScreenPage::run(const QString &action)
{
    if (action == u"start")
        sessionPart_->start();
    else if (action == u"finish")
        sessionPart_->finish();
    else
        runOwn(action);
}

void LanScreenPage::focusAfterFrame(QStringList keys)
{
    if (services_.formFactor == FormFactor::phone || disposed())
        return;
    focus_.want(std::move(keys));
}

// A missing onCurrentRoute counts as being on the current route, so then only a dialog can block
// the wish.
void LanScreenPage::frameDrawn()
{
    // A dialog above the page takes the focus back to the page itself when
    // it closes; another page above this one leaves the wish for later.
    const bool blocked = (services_.onCurrentRoute && !services_.onCurrentRoute()) || dialogAbove();
    focus_.frameDrawn(mounted(), blocked, [this](const QStringList &keys) {
        // The help's keys follow the help as it is now.
        if (keys == helpFocusKeys(true) || keys == helpFocusKeys(false))
            return helpFocusKeys(help_->visible());
        return keys;
    });
}

void LanScreenPage::bodyMayHaveChanged()
{
    if (!mounted())
        return;
    // The session part may report many changes within one body. Only a new key moves the focus:
    // the keys a, a, b lead to two wishes, not three, so a user who has moved on within a body is
    // not pulled back.
    const ShownBody body = shownBody();
    if (body.key == lastBodyKey_)
        return;
    lastBodyKey_ = body.key;
    if (tv() && body.panel)
        focusAfterFrame({QStringLiteral("pairing-panel-primary")});
    else if (tv() && body.waiting)
        focusHelpAfterFrame();
}

} // namespace torvel
