#include "ui/lan/lan_backup_screen.h"

#include "frame/app_leave_watch.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "lan/lan_providers.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/backup/backup_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/lan/lan_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QTimer>

#include <chrono>

namespace torvel {

namespace {

const QString kLanBackupHelpOpen = QStringLiteral("lan-backup-help-open");
const QString kLanBackupHelpBack = QStringLiteral("pairing-help-back");

// The pairing page's panels under this page's keys, with the texts that
// end in "Try again." (this page offers no typing on the TV).
PairingPanelView lanBackupPanelOf(const AppLocalizations &l10n, PairingPanelView panel)
{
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

} // namespace

LanBackupScreenState::LanBackupScreenState(QObject *parent) : QObject(parent) {}

LanBackupScreenState::~LanBackupScreenState() { close(); }

void LanBackupScreenState::componentComplete()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the LAN backup screen has no container"));
        return;
    }
    LanBackupScreenServices s;
    // The services ask for the language and mountedness only while the scope lives.
    s.pairing = pairingScreenServicesOf(
        *container, this, scope_.token(),
        [this] { return run_.texts() ? run_.texts()->localizations().language() : AppLanguage::en; },
        [this] { return mounted(); });
    const std::shared_ptr<ParentalController> parental = container->read(parentalControllerProvider());
    s.confirmPin = [parental](PinPurpose purpose) { return parental->confirmPinIfActive(purpose); };
    s.confirm = [container](DialogRequest request) { return showConfirmDialog(*container, std::move(request)); };
    const std::shared_ptr<SettingsStore> settings = container->read(settingsStoreProvider());
    s.use24Hour = [settings] { return settings->read(settings::clock24h); };
    const std::shared_ptr<AppRouter> router = container->read(appRouterProvider());
    leaveWatch_ = new AppLeaveWatch(this);
    connect(leaveWatch_, &AppLeaveWatch::left, this, [this] { didChangeAppLifecycleState(PairingLifecycle::paused); });
    connect(leaveWatch_, &AppLeaveWatch::returned, this,
            [this] { didChangeAppLifecycleState(PairingLifecycle::resumed); });
    // The page stack hands the location over only once the page is loaded.
    open(std::move(s),
         resolveLocation(run_.pageLocation().isEmpty() ? router->location() : run_.pageLocation()).args.direction);
}

void LanBackupScreenState::open(LanBackupScreenServices services, LanBackupDirection direction)
{
    services_ = std::move(services);
    direction_ = direction;
    focus_.askFrame = [this](bool ask) { emit frameWanted(ask); };
    focus_.request = [this](const QStringList &keys) { emit focusRequested(keys); };
    PairingScreenServices &p = services_.pairing;
    if (!p.clock)
        p.clock = systemTimerClock();
    if (!p.afterFrame)
        p.afterFrame = [this](std::function<void()> callback) { QTimer::singleShot(0, this, std::move(callback)); };
    // One tick a second: the code's ring and the review's countdown.
    ringTimer_ = p.clock->createTimer(true);
    connect(ringTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (!mounted())
            return;
        if (pageBody() == LanBackupBody::review)
            ++reviewElapsedSeconds_;
        notify();
    });
    ringTimer_->start(std::chrono::seconds(1));
    complete_ = true;
    bindController(p.controller.get());
    p.afterFrame([this, alive = scope_.token()] {
        if (alive.alive())
            startSession();
    });
    notify();
}

void LanBackupScreenState::close()
{
    if (scope_.disposed())
        return;
    scope_.dispose();
    if (ringTimer_)
        ringTimer_->stop();
    LanSessionController *controller = controller_.data();
    releaseSession();
    controller_.clear();
    if (controller) {
        auto stopping = controller->stop();
        Q_UNUSED(stopping);
    }
}

void LanBackupScreenState::setTexts(L10nTexts *texts)
{
    if (!run_.setTexts(texts))
        return;
    if (complete_)
        notify();
    else
        emit changed();
}

void LanBackupScreenState::setPageLocation(const QString &location)
{
    if (run_.setPageLocation(location))
        emit changed();
}

const AppLocalizations &LanBackupScreenState::l10n() const
{
    return appLocalizationsFor(run_.texts() ? run_.texts()->localizations().language() : AppLanguage::en);
}

