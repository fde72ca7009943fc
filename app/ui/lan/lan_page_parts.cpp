/*
 * Holds the logic the two LAN pages share: placing the focus after a frame, starting a session
 * behind the firewall gate, stopping and restarting it around the background, and the code,
 * network and help parts. pairingScreenServicesOf() gathers the callables a page acts with;
 * LanSessionPart::start() hands the gate among them to LanSessionStart, which starts the
 * controller once the gate said yes. The other parts follow the controller through bind(): its
 * changed signal leads to refresh(), which tells QML to read again. Callbacks that may arrive late
 * check the scope token, mounted() or the page's disposed() before acting.
 */
#include "ui/lan/lan_page_parts.h"

#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "lan/lan_providers.h"
#include "ui/kit/screen_page.h"
#include "ui/kit/ui_services.h"
#include "ui/lan/firewall_dialog.h"
#include "ui/lan/lan_session_provider.h"
#include "ui/lan/lan_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

namespace torvel {

namespace {

LanHelpTip lanHelpTip(const char *icon, const QString &text) { return {QString::fromLatin1(icon), text}; }

} // namespace

// A newer wish replaces the keys of an older one but shares its frame: while one is scheduled, no
// second is asked for.
void LanPageFocus::want(QStringList keys)
{
    wanted_ = true;
    keys_ = std::move(keys);
    if (scheduled_)
        return;
    // Set before askFrame, because frameDrawn() ignores a frame that comes while nothing is
    // scheduled.
    scheduled_ = true;
    if (askFrame)
        askFrame(true);
}

void LanPageFocus::frameDrawn(bool mounted, bool blocked,
                              const std::function<QStringList(const QStringList &)> &current)
{
    if (!scheduled_)
        return;
    scheduled_ = false;
    if (!wanted_)
        return;
    if (!mounted) {
        wanted_ = false;
        return;
    }
    // wanted_ stays true while scheduled_ is already false: pending() still reports the wish, but
    // later frames are ignored until want() schedules one again.
    if (blocked)
        return;
    // Cleared so that an earlier answer cannot count for this request. The page has to call
    // answered() before request returns, as placed_ is read right after it.
    placed_ = false;
    if (request)
        request(current ? current(keys_) : keys_);
    if (placed_ || !wanted_) {
        wanted_ = false;
        return;
    }
    // None of the keys is on screen yet (a panel still being laid out, a
    // slow machine): tried again after the window's next frame.
    scheduled_ = true;
    if (askFrame)
        askFrame(false);
}

// The gate is taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<bool>> runLanFirewallGate(std::function<QCoro::Task<bool>()> gate)
{
    if (!gate)
        co_return true;
    // The call of the gate is inside the try as well, so an exception thrown before the first
    // suspension also ends as "no answer".
    try {
        auto asking = gate();
        const bool answer = co_await asking;
        co_return answer;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("lan: the firewall gate failed: ") + QString::fromUtf8(typeid(error).name()));
    }
    // Kept apart from false: a failed gate is not a refusal, and LanSessionStart::start() then
    // leaves startDeclined_ as it was.
    co_return std::nullopt;
}

void LanSessionStart::start(ScreenScope &scope, std::function<QCoro::Task<bool>()> gate,
                            QPointer<LanSessionController> controller, LanMode mode, std::function<bool()> mounted,
                            std::function<void()> changed)
{
    if (starting_ || scope.disposed())
        return;
    starting_ = true;
    // The callback holds a bare this, so this object must live until the scope has delivered or
    // dropped it.
    scope.run(runLanFirewallGate(std::move(gate)), [this, controller, mode, mounted = std::move(mounted),
                                                    changed = std::move(changed)](std::optional<bool> answer) {
        // Cleared before the early return, so that start() can be called again after a gate that
        // failed.
        starting_ = false;
        if (!answer || !mounted())
            return;
        const bool goOn = *answer;
        startDeclined_ = !goOn;
        changed();
        // The controller is checked only after changed(), whose listeners may have destroyed it;
        // the QPointer is null then. Nothing here waits for the start to finish.
        if (goOn && controller) {
            auto running = controller->start(mode);
            Q_UNUSED(running);
        }
    });
}

bool LanSessionStart::pause()
{
    if (paused_)
        return false;
    paused_ = true;
    return true;
}

void LanSessionStart::stopInBackground(LanSessionController *controller)
{
    // Read before stop(), which may change the state the decision rests on.
    const LanUiState s = controller ? controller->state() : LanUiState::idle;
    // A gate still being asked counts as starting, even without a controller. With starting_
    // false, idle, starting and waiting give a restart; other states, or no controller, give none.
    if (starting_ || (controller && (s == LanUiState::idle || s == LanUiState::starting)))
        restartOnResume_ = true;
    else
        restartOnResume_ = controller && s == LanUiState::waiting;
    if (controller) {
        auto stopping = controller->stop();
        Q_UNUSED(stopping);
    }
}

