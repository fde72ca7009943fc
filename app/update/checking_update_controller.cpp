/*
 * Runs the update checks and the download and installation, and publishes both as one
 * UpdateStatus. Timers and a return to the application lead to scheduledCheck, which calls check
 * once the interval has passed; check shares one runCheck among simultaneous callers. startInstall
 * takes the release found by a check through runFlow and, on Windows, installOnWindows. A check
 * and a download can overlap at their co_await points, so state is changed by copying the current
 * status_, editing the copy and passing it to publish, and values needed after a wait are held in
 * locals.
 */
#include "update/checking_update_controller.h"

#include "frame/json.h"
#include "frame/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace torvel {

namespace {

// Keys of the records kept in the store across restarts: the snoozed build with its end time, the
// partial download, and the newest accepted documents. Renaming a key would orphan what existing
// installations have stored.
const QString laterKey = QStringLiteral("upd:later");
const QString partKey = QStringLiteral("upd:part");
const QString seenKey = QStringLiteral("upd:seen");
// How far the wall clock may run ahead of the monotonic one before scheduledCheck takes the
// difference for sleep.
constexpr qint64 sleepSlackMs = 60000;
constexpr qint64 wallLimitMs = 2592000000; // 30 days

const char *outcomeName(UpdateApiError e)
{
    switch (e) {
    case UpdateApiError::network: return "network";
    case UpdateApiError::server: return "server";
    case UpdateApiError::tls: return "tls";
    }
    return "network";
}

const char *phaseName(UpdatePhase p)
{
    // Indexed by the enumerator's value, so the names must stay in the order of UpdatePhase, and a
    // new phase needs its name at the same position.
    static const char *names[] = {"idle",       "checking",         "downloading", "verifying", "needsPermission",
                                  "installing", "waitingInstaller", "cancelled",   "error"};
    return names[static_cast<int>(p)];
}

const char *errorKindName(UpdateErrorKind k)
{
    // The order must match UpdateErrorKind, as the value is the index.
    static const char *names[] = {"damaged", "install", "network", "signature", "space"};
    return names[static_cast<int>(k)];
}

} // namespace

// Waits for the check in progress and gives its outcome.
struct CheckWaiter {
    CheckingUpdateController *controller;
    // Suspends unconditionally, so it may be awaited only while checking_ is set; otherwise no
    // check would be there to resume it.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { controller->waiters_.push_back(waiting); }
    UpdateCheckOutcome await_resume() const { return controller->sharedOutcome_; }
};

bool UpdateStatus::isBusy() const
{
    // needsPermission is left out: it waits for the user, so a new check may replace it.
    return phase == UpdatePhase::checking || phase == UpdatePhase::downloading || phase == UpdatePhase::verifying ||
           phase == UpdatePhase::installing || phase == UpdatePhase::waitingInstaller;
}

QString UpdateStatus::toString() const
{
    return QStringLiteral("UpdateStatus(%1, release: %2, forced: %3, error: %4, failed: %5)")
        .arg(QString::fromLatin1(phaseName(phase)), release ? QString::number(release->build) : QStringLiteral("null"),
             forced ? QStringLiteral("true") : QStringLiteral("false"),
             errorKind ? QString::fromLatin1(errorKindName(*errorKind)) : QStringLiteral("null"),
             failed ? QStringLiteral("true") : QStringLiteral("false"));
}

size_t qHash(const UpdateStatus &s, size_t seed) noexcept
{
    // The error kind is shifted by one so that a missing kind (0) differs from the first
    // enumerator, and a missing byte count is hashed as -1 to differ from 0.
    return qHashMulti(seed, s.release ? qHash(*s.release) : 0, s.file ? qHash(*s.file) : 0, s.forced,
                      static_cast<int>(s.phase), s.received, s.total, s.errorKind ? int(*s.errorKind) + 1 : 0,
                      s.errorDetail.value_or(QString()), s.neededBytes.value_or(-1), s.checked, s.failed);
}

CheckingUpdateController::CheckingUpdateController(UpdateControllerDeps deps, QObject *parent)
    : UpdateController(parent), deps_(std::move(deps))
{}

void CheckingUpdateController::log(const QString &line) const
{
    if (deps_.log)
        deps_.log(line);
}

