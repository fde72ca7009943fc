/*
 * Runs the pairing page: a session part keeps the last activity and result and derives the body
 * from them, an approval part owns the request dialog and the form chooser, and the page drives
 * the timers and the help. Controller changes enter through onControllerChanged and server events
 * through onServerEvent; both update the parts and then emit the session's changed signal. open
 * has to run before either, because it creates the timers they use. The dialog and the chooser are
 * coroutines that wait for an answer and check the page's scope token before they touch any member
 * again.
 */
#include "ui/lan/pairing_screen.h"

#include "frame/async/async_completer.h"
#include "frame/log.h"
#include "ui/lan/lan_texts.h"
#include "ui/routes/route_table.h"

#include <chrono>

namespace torvel {

namespace {

// How long a code may wait without a sign of a phone before the help opens by itself: 90 s.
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

} // namespace

PairingSessionPart::PairingSessionPart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
    : LanSessionPart(std::move(link), services, parent)
{}

// A null controller is allowed: pageBody then reports the idle state, which shows the "preparing"
// body unless the start was declined.
void PairingSessionPart::open(LanMode mode, LanSessionController *controller)
{
    mode_ = mode;
    controller_ = controller;
}

QString PairingSessionPart::title() const { return pairingPageTitle(link_.page->l10n(), mode_); }

// Built anew on each call from the current members, so a change shows only after the changed
// signal makes the view read it again.
PairingPageBody PairingSessionPart::pageBody() const
{
    PairingPageInput input;
    input.mode = mode_;
    input.startDeclined = start_.startDeclined();
    input.state = controller_ ? controller_->state() : LanUiState::idle;
    input.resultSummary = resultSummary_;
    input.resultDetail = resultDetail_;
    input.resultExpires = resultExpires_;
    return pairingPageBody(link_.page->l10n(), input);
}

// The key follows the kind's enum text, as in "pairing-activity-failed"; with no activity it is
// empty.
QString PairingSessionPart::activityKey() const
{
    return activity_ ? QStringLiteral("pairing-activity-") + enumText(activity_->kind) : QString();
}

QString PairingSessionPart::activityText() const
{
    return activity_ ? pairingActivityText(link_.page->l10n(), *activity_) : QString();
}

LanTones::Tone PairingSessionPart::activityTone() const
{
    // Accent stands only for "no line", as pairingActivityLook never returns it.
    return activity_ ? pairingActivityLook(activity_->kind) : LanTones::Tone::Accent;
}

QStringList PairingSessionPart::steps() const
{
    const AppLocalizations &t = link_.page->l10n();
    return {lanText(t, LanText::stepWifi), lanText(t, LanText::stepScan), lanText(t, LanText::stepCode)};
}

// Called when a new waiting period begins, so the result of the last one cannot show up in it.
// Resetting eventSeen_ also lets the help open by itself again.
void PairingSessionPart::clear()
{
    eventSeen_ = false;
    activity_.reset();
    resultSummary_.reset();
    resultDetail_.reset();
    resultExpires_.reset();
}

void PairingSessionPart::take(const LanServerEvent &event)
{
    // Any event counts, even one that leaves the activity line alone; until clear() the help no
    // longer opens by itself.
    eventSeen_ = true;
    switch (event.kind) {
    case LanServerEvent::Kind::peerClaimed:
    case LanServerEvent::Kind::requestAdded: {
        // An added request carries its own peer; the event's peer serves for a claim, or when the
        // request is missing.
        const QString peer =
            event.kind == LanServerEvent::Kind::peerClaimed || !event.request ? event.peer : event.request->peer;
        activity_ = PairingActivity{PairingActivityKind::connected, peer, {}};
        break;
    }
    case LanServerEvent::Kind::requestChanged: {
        const LanRequestPtr request = event.request;
        if (!request)
            break;
        // Only successful ends are stored, and the three values are replaced together. A later
        // failure or rejection changes the activity line but keeps the stored result.
        if (request->state == LanRequestState::added || request->state == LanRequestState::ready ||
            request->state == LanRequestState::downloaded) {
            resultSummary_ = request->summary;
            resultDetail_ = request->detail;
            resultExpires_ = request->expires;
        }
        // No new activity keeps the old line: when a tested playlist becomes added, the "testing"
        // line stays until something replaces it.
        if (auto next =
                pairingActivityFor(request->detail, request->kind, request->summary.playlistKind, request->state))
            activity_ = *next;
        break;
    }
    }
}

void PairingSessionPart::finish()
{
    if (link_.page->disposed())
        return;
    // The welcome page is the way in of a TV without playlists: once a
    // playlist came from the phone, Done goes on to the playlists instead.
    const bool playlistAdded = resultSummary_ && (resultSummary_->kind == LanRequestKind::playlist ||
                                                  resultSummary_->kind == LanRequestKind::m3uFile);
    // A missing callback counts as "not the welcome page", so the normal way back is tried.
    const bool backToWelcome = playlistAdded && services_.backShowsWelcome && services_.backShowsWelcome();
    // Going back is tried first, and "/playlists" is the fallback when goBack is missing or
    // returns false. After an added playlist with the welcome page behind, goBack is not called at
    // all.
    if (!backToWelcome && services_.goBack && services_.goBack())
        return;
    if (services_.go)
        services_.go(QStringLiteral("/playlists"));
}

PairingApprovalPart::PairingApprovalPart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
    : LanPagePart(std::move(link), services, parent)
{}

PairingApprovalPart::~PairingApprovalPart() = default;

// The old prompt goes first, so two prompts never serve this part at once. A null controller
// leaves it without a prompt, but typeOnTv_ is already stored, so the form chooser still works.
void PairingApprovalPart::bind(LanSessionController *controller, bool typeOnTv)
{
    detach();
    typeOnTv_ = typeOnTv;
    if (!controller)
        return;
    prompt_ = std::make_unique<PairingPrompt>(
        controller, [this](LanRequestPtr request, qint64 limit, std::shared_ptr<Completer> closeSignal) {
            return showDialog(std::move(request), limit, std::move(closeSignal));
        });
    prompt_->setMounted(link_.mounted());
}

// May be called repeatedly, as bind and close do; without a prompt it does nothing.
void PairingApprovalPart::detach()
{
    if (prompt_)
        prompt_->detach();
    prompt_.reset();
}

void PairingApprovalPart::dismiss()
{
    if (prompt_)
        prompt_->dismiss();
}

// Closes the dialog when its own request has left waitingTv by another way than a button. Changes
// of other requests leave it open.
void PairingApprovalPart::follow(const LanRequest &request)
{
    if (prompt_ && prompt_->pendingId() == request.id && request.state != LanRequestState::waitingTv)
        dismiss();
}

// dismiss comes before detach because it needs prompt_, which detach resets. Completing the
// chooser without a value releases chooserRun from its wait.
void PairingApprovalPart::close()
{
    dismiss();
    if (chooser_)
        chooser_->complete();
    detach();
}

QCoro::Task<std::optional<PairingDecision>> PairingApprovalPart::showDialog(LanRequestPtr request, qint64 timeLimitMs,
                                                                            std::shared_ptr<Completer> closeSignal)
{
    if (!request || link_.page->disposed())
        co_return std::nullopt;
    // Taken before the wait, so that afterwards it can tell whether the page's scope still exists.
    const ScreenScope::Token alive = link_.scope->token();
    // The model is a child of this part and can be deleted with it during the wait; the QPointer
    // then turns null instead of dangling.
    QPointer<PairingRequestDialogModel> model = new PairingRequestDialogModel(
        link_.page->l10n(), request->summary, timeLimitMs, std::move(closeSignal), services_.clock, this);
    dialog_ = model;
    emit changed();
    auto answering = model->result();
    const PairingDecision decision = co_await answering;
    // The token is tested first, since this part may be gone and dialog_ with it. If another
    // dialog has taken the place meanwhile, dialog_ and the focus are left to that one.
    if (alive.alive() && dialog_ == model) {
        dialog_.clear();
        emit changed();
        emit focusWanted();
    }
    // Deletion is deferred, as the answer may resume this coroutine from inside one of the model's
    // own calls.
    if (model)
        model->deleteLater();
    co_return decision;
}

void PairingApprovalPart::openFormChooser()
{
    if (chooser_ || link_.page->disposed() || !typeOnTv_)
        return;
    // A QCoro task starts at once and goes on without its handle. chooser_ is therefore set when
    // this returns, and a second call stops at the check above.
    auto choosing = chooserRun();
    Q_UNUSED(choosing);
}

QCoro::Task<void> PairingApprovalPart::chooserRun()
{
    // The local copy marks this run: after the wait it is compared with chooser_ to see whether
    // the run is still the current one.
    const std::shared_ptr<Completer> chooser = makeCompleter();
    chooser_ = chooser;
    emit changed();
    const ScreenScope::Token alive = link_.scope->token();
    const std::optional<QVariant> answer = co_await awaitCompleter(chooser);
    if (!alive.alive() || chooser_ != chooser)
        co_return;
    chooser_.reset();
    emit changed();
    // No answer and an invalid one both become -1, which is neither form; the focus then returns
    // to the page and no route opens.
    const int form = answer && answer->isValid() ? answer->toInt() : -1;
    if (!link_.mounted() || (form != int(PairingTvForm::xtream) && form != int(PairingTvForm::m3u))) {
        emit focusWanted();
        co_return;
    }
    const QString location = form == int(PairingTvForm::m3u) ? QStringLiteral("/playlists/add/m3u")
                                                             : QStringLiteral("/playlists/add/xtream");
    if (services_.replace)
        services_.replace(location);
}

void PairingApprovalPart::chooseForm(int form)
{
    // Only the two known forms are passed on; any other number becomes an invalid value, which
    // chooserRun takes as a cancel. chooser_ stays set here, because chooserRun clears it.
    if (chooser_)
        chooser_->complete(form == int(PairingTvForm::xtream) || form == int(PairingTvForm::m3u) ? QVariant(form)
                                                                                                 : QVariant());
}

// The parts are made before open fills services_, so they can use the services only after that.
PairingPage::PairingPage(QObject *parent) : torvel::LanScreenPage(parent)
{
    session_ = new PairingSessionPart(link(), services_, this);
    approval_ = new PairingApprovalPart(link(), services_, this);
    showSession(session_);
    connect(approval_, &PairingApprovalPart::focusWanted, this, &PairingPage::focusHelpAfterFrame);
}

// Disposed here and not left to the base destructor, which runs when this class's members and
// overrides are already gone.
PairingPage::~PairingPage() { dispose(); }

void PairingPage::startOn(PairingScreenServices services, const RouteArgs &args)
{
    open(std::move(services), args.mode);
}

// The order matters: the timer comes from the clock in the services, and openParts runs last
// because enterWaiting uses both timers without a null check.
void PairingPage::open(PairingScreenServices services, LanMode mode)
{
    takeServices(std::move(services));
    helpTimer_ = services_.clock->createTimer(false);
    connect(helpTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (!mounted() || !controller_ || controller_->state() != LanUiState::waiting || session_->eventSeen())
            return;
        // The server may have seen a phone although no event has come in yet; the help would then
        // interrupt someone already under way.
        const LanPairingServer *server = controller_->server();
        if (server && server->sawRequest())
            return;
        if (!help_->openedOnItsOwn())
            showHelpOnce();
    });
    makeRingTimer();
    session_->open(mode, services_.controller.get());
    openParts();
}