bool LanSessionStart::resume()
{
    paused_ = false;
    // Taken and cleared, so a second resume() without another stop in between returns false.
    const bool restart = restartOnResume_;
    restartOnResume_ = false;
    return restart;
}

// The services are kept by reference, not copied: they must outlive the part.
LanPagePart::LanPagePart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
    : QObject(parent), link_(std::move(link)), services_(services)
{}

void LanSessionPart::start()
{
    start_.start(*link_.scope, services_.firewallGate, controller_, sessionMode(), link_.mounted,
                 [this] { emit changed(); });
}

PairingScreenServices pairingScreenServicesOf(ProviderContainer &container, QObject *owner, ScreenScope::Token alive,
                                              std::function<AppLanguage()> language, std::function<bool()> mounted)
{
    PairingScreenServices s;
    s.controller = container.read(lanSessionControllerProvider());
    s.clock = container.read(lanTimerClockProvider());
    s.formFactor = *container.read(formFactorProvider());
    const std::shared_ptr<AppRouter> router = container.read(appRouterProvider());
    // The closures hold the router weakly, so the services do not keep it alive; once it is gone
    // they do nothing or return false.
    const std::weak_ptr<AppRouter> weakRouter = router;
    // Remembers the page on top at this moment, so this must be called while the LAN page itself
    // is on top; onCurrentRoute compares against it later.
    const quint64 pageId = router->topPageId();
    s.replace = [weakRouter](QString location) {
        if (const auto r = weakRouter.lock())
            goToLocation(*r, location);
    };
    s.go = s.replace;
    s.goBack = [weakRouter] {
        const auto r = weakRouter.lock();
        if (!r || !r->canPop())
            return false;
        r->pop();
        return true;
    };
    s.backShowsWelcome = [weakRouter] {
        const auto r = weakRouter.lock();
        if (!r || !r->canPop())
            return false;
        const std::vector<RoutePage> pages = r->rootStack();
        // Looks at the page just below the top: with two pages that is index 0. The size check
        // comes first because the unsigned subtraction would wrap with fewer than two.
        return pages.size() >= 2 && parseLocation(pages[pages.size() - 2].location).path == QLatin1String("/welcome");
    };
    s.onCurrentRoute = [weakRouter, pageId] {
        const auto r = weakRouter.lock();
        return r && r->topPageId() == pageId && !firewallDialogOpen();
    };
    const std::function<bool()> onRoute = s.onCurrentRoute;
    // Captured as a bare pointer: the container must outlive each call of the gate.
    ProviderContainer *held = &container;
    s.firewallGate = [held, alive, language, mounted, onRoute] {
        // The language is asked for when the gate runs, not when the services are made; with an
        // expired token the texts fall back to English.
        const AppLanguage current = alive.alive() && language ? language() : AppLanguage::en;
        return explainFirewallOnce(firewallGateFor(
            *held, appLocalizationsFor(current), [alive, mounted] { return alive.alive() && mounted(); },
            [alive, onRoute] { return alive.alive() && onRoute(); }));
    };
    s.afterFrame = [owner, alive](std::function<void()> callback) {
        if (alive.alive())
            afterOwnerFrame(owner, std::move(callback), Qt::QueuedConnection);
    };
    return s;
}

PairingNetworkView pairingNetworkViewOf(const AppLocalizations &l10n, const LanSessionController *controller)
{
    PairingNetworkView view;
    const auto candidate = controller ? controller->currentCandidate() : std::nullopt;
    if (!candidate)
        return view;
    view.shown = true;
    view.icon = lanTransportIcon(candidate->transport);
    const QString label = lanTransportLabel(l10n, candidate->transport);
    const QString where = isolateLtr(candidate->address.toString());
    view.text = label + QStringLiteral(" · ") + where;
    const qsizetype count = controller->candidates().size();
    view.switches = count >= 2;
    // The index counts from zero, so index 1 of 3 candidates shows as 2 and 3. With a single
    // network the count stays empty.
    if (view.switches)
        view.count =
            lanText(l10n, LanText::networkOf)
                .arg(isolateLtr(QString::number(controller->candidateIndex() + 1)), isolateLtr(QString::number(count)));
    const QString plain = label + u' ' + where;
    // The spoken name leaves out the dot of the visible text and, when there is something to
    // switch to, begins with the action.
    view.name = view.switches ? lanText(l10n, LanText::switchNetwork) + QStringLiteral(". ") + plain : plain;
    return view;
}