qint64 CheckingUpdateController::wallNow() const
{
    return deps_.wallClock ? deps_.wallClock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 CheckingUpdateController::monotonicNow() const
{
    // Has no fixed starting point, so it serves for differences within one run; times that are
    // stored use wallNow.
    return deps_.monotonicClock ? deps_.monotonicClock() : deps_.timers->nowMs();
}

void CheckingUpdateController::publish(UpdateStatus status)
{
    // Equal statuses raise no signal, so callers can publish without comparing first.
    if (status == status_)
        return;
    status_ = std::move(status);
    emit statusChanged();
}

void CheckingUpdateController::finish(UpdateStatus status)
{
    // Ends the checking phase only. A download or installation that went on during the check keeps
    // its phase.
    if (status.phase == UpdatePhase::checking)
        status.phase = UpdatePhase::idle;
    publish(std::move(status));
}

UpdateDeviceFacts CheckingUpdateController::deviceFacts() const
{
    return {deps_.config.platform == QLatin1String("windows"), deps_.television, deps_.fireTv};
}

void CheckingUpdateController::keep(QCoro::Task<void> task)
{
    // Holds tasks that no caller awaits. Finished ones are dropped first, so the list does not
    // grow with each timer tick.
    std::erase_if(scheduled_, [](const auto &t) { return t->isReady(); });
    scheduled_.push_back(std::make_unique<QCoro::Task<void>>(std::move(task)));
}

void CheckingUpdateController::start()
{
    if (started_ || !deps_.enabled)
        return;
    started_ = true;
    // The object is passed as a parameter because the coroutine frame keeps parameters, while
    // captures would die with the temporary lambda at the first suspension. The configuration is
    // loaded before the cleanup, which compares build numbers from it.
    keep([](CheckingUpdateController *self) -> QCoro::Task<void> {
        if (self->deps_.configLoad) {
            try {
                auto loading = self->deps_.configLoad();
                co_await loading;
            } catch (...) {
                // A failed load leaves the initial configuration.
            }
        }
        auto cleaning = self->startupCleanup();
        co_await cleaning;
    }(this));
    firstTimer_ = deps_.timers->createTimer(false);
    periodicTimer_ = deps_.timers->createTimer(true);
    const auto tick = [this] { keep(scheduledCheck()); };
    connect(firstTimer_.get(), &ClockTimer::timeout, this, tick);
    connect(periodicTimer_.get(), &ClockTimer::timeout, this, tick);
    firstTimer_->start(std::chrono::seconds(15));
    // A tick only asks whether a check is due; interval_ decides. An hourly check therefore runs
    // at the first tick after the hour, up to 15 minutes late.
    periodicTimer_->start(std::chrono::minutes(15));
    // When a leave watch is set, its signal replaces the application state, so one return does not
    // trigger two checks.
    if (leaveWatch_) {
        connect(leaveWatch_, &AppLeaveWatch::returned, this, [this] { keep(onResume()); });
        return;
    }
    // Coming back to the application re-checks once the interval has
    // passed. The window's first activation is no return: the 15-second
    // timer makes the first check.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Several inactive states in a row still count as one absence, since the flag is
            // cleared once on the next activation.
            if (state != Qt::ApplicationActive)
                away_ = true;
            else if (std::exchange(away_, false))
                keep(onResume());
        });
    }
}

QCoro::Task<UpdateCheckOutcome> CheckingUpdateController::check(bool manual, bool prompt)
{
    if (!deps_.enabled)
        co_return UpdateCheckOutcome::disabled;
    // A caller that arrives during a check gets that check's outcome, and its own manual and
    // prompt arguments have no effect.
    if (checking_) {
        CheckWaiter waiter{this};
        co_return co_await waiter;
    }
    checking_ = true;
    UpdateCheckOutcome outcome = UpdateCheckOutcome::failed;
    try {
        auto running = runCheck(manual, prompt);
        outcome = co_await running;
    } catch (...) {
        outcome = UpdateCheckOutcome::failed;
    }
    // The flag is cleared and the outcome stored before the waiters resume, because they read
    // sharedOutcome_ on waking and may start a new check at once. The list is emptied first so
    // that such a check can collect its own waiters.
    checking_ = false;
    sharedOutcome_ = outcome;
    auto waiting = std::exchange(waiters_, {});
    for (std::coroutine_handle<> h : waiting)
        h.resume();
    co_return outcome;
}

