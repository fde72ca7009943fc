#pragma once
// The television's side of one backup exchange with a phone while the LAN
// backup screen is open: it follows the server's events through the session
// controller, keeps the one request it works on and turns that request's
// state into a stage the screen shows. Before a backup leaves the
// television the person in front of it types the four-digit number the
// phone shows; three wrong numbers within 600 s lock that phone out.

#include "backup/backup_result.h"
#include "backup/backup_service.h"
#include "frame/async/screen_scope.h"
#include "frame/enum_table.h"
#include "lan/lan_pairing_server.h"
#include "lan/lan_request.h"
#include "lan/rate_limiter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

namespace torvel {

class LanSessionController;

// In this order: the screen compares positions.
enum class LanBackupStage {
    idle,
    exportCheck,
    exportWorking,
    exportReady,
    importReview,
    importRestoring,
    done,
    failed,
    rejected,
    expired
};
TORVEL_ENUM_TABLE(LanBackupStage, {idle, u"idle"}, {exportCheck, u"exportCheck"}, {exportWorking, u"exportWorking"},
                  {exportReady, u"exportReady"}, {importReview, u"importReview"}, {importRestoring, u"importRestoring"},
                  {done, u"done"}, {failed, u"failed"}, {rejected, u"rejected"}, {expired, u"expired"});

// The answer to one typed number.
struct ExportCheckResult {
    enum class Kind { accepted, wrongNumber, blocked, ignored };
    Kind kind = Kind::ignored;
    // Tries the phone has left after a wrong number (at least 1).
    int triesLeft = 0;
    bool operator==(const ExportCheckResult &) const = default;
    static ExportCheckResult of(Kind kind, int tries = 0) { return {kind, tries}; }
    // "wrongNumber(2)", "accepted"
    QString toString() const;
};

// The number the phone shows for an export request: FNV-1a over the id's
// UTF-16 code units, as an unsigned 32-bit number modulo 10,000, written
// as four digits. The phone page computes the same.
QString exportCheckNumber(const QString &requestId);

class LanBackupSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTries = 3;
    static constexpr qint64 kCheckWindowMs = 600'000;
    static constexpr int kMaxTypedLength = 32;

    LanBackupSession(LanSessionController *controller, std::shared_ptr<TimerClock> clock, QObject *parent = nullptr);
    ~LanBackupSession() override;

    void reset();
    ExportCheckResult checkExportNumber(const QString &typed);
    // Refuses the current request while it still waits for the television.
    void rejectCurrent();
    // Restores the reviewed import; answers previewExpired without a
    // reviewed import.
    QCoro::Task<BackupResult<RestoreSummary>> restore(RestoreMode mode, bool includeSettings);
    // Tries the phone at this address has left now.
    int triesLeftFor(const QString &address);
    void dispose();

    LanBackupStage stage() const { return stage_; }
    LanRequestPtr request() const { return request_; }
    const std::optional<LanRequestSummary> &summary() const { return summary_; }
    // The reviewed import's contents, once the television opened it.
    const std::optional<RestorePreview> &preview() const { return preview_; }
    const std::optional<QString> &failureCode() const { return failureCode_; }
    bool rejectedByTimeout() const { return rejectedByTimeout_; }
    bool lockedOut() const { return lockedOut_; }
    bool pinRequired() const { return pinRequired_; }
    const std::optional<RestoreSummary> &restoreSummary() const { return restoreSummary_; }
    std::optional<int> triesLeft() const { return triesLeft_; }
    const std::optional<QString> &peer() const { return peer_; }
    bool isDisposed() const { return scope_.disposed(); }

signals:
    void changed();

private:
    void onEvent(const LanServerEvent &event);
    void onRequestAdded(const LanRequestPtr &request);
    void onRequestChanged(const LanRequestPtr &request);
    // The stage a request's state gives, as a change of it does.
    void applyState(const LanRequestPtr &request);
    ExportCheckResult verify(const QString &address, const QString &id, const QString &typed);
    QCoro::Task<void> openImport(LanRequestPtr request);
    void notify();

    QPointer<LanSessionController> controller_;
    RateLimiter checkLimiter_;
    // Ends at dispose() or with the session: the controller's events stop
    // reaching it, and a restore or opening that ends later is dropped.
    ScreenScope scope_;
    LanBackupStage stage_ = LanBackupStage::idle;
    LanRequestPtr request_;
    std::optional<LanRequestSummary> summary_;
    std::optional<RestorePreview> preview_;
    std::optional<QString> failureCode_;
    bool rejectedByTimeout_ = false;
    bool lockedOut_ = false;
    bool pinRequired_ = false;
    std::optional<RestoreSummary> restoreSummary_;
    std::optional<int> triesLeft_;
    std::optional<QString> peer_;
};

} // namespace torvel