void LanBackupScreenState::bindController(LanSessionController *controller)
{
    if (controller == controller_.data() && controller)
        return;
    releaseSession();
    controller_ = controller;
    if (!controller)
        return;
    lastUiState_ = controller->state();
    subscriptions_ << connect(controller, &LanSessionController::changed, this,
                              &LanBackupScreenState::onControllerChanged);
    session_ = new LanBackupSession(controller, services_.pairing.clock, this);
    lastStage_ = session_->stage();
    subscriptions_ << connect(session_.data(), &LanBackupSession::changed, this,
                              &LanBackupScreenState::onSessionChanged);
    subscriptions_ << connect(controller, &LanSessionController::serverEvent, this,
                              &LanBackupScreenState::onServerEvent);
}

void LanBackupScreenState::releaseSession()
{
    for (const QMetaObject::Connection &c : std::as_const(subscriptions_))
        disconnect(c);
    subscriptions_.clear();
    closeCheckDialog();
    if (session_) {
        LanBackupSession *session = session_.data();
        session_.clear();
        session->dispose();
        session->deleteLater();
    }
}

void LanBackupScreenState::onControllerChanged()
{
    if (scope_.disposed() || !controller_)
        return;
    const LanUiState s = controller_->state();
    if (s != lastUiState_) {
        lastUiState_ = s;
        if (s == LanUiState::waiting) {
            helpShown_ = false;
            helpAutoOpened_ = false;
            claimedPeer_.reset();
            if (session_)
                session_->reset();
        } else if (s != LanUiState::done && session_) {
            session_->reset();
        }
    }
    // No phone reached the server within 90 s: the help opens by itself,
    // once per waiting period.
    if (s == LanUiState::waiting && controller_->helpShown() && !helpAutoOpened_ && !helpShown_ && session_ &&
        session_->stage() == LanBackupStage::idle && !claimedPeer_) {
        helpAutoOpened_ = true;
        helpShown_ = true;
        focusAfterFrame();
    }
    if (mounted())
        notify();
}

void LanBackupScreenState::onSessionChanged()
{
    if (scope_.disposed() || !session_)
        return;
    const LanBackupStage now = session_->stage();
    const LanBackupStage old = lastStage_;
    lastStage_ = now;
    if (now == LanBackupStage::exportCheck && !checkDialog_)
        openCheckDialog();
    if (now == LanBackupStage::importReview && old != LanBackupStage::importReview &&
        old != LanBackupStage::importRestoring) {
        restoreMode_ = RestoreMode::merge;
        includeSettings_ = false;
        ++reviewGeneration_;
        reviewElapsedSeconds_ = 0;
    }
    if (mounted())
        notify();
}

void LanBackupScreenState::onServerEvent(const LanServerEvent &event)
{
    if (scope_.disposed())
        return;
    if (event.kind == LanServerEvent::Kind::peerClaimed)
        claimedPeer_ = event.peer;
    if ((event.kind == LanServerEvent::Kind::peerClaimed || event.kind == LanServerEvent::Kind::requestAdded) &&
        helpShown_) {
        helpShown_ = false;
        focusAfterFrame();
    }
    if (mounted())
        notify();
}

void LanBackupScreenState::openCheckDialog()
{
    if (!mounted() || !session_)
        return;
    auto *dialog = new LanExportCheckDialog(session_, services_.pairing.clock, l10n(), this);
    checkDialog_ = dialog;
    connect(dialog, &LanExportCheckDialog::finished, this, [this, dialog] {
        if (checkDialog_ != dialog)
            return;
        closeCheckDialog();
        if (mounted()) {
            notify();
            focusAfterFrame();
        }
    });
}

void LanBackupScreenState::closeCheckDialog()
{
    if (!checkDialog_)
        return;
    LanExportCheckDialog *dialog = checkDialog_.data();
    checkDialog_.clear();
    dialog->deleteLater();
}

void LanBackupScreenState::startSession()
{
    auto starting = startRun();
    Q_UNUSED(starting);
}

QCoro::Task<void> LanBackupScreenState::startRun()
{
    if (scope_.disposed())
        co_return;
    auto starting = run_.start(
        scope_.token(), services_.pairing.firewallGate, controller_, LanMode::backup, [this] { return mounted(); },
        [this] { notify(); });
    co_await starting;
}

void LanBackupScreenState::run(const QString &action)
{
    if (action == u"start")
        startSession();
    else if (action == u"finish")
        finish();
}

void LanBackupScreenState::openHelp()
{
    if (scope_.disposed())
        return;
    helpShown_ = true;
    notify();
    focusAfterFrame();
}