QCoro::Task<CheckingUpdateController::Seen> CheckingUpdateController::readSeen()
{
    auto reading = deps_.store->read(seenKey);
    const std::optional<QString> text = co_await reading;
    Seen seen;
    if (!text)
        co_return seen;
    // Parsing with exceptions off turns damaged text into a discarded value instead of a throw.
    // The members are then read one by one, so one of the wrong type leaves just its own default.
    const Json json = Json::parse(text->toStdString(), nullptr, false);
    if (const Json *iat = jsonMember(json, "policyIat"); iat && iat->is_number_integer())
        seen.policyIssuedAt = iat->get<qint64>();
    if (const Json *build = jsonMember(json, "releaseBuild"); build && build->is_number_integer())
        seen.releaseBuild = build->get<qint64>();
    if (const Json *minBuild = jsonMember(json, "minBuild"); minBuild && minBuild->is_number_integer())
        seen.minBuild = minBuild->get<qint64>();
    co_return seen;
}

QCoro::Task<UpdateCheckOutcome> CheckingUpdateController::runCheck(bool manual, bool prompt)
{
    // A download or installation in progress keeps its phase, so the panel goes on showing it
    // while the check runs in the background.
    if (!status_.isBusy()) {
        UpdateStatus checking = status_;
        checking.phase = UpdatePhase::checking;
        publish(checking);
    }
    auto asking = deps_.server->fetchVersion(deps_.config.platform);
    const VersionResult result = co_await asking;
    // Set for failures too, so that a failed check is followed by a wait of interval_ and not by a
    // retry on the next tick.
    lastCheck_ = {wallNow(), monotonicNow()};
    if (const auto *error = std::get_if<UpdateApiError>(&result)) {
        log(QStringLiteral("update check failed: ") + QString::fromLatin1(outcomeName(*error)));
        interval_ = hourMs;
        // Copied from the current status, so a release found earlier and its forced flag survive a
        // failed request.
        UpdateStatus failed = status_;
        failed.checked = true;
        failed.failed = true;
        finish(failed);
        co_return UpdateCheckOutcome::failed;
    }
    const VersionReply &reply = std::get<VersionReply>(result);
    const UpdateConfig &config = deps_.config;
    std::optional<ReleaseManifest> release =
        reply.release ? parseReleaseManifest(*reply.release, config.releaseKeys, config.platform) : std::nullopt;
    std::optional<UpdatePolicy> policy =
        reply.policy ? parseUpdatePolicy(*reply.policy, config.policyKeys, config.platform) : std::nullopt;
    const bool unverified = reply.release && !release;
    if (unverified)
        log(QStringLiteral("update check: the release manifest did not verify"));

    // An older document than one accepted before is a replay: it is refused,
    // and what the accepted ones decided stands in its place.
    auto seeing = readSeen();
    const Seen seen = co_await seeing;
    // The same build is accepted again: with 120 stored, 120 passes and 118 is refused. The policy
    // is compared in the same way by its issue time.
    const bool releaseRefused = release && release->build < seen.releaseBuild;
    const bool policyRefused = policy && policy->issuedAt < seen.policyIssuedAt;
    if (releaseRefused) {
        log(QStringLiteral("update check: the release manifest is older than one accepted before"));
        release.reset();
    }
    if (policyRefused) {
        log(QStringLiteral("update check: the update policy is older than one accepted before"));
        policy.reset();
    }
    const bool refused = releaseRefused || policyRefused;
    Seen newest = seen;
    if (release)
        newest.releaseBuild = std::max<qint64>(seen.releaseBuild, release->build);
    if (policy) {
        newest.policyIssuedAt = policy->issuedAt;
        // The minimum follows the newest accepted policy and can go down as well as up, unlike
        // releaseBuild, which only grows.
        newest.minBuild = policy->minBuild;
    }
    // Done before the release is compared with the running build, so that a release already
    // installed is also remembered. An unchanged record is not written again.
    if (newest != seen) {
        const Json record = {
            {"policyIat", newest.policyIssuedAt}, {"releaseBuild", newest.releaseBuild}, {"minBuild", newest.minBuild}};
        auto writing = deps_.store->write(seenKey, QString::fromStdString(record.dump()));
        co_await writing;
    }

    if (release && release->build <= config.build)
        release.reset();
    std::optional<UpdateFile> file;
    if (release) {
        auto selecting = selectUpdateFile(*release, config.platform, deps_.abi);
        file = co_await selecting;
        // Dropping the release here also keeps releaseBuild empty below, so a build this device
        // has no file for cannot force an update.
        if (!file) {
            log(QStringLiteral("update check: build %1 has no file for this device").arg(release->build));
            release.reset();
        }
    }
    // In place of a refused release: the accepted one this run still shows,
    // or, after a restart, the build it had, for the forced rule alone.
    std::optional<qint64> releaseBuild = release ? std::optional<qint64>(release->build) : std::nullopt;
    if (releaseRefused) {
        // With build 110 running and 120 stored, a refused 118 keeps the 120 that status_ still
        // shows. After a restart status_ has no release, so only the number 120 is used, and a
        // forced status can then exist without a release.
        if (status_.release && status_.release->build == seen.releaseBuild) {
            release = status_.release;
            file = status_.file;
        }
        if (seen.releaseBuild > config.build)
            releaseBuild = seen.releaseBuild;
    }
    std::optional<qint64> minBuild = policy ? std::optional<qint64>(policy->minBuild) : std::nullopt;
    // A negative stored minimum counts as none.
    if (policyRefused && seen.minBuild >= 0)
        minBuild = seen.minBuild;
    // Forced only if the offered build would satisfy the minimum. Running 110 with minimum 115 and
    // release 120 is forced; minimum 125 is not, as installing 120 would not help.
    const bool forced = minBuild && releaseBuild && config.build < *minBuild && *minBuild <= *releaseBuild;
    // A refusal keeps the interval the accepted documents set.
    if (unverified)
        interval_ = hourMs;
    else if (!refused)
        interval_ = dayMs;

    // Starts from an empty status, so an earlier error or a pending permission request is cleared
    // by a completed check.
    UpdateStatus next;
    next.release = release;
    next.file = file;
    next.forced = forced;
    // The flow on the same release keeps its phase and byte counts; without this, a check during a
    // download would set the panel back to the offer.
    if (status_.isBusy() && status_.release == release && status_.phase != UpdatePhase::checking) {
        next.phase = status_.phase;
        next.received = status_.received;
        next.total = status_.total;
    }
    next.checked = true;
    next.failed = unverified;
    finish(next);
    setUpdateRequired(forced);

    // Comes before the other outcomes, because a refused reply can still leave an older release or
    // a forced status in place.
    if (refused)
        co_return UpdateCheckOutcome::refused;
    if (!release)
        co_return unverified ? UpdateCheckOutcome::failed : UpdateCheckOutcome::upToDate;
    if (forced)
        co_return UpdateCheckOutcome::forced;
    if (prompt) {
        // A check the user asked for ignores the snooze. A forced update has already returned
        // above and does not call the prompt.
        bool allowed = manual;
        if (!allowed) {
            auto testing = snoozeAllows(release->build);
            allowed = co_await testing;
        }
        if (allowed && deps_.prompt)
            deps_.prompt(status_);
    }
    co_return UpdateCheckOutcome::optional;
}

