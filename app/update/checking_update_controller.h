#pragma once
// The update controller that checks the update server: on a schedule and on
// request, verifies what the server sends, decides whether the newest
// release is optional or required, remembers "Later" for three days, and
// publishes the status the update screens show.

#include "frame/app_leave_watch.h"
#include "frame/async/async_completer.h"
#include "frame/async/cancel_token.h"
#include "frame/timer_clock.h"
#include "update/installer_bridge.h"
#include "update/signed_documents.h"
#include "update/update_controller.h"
#include "update/update_downloader.h"
#include "update/update_server_client.h"
#include "update/update_status.h"
#include "update/update_store.h"

#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

struct UpdateConfig {
    QString platform; // "windows" or "android"
    int build = 1;    // the running build
    QString channel = QStringLiteral("stable");
    ReleaseKeyList releaseKeys;
    PolicyKeyList policyKeys;
};

struct UpdateControllerDeps {
    UpdateConfig config;
    bool enabled = false; // update checking is configured
    std::shared_ptr<UpdateServer> server;
    std::shared_ptr<UpdateStore> store = std::make_shared<MemoryUpdateStore>();
    std::shared_ptr<UpdateDownloader> downloader; // optional: start-up cleanup
    std::shared_ptr<TimerClock> timers = systemTimerClock();
    std::function<qint64()> wallClock;      // ms since 1970; the system's when unset
    std::function<qint64()> monotonicClock; // ms; the timer clock's when unset
    // The start-up configuration load, awaited before every check.
    std::function<QCoro::Task<void>()> configLoad;
    // Opens the update prompt for an optional release.
    std::function<void(const UpdateStatus &)> prompt;
    AbiQuery abi = channelAbiQuery();
    UpdateLog log;
    // The installer hand-off on Windows; none elsewhere.
    std::shared_ptr<WindowsInstallerBridge> windowsBridge;
    // The temporary folder (the installer's log goes in it).
    std::function<QString()> tempFolder;
    std::function<qint64()> processId; // this process's id when unset
    // Free storage in bytes, none when unknown (Android's space check).
    FreeSpaceQuery freeSpace;
    // Ends the application once an installer has taken over.
    std::function<void()> quit;
    bool television = false; // any television, Fire TV included
    bool fireTv = false;
};

class CheckingUpdateController final : public UpdateController {
    Q_OBJECT
public:
    static constexpr qint64 dayMs = 86400000;
    static constexpr qint64 hourMs = 3600000;
    static constexpr qint64 snoozeMs = 259200000; // 72 hours

    explicit CheckingUpdateController(UpdateControllerDeps deps, QObject *parent = nullptr);

    bool isWorking() const override { return deps_.enabled; }
    const UpdateStatus &status() const override { return status_; }
    UpdateDeviceFacts deviceFacts() const override;
    // Starts scheduling (once; nothing when checking is not configured) and
    // re-checks when the application becomes active again.
    void start();

    qint64 checkInterval() const { return interval_; }

    // Concurrent callers share the check in progress and its outcome.
    QCoro::Task<UpdateCheckOutcome> check(bool manual, bool prompt) override;
    QCoro::Task<void> scheduledCheck();
    // Runs when the application becomes active again after leaving.
    QCoro::Task<void> onResume();
    QCoro::Task<void> snooze() override;
    QCoro::Task<void> checkOnOpen() override;
    QCoro::Task<void> startupCleanup();
    // The store becomes the secure one once the credential store exists.
    void setStore(std::shared_ptr<UpdateStore> store) { deps_.store = std::move(store); }
    void setFreeSpace(FreeSpaceQuery freeSpace) { deps_.freeSpace = std::move(freeSpace); }
    void setQuit(std::function<void()> quit) { deps_.quit = std::move(quit); }
    void setPrompt(std::function<void(const UpdateStatus &)> prompt) { deps_.prompt = std::move(prompt); }
    // Runs onResume on the watch's "returned" instead of on the
    // application's own state changes; before start.
    void setLeaveWatch(AppLeaveWatch *watch) { leaveWatch_ = watch; }

    // Downloads and verifies the release's file, then hands it to the
    // installer. A second call while the flow runs shares it; nothing
    // happens without a release or after an installer took over.
    QCoro::Task<void> startInstall() override;
    void cancelDownload() override;
    // Without an Android installer there is no setting to open.
    QCoro::Task<bool> openInstallSettings() override { co_return false; }
    void reportFailure(UpdateErrorKind kind, std::optional<QString> detail = std::nullopt,
                       std::optional<qint64> neededBytes = std::nullopt);
    // Forgets the verified download and deletes its record and its attempt
    // folder (only a folder of the downloader's own).
    QCoro::Task<void> discardVerifiedDownload(QString file);
    bool handedOff() const { return handedOff_; }
    bool installing() const { return flowDone_ != nullptr; }

private:
    // The newest documents accepted so far: the policy's issue time and
    // minimum build, and the release's build (-1 for none yet).
    struct Seen {
        qint64 policyIssuedAt = -1;
        qint64 minBuild = -1;
        qint64 releaseBuild = -1;
        friend bool operator==(const Seen &, const Seen &) = default;
    };
    QCoro::Task<UpdateCheckOutcome> runCheck(bool manual, bool prompt);
    QCoro::Task<void> runFlow();
    QCoro::Task<void> installOnWindows();
    void onDownloadProgress(qint64 received, qint64 total);
    void keep(QCoro::Task<void> task);
    QCoro::Task<bool> snoozeAllows(int build);
    QCoro::Task<Seen> readSeen();
    void publish(UpdateStatus status);
    void finish(UpdateStatus status);
    qint64 wallNow() const;
    qint64 monotonicNow() const;
    void log(const QString &line) const;

    UpdateControllerDeps deps_;
    UpdateStatus status_;
    bool started_ = false;
    bool away_ = false; // the application left the active state since start
    bool checking_ = false;
    UpdateCheckOutcome sharedOutcome_ = UpdateCheckOutcome::failed;
    std::vector<std::coroutine_handle<>> waiters_;
    std::optional<std::pair<qint64, qint64>> lastCheck_;
    qint64 interval_ = dayMs;
    std::unique_ptr<ClockTimer> firstTimer_;
    std::unique_ptr<ClockTimer> periodicTimer_;
    std::vector<std::unique_ptr<QCoro::Task<void>>> scheduled_;
    CompleterPtr flowDone_; // set while the install flow runs
    std::optional<CancelToken> cancel_;
    bool handedOff_ = false;
    int lastPercent_ = -1;
    struct VerifiedDownload {
        QString path;
        UpdateFile file;
    };
    std::optional<VerifiedDownload> verified_;
    QPointer<AppLeaveWatch> leaveWatch_;

    friend struct CheckWaiter;
};

} // namespace torvel
