/*
 * Drives the page on which a phone takes or hands over a backup through the LAN session. The page
 * feeds controller, session and server changes to its parts, which compute their texts, body and
 * chip afresh from the session on each read, so a change only needs a signal. An export opens a
 * dialog to check digits; an import goes to a review whose restore runs as a coroutine. Pausing
 * the app stops the session, except during a restore, when the stop waits until the restore
 * returns. Code that resumes after a wait must first check that the page is still alive.
 */
#include "ui/lan/lan_backup_screen.h"

#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/backup/backup_texts.h"
#include "ui/lan/lan_texts.h"
#include "ui/routes/route_table.h"

#include <chrono>

namespace torvel {

namespace {

const QString kLanBackupHelpOpen = QStringLiteral("lan-backup-help-open");
const QString kLanBackupHelpBack = QStringLiteral("pairing-help-back");

// The pairing page's panels under this page's keys, with the texts that
// end in "Try again." (this page offers no typing on the TV).
PairingPanelView lanBackupPanelOf(const AppLocalizations &l10n, PairingPanelView panel)
{
    // The prefix is 8 characters long, so "pairing-no-port" loses them and becomes
    // "lan-backup-no-port". The comparisons below use the new keys and so must come after this
    // step; panels with other keys keep the pairing page's message.
    if (panel.key.startsWith(u"pairing-"))
        panel.key = QStringLiteral("lan-backup-") + panel.key.mid(8);
    if (panel.key == u"lan-backup-not-running")
        panel.message = lanText(l10n, LanText::backupNotRunningText);
    else if (panel.key == u"lan-backup-no-network")
        panel.message = lanText(l10n, LanText::backupNoNetworkText);
    else if (panel.key == u"lan-backup-no-port")
        panel.message = lanText(l10n, LanText::backupNoPortText);
    return panel;
}

LanTones::Tone lanBackupChipLook(LanBackupTone tone)
{
    switch (tone) {
    case LanBackupTone::busy: return LanTones::Tone::Progress;
    case LanBackupTone::ok: return LanTones::Tone::Success;
    case LanBackupTone::problem: return LanTones::Tone::Error;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new tone lacks a case.
    return LanTones::Tone::Progress;
}

} // namespace

LanBackupSessionPart::LanBackupSessionPart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
    : LanSessionPart(std::move(link), services, parent)
{}

void LanBackupSessionPart::bind(LanSessionController *controller)
{
    // The old session goes first, also when the controller is null; session_ then stays null and
    // the getters below fall back to their empty answers.
    release();
    controller_ = controller;
    if (controller)
        session_ = new LanBackupSession(controller, services_.clock, this);
}

void LanBackupSessionPart::release()
{
    if (!session_)
        return;
    LanBackupSession *session = session_.data();
    // The pointer is cleared before dispose(), so whatever dispose() sets off already finds no
    // session here. Deletion waits for the event loop because this can run inside a signal of that
    // same session.
    session_.clear();
    session->dispose();
    session->deleteLater();
}

QString LanBackupSessionPart::title() const
{
    return lanText(link_.page->l10n(), direction_ == LanBackupDirection::import ? LanText::backupPageImportTitle
                                                                                : LanText::backupPageExportTitle);
}

LanBackupBody LanBackupSessionPart::pageBody() const
{
    // A declined start wins over the controller's state, which could otherwise still read as idle
    // and show the preparing body for good.
    if (start_.startDeclined())
        return LanBackupBody::panel;
    switch (controller_ ? controller_->state() : LanUiState::idle) {
    case LanUiState::idle:
    case LanUiState::starting: return LanBackupBody::preparing;
    case LanUiState::waiting:
        // The review needs both a preview and one of the two import stages. While the preview is
        // absent, or in an export, the controller's waiting state shows the waiting body. The
        // review stays up during the restore itself.
        if (session_ && session_->preview() &&
            (session_->stage() == LanBackupStage::importReview || session_->stage() == LanBackupStage::importRestoring))
            return LanBackupBody::review;
        return LanBackupBody::waiting;
    default: return LanBackupBody::panel;
    }
}

PairingPanelView LanBackupSessionPart::panel() const
{
    const AppLocalizations &t = link_.page->l10n();
    PairingPageInput input;
    input.mode = LanMode::backup;
    input.startDeclined = start_.startDeclined();
    input.state = controller_ ? controller_->state() : LanUiState::idle;
    // The pairing page's rules pick the panel for this state, and only its key and some messages
    // are adapted. A missing controller counts as idle, as in pageBody().
    PairingPanelView view = lanBackupPanelOf(t, pairingPageBody(t, input).panel);
    // The pairing texts do not fit a finished backup, so the done panel is replaced by the result
    // of the request. The kind stays empty when the session has no summary, which the result rules
    // read as the phone having finished on its own.
    if (!start_.startDeclined() && input.state == LanUiState::done) {
        const std::optional<LanRequestKind> kind =
            session_ && session_->summary() ? std::optional(session_->summary()->kind) : std::nullopt;
        const LanBackupResultView result =
            lanBackupResultView(t, kind, session_ ? session_->restoreSummary() : std::optional<RestoreSummary>());
        view.key = QStringLiteral("lan-backup-done");
        view.title = result.title;
        view.message = result.text;
        view.detail = result.detail;
    }
    return view;
}

std::optional<LanBackupStatusLine> LanBackupSessionPart::statusLine() const
{
    if (!session_)
        return std::nullopt;
    LanBackupStatusInputs in;
    in.stage = session_->stage();
    in.failureCode = session_->failureCode();
    in.lockedOut = session_->lockedOut();
    in.rejectedByTimeout = session_->rejectedByTimeout();
    // The phone that claimed this waiting period is preferred; the session's own peer fills in
    // when no claim was recorded.
    in.peer = claimedPeer_ ? claimedPeer_ : session_->peer();
    return lanBackupStatusLine(link_.page->l10n(), in);
}

QString LanBackupSessionPart::chipText() const
{
    const auto line = statusLine();
    return line ? line->text : QString();
}

QString LanBackupSessionPart::chipKey() const
{
    const auto line = statusLine();
    // The tone's table name ends the key, so a problem gives "lan-backup-status-problem". No chip
    // gives an empty key.
    return line ? QStringLiteral("lan-backup-status-") + enumText(line->tone) : QString();
}

LanTones::Tone LanBackupSessionPart::chipTone() const
{
    const auto line = statusLine();
    return line ? lanBackupChipLook(line->tone) : LanTones::Tone::Progress;
}

QStringList LanBackupSessionPart::steps() const
{
    const AppLocalizations &t = link_.page->l10n();
    return {
        lanText(t, LanText::stepWifi), lanText(t, LanText::stepScan),
        lanText(t, direction_ == LanBackupDirection::import ? LanText::backupStepImport : LanText::backupStepExport)};
}

void LanBackupSessionPart::finish()
{
    if (link_.page->disposed())
        return;
    // goBack returning true means it handled the move. Otherwise, or without that service, the
    // page goes to the backup settings route, so a page opened directly still has a way out.
    if (services_.goBack && services_.goBack())
        return;
    if (services_.go)
        services_.go(QStringLiteral("/settings/backup"));
}

LanExportPart::LanExportPart(LanPageLink link, const PairingScreenServices &services, QObject *parent)
    : LanPagePart(std::move(link), services, parent)
{}

void LanExportPart::open(LanBackupSession *session)
{
    // The page calls this on every session change during the check stage, so an open dialog must
    // be kept; a second one would lose the digits typed so far.
    if (checkDialog_ || !link_.mounted() || !session)
        return;
    auto *dialog = new LanExportCheckDialog(session, services_.clock, link_.page->l10n(), this);
    checkDialog_ = dialog;
    connect(dialog, &LanExportCheckDialog::finished, this, [this, dialog] {
        // A dialog that close() has already let go may still send its signal; it must not close a
        // newer one.
        if (checkDialog_ != dialog)
            return;
        close();
        // close() emits changed, and a listener may take the page down, so the mount is checked
        // again before the focus is asked for.
        if (link_.mounted())
            emit finished();
    });
    emit changed();
}

void LanExportPart::close()
{
    if (!checkDialog_)
        return;
    LanExportCheckDialog *dialog = checkDialog_.data();
    // Cleared before the signal below, so that readers of checkDialog() see null. The deletion is
    // deferred because this usually runs inside the dialog's own finished signal.
    checkDialog_.clear();
    dialog->deleteLater();
    if (!link_.page->disposed())
        emit changed();
}

// services_ is a reference to the page's actions, which are still empty at this point and get
// filled by LanBackupPage::open(). The page must therefore outlive this part, and each function is
// tested before use.
LanImportReviewPart::LanImportReviewPart(LanPageLink link, const LanBackupActions &services, QObject *parent)
    : QObject(parent), link_(std::move(link)), services_(services)
{}

void LanImportReviewPart::renew()
{
    restoreMode_ = RestoreMode::merge;
    includeSettings_ = false;
    // The number is part of key(), so raising it gives the review a new identity, for example from
    // "lan-import-review-1" to "lan-import-review-2".
    ++generation_;
    elapsedSeconds_ = 0;
}

BackupContentsView LanImportReviewPart::contents() const
{
    if (!session_ || !session_->preview())
        return {};
    // The size comes from the request's summary and stays unknown without one. Times use the
    // 24-hour form when no service supplies the setting.
    const std::optional<qint64> size = session_->summary() ? session_->summary()->size : std::nullopt;
    return backupContentsView(link_.page->l10n(), *session_->preview(), std::nullopt, size,
                              services_.use24Hour ? services_.use24Hour() : true);
}

QString LanImportReviewPart::source() const
{
    QString phone;
    // An empty peer in the summary counts as missing, and the session's peer is tried next. With
    // neither, the text is built around an empty name.
    if (session_ && session_->summary() && !session_->summary()->peer.isEmpty())
        phone = session_->summary()->peer;
    else if (session_ && session_->peer())
        phone = *session_->peer();
    return lanText(link_.page->l10n(), LanText::fromPhone).arg(isolateLtr(phone));
}

QVariantList LanImportReviewPart::modeOptions() const { return restoreModeOptions(link_.page->l10n()); }

QString LanImportReviewPart::modeHelp() const { return restoreModeHelp(link_.page->l10n(), restoreMode_); }

bool LanImportReviewPart::settingsSwitchShown() const
{
    return session_ && session_->preview() && session_->preview()->hasSettings;
}

bool LanImportReviewPart::restoringShown() const
{
    // This follows the session's stage, whereas restoring_ is already true while the confirmation
    // or the PIN is being asked for. The inputs below are therefore locked only once the restore
    // itself runs.
    return session_ && session_->stage() == LanBackupStage::importRestoring;
}

bool LanImportReviewPart::pinNeeded() const { return session_ && session_->pinRequired(); }

BackupNoticeView LanImportReviewPart::pinNotice() const
{
    BackupNoticeView view;
    view.shown = pinNeeded();
    view.danger = true;
    view.icon = QStringLiteral("lock");
    view.title = lanText(link_.page->l10n(), LanText::reviewPinNeeded);
    return view;
}

// Counted in whole ticks of one second: after 45 ticks 120000 - 45000 leaves 75000 ms. From tick
// 120 on the result stays at 0. Reaching 0 does nothing here; this value only feeds the text.
qint64 LanImportReviewPart::remainingMs() const { return std::max<qint64>(0, kReviewLimitMs - elapsedSeconds_ * 1000); }

QString LanImportReviewPart::countdown() const
{
    return lanText(link_.page->l10n(), LanText::rejectsIn)
        .arg(isolateLtr(formatClock(std::chrono::milliseconds(remainingMs()))));
}

void LanImportReviewPart::setModeIndex(int index)
{
    // The index comes from QML, so only the two known values may reach the cast below.
    if (link_.page->disposed() || restoringShown() ||
        (index != int(RestoreMode::merge) && index != int(RestoreMode::replace)))
        return;
    restoreMode_ = RestoreMode(index);
    emit changed();
}

void LanImportReviewPart::setIncludeSettings(bool on)
{
    // Without settings in the backup the switch is hidden, and the flag must stay false so that
    // restore() does not ask for them.
    if (link_.page->disposed() || restoringShown() || !settingsSwitchShown())
        return;
    includeSettings_ = on;
    emit changed();
}

void LanImportReviewPart::reject()
{
    // A restore under way cannot be rejected. A rejection during the confirmation or PIN question
    // is accepted, and restoreRun() notices the changed stage when its question returns.
    if (link_.page->disposed() || !session_ || restoringShown())
        return;
    session_->rejectCurrent();
}

void LanImportReviewPart::restore()
{
    // The task is not awaited: the coroutine goes on by itself after this call returns and handles
    // its own exceptions.
    auto restoring = restoreRun();
    Q_UNUSED(restoring);
}

QCoro::Task<void> LanImportReviewPart::restoreRun()
{
    // restoring_ is set before the first wait, so a second press while a dialog is open ends here
    // instead of starting another restore.
    if (link_.page->disposed() || !session_ || session_->stage() != LanBackupStage::importReview || restoring_)
        co_return;
    restoring_ = true;
    const ScreenScope::Token alive = link_.scope->token();
    const QPointer<LanBackupSession> session = session_;
    // The answer to a question may arrive after the page closed, the session was replaced or the
    // request ended. The token is tested first because `this` may be gone by then.
    const auto stillReviewing = [this, alive, session] {
        return alive.alive() && session_ == session && session && session->stage() == LanBackupStage::importReview;
    };
    const AppLocalizations &l10n = link_.page->l10n();
    try {
        if (restoreMode_ == RestoreMode::replace) {
            // Stays false without a confirm service, so replacing existing data never goes ahead
            // unasked.
            bool confirmed = false;
            if (services_.confirm) {
                DialogRequest request;
                request.title = backupText(l10n, BackupText::replaceConfirmTitle);
                request.message = lanText(l10n, LanText::reviewReplaceMessage);
                request.confirmLabel = backupText(l10n, BackupText::replace);
                request.cancelLabel = backupText(l10n, BackupText::cancel);
                request.look.danger = true;
                request.look.key = QStringLiteral("lan-import-replace");
                request.look.confirmKey = QStringLiteral("lan-import-replace-yes");
                request.look.cancelKey = QStringLiteral("lan-import-replace-no");
                auto asking = services_.confirm(std::move(request));
                confirmed = co_await asking;
            }
            // Nothing of this object may be touched once the token is dead, not even restoring_,
            // so this exit comes before the one that resets the flag.
            if (!alive.alive())
                co_return;
            if (!confirmed || !stillReviewing()) {
                restoring_ = false;
                emit changed();
                co_return;
            }
        }
        bool allowed = true;
        if (services_.confirmPin) {
            auto asking = services_.confirmPin(PinPurpose::restoreBackup);
            allowed = co_await asking;
        }
        if (!alive.alive())
            co_return;
        // Checked again because the PIN question is a second wait in which the request may have
        // ended. The flag is reset so that the button works again if the review is still there.
        if (!allowed || !stillReviewing()) {
            restoring_ = false;
            emit changed();
            co_return;
        }
        auto restoring = session->restore(restoreMode_, includeSettings_);
        // The mode and the settings choice are those held when the restore starts; the setters
        // refuse changes while the session is in its restoring stage.
        const BackupResult<RestoreSummary> result = co_await restoring;
        if (!alive.alive())
            co_return;
        // Runs for a failed restore too, since a stop put off during the restore has to be carried
        // out either way. The callback may change the page, hence the new check after it.
        if (session_ == session && restored)
            restored();
        if (!alive.alive())
            co_return;
        if (!result.ok() && result.failure().kind == BackupError::pinRequired) {
            // A fresh panel with the PIN notice and a new countdown.
            ++generation_;
            elapsedSeconds_ = 0;
        }
    } catch (const std::exception &error) {
        // Only the exception's type is logged, not its message. The code below then frees the
        // review for another attempt.
        logLine(QStringLiteral("lan: the restore from the review failed: ") + QString::fromUtf8(typeid(error).name()));
    }
    if (!alive.alive())
        co_return;
    restoring_ = false;
    emit changed();
}

LanBackupPage::LanBackupPage(QObject *parent) : torvel::LanScreenPage(parent)
{
    session_ = new LanBackupSessionPart(link(), services_, this);
    export_ = new LanExportPart(link(), services_, this);
    review_ = new LanImportReviewPart(link(), actions_, this);
    review_->restored = [this] { afterRestore(); };
    showSession(session_);
    connect(export_, &LanExportPart::finished, this, [this] {
        session_->refresh();
        review_->refresh();
        focusHelpAfterFrame();
    });
}

// Done here and not left to a base destructor, where virtual calls no longer reach this class's
// overrides and its members are already gone.
LanBackupPage::~LanBackupPage() { dispose(); }

void LanBackupPage::startOn(PairingScreenServices services, const RouteArgs &args)
{
    ProviderContainer *container = this->container();
    LanBackupScreenServices s;
    s.pairing = std::move(services);
    const std::shared_ptr<ParentalController> parental = container->read(parentalControllerProvider());
    // The closures own the shared controller and settings store, so they stay valid for as long as
    // the actions are kept.
    s.actions.confirmPin = [parental](PinPurpose purpose) { return parental->confirmPinIfActive(purpose); };
    s.actions.confirm = [container](DialogRequest request) {
        return showConfirmDialog(*container, std::move(request));
    };
    const std::shared_ptr<SettingsStore> settings = container->read(settingsStoreProvider());
    s.actions.use24Hour = [settings] { return settings->read(settings::clock24h); };
    open(std::move(s), args.direction);
}

void LanBackupPage::open(LanBackupScreenServices services, LanBackupDirection direction)
{
    // Actions and direction are in place before openParts(), so that the parts do not start with
    // empty functions or the default direction.
    actions_ = std::move(services.actions);
    session_->open(direction);
    takeServices(std::move(services.pairing));
    // One tick a second: the code's ring and the review's countdown.
    makeRingTimer();
    ringTimer_->start(std::chrono::seconds(1));
    openParts();
}

void LanBackupPage::ringTicked()
{
    // The countdown moves only while the review is on screen; the refresh below then redraws it.
    if (session_->pageBody() == LanBackupBody::review)
        review_->tick();
    code_->tick();
    review_->refresh();
}

void LanBackupPage::closeParts()
{
    // The dialog works on the session, so it is closed before the session is released.
    export_->close();
    session_->release();
}

void LanBackupPage::bindParts(LanSessionController *controller)
{
    session_->bind(controller);
    // The review must be pointed at the new session, or at null, before the early return, or it
    // would go on following the old one.
    review_->follow(session_->session());
    if (!controller)
        return;
    // Taken from the new session so that its first change is compared with its own stage and not
    // with one left by its predecessor.
    lastStage_ = session_->session()->stage();
    subscriptions_ << connect(session_->session(), &LanBackupSession::changed, this, &LanBackupPage::onSessionChanged);
}

void LanBackupPage::onControllerChanged()
{
    if (disposed() || !controller_)
        return;
    LanBackupSession *session = session_->session();
    const LanUiState s = controller_->state();
    if (s != lastUiState_) {
        lastUiState_ = s;
        // A new waiting period starts clean: help closed and free to open by itself again, no
        // claimed phone, no old request.
        if (s == LanUiState::waiting) {
            help_->show(false);
            help_->setOpenedOnItsOwn(false);
            session_->setClaimedPeer(std::nullopt);
            // The done state is left out of the reset in the other branch because the result page
            // still reads the session's summary.
            if (session)
                session->reset();
        } else if (s != LanUiState::done && session) {
            session->reset();
        }
    }
    // No phone reached the server within 90 s: the help opens by itself,
    // once per waiting period.
    if (s == LanUiState::waiting && controller_->helpShown() && !help_->openedOnItsOwn() && !help_->visible() &&
        session && session->stage() == LanBackupStage::idle && !session_->claimedPeer()) {
        // Set before showing, so that a user who closes the help does not get it back in the same
        // waiting period.
        help_->setOpenedOnItsOwn(true);
        help_->show(true);
        focusHelpAfterFrame();
    }
    if (mounted()) {
        session_->refresh();
        review_->refresh();
    }
}

void LanBackupPage::onSessionChanged()
{
    LanBackupSession *session = session_->session();
    if (disposed() || !session)
        return;
    const LanBackupStage now = session->stage();
    const LanBackupStage old = lastStage_;
    lastStage_ = now;
    if (now == LanBackupStage::exportCheck)
        export_->open(session);
    // Only a newly arrived backup resets the choices. A restore that falls back from
    // importRestoring to importReview, such as one lacking the PIN, keeps the chosen mode and
    // settings switch.
    if (now == LanBackupStage::importReview && old != LanBackupStage::importReview &&
        old != LanBackupStage::importRestoring)
        review_->renew();
    if (mounted()) {
        session_->refresh();
        review_->refresh();
    }
}

void LanBackupPage::onServerEvent(const LanServerEvent &event)
{
    if (disposed())
        return;
    if (event.kind == LanServerEvent::Kind::peerClaimed)
        session_->setClaimedPeer(event.peer);
    // A phone has found the TV, so the connection help has served its purpose and makes way for
    // the request.
    if ((event.kind == LanServerEvent::Kind::peerClaimed || event.kind == LanServerEvent::Kind::requestAdded) &&
        help_->visible()) {
        help_->show(false);
        focusHelpAfterFrame();
    }
    if (mounted()) {
        session_->refresh();
        review_->refresh();
    }
}

void LanBackupPage::afterRestore()
{
    if (!pauseDeferred_)
        return;
    pauseDeferred_ = false;
    // The app may have come back in the meantime, in which case there is nothing left to stop.
    if (!session_->startState().paused() || disposed())
        return;
    LanBackupSession *session = session_->session();
    // A finished session is kept so that its result can still be read on return; any other stage
    // is reset and stopped as in a normal pause.
    if (session && session->stage() == LanBackupStage::done)
        session_->startState().keepStopped();
    else
        pauseStop();
}

void LanBackupPage::pauseStop()
{
    if (LanBackupSession *session = session_->session())
        session->reset();
    session_->startState().stopInBackground(controller_);
}

void LanBackupPage::didChangeAppLifecycleState(PairingLifecycle state)
{
    if (disposed())
        return;
    LanSessionStart &start = session_->startState();
    switch (state) {
    case PairingLifecycle::resumed: {
        if (!start.paused())
            break;
        // resume() has to run even when the stop was put off, because it also ends the paused
        // state that afterRestore() tests.
        const bool restart = start.resume();
        if (pauseDeferred_) {
            // Nothing was stopped.
            pauseDeferred_ = false;
            break;
        }
        if (restart && mounted())
            session_->start();
        break;
    }
    case PairingLifecycle::inactive: break;
    case PairingLifecycle::paused:
    case PairingLifecycle::hidden:
    case PairingLifecycle::detached: {
        // Several of these states can follow one another on the way to the background; a false
        // from pause() means there is nothing to do.
        if (!start.pause())
            break;
        LanBackupSession *session = session_->session();
        // Stopping now would cut the restore off midway; afterRestore() catches up on the stop.
        if (session && session->stage() == LanBackupStage::importRestoring) {
            pauseDeferred_ = true;
            break;
        }
        pauseStop();
        break;
    }
    }
}

QStringList LanBackupPage::helpFocusKeys(bool helpVisible) const
{
    return {helpVisible ? kLanBackupHelpBack : kLanBackupHelpOpen};
}

LanScreenPage::ShownBody LanBackupPage::shownBody() const
{
    const LanBackupBody body = session_->pageBody();
    // Panels report their own key, so a change from one panel to another also counts as a
    // different body.
    return {.key = body == LanBackupBody::panel ? session_->panel().key : QString(enumText(body)),
            .panel = body == LanBackupBody::panel,
            .waiting = body == LanBackupBody::waiting};
}

} // namespace torvel