QCoro::Task<bool> CheckingUpdateController::snoozeAllows(int build)
{
    auto reading = deps_.store->read(laterKey);
    const std::optional<QString> text = co_await reading;
    if (!text)
        co_return true;
    const Json json = Json::parse(text->toStdString(), nullptr, false);
    const Json *snoozed = jsonMember(json, "build");
    const Json *until = jsonMember(json, "untilMs");
    // Blocks only the same build before its end time: after Later on 120, a release 121 prompts at
    // once. A missing or unreadable record allows the prompt.
    if (snoozed && snoozed->is_number_integer() && snoozed->get<qint64>() == build && until &&
        until->is_number_integer() && until->get<qint64>() > wallNow())
        co_return false;
    co_return true;
}

QCoro::Task<void> CheckingUpdateController::snooze()
{
    if (!status_.release || status_.forced)
        co_return;
    // Stored as wall-clock time, since the snooze has to hold across a restart, where monotonic
    // values mean nothing.
    const Json record = {{"build", status_.release->build}, {"untilMs", wallNow() + snoozeMs}};
    auto writing = deps_.store->write(laterKey, QString::fromStdString(record.dump()));
    co_await writing;
}

QCoro::Task<void> CheckingUpdateController::scheduledCheck()
{
    if (!started_)
        co_return;
    // Without an earlier check in this run, a check is due at once.
    if (lastCheck_) {
        const qint64 w = wallNow() - lastCheck_->first;
        const qint64 m = monotonicNow() - lastCheck_->second;
        // The monotonic clock may stand still during sleep. After one hour awake and ten asleep, w
        // is 11 hours and m is 1, so w counts. If the clock was set back, or forward by 30 days or
        // more, w is no measure and m is used.
        const qint64 elapsed = (w > m + sleepSlackMs && w < wallLimitMs) ? w : m;
        if (elapsed < interval_)
            co_return;
    }
    auto checking = check(false, true);
    co_await checking;
}