void PairingPage::closeParts()
{
    // The timer is null if the page is closed without ever being opened; approval_ exists from the
    // constructor on.
    if (helpTimer_)
        helpTimer_->stop();
    approval_->close();
}

void PairingPage::bindParts(LanSessionController *controller)
{
    approval_->bind(controller, session_->typeOnTv());
    // lastUiState_ already says waiting, so onControllerChanged would see no change and never
    // start the timers; the waiting period is therefore begun here.
    if (controller && lastUiState_ == LanUiState::waiting)
        enterWaiting();
}

void PairingPage::onControllerChanged()
{
    if (!controller_ || disposed())
        return;
    const LanUiState s = controller_->state();
    // Only a real change of state acts here. Repeated notices while waiting do not restart the 90
    // s or clear the activity.
    if (s != lastUiState_) {
        const LanUiState previous = lastUiState_;
        lastUiState_ = s;
        if (s == LanUiState::waiting && previous != LanUiState::waiting)
            enterWaiting();
        if (s != LanUiState::waiting) {
            helpTimer_->stop();
            ringTimer_->stop();
            approval_->dismiss();
        }
    }
    // The controller can ask for the help too. This comes after enterWaiting, which resets the
    // "opened by itself" mark, so the help opens at most once in a waiting period.
    if (s == LanUiState::waiting && controller_->helpShown() && !help_->openedOnItsOwn() && !session_->eventSeen())
        showHelpOnce();
    emit session_->changed();
}

