#include "ui/lan/pairing_screen.h"

#include "frame/app_leave_watch.h"
#include "frame/async/async_completer.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "lan/lan_providers.h"
#include "ui/kit/ui_services.h"
#include "ui/lan/firewall_dialog.h"
#include "ui/lan/lan_session_provider.h"
#include "ui/lan/lan_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QTimer>

#include <chrono>

namespace torvel {

namespace {

constexpr qint64 kPairingHelpMs = 90'000;

const QStringList &pairingMainFocusKeys()
{
    static const QStringList keys{QStringLiteral("pairing-type-on-tv"), QStringLiteral("pairing-help-open")};
    return keys;
}

const QStringList &pairingHelpFocusKeys()
{
    static const QStringList keys{QStringLiteral("pairing-help-type-on-tv"), QStringLiteral("pairing-help-back")};
    return keys;
}

QVariantMap pairingTip(const char *icon, const QString &text)
{
    return {{QStringLiteral("icon"), QString::fromLatin1(icon)}, {QStringLiteral("text"), text}};
}

} // namespace

void LanPageFocus::want(QStringList keys)
{
    wanted_ = true;
    keys_ = std::move(keys);
    if (scheduled_)
        return;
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
    if (blocked)
        return;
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

QCoro::Task<std::optional<bool>> runLanFirewallGate(std::function<QCoro::Task<bool>()> gate)
{
    if (!gate)
        co_return true;
    try {
        auto asking = gate();
        const bool answer = co_await asking;
        co_return answer;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("lan: the firewall gate failed: ") + QString::fromUtf8(typeid(error).name()));
    }
    co_return std::nullopt;
}

bool LanPageRun::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return false;
    texts_ = texts;
    return true;
}

bool LanPageRun::setPageLocation(const QString &location)
{
    if (pageLocation_ == location)
        return false;
    pageLocation_ = location;
    return true;
}

QCoro::Task<void> LanPageRun::start(ScreenScope::Token page, std::function<QCoro::Task<bool>()> gate,
                                    QPointer<LanSessionController> controller, LanMode mode,
                                    std::function<bool()> mounted, std::function<void()> changed)
{
    if (starting_)
        co_return;
    starting_ = true;
    auto gating = runLanFirewallGate(std::move(gate));
    const std::optional<bool> answer = co_await gating;
    if (!page.alive())
        co_return;
    starting_ = false;
    if (!answer || !mounted())
        co_return;
    const bool goOn = *answer;
    startDeclined_ = !goOn;
    changed();
    if (goOn && controller) {
        auto run = controller->start(mode);
        co_await run;
    }
}

bool LanPageRun::pause()
{
    if (paused_)
        return false;
    paused_ = true;
    return true;
}

void LanPageRun::stopInBackground(LanSessionController *controller)
{
    const LanUiState s = controller ? controller->state() : LanUiState::idle;
    if (starting_ || (controller && (s == LanUiState::idle || s == LanUiState::starting)))
        restartOnResume_ = true;
    else
        restartOnResume_ = controller && s == LanUiState::waiting;
    if (controller) {
        auto stopping = controller->stop();
        Q_UNUSED(stopping);
    }
}

bool LanPageRun::resume()
{
    paused_ = false;
    const bool restart = restartOnResume_;
    restartOnResume_ = false;
    return restart;
}

PairingScreenServices pairingScreenServicesOf(ProviderContainer &container, QObject *owner, ScreenScope::Token alive,
                                              std::function<AppLanguage()> language, std::function<bool()> mounted)
{
    PairingScreenServices s;
    s.controller = container.read(lanSessionControllerProvider());
    s.clock = container.read(lanTimerClockProvider());
    s.formFactor = *container.read(formFactorProvider());
    const std::shared_ptr<AppRouter> router = container.read(appRouterProvider());
    const std::weak_ptr<AppRouter> weakRouter = router;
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
        return pages.size() >= 2 && parseLocation(pages[pages.size() - 2].location).path == QLatin1String("/welcome");
    };
    s.onCurrentRoute = [weakRouter, pageId] {
        const auto r = weakRouter.lock();
        return r && r->topPageId() == pageId && !firewallDialogOpen();
    };
    const std::function<bool()> onRoute = s.onCurrentRoute;
    ProviderContainer *held = &container;
    s.firewallGate = [held, alive, language, mounted, onRoute] {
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
    if (view.switches)
        view.count =
            lanText(l10n, LanText::networkOf)
                .arg(isolateLtr(QString::number(controller->candidateIndex() + 1)), isolateLtr(QString::number(count)));
    const QString plain = label + u' ' + where;
    view.name = view.switches ? lanText(l10n, LanText::switchNetwork) + QStringLiteral(". ") + plain : plain;
    return view;
}

