#pragma once
// The one object through which the television's screens run a LAN session:
// it chooses the address, creates the pairing session and the server, binds
// the server, keeps the screens informed through one state and change
// notifications, watches the network while a phone may come, and tears
// everything down when the session ends, when the screen leaves or when the
// application is disposed. It also carries out what the television approves:
// a phone's playlist is tested against its provider and saved, a backup
// export is made. Every asynchronous step carries the generation it began
// in and ends without effect once that is no longer current.

#include "backup/backup_result.h"
#include "backup/backup_service.h"
#include "frame/async/cancel_token.h"
#include "frame/async/screen_scope.h"
#include "frame/enum_table.h"
#include "frame/timer_clock.h"
#include "lan/lan_candidates.h"
#include "lan/lan_mode.h"
#include "lan/lan_pairing_server.h"
#include "lan/pairing_session.h"
#include "sources/playlist_draft.h"
#include "sources/playlist_probe.h"
#include "sources/playlist_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class Completer;

// In this order: the screens compare positions.
enum class LanUiState { idle, starting, waiting, noNetwork, noPort, expired, closed, done };
TORVEL_ENUM_TABLE(LanUiState, {idle, u"idle"}, {starting, u"starting"}, {waiting, u"waiting"},
                  {noNetwork, u"noNetwork"}, {noPort, u"noPort"}, {expired, u"expired"}, {closed, u"closed"},
                  {done, u"done"});

// What a server is made of; the factory adds its own options.
struct LanServerParts {
    LanWebAssets assets;
    std::shared_ptr<LanBackupAccess> backup;
    QString deviceName;
    LanDuplicateFinder duplicateFinder;
    LanMode mode = LanMode::addPlaylist;
    PairingSession *session = nullptr;
    std::shared_ptr<TimerClock> clock;
};
using LanServerFactory = std::function<std::unique_ptr<LanPairingServer>(LanServerParts parts)>;
// Servers on the given clock with the default ports and random source.
LanServerFactory defaultLanServerFactory();

using LanCandidateLister = std::function<QCoro::Task<QList<LanCandidate>>()>;
using LanBackupExporter = std::function<QCoro::Task<BackupResult<ExportResult>>(std::optional<QString> password)>;
using LanBackupOpener =
    std::function<QCoro::Task<BackupResult<RestorePreview>>(QByteArray bytes, std::optional<QString> password)>;
using LanBackupRestorer =
    std::function<QCoro::Task<BackupResult<RestoreSummary>>(RestorePreview preview, RestoreMode mode, bool settings)>;
using LanPlaylistSaver =
    std::function<QCoro::Task<SavePlaylistResult>(PlaylistDraft draft, std::optional<PlaylistProbeResult> probe,
                                                  std::optional<qint64> existingId, std::optional<QString> uid)>;

struct LanSessionDeps {
    // The device profile's display name; "Torvel Player" when blank.
    QString deviceName;
    std::shared_ptr<LanBackupAccess> backup;
    LanBackupExporter exportBackup;
    LanBackupOpener openBackup;
    LanBackupRestorer restoreBackup;
    LanDuplicateFinder duplicateFinder;
    LanPlaylistSaver savePlaylist;
    std::shared_ptr<PlaylistProber> prober;
    // The application support folder (stored playlist files live in its
    // "playlists" folder).
    std::function<QCoro::Task<QString>()> supportFolder;
    LanCandidateLister listCandidates;
    std::function<LanWebAssets()> loadAssets;
    // Ids of new playlists (version-4 UUID texts).
    std::function<QString()> newPlaylistId;
    LanServerFactory makeServer = defaultLanServerFactory();
    // The sessions', the servers' and the controller's timers.
    std::shared_ptr<TimerClock> clock;
    SecureRandomBytes random = systemSecureRandom();
};

// The account's expiry as the phone's status shows it: the UTC date,
// "YYYY-MM-DD".
QString lanExpiryDate(UtcTime time);