// The order is fixed and Wi-Fi and VPN come in every list. A narrow desktop page with address,
// code and two candidates gets five tips; a wide page off the desktop with one candidate gets two.
QList<LanHelpTip> pairingHelpTipsOf(const AppLocalizations &l10n, bool desktop, bool wide, const QString &address,
                                    const QString &code, qsizetype candidates)
{
    QList<LanHelpTip> tips;
    tips << lanHelpTip("wifi", lanText(l10n, LanText::tipWifi));
    tips << lanHelpTip("vpnLock", lanText(l10n, LanText::tipVpn));
    if (desktop)
        tips << lanHelpTip("shield", lanText(l10n, LanText::tipFirewall));
    if (!wide && !address.isEmpty() && !code.isEmpty())
        tips << lanHelpTip("keyboard",
                           lanText(l10n, LanText::tipTypeAddress).arg(isolateLtr(address), isolateLtr(code)));
    if (candidates >= 2)
        tips << lanHelpTip("swap", lanText(l10n, LanText::tipNetworks));
    return tips;
}

LanControllerPart::LanControllerPart(LanPageLink link, QObject *parent) : QObject(parent), link_(std::move(link)) {}

// Ends in refresh() for a null controller too, so that QML drops the old values. Disconnecting a
// watch that was never made does nothing.
void LanControllerPart::bind(LanSessionController *controller)
{
    QObject::disconnect(watch_);
    controller_ = controller;
    if (controller)
        watch_ = connect(controller, &LanSessionController::changed, this, [this] { refresh(); });
    refresh();
}

void LanControllerPart::refresh()
{
    if (!link_.page->disposed())
        emit changed();
}

LanCodePart::LanCodePart(LanPageLink link, QObject *parent) : LanControllerPart(std::move(link), parent) {}

// The ring is computed here and cached, so that the property getters never ask for the remaining
// time. Without a running session it is drawn for 0 ms.
void LanCodePart::tick()
{
    if (link_.page->disposed())
        return;
    ring_ = pairingRingOf(link_.page->l10n(), controller_ && controller_->isRunning() ? controller_->remainingMs() : 0);
    // Checked again because reading the remaining time can end the session, and what follows from
    // that may dispose the page.
    if (link_.page->disposed())
        return;
    emit changed();
}

QString LanCodePart::url() const { return controller_ ? controller_->pairingUrl().value_or(QString()) : QString(); }

QString LanCodePart::address() const { return controller_ ? controller_->hostPort().value_or(QString()) : QString(); }

QString LanCodePart::code() const { return controller_ ? controller_->displayCode().value_or(QString()) : QString(); }

void LanCodePart::newCode()
{
    if (controller_ && !link_.page->disposed())
        controller_->renewCode();
}

LanNetworkPart::LanNetworkPart(LanPageLink link, QObject *parent) : LanControllerPart(std::move(link), parent) {}

PairingNetworkView LanNetworkPart::view() const { return pairingNetworkViewOf(link_.page->l10n(), controller_); }

void LanNetworkPart::next()
{
    // The same limit of two as the row's switches flag, so a call with nowhere to move does
    // nothing.
    if (!controller_ || link_.page->disposed() || controller_->candidates().size() < 2)
        return;
    auto moving = controller_->nextAddress();
    Q_UNUSED(moving);
}

LanHelpPart::LanHelpPart(LanPageLink link, QObject *parent) : LanControllerPart(std::move(link), parent) {}

// Signals only a real change, and leaves the focus alone; open() and close() add that.
void LanHelpPart::show(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit changed();
}

void LanHelpPart::open()
{
    if (link_.page->disposed())
        return;
    show(true);
    // Sent even when the help was already showing, and after changed(), so QML has heard of the
    // new visibility before the focus is placed.
    emit focusWanted();
}

void LanHelpPart::close()
{
    if (link_.page->disposed())
        return;
    show(false);
    emit focusWanted();
}

// Built anew at each read; without a controller address and code are empty and the candidates 0,
// which leaves out the typed-address and network tips.
QVariantList LanHelpPart::tips(bool wide) const
{
    const QString address = controller_ ? controller_->hostPort().value_or(QString()) : QString();
    const QString code = controller_ ? controller_->displayCode().value_or(QString()) : QString();
    QVariantList out;
    for (const LanHelpTip &tip : pairingHelpTipsOf(link_.page->l10n(), desktop_, wide, address, code,
                                                   controller_ ? controller_->candidates().size() : 0))
        out << QVariant::fromValue(tip);
    return out;
}

} // namespace torvel