QVariantList pairingHelpTipsOf(const AppLocalizations &l10n, bool desktop, bool wide, const QString &address,
                               const QString &code, qsizetype candidates)
{
    QVariantList tips;
    tips << pairingTip("wifi", lanText(l10n, LanText::tipWifi));
    tips << pairingTip("vpnLock", lanText(l10n, LanText::tipVpn));
    if (desktop)
        tips << pairingTip("shield", lanText(l10n, LanText::tipFirewall));
    if (!wide && !address.isEmpty() && !code.isEmpty())
        tips << pairingTip("keyboard",
                           lanText(l10n, LanText::tipTypeAddress).arg(isolateLtr(address), isolateLtr(code)));
    if (candidates >= 2)
        tips << pairingTip("swap", lanText(l10n, LanText::tipNetworks));
    return tips;
}

PairingScreenState::PairingScreenState(QObject *parent) : QObject(parent) {}

PairingScreenState::~PairingScreenState() { close(); }

void PairingScreenState::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the pairing screen has no container"));
        return;
    }
    // The services ask for the language and mountedness only while the scope lives.
    PairingScreenServices s = pairingScreenServicesOf(
        *container, this, scope_.token(),
        [this] { return run_.texts() ? run_.texts()->localizations().language() : AppLanguage::en; },
        [this] { return mounted(); });
    const std::shared_ptr<AppRouter> router = container->read(appRouterProvider());
    leaveWatch_ = new AppLeaveWatch(this);
    connect(leaveWatch_, &AppLeaveWatch::left, this, [this] { didChangeAppLifecycleState(PairingLifecycle::paused); });
    connect(leaveWatch_, &AppLeaveWatch::returned, this,
            [this] { didChangeAppLifecycleState(PairingLifecycle::resumed); });
    // The page stack hands the location over only once the page is loaded:
    // until then the page being opened is the router's current one.
    open(std::move(s),
         resolveLocation(run_.pageLocation().isEmpty() ? router->location() : run_.pageLocation()).args.mode);
}

void PairingScreenState::open(PairingScreenServices services, LanMode mode)
{
    services_ = std::move(services);
    focus_.askFrame = [this](bool ask) { emit frameWanted(ask); };
    focus_.request = [this](const QStringList &keys) { emit focusRequested(keys); };
    mode_ = mode;
    if (!services_.clock)
        services_.clock = systemTimerClock();
    if (!services_.afterFrame)
        services_.afterFrame = [this](std::function<void()> callback) {
            QTimer::singleShot(0, this, std::move(callback));
        };
    helpTimer_ = services_.clock->createTimer(false);
    connect(helpTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (!mounted() || !controller_ || controller_->state() != LanUiState::waiting || eventSeen_)
            return;
        const LanPairingServer *server = controller_->server();
        if (server && server->sawRequest())
            return;
        if (!helpShownOnce_)
            showHelpOnce();
    });
    ringTimer_ = services_.clock->createTimer(true);
    connect(ringTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (mounted())
            notify();
    });
    complete_ = true;
    bindController(services_.controller.get());
    // The start waits for the first frame.
    services_.afterFrame([this, alive = scope_.token()] {
        if (alive.alive())
            startWithFirewallGate();
    });
    notify();
}

void PairingScreenState::close()
{
    if (scope_.disposed())
        return;
    scope_.dispose();
    if (helpTimer_)
        helpTimer_->stop();
    if (ringTimer_)
        ringTimer_->stop();
    dismissPendingPrompt();
    if (chooser_)
        chooser_->complete();
    LanSessionController *controller = controller_.data();
    detach();
    if (controller) {
        auto stopping = controller->stop();
        Q_UNUSED(stopping);
    }
}

void PairingScreenState::setTexts(L10nTexts *texts)
{
    if (!run_.setTexts(texts))
        return;
    if (complete_)
        notify();
    else
        emit changed();
}

void PairingScreenState::setPageLocation(const QString &location)
{
    if (run_.setPageLocation(location))
        emit changed();
}

const AppLocalizations &PairingScreenState::l10n() const
{
    return run_.texts() ? run_.texts()->localizations() : appLocalizationsFor(AppLanguage::en);
}