class LanSessionController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRecheckMs = 10'000;
    static constexpr qint64 kHelpMs = 90'000;
    static constexpr qint64 kEndLingerMs = 5'000;
    // A session that expired or closed on wrong codes is torn down at once,
    // but its server keeps listening this long, answering 410 to all, so
    // the phone's page learns that the session ended rather than meeting
    // refused connections.
    static constexpr qint64 kEndedAnswerMs = 5'000;
    static constexpr qint64 kExpirySlackMs = 50;

    explicit LanSessionController(LanSessionDeps deps, QObject *parent = nullptr);
    ~LanSessionController() override;

    // Completes once the state settled (waiting, noNetwork or noPort), or
    // at once without effect when superseded.
    QCoro::Task<void> start(LanMode mode);
    // Tears the session down; starting and waiting become idle, the other
    // states stay for the screen to show.
    QCoro::Task<void> stop();
    // Tears down for good, then closes the event stream.
    QCoro::Task<void> dispose();
    void renewCode();
    // Rebinds from the candidate after the bound one (wrapping around).
    QCoro::Task<void> nextAddress();
    void reject(const LanRequestPtr &request);
    // Approves a waiting request (not an import: the backup screen opens
    // those) and runs what it asks for; false when it could not be approved.
    QCoro::Task<bool> approve(LanRequestPtr request);

    // Opens a waiting import once the television takes it up, which the LAN
    // backup screen does as the import reaches it (its review shows what the
    // file holds); the server alone never opens one. The request is
    // approved, the file decoded with the phone's password (the only key
    // derivation of the import) and, when that worked, the request waits
    // again with its preview for 120 s; a file that cannot be opened settles
    // it failed with the backup code.
    QCoro::Task<BackupResult<RestorePreview>> openImport(LanRequestPtr request);
    // Restores an opened import: approves it, restores its preview, and
    // settles it added (ending the session as done) or failed; a missing PIN
    // or safety copy sends it back to waiting.
    QCoro::Task<BackupResult<RestoreSummary>> restoreImport(LanRequestPtr request, RestoreMode mode, bool settings);

    // Makes the backup an approved export asks for and marks it ready, or
    // settles it failed with the backup code; dropped when the server is no
    // longer the current one.
    QCoro::Task<void> runExport(QPointer<LanPairingServer> server, LanRequestPtr request);
    // Tests and saves the playlist of an approved playlist or file request
    // and settles it; never raises.
    QCoro::Task<void> testAndSaveSubmittedPlaylist(QPointer<LanPairingServer> server, LanRequestPtr request);

    LanUiState state() const { return state_; }
    LanMode mode() const { return mode_; }
    bool isRunning() const;
    std::optional<QString> hostPort() const;
    std::optional<QString> pairingUrl() const;
    // "123 456" while running.
    std::optional<QString> displayCode() const;
    QList<LanCandidate> candidates() const { return candidates_; }
    int candidateIndex() const { return candidateIndex_; }
    std::optional<LanCandidate> currentCandidate() const;
    std::optional<QString> boundAddress() const { return boundAddress_; }
    qint64 remainingMs() const;
    bool helpShown() const { return helpShown_; }
    bool isDisposed() const { return scope_.disposed(); }
    bool eventsAreClosed() const { return eventsClosed_; }
    // The current server and session (none between sessions).
    const LanPairingServer *server() const { return server_.get(); }
    PairingSession *session() const { return session_.get(); }
    bool testInProgress() const { return test_.has_value(); }

signals:
    void changed();
    // Every event of the current server, repeated.
    void serverEvent(const torvel::LanServerEvent &event);
    void eventsClosed();

private:
    bool isCurrent(quint64 generation) const;
    bool serves(const QPointer<LanPairingServer> &server) const;
    void notify();
    void setState(LanUiState state);
    // None when bound; otherwise the state the failure gives.
    std::optional<LanUiState> bindFrom(int start, quint64 generation);
    // With `keepAnswering`, a listening server of an ended session stays
    // up for kEndedAnswerMs before it is stopped.
    QCoro::Task<void> tearDown(bool keepAnswering = false);
    // Stops the server kept answering after its session ended, if any.
    QCoro::Task<void> closeEndedServer();
    // Raises the generation and tears down; false when the controller was
    // destroyed meanwhile.
    QCoro::Task<bool> supersedeAndTearDown();
    QCoro::Task<void> rebind(int from);
    QCoro::Task<void> recheck();
    void onSessionEnded(SessionEnd end);
    void startTimers();
    void settleIfServed(const QPointer<LanPairingServer> &server, const LanRequestPtr &request, LanRequestState state,
                        std::optional<QString> detail = std::nullopt, std::optional<QString> expires = std::nullopt);

    LanSessionDeps deps_;
    // The controller's life, ended by its destructor: a step that outlives
    // it touches nothing of it.
    ScreenScope life_;
    // Its work, ended for good by dispose() while the controller may live on
    // until its teardown has finished: no step is current afterwards, no
    // change is announced and its timers' actions no longer run.
    ScreenScope scope_;
    LanUiState state_ = LanUiState::idle;
    LanMode mode_ = LanMode::addPlaylist;
    QList<LanCandidate> candidates_;
    int candidateIndex_ = 0;
    std::optional<QString> boundAddress_;
    bool helpShown_ = false;
    quint64 generation_ = 0;
    bool eventsClosed_ = false;
    bool refreshing_ = false;
    std::shared_ptr<Completer> pendingRebind_;
    std::unique_ptr<PairingSession> session_;
    std::unique_ptr<LanPairingServer> server_;
    QList<QMetaObject::Connection> subscriptions_;
    std::unique_ptr<ClockTimer> expiryTimer_;
    std::unique_ptr<ClockTimer> helpTimer_;
    std::unique_ptr<ClockTimer> recheckTimer_;
    std::unique_ptr<ClockTimer> lingerTimer_;
    QPointer<LanPairingServer> lingerFor_;
    std::unique_ptr<LanPairingServer> endedServer_;
    std::unique_ptr<PairingSession> endedSession_;
    std::unique_ptr<ClockTimer> endedTimer_;
    std::optional<CancelToken> test_;
};

} // namespace torvel