QCoro::Task<void> CheckingUpdateController::onResume()
{
    // The permission and installer phases belong to the installation flow.
    if (deps_.config.platform == QLatin1String("android") && status_.phase == UpdatePhase::installing) {
        // The installing view has no buttons, so a user who comes back from the system installer
        // without installing would be stuck on it. Returning to idle shows the offer again.
        UpdateStatus idle = status_;
        idle.phase = UpdatePhase::idle;
        publish(idle);
    }
    auto checking = scheduledCheck();
    co_await checking;
}

QCoro::Task<void> CheckingUpdateController::checkOnOpen()
{
    // A known release or work in progress is shown as it is, without a new request.
    if (!deps_.enabled || status_.release || status_.isBusy())
        co_return;
    // Counts as manual but asks for no prompt, so a release it finds is reported through the
    // status alone.
    auto checking = check(true, false);
    co_await checking;
}

QCoro::Task<void> CheckingUpdateController::startupCleanup()
{
    auto reading = deps_.store->read(partKey);
    const std::optional<QString> text = co_await reading;
    const std::optional<PartialDownload> record = text ? PartialDownload::fromJsonText(*text) : std::nullopt;
    // With build 110 running, a record for 120 is an update not installed yet: the record stays
    // and its folder is passed to cleanup. Once 120 runs, the record is erased and cleanup gets an
    // empty set.
    if (!record || deps_.config.build < record->build) {
        if (deps_.downloader)
            deps_.downloader->cleanup(record ? QSet<QString>{QFileInfo(record->path).absolutePath()} : QSet<QString>{});
        co_return;
    }
    auto removing = deps_.store->write(partKey, std::nullopt);
    co_await removing;
    if (deps_.downloader)
        deps_.downloader->cleanup({});
}

QCoro::Task<void> CheckingUpdateController::startInstall()
{
    // A second call joins the running flow and returns when it ends. The local copy keeps the
    // completer alive, because the first call resets flowDone_ before completing it.
    if (flowDone_) {
        const CompleterPtr running = flowDone_;
        co_await awaitCompleter(running);
        co_return;
    }
    if (!status_.release || handedOff_)
        co_return;
    const CompleterPtr done = makeCompleter();
    flowDone_ = done;
    auto running = runFlow();
    co_await running;
    // Reset before completing, so that a caller woken by the completion can start a new flow
    // instead of waiting on the finished one.
    if (flowDone_ == done)
        flowDone_.reset();
    done->complete();
}