void PairingScreenState::bindController(LanSessionController *controller)
{
    if (controller == controller_.data() && controller)
        return;
    detach();
    controller_ = controller;
    if (!controller)
        return;
    lastUiState_ = controller->state();
    subscriptions_ << connect(controller, &LanSessionController::changed, this,
                              &PairingScreenState::onControllerChanged);
    subscriptions_ << connect(controller, &LanSessionController::serverEvent, this,
                              &PairingScreenState::onSessionEvent);
    prompt_ = std::make_unique<PairingPrompt>(
        controller, [this](LanRequestPtr request, qint64 limit, std::shared_ptr<Completer> closeSignal) {
            return showDialog(std::move(request), limit, std::move(closeSignal));
        });
    if (lastUiState_ == LanUiState::waiting)
        enterWaiting();
}

void PairingScreenState::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(subscriptions_))
        disconnect(c);
    subscriptions_.clear();
    if (prompt_)
        prompt_->detach();
    prompt_.reset();
    controller_.clear();
}

void PairingScreenState::onControllerChanged()
{
    if (!controller_ || scope_.disposed())
        return;
    const LanUiState s = controller_->state();
    if (s != lastUiState_) {
        const LanUiState previous = lastUiState_;
        lastUiState_ = s;
        if (s == LanUiState::waiting && previous != LanUiState::waiting)
            enterWaiting();
        if (s != LanUiState::waiting) {
            helpTimer_->stop();
            ringTimer_->stop();
            dismissPendingPrompt();
        }
    }
    if (s == LanUiState::waiting && controller_->helpShown() && !helpShownOnce_ && !eventSeen_)
        showHelpOnce();
    notify();
}

void PairingScreenState::enterWaiting()
{
    helpTimer_->stop();
    if (helpVisible_) {
        helpVisible_ = false;
        requestFocusAfterFrame();
    }
    helpShownOnce_ = false;
    eventSeen_ = false;
    activity_.reset();
    resultSummary_.reset();
    resultDetail_.reset();
    resultExpires_.reset();
    helpTimer_->start(std::chrono::milliseconds(kPairingHelpMs));
    ringTimer_->start(std::chrono::milliseconds(1000));
}

void PairingScreenState::showHelpOnce()
{
    helpShownOnce_ = true;
    if (!mounted())
        return;
    helpVisible_ = true;
    notify();
    requestFocusAfterFrame();
}

void PairingScreenState::openHelp()
{
    if (scope_.disposed())
        return;
    helpVisible_ = true;
    notify();
    requestFocusAfterFrame();
}

void PairingScreenState::closeHelp()
{
    if (scope_.disposed())
        return;
    helpVisible_ = false;
    notify();
    requestFocusAfterFrame();
}

void PairingScreenState::onSessionEvent(const LanServerEvent &event)
{
    if (scope_.disposed())
        return;
    eventSeen_ = true;
    helpTimer_->stop();
    switch (event.kind) {
    case LanServerEvent::Kind::peerClaimed:
    case LanServerEvent::Kind::requestAdded: {
        const QString peer =
            event.kind == LanServerEvent::Kind::peerClaimed || !event.request ? event.peer : event.request->peer;
        activity_ = PairingActivity{PairingActivityKind::connected, peer, {}};
        if (helpVisible_) {
            helpVisible_ = false;
            requestFocusAfterFrame();
        }
        // The prompt itself follows the controller's events.
        break;
    }
    case LanServerEvent::Kind::requestChanged: {
        const LanRequestPtr request = event.request;
        if (!request)
            break;
        if (prompt_ && prompt_->pendingId() == request->id && request->state != LanRequestState::waitingTv)
            dismissPendingPrompt();
        if (request->state == LanRequestState::added || request->state == LanRequestState::ready ||
            request->state == LanRequestState::downloaded) {
            resultSummary_ = request->summary;
            resultDetail_ = request->detail;
            resultExpires_ = request->expires;
        }
        if (auto next =
                pairingActivityFor(request->detail, request->kind, request->summary.playlistKind, request->state))
            activity_ = *next;
        break;
    }
    }
    notify();
}

void PairingScreenState::dismissPendingPrompt()
{
    if (prompt_)
        prompt_->dismiss();
}

QCoro::Task<std::optional<PairingDecision>> PairingScreenState::showDialog(LanRequestPtr request, qint64 timeLimitMs,
                                                                           std::shared_ptr<Completer> closeSignal)
{
    if (!request || scope_.disposed())
        co_return std::nullopt;
    const ScreenScope::Token alive = scope_.token();
    QPointer<PairingRequestDialogModel> model = new PairingRequestDialogModel(
        l10n(), request->summary, timeLimitMs, std::move(closeSignal), services_.clock, this);
    dialog_ = model;
    notify();
    auto answering = model->result();
    const PairingDecision decision = co_await answering;
    if (alive.alive() && dialog_ == model) {
        dialog_.clear();
        notify();
        requestFocusAfterFrame();
    }
    if (model)
        model->deleteLater();
    co_return decision;
}