void PairingPage::enterWaiting()
{
    helpTimer_->stop();
    hideHelp();
    help_->setOpenedOnItsOwn(false);
    session_->clear();
    helpTimer_->start(std::chrono::milliseconds(kPairingHelpMs));
    ringTimer_->start(std::chrono::milliseconds(1000));
}

void PairingPage::showHelpOnce()
{
    // Marked before the mounted check, so an unmounted page uses up its one automatic opening as
    // well.
    help_->setOpenedOnItsOwn(true);
    if (!mounted())
        return;
    help_->show(true);
    focusHelpAfterFrame();
}

void PairingPage::hideHelp()
{
    // Without this check the focus would be moved although nothing was closed.
    if (!help_->visible())
        return;
    help_->show(false);
    focusHelpAfterFrame();
}

void PairingPage::onServerEvent(const LanServerEvent &event)
{
    if (disposed())
        return;
    // Any event shows that a phone is active, so the help timer stops for the rest of the waiting
    // period.
    helpTimer_->stop();
    if (event.kind == LanServerEvent::Kind::peerClaimed || event.kind == LanServerEvent::Kind::requestAdded)
        hideHelp();
    // The prompt itself follows the controller's events.
    if (event.kind == LanServerEvent::Kind::requestChanged && event.request)
        approval_->follow(*event.request);
    session_->take(event);
    emit session_->changed();
}

