#pragma once
// The local HTTP server behind the phone page: it listens on one IPv4
// address of the television, answers the page and its API in a fixed order
// of checks, keeps the requests of one pairing session and tells the
// television about them. Every wait has a deadline on the injected clock and
// every body a limit checked before and while it is read. It binds the first
// free port of its options (by default 8686, 8687, 8688, 9696, then any). An
// export asked without a password is refused (422 "password_required"): a
// backup crosses the local network only encrypted.

#include "backup/backup_codec.h"
#include "frame/json.h"
#include "lan/lan_http.h"
#include "lan/lan_listener.h"
#include "lan/lan_mode.h"
#include "lan/lan_request.h"
#include "lan/pairing_session.h"
#include "lan/rate_limiter.h"

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

struct LanServerConfig {
    static constexpr qint64 claimBodyLimit = 1024;
    static constexpr qint64 formBodyLimit = 16384;
    static constexpr qint64 fileBodyLimit = 10 * 1024 * 1024;
    static constexpr qint64 importBodyLimit = 20 * 1024 * 1024;
    static constexpr int maxInProgress = 16;
    static constexpr qint64 idleMs = 10'000;
    static constexpr qint64 jsonDeadlineMs = 20'000;
    static constexpr qint64 uploadDeadlineMs = 60'000;
    static constexpr qint64 approvalMs = 120'000;
    static constexpr int requestsPerSession = 5;
    static constexpr int requestsPerPeer = 120;
    static constexpr int postsPerPeer = 6;
    static constexpr qint64 rateWindowMs = 60'000;
    static constexpr qint64 lingerMs = 2'000;
    static constexpr qint64 handOverMs = 20'000;
    static constexpr qint64 downloadFlushMs = 60'000;
    static constexpr qint64 stopWaitMs = 60'000;
    // What any phone can make the server hold. A phone's browser opens a
    // handful of connections to the page and sends heads of a few hundred
    // bytes; the process may open about a thousand files in all. A full
    // server still takes a new connection from an address that holds fewer
    // than the others: the address holding the most, when it holds at least
    // two more than the newcomer's, gives way with its oldest connection that
    // waits for a request. Addresses at an even share never push one another
    // out, so a few devices that reopen every closed connection cannot keep
    // a phone away.
    static constexpr int maxConnections = 128;
    static constexpr int maxConnectionsPerPeer = 24;
    static constexpr qint64 headBytesPerPeer = 256 * 1024;
    // Accepting stops this long when the process is out of descriptors.
    static constexpr qint64 acceptPauseMs = 500;
};

// The ports tried in order; 0 lets the system choose.
QList<quint16> defaultLanPorts();

// The page files by name ("index.html", "app.js", "app.css", "logo.svg").
using LanWebAssets = QMap<QString, QByteArray>;
// Reads the four page files from `folder` (the module's resources by
// default), skipping a file that cannot be read.
LanWebAssets loadLanWebAssets(const QString &folder = QStringLiteral(":/assets/lan/"));

struct LanServerEvent {
    enum class Kind { requestAdded, requestChanged, peerClaimed };
    Kind kind = Kind::requestAdded;
    LanRequestPtr request;
    QString peer;
};

class LanAddressGone : public std::runtime_error {
public:
    LanAddressGone() : std::runtime_error("LanAddressGone") {}
};
class LanNoPort : public std::runtime_error {
public:
    LanNoPort() : std::runtime_error("LanNoPort") {}
};

// What the server asks of the backup service when an import arrives (its
// bytes and password wait for the approval, which opens it).
class LanBackupAccess {
public:
    virtual ~LanBackupAccess() = default;
    // True while another backup operation runs.
    virtual bool busy() const = 0;
    // What an arriving file says of itself, read without a key (throws
    // BackupCodecException). Runs on the thread pool: a file of 20 MiB takes
    // a while to parse.
    virtual BackupHeader readHeader(const QByteArray &bytes) const;
};

// The remote address of a connection as the server sees it; none when it
// cannot be read. By default the socket's own peer address.
using LanRemoteResolver = std::function<std::optional<QHostAddress>(const QHostAddress &socketPeer)>;
// The stored playlist a form's draft duplicates, if any.
using LanDuplicateFinder = std::function<QCoro::Task<std::optional<Playlist>>(PlaylistDraft draft)>;

struct LanServerOptions {
    std::shared_ptr<TimerClock> clock;
    LanRemoteResolver resolver;
    QList<quint16> ports = defaultLanPorts();
    SecureRandomBytes random = systemSecureRandom();
    // A server bound to a loopback address takes phones on this machine
    // (the loopback run of the program, see lanLoopbackOverrides).
    bool loopbackPhones = false;
};

// Whether a phone at `remote` may use a server bound at `bound`: IPv4, not
// loopback, inside a private range or in the bound address's /24. With
// `loopbackPhones`, a loopback phone may use a server bound to loopback.
bool isAllowedLanPeer(const std::optional<QHostAddress> &remote, const std::optional<QHostAddress> &bound,
                      bool loopbackPhones = false);

class LanPairingServer : public QObject {
    Q_OBJECT
public:
    LanPairingServer(LanWebAssets assets, std::shared_ptr<LanBackupAccess> backup, QString deviceName,
                     LanDuplicateFinder duplicateFinder, LanMode mode, PairingSession *session,
                     LanServerOptions options, QObject *parent = nullptr);
    ~LanPairingServer() override;