void PairingScreenState::startWithFirewallGate()
{
    auto starting = startRun();
    Q_UNUSED(starting);
}

QCoro::Task<void> PairingScreenState::startRun()
{
    if (scope_.disposed())
        co_return;
    auto starting = run_.start(
        scope_.token(), services_.firewallGate, controller_, mode_, [this] { return mounted(); }, [this] { notify(); });
    co_await starting;
}

void PairingScreenState::newCode()
{
    if (controller_ && !scope_.disposed())
        controller_->renewCode();
}

void PairingScreenState::nextNetwork()
{
    if (!controller_ || scope_.disposed() || controller_->candidates().size() < 2)
        return;
    auto moving = controller_->nextAddress();
    Q_UNUSED(moving);
}

void PairingScreenState::run(const QString &action)
{
    if (action == u"start")
        startWithFirewallGate();
    else if (action == u"typeOnTv" && typeOnTv())
        openFormChooser();
    else if (action == u"finish")
        finish();
}

void PairingScreenState::openFormChooser()
{
    if (chooser_ || scope_.disposed() || !typeOnTv())
        return;
    auto choosing = chooserRun();
    Q_UNUSED(choosing);
}

QCoro::Task<void> PairingScreenState::chooserRun()
{
    const std::shared_ptr<Completer> chooser = makeCompleter();
    chooser_ = chooser;
    notify();
    const ScreenScope::Token alive = scope_.token();
    const std::optional<QVariant> answer = co_await awaitCompleter(chooser);
    if (!alive.alive() || chooser_ != chooser)
        co_return;
    chooser_.reset();
    notify();
    const int form = answer && answer->isValid() ? answer->toInt() : -1;
    if (!mounted() || (form != int(PairingTvForm::xtream) && form != int(PairingTvForm::m3u))) {
        requestFocusAfterFrame();
        co_return;
    }
    const QString location = form == int(PairingTvForm::m3u) ? QStringLiteral("/playlists/add/m3u")
                                                             : QStringLiteral("/playlists/add/xtream");
    if (services_.replace)
        services_.replace(location);
}

void PairingScreenState::chooseForm(int form)
{
    if (chooser_)
        chooser_->complete(form == int(PairingTvForm::xtream) || form == int(PairingTvForm::m3u) ? QVariant(form)
                                                                                                 : QVariant());
}

void PairingScreenState::finish()
{
    if (scope_.disposed())
        return;
    // The welcome page is the way in of a TV without playlists: once a
    // playlist came from the phone, Done goes on to the playlists instead.
    const bool playlistAdded = resultSummary_ && (resultSummary_->kind == LanRequestKind::playlist ||
                                                  resultSummary_->kind == LanRequestKind::m3uFile);
    const bool backToWelcome = playlistAdded && services_.backShowsWelcome && services_.backShowsWelcome();
    if (!backToWelcome && services_.goBack && services_.goBack())
        return;
    if (services_.go)
        services_.go(QStringLiteral("/playlists"));
}

void PairingScreenState::didChangeAppLifecycleState(PairingLifecycle state)
{
    if (scope_.disposed())
        return;
    switch (state) {
    case PairingLifecycle::resumed:
        if (run_.resume() && mounted())
            startWithFirewallGate();
        break;
    case PairingLifecycle::inactive: break;
    case PairingLifecycle::paused:
    case PairingLifecycle::hidden:
    case PairingLifecycle::detached:
        if (!run_.pause())
            break;
        helpTimer_->stop();
        dismissPendingPrompt();
        run_.stopInBackground(controller_);
        break;
    }
}

void PairingScreenState::requestFocusAfterFrame()
{
    focusAfterFrame(helpVisible_ ? pairingHelpFocusKeys() : pairingMainFocusKeys());
}

void PairingScreenState::focusAfterFrame(QStringList keys)
{
    if (services_.formFactor == FormFactor::phone || scope_.disposed())
        return;
    focus_.want(std::move(keys));
}

void PairingScreenState::frameDrawn()
{
    // A dialog above the page takes the focus back to the page itself when
    // it closes; another page above this one leaves the wish for later.
    const bool blocked = (services_.onCurrentRoute && !services_.onCurrentRoute()) || dialog_ || chooser_;
    focus_.frameDrawn(mounted(), blocked, [this](const QStringList &keys) {
        // The help panel's keys follow helpVisible as it is now.
        if (keys == pairingMainFocusKeys() || keys == pairingHelpFocusKeys())
            return helpVisible_ ? pairingHelpFocusKeys() : pairingMainFocusKeys();
        return keys;
    });
}