void PairingPage::runOwn(const QString &action)
{
    if (action == u"typeOnTv" && session_->typeOnTv())
        approval_->openFormChooser();
}

void PairingPage::didChangeAppLifecycleState(PairingLifecycle state)
{
    if (disposed())
        return;
    LanSessionStart &start = session_->startState();
    switch (state) {
    case PairingLifecycle::resumed:
        // Restarts only if resume() asks for it and the page is still mounted.
        if (start.resume() && mounted())
            session_->start();
        break;
    case PairingLifecycle::inactive: break;
    case PairingLifecycle::paused:
    case PairingLifecycle::hidden:
    case PairingLifecycle::detached:
        // When pause() returns false, the timer, the dialog and the session are left as they are.
        if (!start.pause())
            break;
        helpTimer_->stop();
        approval_->dismiss();
        start.stopInBackground(controller_);
        break;
    }
}

QStringList PairingPage::helpFocusKeys(bool helpVisible) const
{
    return helpVisible ? pairingHelpFocusKeys() : pairingMainFocusKeys();
}

bool PairingPage::dialogAbove() const { return approval_->dialog() || approval_->chooserOpen(); }

// A panel is known by its own key, such as "pairing-expired"; the other bodies go by their enum
// text, such as "waiting".
LanScreenPage::ShownBody PairingPage::shownBody() const
{
    const PairingPageBody body = session_->pageBody();
    return {.key = body.body == PairingBody::panel ? body.panel.key : QString(enumText(body.body)),
            .panel = body.body == PairingBody::panel,
            .waiting = body.body == PairingBody::waiting};
}

} // namespace torvel