    // Throws StateError ("LanPairingServer is stopped"), LanArgumentError
    // ("ip": "must be one IPv4 address"), LanAddressGone or LanNoPort.
    void bind(const QHostAddress &address);
    QCoro::Task<void> stop();

    bool isListening() const;
    std::optional<QString> hostPort() const;
    std::optional<QString> pairingUrl() const;
    bool sawRequest() const { return sawRequest_; }
    bool isStopped() const { return stopped_; }
    int requestsInProgress() const { return inProgress_; }
    int openConnections() const { return int(connections_.size()); }
    // Connections open from the phone at `peer` (an address text).
    int openConnectionsFrom(const QString &peer) const;
    // Connections taken from the system, and those of them closed at once
    // (a refused address, or one over the caps).
    int connectionsTaken() const { return taken_; }
    int connectionsTurnedAway() const { return turnedAway_; }
    // Accepts that failed for lack of descriptors, each followed by a pause.
    int acceptFailures() const;
    // Bytes read from phones so far.
    qint64 bytesTakenIn() const { return bytesTakenIn_; }

    // The registry.
    LanRequestPtr request(const QString &id) const { return requests_.value(id); }
    QList<LanRequestPtr> requests() const { return requests_.values(); }
    bool approve(const LanRequestPtr &request);
    void reject(const LanRequestPtr &request);
    void returnToWaiting(const LanRequestPtr &request);
    void markExportReady(const LanRequestPtr &request, LanPreparedFile prepared);
    void settle(const LanRequestPtr &request, LanRequestState state, std::optional<QString> detail = std::nullopt,
                std::optional<QString> expires = std::nullopt);
    // The status reply of a request; none for an unknown id.
    std::optional<QByteArray> statusOf(const QString &id) const;

    std::shared_ptr<LanBackupAccess> backup() const { return backup_; }

signals:
    void event(const torvel::LanServerEvent &event);

private:
    enum class Route { page, claim, playlistForm, playlistFile, backupExport, backupFile, backupImport, status };
    struct Matched {
        Route route;
        QString argument;
    };
    class BusyScope;

    void onAccepted(qintptr descriptor, const QHostAddress &socketPeer);
    // Closes a connection so that one of an address holding `newcomerHolds`
    // fits in a full server; false when none gives way.
    bool makeRoomFor(int newcomerHolds);
    QList<LanHttpConnection *> heldConnections() const;
    QCoro::Task<void> handle(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request);
    QCoro::Task<void> dispatch(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request);
    std::optional<Matched> match(const LanHttpRequest &request) const;

    QCoro::Task<QByteArray> readBody(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request, qint64 limit,
                                     qint64 deadlineMs);
    QCoro::Task<Json> readJson(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request, qint64 limit);

    QCoro::Task<void> handleClaim(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer);
    QCoro::Task<void> handleForm(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer);
    QCoro::Task<void> handleFile(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer);
    QCoro::Task<void> handleExport(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer);
    QCoro::Task<void> handleImport(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer);
    QCoro::Task<void> handleDownload(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString id);

    void pendingCheck() const;
    void ensureOpen();
    void accept(LanHttpConnection *connection, const LanHttpRequestPtr &httpRequest, LanRequestPtr request);
    QString newRequestId();
    void startApprovalTimer(const LanRequestPtr &request);
    void onSessionEnded(SessionEnd end);
    void publish(LanServerEvent::Kind kind, const LanRequestPtr &request, const QString &peer = {});

    void reply(LanHttpConnection *connection, const LanHttpRequest &request, int status, const QByteArray &body,
               const QByteArray &contentType, QList<QPair<QByteArray, QByteArray>> extra = {}, bool close = false);
    void replyError(LanHttpConnection *connection, const LanHttpRequest &request, const LanHttpError &error);
    void replyJsonError(LanHttpConnection *connection, const LanHttpRequest &request, int status,
                        const QByteArray &body);
    QCoro::Task<void> stopRun();

    LanWebAssets assets_;
    std::shared_ptr<LanBackupAccess> backup_;
    QString deviceName_;
    LanDuplicateFinder duplicateFinder_;
    LanMode mode_;
    QPointer<PairingSession> session_;
    LanServerOptions options_;
    std::shared_ptr<TimerClock> clock_;
    RateLimiter general_;
    RateLimiter posts_;
    LanListener *listener_ = nullptr;
    std::optional<QHostAddress> boundAddress_;
    quint16 boundPort_ = 0;
    // In the order they were taken, oldest first.
    std::map<quint64, LanHttpConnection *> connections_;
    quint64 nextConnection_ = 0;
    // By the phone's address text; an entry goes with its last connection.
    QHash<QString, std::shared_ptr<LanPeerLoad>> peerLoads_;
    int taken_ = 0;
    int turnedAway_ = 0;
    QHash<QString, LanRequestPtr> requests_;
    std::map<QString, std::unique_ptr<ClockTimer>> approvalTimers_;
    QSet<QString> downloading_;
    int downloadsInProgress_ = 0;
    CompleterPtr downloadsDrained_;
    CompleterPtr stopDone_;
    QMetaObject::Connection sessionEnded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool stopped_ = false;
    bool busy_ = false;
    bool sawRequest_ = false;
    int inProgress_ = 0;
    int accepted_ = 0;
    qint64 bytesTakenIn_ = 0;
};

} // namespace torvel