void PairingScreenState::focusAnswered(bool placed) { focus_.answered(placed); }

void PairingScreenState::notify()
{
    if (scope_.disposed())
        return;
    if (prompt_)
        prompt_->setMounted(mounted());
    refreshRing();
    if (scope_.disposed())
        return;
    // On a television the first button of a newly shown body takes the focus.
    const PairingPageBody body = pageBody();
    const QString bodyKey = body.body == PairingBody::panel ? body.panel.key : QString(enumText(body.body));
    if (bodyKey != lastBodyKey_) {
        lastBodyKey_ = bodyKey;
        if (tv() && body.body == PairingBody::panel)
            focusAfterFrame({QStringLiteral("pairing-panel-primary")});
        else if (tv() && body.body == PairingBody::waiting)
            focusAfterFrame(pairingMainFocusKeys());
    }
    emit changed();
}

QString PairingScreenState::title() const { return pairingPageTitle(l10n(), mode_); }

QVariantMap PairingScreenState::labels() const
{
    const AppLocalizations &t = l10n();
    QVariantMap out;
    const auto put = [&](const char *name, LanText text) { out.insert(QString::fromLatin1(name), lanText(t, text)); };
    put("subtitle", LanText::pageSubtitle);
    put("back", LanText::back);
    put("preparing", LanText::preparing);
    put("qrCaption", LanText::qrCaption);
    put("addressLabel", LanText::addressLabel);
    put("codeLabel", LanText::codeLabel);
    put("newCode", LanText::newCode);
    put("helpTitle", LanText::helpTitle);
    put("helpText", LanText::helpText);
    put("typeOnTv", LanText::typeOnTv);
    put("backToCode", LanText::backToCode);
    put("chooserTitle", LanText::chooserTitle);
    put("chooserText", LanText::chooserText);
    put("chooserXtream", LanText::kindXtream);
    put("chooserXtreamSubtitle", LanText::chooserXtreamSubtitle);
    put("chooserM3u", LanText::kindM3uLink);
    put("chooserM3uSubtitle", LanText::chooserM3uSubtitle);
    put("cancel", LanText::cancel);
    return out;
}

PairingPageBody PairingScreenState::pageBody() const
{
    PairingPageInput input;
    input.mode = mode_;
    input.startDeclined = run_.startDeclined();
    input.state = controller_ ? controller_->state() : LanUiState::idle;
    input.resultSummary = resultSummary_;
    input.resultDetail = resultDetail_;
    input.resultExpires = resultExpires_;
    return pairingPageBody(l10n(), input);
}

QString PairingScreenState::pairingUrl() const
{
    return controller_ ? controller_->pairingUrl().value_or(QString()) : QString();
}

QString PairingScreenState::address() const
{
    return controller_ ? controller_->hostPort().value_or(QString()) : QString();
}

QString PairingScreenState::code() const
{
    return controller_ ? controller_->displayCode().value_or(QString()) : QString();
}

void PairingScreenState::refreshRing()
{
    ring_ = pairingRingOf(l10n(), controller_ && controller_->isRunning() ? controller_->remainingMs() : 0);
}

bool PairingScreenState::hasNetwork() const { return pairingNetworkViewOf(l10n(), controller_).shown; }

QString PairingScreenState::networkIcon() const { return pairingNetworkViewOf(l10n(), controller_).icon; }

QString PairingScreenState::networkText() const { return pairingNetworkViewOf(l10n(), controller_).text; }

QString PairingScreenState::networkCount() const { return pairingNetworkViewOf(l10n(), controller_).count; }

bool PairingScreenState::networkSwitches() const { return pairingNetworkViewOf(l10n(), controller_).switches; }

QString PairingScreenState::networkName() const { return pairingNetworkViewOf(l10n(), controller_).name; }

QString PairingScreenState::activityText() const
{
    return activity_ ? pairingActivityText(l10n(), *activity_) : QString();
}

QString PairingScreenState::activityTone() const
{
    return activity_ ? pairingActivityTone(activity_->kind) : QString();
}

QVariantList PairingScreenState::helpTips(bool wide) const
{
    return pairingHelpTipsOf(l10n(), desktop(), wide, address(), code(),
                             controller_ ? controller_->candidates().size() : 0);
}

QStringList PairingScreenState::steps() const
{
    const AppLocalizations &t = l10n();
    return {lanText(t, LanText::stepWifi), lanText(t, LanText::stepScan), lanText(t, LanText::stepCode)};
}

} // namespace torvel