QCoro::Task<void> CheckingUpdateController::runFlow()
{
    try {
        std::optional<UpdateFile> file = status_.file;
        if (!file) {
            auto selecting = selectUpdateFile(*status_.release, deps_.config.platform, deps_.abi);
            file = co_await selecting;
        }
        if (!file) {
            reportFailure(UpdateErrorKind::install, QStringLiteral("no_file"));
            co_return;
        }
        if (deps_.config.platform == QLatin1String("android") && deps_.freeSpace) {
            auto asking = deps_.freeSpace();
            const std::optional<std::int64_t> free = co_await asking;
            // A fifth more than the file plus a fixed reserve, in integer arithmetic;
            // failureMessage repeats the sum as its fallback. An unknown amount of free space does
            // not stop the download.
            const qint64 needed = file->size * 12 / 10 + 52428800;
            if (free && *free < needed) {
                reportFailure(UpdateErrorKind::space, std::nullopt, needed);
                co_return;
            }
        }
        if (!deps_.downloader)
            throw std::logic_error("no downloader");
        const CancelToken cancel;
        cancel_ = cancel;
        // Lets the first report of 0 percent count as a change in onDownloadProgress.
        lastPercent_ = -1;
        UpdateStatus downloading = status_;
        downloading.phase = UpdatePhase::downloading;
        downloading.received = 0;
        downloading.total = file->size;
        // Clears what an earlier attempt left, so that a retry does not carry its error along.
        downloading.errorKind.reset();
        downloading.errorDetail.reset();
        downloading.neededBytes.reset();
        publish(downloading);

        auto reading = deps_.store->read(partKey);
        const std::optional<QString> stored = co_await reading;
        const std::optional<PartialDownload> record = stored ? PartialDownload::fromJsonText(*stored) : std::nullopt;
        // Copied because a check can replace status_ while the download is suspended.
        const ReleaseManifest release = *status_.release;
        const QString name = updateFileName(release.version, *file, deps_.config.platform);
        auto downloadingTask = deps_.downloader->download(
            release.build, cancel, *file, name,
            [this](qint64 received, qint64 total) { onDownloadProgress(received, total); },
            [this](std::optional<PartialDownload> next) {
                // The callback cannot wait for the store, so the write is handed to keep. The
                // stored record is what the next attempt reads back above.
                keep(deps_.store->write(partKey, next ? std::optional<QString>(next->toJsonText()) : std::nullopt));
            },
            record);
        const DownloadResult result = co_await downloadingTask;
        cancel_.reset();
        if (!result.done()) {
            switch (result.error) {
            // Stopping the download returns to the offer. The cancelled phase is set elsewhere,
            // when the installer hand-over is cancelled.
            case DownloadError::cancelled: {
                UpdateStatus idle = status_;
                idle.phase = UpdatePhase::idle;
                idle.received = 0;
                publish(idle);
                co_return;
            }
            case DownloadError::damaged: reportFailure(UpdateErrorKind::damaged); co_return;
            case DownloadError::network: reportFailure(UpdateErrorKind::network); co_return;
            }
        }
        // Pairs the path with the expected hash and signer of its file; installOnWindows does
        // nothing without it.
        verified_ = VerifiedDownload{*result.file, *file};
        if (deps_.config.platform == QLatin1String("windows")) {
            auto installing = installOnWindows();
            co_await installing;
        }
    } catch (const std::exception &e) {
        cancel_.reset();
        log(QStringLiteral("update flow failed: ") + QString::fromLatin1(typeid(e).name()));
        // The phase tells how far the flow had come: an exception after the hand-over began is an
        // installer failure, an earlier one is reported as a network failure.
        const bool handing = status_.phase == UpdatePhase::installing || status_.phase == UpdatePhase::waitingInstaller;
        if (handing)
            reportFailure(UpdateErrorKind::install, QStringLiteral("exception"));
        else
            reportFailure(UpdateErrorKind::network);
    }
}

void CheckingUpdateController::onDownloadProgress(qint64 received, qint64 total)
{
    // The last byte moves the status to verifying, and the phase test further down then keeps a
    // late report from publishing download progress again.
    if (received == total) {
        UpdateStatus verifying = status_;
        verifying.phase = UpdatePhase::verifying;
        verifying.received = received;
        publish(verifying);
    }
    const int percent = total > 0 ? int(std::clamp<qint64>(received * 100 / total, 0, 100)) : 0;
    // Limits updates to whole percent steps: with a total of 20000, going from 100 to 199 bytes
    // stays at 0 and publishes nothing.
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    if (status_.phase != UpdatePhase::downloading)
        return;
    UpdateStatus progress = status_;
    progress.received = received;
    progress.total = total;
    publish(progress);
}