void LanBackupScreenState::closeHelp()
{
    if (scope_.disposed())
        return;
    helpShown_ = false;
    notify();
    focusAfterFrame();
}

void LanBackupScreenState::newCode()
{
    if (controller_ && !scope_.disposed())
        controller_->renewCode();
}

void LanBackupScreenState::nextNetwork()
{
    if (!controller_ || scope_.disposed() || controller_->candidates().size() < 2)
        return;
    auto moving = controller_->nextAddress();
    Q_UNUSED(moving);
}

void LanBackupScreenState::setModeIndex(int index)
{
    if (scope_.disposed() || restoringShown() ||
        (index != int(RestoreMode::merge) && index != int(RestoreMode::replace)))
        return;
    restoreMode_ = RestoreMode(index);
    notify();
}

void LanBackupScreenState::setIncludeSettings(bool on)
{
    if (scope_.disposed() || restoringShown() || !settingsSwitchShown())
        return;
    includeSettings_ = on;
    notify();
}

void LanBackupScreenState::rejectReview()
{
    if (scope_.disposed() || !session_ || restoringShown())
        return;
    session_->rejectCurrent();
}

void LanBackupScreenState::restoreFromReview()
{
    auto restoring = restoreRun();
    Q_UNUSED(restoring);
}

QCoro::Task<void> LanBackupScreenState::restoreRun()
{
    if (scope_.disposed() || !session_ || session_->stage() != LanBackupStage::importReview || restoring_)
        co_return;
    restoring_ = true;
    const ScreenScope::Token alive = scope_.token();
    const QPointer<LanBackupSession> session = session_;
    const auto stillReviewing = [this, alive, session] {
        return alive.alive() && session_ == session && session && session->stage() == LanBackupStage::importReview;
    };
    try {
        if (restoreMode_ == RestoreMode::replace) {
            bool confirmed = false;
            if (services_.confirm) {
                DialogRequest request;
                request.title = backupText(l10n(), BackupText::replaceConfirmTitle);
                request.message = lanText(l10n(), LanText::reviewReplaceMessage);
                request.confirmLabel = backupText(l10n(), BackupText::replace);
                request.cancelLabel = backupText(l10n(), BackupText::cancel);
                request.danger = true;
                request.key = QStringLiteral("lan-import-replace");
                request.confirmKey = QStringLiteral("lan-import-replace-yes");
                request.cancelKey = QStringLiteral("lan-import-replace-no");
                auto asking = services_.confirm(std::move(request));
                confirmed = co_await asking;
            }
            if (!alive.alive())
                co_return;
            if (!confirmed || !stillReviewing()) {
                restoring_ = false;
                notify();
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
        if (!allowed || !stillReviewing()) {
            restoring_ = false;
            notify();
            co_return;
        }
        auto restoring = session->restore(restoreMode_, includeSettings_);
        const BackupResult<RestoreSummary> result = co_await restoring;
        if (!alive.alive())
            co_return;
        if (session_ == session)
            afterRestore();
        if (!alive.alive())
            co_return;
        if (!result.ok() && result.failure().kind == BackupError::pinRequired) {
            // A fresh panel with the PIN notice and a new countdown.
            ++reviewGeneration_;
            reviewElapsedSeconds_ = 0;
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("lan: the restore from the review failed: ") + QString::fromUtf8(typeid(error).name()));
    }
    if (!alive.alive())
        co_return;
    restoring_ = false;
    notify();
}

void LanBackupScreenState::afterRestore()
{
    if (!pauseDeferred_)
        return;
    pauseDeferred_ = false;
    if (!run_.paused() || scope_.disposed())
        return;
    if (session_ && session_->stage() == LanBackupStage::done)
        run_.keepStopped();
    else
        pauseStop();
}

void LanBackupScreenState::pauseStop()
{
    if (session_)
        session_->reset();
    run_.stopInBackground(controller_);
}

void LanBackupScreenState::didChangeAppLifecycleState(PairingLifecycle state)
{
    if (scope_.disposed())
        return;
    switch (state) {
    case PairingLifecycle::resumed: {
        if (!run_.paused())
            break;
        const bool restart = run_.resume();
        if (pauseDeferred_) {
            // Nothing was stopped.
            pauseDeferred_ = false;
            break;
        }
        if (restart && mounted())
            startSession();
        break;
    }
    case PairingLifecycle::inactive: break;
    case PairingLifecycle::paused:
    case PairingLifecycle::hidden:
    case PairingLifecycle::detached:
        if (!run_.pause())
            break;
        if (session_ && session_->stage() == LanBackupStage::importRestoring) {
            pauseDeferred_ = true;
            break;
        }
        pauseStop();
        break;
    }
}

void LanBackupScreenState::finish()
{
    if (scope_.disposed())
        return;
    if (services_.pairing.goBack && services_.pairing.goBack())
        return;
    if (services_.pairing.go)
        services_.pairing.go(QStringLiteral("/settings/backup"));
}

void LanBackupScreenState::focusAfterFrame()
{
    focusKeysAfterFrame({helpShown_ ? kLanBackupHelpBack : kLanBackupHelpOpen});
}

void LanBackupScreenState::focusKeysAfterFrame(QStringList keys)
{
    if (services_.pairing.formFactor == FormFactor::phone || scope_.disposed())
        return;
    focus_.want(std::move(keys));
}

void LanBackupScreenState::frameDrawn()
{
    // A dialog above the page takes the focus back when it closes; another
    // page above this one leaves the wish for later.
    const bool blocked = (services_.pairing.onCurrentRoute && !services_.pairing.onCurrentRoute()) || checkDialog_;
    focus_.frameDrawn(mounted(), blocked, [this](const QStringList &keys) {
        // The help's keys follow helpShown as it is now.
        if (keys == QStringList{kLanBackupHelpOpen} || keys == QStringList{kLanBackupHelpBack})
            return QStringList{helpShown_ ? kLanBackupHelpBack : kLanBackupHelpOpen};
        return keys;
    });
}

void LanBackupScreenState::focusAnswered(bool placed) { focus_.answered(placed); }

void LanBackupScreenState::refreshRing()
{
    ring_ = pairingRingOf(l10n(), controller_ && controller_->isRunning() ? controller_->remainingMs() : 0);
}

void LanBackupScreenState::notify()
{
    if (scope_.disposed())
        return;
    refreshRing();
    if (scope_.disposed())
        return;
    // On a television the first button of a newly shown body takes the focus.
    const LanBackupBody body = pageBody();
    const QString bodyKey = body == LanBackupBody::panel ? panel().key : QString(enumText(body));
    if (bodyKey != lastBodyKey_) {
        lastBodyKey_ = bodyKey;
        if (tv() && body == LanBackupBody::panel)
            focusKeysAfterFrame({QStringLiteral("pairing-panel-primary")});
        else if (tv() && body == LanBackupBody::waiting)
            focusAfterFrame();
    }
    emit changed();
}

QString LanBackupScreenState::title() const
{
    return lanText(l10n(), direction_ == LanBackupDirection::import ? LanText::backupPageImportTitle
                                                                    : LanText::backupPageExportTitle);
}

QVariantMap LanBackupScreenState::labels() const
{
    const AppLocalizations &t = l10n();
    QVariantMap out;
    const auto put = [&](const char *name, LanText text) { out.insert(QString::fromLatin1(name), lanText(t, text)); };
    const auto putBackup = [&](const char *name, BackupText text) {
        out.insert(QString::fromLatin1(name), backupText(t, text));
    };
    put("subtitle", LanText::backupPageSubtitle);
    put("back", LanText::back);
    put("preparing", LanText::preparing);
    put("qrCaption", LanText::qrCaption);
    put("addressLabel", LanText::addressLabel);
    put("codeLabel", LanText::codeLabel);
    put("newCode", LanText::newCode);
    put("helpTitle", LanText::helpTitle);
    put("helpText", LanText::helpText);
    put("backToCode", LanText::backToCode);
    put("reviewTitle", LanText::reviewTitle);
    put("reject", LanText::reject);
    put("restoring", LanText::backupStatusRestoring);
    putBackup("howToRestore", BackupText::howToRestore);
    putBackup("alsoSettingsTitle", BackupText::alsoSettingsTitle);
    putBackup("alsoSettingsSubtitle", BackupText::alsoSettingsSubtitle);
    putBackup("restoreNow", BackupText::restoreNow);
    return out;
}

LanBackupBody LanBackupScreenState::pageBody() const
{
    if (run_.startDeclined())
        return LanBackupBody::panel;
    switch (controller_ ? controller_->state() : LanUiState::idle) {
    case LanUiState::idle:
    case LanUiState::starting: return LanBackupBody::preparing;
    case LanUiState::waiting:
        if (session_ && session_->preview() &&
            (session_->stage() == LanBackupStage::importReview || session_->stage() == LanBackupStage::importRestoring))
            return LanBackupBody::review;
        return LanBackupBody::waiting;
    default: return LanBackupBody::panel;
    }
}

PairingPanelView LanBackupScreenState::panel() const
{
    const AppLocalizations &t = l10n();
    PairingPageInput input;
    input.mode = LanMode::backup;
    input.startDeclined = run_.startDeclined();
    input.state = controller_ ? controller_->state() : LanUiState::idle;
    PairingPanelView view = lanBackupPanelOf(t, pairingPageBody(t, input).panel);
    if (!run_.startDeclined() && input.state == LanUiState::done) {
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

QString LanBackupScreenState::pairingUrl() const
{
    return controller_ ? controller_->pairingUrl().value_or(QString()) : QString();
}

QString LanBackupScreenState::address() const
{
    return controller_ ? controller_->hostPort().value_or(QString()) : QString();
}

QString LanBackupScreenState::code() const
{
    return controller_ ? controller_->displayCode().value_or(QString()) : QString();
}

PairingNetworkView LanBackupScreenState::network() const { return pairingNetworkViewOf(l10n(), controller_); }

QVariantList LanBackupScreenState::helpTips(bool wide) const
{
    return pairingHelpTipsOf(l10n(), services_.pairing.formFactor == FormFactor::desktop, wide, address(), code(),
                             controller_ ? controller_->candidates().size() : 0);
}

QStringList LanBackupScreenState::steps() const
{
    const AppLocalizations &t = l10n();
    return {
        lanText(t, LanText::stepWifi), lanText(t, LanText::stepScan),
        lanText(t, direction_ == LanBackupDirection::import ? LanText::backupStepImport : LanText::backupStepExport)};
}

std::optional<LanBackupStatusLine> LanBackupScreenState::statusLine() const
{
    if (!session_)
        return std::nullopt;
    LanBackupStatusInputs in;
    in.stage = session_->stage();
    in.failureCode = session_->failureCode();
    in.lockedOut = session_->lockedOut();
    in.rejectedByTimeout = session_->rejectedByTimeout();
    in.peer = claimedPeer_ ? claimedPeer_ : session_->peer();
    return lanBackupStatusLine(l10n(), in);
}

QString LanBackupScreenState::chipText() const
{
    const auto line = statusLine();
    return line ? line->text : QString();
}

QString LanBackupScreenState::chipTone() const
{
    const auto line = statusLine();
    return line ? QString(enumText(line->tone)) : QString();
}

BackupContentsView LanBackupScreenState::reviewContents() const
{
    if (!session_ || !session_->preview())
        return {};
    const std::optional<qint64> size = session_->summary() ? session_->summary()->size : std::nullopt;
    return backupContentsView(l10n(), *session_->preview(), std::nullopt, size,
                              services_.use24Hour ? services_.use24Hour() : true);
}

QString LanBackupScreenState::reviewSource() const
{
    QString phone;
    if (session_ && session_->summary() && !session_->summary()->peer.isEmpty())
        phone = session_->summary()->peer;
    else if (session_ && session_->peer())
        phone = *session_->peer();
    return lanText(l10n(), LanText::fromPhone).arg(isolateLtr(phone));
}

QVariantList LanBackupScreenState::modeOptions() const { return restoreModeOptions(l10n()); }

QString LanBackupScreenState::modeHelp() const { return restoreModeHelp(l10n(), restoreMode_); }

bool LanBackupScreenState::settingsSwitchShown() const
{
    return session_ && session_->preview() && session_->preview()->hasSettings;
}

bool LanBackupScreenState::restoringShown() const
{
    return session_ && session_->stage() == LanBackupStage::importRestoring;
}

bool LanBackupScreenState::pinNeeded() const { return session_ && session_->pinRequired(); }

BackupNoticeView LanBackupScreenState::pinNotice() const
{
    BackupNoticeView view;
    view.shown = pinNeeded();
    view.tone = QStringLiteral("danger");
    view.icon = QStringLiteral("lock");
    view.title = lanText(l10n(), LanText::reviewPinNeeded);
    return view;
}

qint64 LanBackupScreenState::reviewRemainingMs() const
{
    return std::max<qint64>(0, kReviewLimitMs - reviewElapsedSeconds_ * 1000);
}

QString LanBackupScreenState::reviewCountdown() const
{
    return lanText(l10n(), LanText::rejectsIn)
        .arg(isolateLtr(formatClock(std::chrono::milliseconds(reviewRemainingMs()))));
}

} // namespace torvel