QCoro::Task<void> CheckingUpdateController::installOnWindows()
{
    if (!deps_.windowsBridge || !verified_)
        co_return;
    // Copies, because the members may change during the waits below; discardVerifiedDownload
    // itself resets verified_ while the path is still needed.
    const VerifiedDownload download = *verified_;
    const std::shared_ptr<WindowsInstallerBridge> bridge = deps_.windowsBridge;
    UpdateStatus installing = status_;
    installing.phase = UpdatePhase::installing;
    publish(installing);

    auto asking = bridge->installMode();
    const WindowsInstallMode mode = co_await asking;
    const qint64 pid = deps_.processId ? deps_.processId() : QCoreApplication::applicationPid();
    // Derived from the process id, and given both to the command line and to the request so that
    // the two name the same event.
    const QString event = installerEventName(pid);
    const QString temp = deps_.tempFolder ? deps_.tempFolder() : QDir::tempPath();
    // The folder has to exist before the installer is started with a log path inside it.
    makePrivateFolder(installerLogFolder(temp)); // errors ignored
    InstallerRequest request{download.path, installerCommandLine(mode, installerLogFile(temp), event),
                             download.file.sha256, download.file.signerSha256, event};
    // The callback moves the panel from installing to waitingInstaller while the hand-over is
    // still pending.
    auto handing = bridge->handOver(std::move(request), [this] {
        UpdateStatus waiting = status_;
        waiting.phase = UpdatePhase::waitingInstaller;
        publish(waiting);
    });
    const InstallerHandoff outcome = co_await handing;
    switch (outcome.kind) {
    case InstallerHandoff::Kind::badSignature: {
        // For a wrong signature or hash, file and record go before the failure is published, so a
        // retry cannot pick the rejected file up again. The failed and cancelled outcomes leave
        // both in place.
        auto discarding = discardVerifiedDownload(download.path);
        co_await discarding;
        reportFailure(UpdateErrorKind::signature);
        break;
    }
    case InstallerHandoff::Kind::hashMismatch: {
        auto discarding = discardVerifiedDownload(download.path);
        co_await discarding;
        reportFailure(UpdateErrorKind::damaged);
        break;
    }
    case InstallerHandoff::Kind::failed: reportFailure(UpdateErrorKind::install, outcome.reason); break;
    case InstallerHandoff::Kind::cancelled: {
        UpdateStatus cancelled = status_;
        cancelled.phase = UpdatePhase::cancelled;
        publish(cancelled);
        break;
    }
    case InstallerHandoff::Kind::handoff:
        // Set before quitting, so that startInstall refuses a second installation while the
        // application closes.
        handedOff_ = true;
        log(QStringLiteral("update: installer took over, exiting"));
        if (deps_.quit)
            deps_.quit();
        break;
    }
}

void CheckingUpdateController::cancelDownload()
{
    // Only asks for the stop. runFlow publishes the idle status once the downloader returns, and
    // cancel_ is empty outside a download, which makes a late call harmless.
    if (cancel_)
        cancel_->cancel();
}

void CheckingUpdateController::reportFailure(UpdateErrorKind kind, std::optional<QString> detail,
                                             std::optional<qint64> neededBytes)
{
    // A missing file for the device, for example, is logged as "update failed: install (no_file)".
    log(QStringLiteral("update failed: ") + QString::fromLatin1(errorKindName(kind)) +
        (detail ? QStringLiteral(" (") + *detail + QLatin1Char(')') : QString()));
    // The release stays in the copy, which is what lets Try again start the flow anew. Detail and
    // byte count are overwritten even when empty, so no older values remain.
    UpdateStatus failed = status_;
    failed.phase = UpdatePhase::error;
    failed.errorKind = kind;
    failed.errorDetail = std::move(detail);
    failed.neededBytes = neededBytes;
    publish(failed);
}

QCoro::Task<void> CheckingUpdateController::discardVerifiedDownload(QString file)
{
    // The path is taken by value because resetting verified_ would destroy a string referenced
    // from it.
    verified_.reset();
    // The record is erased before the folder, so an interruption in between cannot leave a record
    // that points to a deleted file.
    auto removing = deps_.store->write(partKey, std::nullopt);
    co_await removing;
    // The whole parent folder is removed, so the downloader must first confirm that the path is
    // one of its own attempts.
    if (deps_.downloader && deps_.downloader->isOwnAttemptPath(file)) {
        QDir folder = QFileInfo(file).absoluteDir();
        if (folder.exists())
            folder.removeRecursively(); // errors ignored
    }
}

} // namespace torvel
