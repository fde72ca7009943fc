/*
 * Serves a small web page and its API to a phone on the local network, and turns what the phone
 * sends into requests that wait for a decision on the television. An accepted socket is filtered
 * by address and load, wrapped in a LanHttpConnection, and its requests run through handle and
 * dispatch to one handler coroutine. A creating handler ends in accept, which registers the
 * request and emits an event; the owner then moves it on with approve, reject, settle or
 * markExportReady while the phone polls its status. Coroutines can outlive the server, so they
 * keep a copy of alive_ and check it after waiting, before they touch members. stop refuses new
 * work, gives running downloads a bounded time and then cuts the connections.
 */
#include "lan/lan_pairing_server.h"

#include "backup/backup_codec.h"
#include "frame/async/pool_run.h"
#include "frame/credential_crypto.h"
#include "frame/json.h"
#include "frame/log.h"
#include "frame/state_error.h"
#include "sources/input_validation.h"
#include "sources/lan_playlist_form.h"

#include <QFile>
#include <QStringDecoder>
#include <QTcpSocket>

#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace torvel {

namespace {

const QByteArray kJsonType = "application/json; charset=utf-8";

// The page replies, the JSON replies, the download and the prepared bad-request reply all start
// from this list. Under this policy the page can load scripts and styles and make calls only from
// and to this server, so inline scripts or outside resources added to the page would not run.
QList<QPair<QByteArray, QByteArray>> securityHeaders(const QByteArray &contentType)
{
    return {
        {"cache-control", "no-store"},
        {"x-content-type-options", "nosniff"},
        {"referrer-policy", "no-referrer"},
        {"content-security-policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
         "form-action 'none'; base-uri 'none'; frame-ancestors 'none'"},
        {"content-type", contentType},
    };
}

QByteArray errorBody(const QString &code)
{
    Json body = Json::object();
    body["error"] = code.toStdString();
    return QByteArray::fromStdString(body.dump());
}

QByteArray jsonBytes(const Json &value) { return QByteArray::fromStdString(value.dump()); }

// Rounds up, so that a phone that waits as told does not come back early: 1500 ms gives 2 s, and 0
// ms still gives 1 s.
qint64 retryAfterSeconds(qint64 ms) { return std::max<qint64>(1, (ms + 999) / 1000); }

// The text of a base64url header: none when it is not base64url of UTF-8.
std::optional<QString> decodeHeaderText(const std::optional<QByteArray> &raw)
{
    // An absent or blank header gives an empty text, while no value means a malformed one. Callers
    // rely on the difference: the first is an omitted field, the second an error.
    if (!raw)
        return QString();
    const QByteArray text = raw->trimmed();
    if (text.isEmpty())
        return QString();
    if (text.size() > 16384)
        return std::nullopt;
    // Up to two padding signs are dropped from the end. A third stays in the text and fails the
    // alphabet check below.
    qsizetype end = text.size();
    int padding = 0;
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return std::nullopt;
    }
    // Four characters carry three bytes, and a remainder of two or three carries one or two more.
    // A single leftover character holds only 6 bits, less than a byte, so a length such as 5
    // cannot be valid.
    if (end % 4 == 1)
        return std::nullopt;
    const auto bytes = base64UrlDecode(text.left(end));
    if (!bytes)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a following call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(*bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

QString contentTypeOf(const LanHttpRequest &request)
{
    // Parameters are cut off and case is ignored, so "Application/JSON; charset=utf-8" compares as
    // "application/json". A missing header gives an empty text, which matches no wanted type.
    QByteArray value = request.header("content-type").value_or(QByteArray());
    if (const auto semi = value.indexOf(';'); semi >= 0)
        value.truncate(semi);
    return QString::fromLatin1(value.trimmed().toLower());
}

// Compares the top `bits` bits; `bits` must be 1 to 32, as a shift by 32 is undefined. With 12
// bits, 0xAC140105 and 0xAC100000 both shift down to 0xAC1, so the first lies in the second's
// network.
bool inRange(quint32 ip, quint32 network, int bits) { return (ip >> (32 - bits)) == (network >> (32 - bits)); }

} // namespace

// Tried in this order by bind. The closing 0 lets the system pick any free port, which bind then
// reads back from the listener.
QList<quint16> defaultLanPorts() { return {8686, 8687, 8688, 9696, 0}; }

LanWebAssets loadLanWebAssets(const QString &folder)
{
    LanWebAssets assets;
    for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("app.js"), QStringLiteral("app.css"),
                                QStringLiteral("logo.svg")}) {
        // The names are joined without a separator, so `folder` must end with one. A file that
        // cannot be opened is left out here, and dispatch later answers 404 for it.
        QFile file(folder + name);
        if (file.open(QIODevice::ReadOnly))
            assets.insert(name, file.readAll());
    }
    return assets;
}

BackupHeader LanBackupAccess::readHeader(const QByteArray &bytes) const { return decodeBackupHeader(bytes).header; }

bool isAllowedLanPeer(const std::optional<QHostAddress> &remote, const std::optional<QHostAddress> &bound,
                      bool loopbackPhones)
{
    if (!remote || remote->protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // Loopback is decided before the network ranges: it needs both the option and a server that is
    // itself bound to loopback.
    if (remote->isLoopback())
        return loopbackPhones && bound && bound->protocol() == QAbstractSocket::IPv4Protocol && bound->isLoopback();
    // The three private IPv4 ranges are accepted whatever address the server is bound to.
    const quint32 ip = remote->toIPv4Address();
    if (inRange(ip, 0x0A000000, 8) || inRange(ip, 0xAC100000, 12) || inRange(ip, 0xC0A80000, 16))
        return true;
    // Covers local networks that use other addresses: the phone must then share the first 24 bits
    // with the bound address. Without a bound address the answer is no.
    return bound && bound->protocol() == QAbstractSocket::IPv4Protocol && !bound->isLoopback() &&
           inRange(ip, bound->toIPv4Address(), 24);
}

// Marks a handler as taking in a new request; cleared however it ends.
class LanPairingServer::BusyScope {
public:
    // Keeps its own copy of the alive flag, because the coroutine that holds this scope may end
    // after the server was deleted; the destructor then leaves busy_ alone.
    explicit BusyScope(LanPairingServer *server) : server_(server), alive_(server->alive_) { server_->busy_ = true; }
    ~BusyScope()
    {
        if (*alive_)
            server_->busy_ = false;
    }

private:
    LanPairingServer *server_;
    std::shared_ptr<bool> alive_;
};

LanPairingServer::LanPairingServer(LanWebAssets assets, std::shared_ptr<LanBackupAccess> backup, QString deviceName,
                                   LanDuplicateFinder duplicateFinder, LanMode mode, PairingSession *session,
                                   LanServerOptions options, QObject *parent)
    : QObject(parent), assets_(std::move(assets)), backup_(std::move(backup)), deviceName_(std::move(deviceName)),
      duplicateFinder_(std::move(duplicateFinder)), mode_(mode), session_(session), options_(std::move(options)),
      clock_(options_.clock),
      general_(LanServerConfig::requestsPerPeer, std::chrono::milliseconds(LanServerConfig::rateWindowMs), clock_),
      posts_(LanServerConfig::postsPerPeer, std::chrono::milliseconds(LanServerConfig::rateWindowMs), clock_)
{
    // Without a resolver the socket's own peer address is used. A null address becomes no value,
    // which isAllowedLanPeer refuses.
    if (!options_.resolver)
        options_.resolver = [](const QHostAddress &peer) -> std::optional<QHostAddress> {
            if (peer.isNull())
                return std::nullopt;
            return peer;
        };
    // The connection handle is kept so that stopRun can cut this link before the session ends.
    if (session_)
        sessionEnded_ = connect(session_, &PairingSession::ended, this, &LanPairingServer::onSessionEnded);
}

LanPairingServer::~LanPairingServer()
{
    *alive_ = false;
    // The alive flag is already false here, so a coroutine that resumes because its connection is
    // cut leaves the members alone. The loop runs over a copy, since the finished handler erases
    // from connections_.
    for (LanHttpConnection *connection : heldConnections())
        connection->destroyNow();
}

// Listens on the first configured port that works and replaces an earlier listener. The address
// must be one concrete IPv4 address, because hostPort puts it in the pairing link and compares it
// with the Host header. Throws StateError after stop, LanArgumentError for an unsuitable address,
// LanAddressGone or LanNoPort when no port could be opened.
void LanPairingServer::bind(const QHostAddress &address)
{
    if (stopped_)
        throw StateError("LanPairingServer is stopped");
    if (address.protocol() != QAbstractSocket::IPv4Protocol || address == QHostAddress(QHostAddress::AnyIPv4))
        throw LanArgumentError(QStringLiteral("ip"), QStringLiteral("must be one IPv4 address"));
    // Binding again drops the old listener and its connections first, so a bind that then fails
    // leaves the server not listening instead of serving the former address.
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
        for (LanHttpConnection *connection : heldConnections())
            connection->destroyNow();
        boundAddress_.reset();
    }
    for (const quint16 port : std::as_const(options_.ports)) {
        auto *listener = new LanListener(clock_, LanServerConfig::acceptPauseMs, this);
        const int error = listener->listen(address, port);
        if (error == 0) {
            listener_ = listener;
            boundAddress_ = address;
            boundPort_ = listener->port();
            connect(listener_, &LanListener::accepted, this, &LanPairingServer::onAccepted);
            logLine(QStringLiteral("lan: listening on port %1").arg(boundPort_));
            return;
        }
        delete listener;
        // This error concerns the address and not the port, so trying further ports would not
        // help.
        if (error == EADDRNOTAVAIL)
            throw LanAddressGone();
    }
    throw LanNoPort();
}

bool LanPairingServer::isListening() const { return !stopped_ && listener_ && listener_->isListening(); }

// Gives the text that the pairing link contains and that dispatch expects as the Host header, so
// both change together after a new bind.
std::optional<QString> LanPairingServer::hostPort() const
{
    if (!isListening() || !boundAddress_)
        return std::nullopt;
    return boundAddress_->toString() + u':' + QString::number(boundPort_);
}

// Needs a working listener as well as a session. The token in the query lets the page claim the
// session without a typed code.
std::optional<QString> LanPairingServer::pairingUrl() const
{
    const auto hp = hostPort();
    if (!hp || !session_)
        return std::nullopt;
    return QStringLiteral("http://") + *hp + QStringLiteral("/?t=") + session_->token();
}

int LanPairingServer::acceptFailures() const { return listener_ ? listener_->acceptFailures() : 0; }

// Decides whether to keep a new connection. This method owns the descriptor until
// setSocketDescriptor succeeds, so each earlier exit must go through turnAway, which closes it;
// afterwards the QTcpSocket owns it and turnAway must not be used.
void LanPairingServer::onAccepted(qintptr descriptor, const QHostAddress &socketPeer)
{
    // Nothing is read from a connection the server does not keep.
    const auto turnAway = [this, descriptor] {
        ::close(int(descriptor));
        ++turnedAway_;
    };
    ++taken_;
    if (stopped_) {
        turnAway();
        return;
    }
    const auto remote = options_.resolver(socketPeer);
    if (!isAllowedLanPeer(remote, boundAddress_, options_.loopbackPhones)) {
        turnAway();
        return;
    }
    const QString peer = remote->toString();
    std::shared_ptr<LanPeerLoad> load = peerLoads_.value(peer);
    // The cap for one address is tested first, so a phone at its own limit is refused without
    // costing another phone a connection. makeRoomFor is asked only when the total is reached. The
    // connection it cuts belongs to an address holding more than this one, so `load` stays the
    // entry of this peer.
    const int holds = load ? load->connections : 0;
    if (holds >= LanServerConfig::maxConnectionsPerPeer ||
        (int(connections_.size()) >= LanServerConfig::maxConnections && !makeRoomFor(holds))) {
        turnAway();
        return;
    }
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        turnAway();
        return;
    }
    // The entry is made only once the socket was taken over, so a refused connection leaves no
    // entry with a count of zero behind.
    if (!load) {
        load = std::make_shared<LanPeerLoad>();
        peerLoads_.insert(peer, load);
    }
    ++load->connections;
    LanHeadLimits limits;
    limits.idleMs = LanServerConfig::idleMs;
    limits.lingerMs = LanServerConfig::lingerMs;
    limits.peerHeadBudget = LanServerConfig::headBytesPerPeer;
    // Built in advance because the connection answers a broken head by itself, before there is a
    // request that could reach dispatch.
    const QByteArray body = errorBody(QStringLiteral("bad_request"));
    QList<QPair<QByteArray, QByteArray>> headers = securityHeaders(kJsonType);
    const QByteArray badRequest = lanReplyHead(400, headers, body.size(), true) + body;
    auto *connection = new LanHttpConnection(socket, *remote, load, clock_, limits, badRequest, this);
    const quint64 serial = nextConnection_++;
    connections_.emplace(serial, connection);
    // Works with the serial and the address rather than the connection pointer. The last
    // connection of an address removes its load entry, which keeps the map from growing with each
    // phone that ever connected.
    connect(connection, &LanHttpConnection::finished, this, [this, serial, peer] {
        connections_.erase(serial);
        const auto found = peerLoads_.find(peer);
        if (found != peerLoads_.end() && --(*found)->connections <= 0)
            peerLoads_.erase(found);
    });
    connect(connection, &LanHttpConnection::bytesRead, this, [this](qint64 count) { bytesTakenIn_ += count; });
    // The task is started and not awaited; handle runs on by itself and catches what its work
    // throws. The QPointer becomes null if the connection is deleted while the handler waits.
    connect(connection, &LanHttpConnection::requestArrived, this, [this, connection](const LanHttpRequestPtr &request) {
        auto running = handle(QPointer<LanHttpConnection>(connection), request);
        Q_UNUSED(running);
    });
}

// The oldest connection waiting for a request of the address that holds the
// most, when that address holds at least two more than the newcomer's.
bool LanPairingServer::makeRoomFor(int newcomerHolds)
{
    LanHttpConnection *giving = nullptr;
    // Starting one above the newcomer's count makes the comparison below demand a lead of two. If
    // the newcomer holds 1, an address with 3 gives one up and both end at 2, while an address
    // with 2 keeps its own; swapping there would only reverse the imbalance.
    int most = newcomerHolds + 1;
    for (const auto &[serial, connection] : connections_) {
        // Only connections between requests may be cut, so no answer under way is lost. The strict
        // comparison keeps the first one found among equals.
        if (connection->waitsForRequest() && connection->peerLoad().connections > most) {
            most = connection->peerLoad().connections;
            giving = connection;
        }
    }
    if (!giving)
        return false;
    giving->destroyNow();
    return true;
}

// A copy, so that callers may destroy connections while looping although the finished handler
// changes connections_.
QList<LanHttpConnection *> LanPairingServer::heldConnections() const
{
    QList<LanHttpConnection *> held;
    held.reserve(qsizetype(connections_.size()));
    for (const auto &[serial, connection] : connections_)
        held.append(connection);
    return held;
}

int LanPairingServer::openConnectionsFrom(const QString &peer) const
{
    const auto load = peerLoads_.value(peer);
    return load ? load->connections : 0;
}

// Runs one request from start to end and turns exceptions into error replies: a LanHttpError keeps
// its status and code, anything else becomes 400 bad_request.
QCoro::Task<void> LanPairingServer::handle(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request)
{
    const auto alive = alive_;
    // Counted before dispatch runs, so the count there includes this request and exactly
    // maxInProgress requests may be in work at once.
    ++inProgress_;
    std::optional<LanHttpError> failure;
    try {
        auto dispatching = dispatch(connection, request);
        co_await dispatching;
    } catch (const LanHttpError &error) {
        failure = error;
    } catch (...) {
        failure = LanHttpError(400, QStringLiteral("bad_request"));
    }
    // The server was deleted while the request was in work: neither the counter nor a reply can be
    // touched any more.
    if (!*alive)
        co_return;
    --inProgress_;
    if (failure && connection)
        replyError(connection, *request, *failure);
}

// Maps method and path to a route plus its argument: the asset name for a page, the request id for
// status and download, empty otherwise. A known path with the wrong method finds no route, so
// dispatch answers 404.
std::optional<LanPairingServer::Matched> LanPairingServer::match(const LanHttpRequest &request) const
{
    const QString &path = request.path;
    if (request.method == u"GET") {
        // "/" stands for index.html; for the others the leading slash is dropped, so "/app.js"
        // looks up the asset "app.js".
        if (path == u"/" || path == u"/app.js" || path == u"/app.css" || path == u"/logo.svg")
            return Matched{Route::page, path == u"/" ? QStringLiteral("index.html") : path.mid(1)};
        for (const auto &[prefix, route] : {std::pair{QStringLiteral("/api/status/"), Route::status},
                                            std::pair{QStringLiteral("/api/backup/file/"), Route::backupFile}}) {
            if (path.startsWith(prefix)) {
                const QString id = path.mid(prefix.size());
                // Ids made by newRequestId are 22 characters for 16 bytes, well within this bound.
                // A further slash would mean a deeper path, not an id.
                if (id.isEmpty() || id.size() > 64 || id.contains(u'/'))
                    return std::nullopt;
                return Matched{route, id};
            }
        }
        return std::nullopt;
    }
    if (request.method == u"POST") {
        if (path == u"/api/claim")
            return Matched{Route::claim, {}};
        if (path == u"/api/playlist")
            return Matched{Route::playlistForm, {}};
        if (path == u"/api/playlist/file")
            return Matched{Route::playlistFile, {}};
        if (path == u"/api/backup/export")
            return Matched{Route::backupExport, {}};
        if (path == u"/api/backup/import")
            return Matched{Route::backupImport, {}};
    }
    return std::nullopt;
}

// Runs the numbered checks in order and throws at the first that fails; handle writes the reply.
// The order decides which error a phone sees, and places the host and rate checks before anything
// that looks at the session or reads a body.
QCoro::Task<void> LanPairingServer::dispatch(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request)
{
    // 1. The phone's address was checked when its connection was accepted.
    sawRequest_ = true;
    const QString peer = request->remote.toString();
    // 2. Requests in progress.
    if (inProgress_ > LanServerConfig::maxInProgress)
        throw LanHttpError(503, QStringLiteral("busy"));
    // 3. The address the page was loaded from.
    const auto expectedHost = hostPort();
    // A browser sends the host and port it opened, so a page reached under some other name for
    // this device is refused. The comparison is exact, port included.
    if (!expectedHost || request->header("host") != expectedHost->toLatin1())
        throw LanHttpError(421, QStringLiteral("bad_host"));
    // 4. Rates. A phone blocked for its wrong codes hears of the block
    // whatever holds its claim back.
    const bool isPost = request->method == u"POST";
    // Builds the 429 reply. For a claim, the time left on a block wins over the limiter's shorter
    // story, so the page can tell the user that wrong codes were the cause.
    const auto slowDown = [&](const RateLimiter &limiter) {
        if (isPost && request->path == u"/api/claim" && session_) {
            if (const qint64 blockedMs = session_->blockedForMs(peer); blockedMs > 0)
                return LanHttpError(429, QStringLiteral("blocked"), blockedMs);
        }
        return LanHttpError(429, QStringLiteral("slow_down"), limiter.retryAfter(peer).count());
    };
    if (!general_.tryAcquire(peer))
        throw slowDown(general_);
    // A POST must pass both limiters, a GET only the general one.
    if (isPost && !posts_.tryAcquire(peer))
        throw slowDown(posts_);
    // 5. Methods.
    if (request->method == u"OPTIONS")
        throw LanHttpError(405, QStringLiteral("no_cors"));
    if (request->method != u"GET" && !isPost)
        throw LanHttpError(405, QStringLiteral("method"));
    // 6. Routes.
    const auto matched = match(*request);
    // An asset that was not loaded is answered like an unknown path.
    if (!matched || (matched->route == Route::page && !assets_.contains(matched->argument)))
        throw LanHttpError(404, QStringLiteral("not_found"));
    // 7. The session.
    const QString sid = QString::fromLatin1(request->header("x-torvel-sid").value_or(QByteArray()));
    bool afterDone = false;
    if (!session_)
        throw LanHttpError(410, QStringLiteral("expired"));
    if (const auto end = session_->endReason()) {
        // After a session that ended as done, the phone that had claimed it may still read a
        // status and fetch a backup; otherwise it could not learn how its request ended. Any other
        // request, and any other kind of end, gets 410.
        afterDone = *end == SessionEnd::done &&
                    (matched->route == Route::status || matched->route == Route::backupFile) &&
                    session_->checkSessionAfterEnd(peer, sid);
        if (!afterDone)
            throw LanHttpError(410, *end == SessionEnd::tooManyFailures ? QStringLiteral("closed")
                                                                        : QStringLiteral("expired"));
    }
    // 8. What a browser adds to a POST.
    if (isPost) {
        // Both headers are optional: a client that sends neither passes, but one that is present
        // must name this server's own page.
        const auto origin = request->header("origin");
        const auto site = request->header("sec-fetch-site");
        if ((origin && *origin != "http://" + expectedHost->toLatin1()) || (site && *site != "same-origin"))
            throw LanHttpError(403, QStringLiteral("bad_origin"));
        // The claim, the form and the export carry JSON; the playlist file and the backup import
        // carry raw bytes. Any other content type is refused before the body is read.
        const bool jsonRoute = matched->route == Route::claim || matched->route == Route::playlistForm ||
                               matched->route == Route::backupExport;
        const QString wanted =
            jsonRoute ? QStringLiteral("application/json") : QStringLiteral("application/octet-stream");
        if (contentTypeOf(*request) != wanted)
            throw LanHttpError(415, QStringLiteral("unsupported_type"));
    }
    if (matched->route == Route::page) {
        const QString &name = matched->argument;
        const QByteArray type = name.endsWith(u".html")  ? "text/html; charset=utf-8"
                                : name.endsWith(u".js")  ? "text/javascript; charset=utf-8"
                                : name.endsWith(u".css") ? "text/css; charset=utf-8"
                                                         : "image/svg+xml";
        // Pages are served before the claim is checked, because the phone needs the page in order
        // to claim.
        reply(connection, *request, 200, assets_.value(name), type);
        co_return;
    }
    // 9. The claim, then the claiming phone only.
    if (matched->route == Route::claim) {
        // Handled before the session check below, since the claim is what gives the phone its
        // session id.
        auto claiming = handleClaim(connection, request, peer);
        co_await claiming;
        co_return;
    }
    // With afterDone set, checkSessionAfterEnd has already matched this phone and id.
    if (!afterDone && !session_->checkSession(peer, sid))
        throw LanHttpError(401, QStringLiteral("no_session"));
    // 10. The session's mode.
    const bool backupRoute = matched->route == Route::backupExport || matched->route == Route::backupImport ||
                             matched->route == Route::backupFile;
    const bool playlistRoute = matched->route == Route::playlistForm || matched->route == Route::playlistFile;
    if ((backupRoute && mode_ != LanMode::backup) || (playlistRoute && mode_ != LanMode::addPlaylist))
        throw LanHttpError(409, QStringLiteral("wrong_mode"));

    // Status is answered in either mode, which is why it comes after the mode check without
    // belonging to either group.
    if (matched->route == Route::status) {
        const auto status = statusOf(matched->argument);
        if (!status)
            throw LanHttpError(404, QStringLiteral("unknown"));
        reply(connection, *request, 200, *status, kJsonType);
        co_return;
    }
    // The creating handlers take the phone's address, the download its id.
    using Handler = QCoro::Task<void> (LanPairingServer::*)(QPointer<LanHttpConnection>, LanHttpRequestPtr, QString);
    // Page, claim and status have returned by now, so the last branch can only be the download.
    const Handler handler = matched->route == Route::playlistForm   ? &LanPairingServer::handleForm
                            : matched->route == Route::playlistFile ? &LanPairingServer::handleFile
                            : matched->route == Route::backupExport ? &LanPairingServer::handleExport
                            : matched->route == Route::backupImport ? &LanPairingServer::handleImport
                                                                    : &LanPairingServer::handleDownload;
    auto running =
        (this->*handler)(connection, request, matched->route == Route::backupFile ? matched->argument : peer);
    co_await running;
}

QCoro::Task<QByteArray> LanPairingServer::readBody(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request,
                                                   qint64 limit, qint64 deadlineMs)
{
    // A declared length is refused before a byte of the body is read. A chunked body has no length
    // here, so the connection applies `limit` while reading it.
    if (request->contentLength && *request->contentLength > limit)
        throw LanHttpError(413, QStringLiteral("too_large"));
    // Counted from the end of the head, so time spent in the checks before is part of the
    // allowance. A request already past it is refused without starting to read.
    const qint64 deadlineAt = request->arrivalMs + deadlineMs;
    if (deadlineAt - clock_->nowMs() <= 0)
        throw LanHttpError(408, QStringLiteral("timeout"));
    if (!connection)
        throw LanHttpError(400, QStringLiteral("bad_request"));
    const auto alive = alive_;
    CompleterPtr done = connection->readBody(limit, deadlineAt);
    const auto outcome = co_await awaitCompleter(done);
    // Throws instead of returning, so that the callers' remaining code, which uses members, is
    // skipped. handle then finds the server gone and writes no reply.
    if (!*alive)
        throw LanHttpError(503, QStringLiteral("busy"));
    // A completer that gave no value counts as a broken connection.
    const int code = outcome ? outcome->toInt() : int(LanHttpConnection::bodyBroken);
    switch (code) {
    case LanHttpConnection::bodyComplete: break;
    case LanHttpConnection::bodyTooLarge: throw LanHttpError(413, QStringLiteral("too_large"));
    case LanHttpConnection::bodyTimeout: throw LanHttpError(408, QStringLiteral("timeout"));
    default: throw LanHttpError(400, QStringLiteral("bad_request"));
    }
    // The body may be complete and its connection deleted all the same before this coroutine
    // resumes.
    if (!connection)
        throw LanHttpError(400, QStringLiteral("bad_request"));
    QByteArray body = connection->takeBody();
    co_return body;
}

QCoro::Task<Json> LanPairingServer::readJson(QPointer<LanHttpConnection> connection, LanHttpRequestPtr request,
                                             qint64 limit)
{
    auto reading = readBody(connection, request, limit, LanServerConfig::jsonDeadlineMs);
    const QByteArray body = co_await reading;
    Json value;
    try {
        value = jsonDecodeText(body, 64);
    } catch (...) {
        throw LanHttpError(400, QStringLiteral("bad_json"));
    }
    // The handlers look members up by name, so an array, a text or a number at the top level is
    // refused as well.
    if (!value.is_object())
        throw LanHttpError(400, QStringLiteral("bad_json"));
    co_return value;
}

QCoro::Task<void> LanPairingServer::handleClaim(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer)
{
    auto reading = readJson(c, r, LanServerConfig::claimBodyLimit);
    const Json body = co_await reading;
    // Checked again, because dispatch looked before the wait for the body and the session may have
    // gone since.
    if (!session_)
        throw LanHttpError(410, QStringLiteral("expired"));
    // Only texts count; any other value is as if it were absent.
    const auto textMember = [&body](std::string_view key) -> std::optional<QString> {
        const Json *value = jsonMember(body, key);
        if (!value || !value->is_string())
            return std::nullopt;
        return QString::fromStdString(value->get<std::string>());
    };
    const auto token = textMember("t");
    const auto code = textMember("code");
    // Token and code are both passed on, present or not, and the session decides. Each result
    // except ok leaves through an exception, so the lines below run only for the phone that now
    // holds the session.
    switch (session_->claim(peer, code, token)) {
    case ClaimResult::closed: throw LanHttpError(410, QStringLiteral("closed"));
    case ClaimResult::expired: throw LanHttpError(410, QStringLiteral("expired"));
    case ClaimResult::blocked: throw LanHttpError(429, QStringLiteral("blocked"));
    case ClaimResult::inUse: throw LanHttpError(409, QStringLiteral("in_use"));
    case ClaimResult::bad: throw LanHttpError(401, QStringLiteral("bad_code"));
    case ClaimResult::ok: break;
    }
    publish(LanServerEvent::Kind::peerClaimed, nullptr, peer);
    Json answer = Json::object();
    answer["sid"] = session_->sessionId().value_or(QString()).toStdString();
    answer["mode"] = mode_ == LanMode::backup ? "backup" : "playlist";
    const QString device = deviceName_.trimmed();
    answer["device"] = (device.isEmpty() ? QStringLiteral("Torvel Player") : device).toStdString();
    // Whole seconds, rounded down, so the page does not show more time than is left.
    answer["expiresIn"] = session_->remainingMs() / 1000;
    reply(c, *r, 200, jsonBytes(answer), kJsonType);
}

// Admits one undecided request at a time. busy_ covers the span in which a body is still arriving
// and no LanRequest exists yet; the two states cover the wait for the television and the work
// after approval. It must run before BusyScope is made, which sets busy_ itself, and without a
// wait between the two.
void LanPairingServer::pendingCheck() const
{
    bool pending = busy_;
    for (const auto &request : requests_) {
        if (request->state == LanRequestState::waitingTv || request->state == LanRequestState::testing)
            pending = true;
    }
    if (pending)
        throw LanHttpError(409, QStringLiteral("pending"));
    // Counts accepted requests whatever became of them, so rejected ones use up the session's
    // allowance too.
    if (accepted_ >= LanServerConfig::requestsPerSession)
        throw LanHttpError(429, QStringLiteral("too_many"));
}

// Repeats the session check of dispatch. Handlers call it after their last wait and just before
// they register a request, since the server may have stopped or the session ended while a body
// came in.
void LanPairingServer::ensureOpen()
{
    if (stopped_)
        throw LanHttpError(503, QStringLiteral("busy"));
    if (!session_)
        throw LanHttpError(410, QStringLiteral("expired"));
    if (const auto end = session_->endReason())
        throw LanHttpError(410,
                           *end == SessionEnd::tooManyFailures ? QStringLiteral("closed") : QStringLiteral("expired"));
}

namespace {

// Kind and peer are written twice because the request and its summary each carry them.
LanRequestPtr newLanRequest(LanRequestKind kind, const QString &peer)
{
    auto request = std::make_shared<LanRequest>();
    request->kind = kind;
    request->peer = peer;
    request->summary.kind = kind;
    request->summary.peer = peer;
    return request;
}

// Gives one message per field; an empty upload, for example, yields
// {"error":"invalid","fields":{"file":"required"}}.
QByteArray invalidFieldsBody(const QMap<QString, QString> &issues)
{
    Json body = Json::object();
    body["error"] = "invalid";
    Json fields = Json::object();
    for (auto it = issues.cbegin(); it != issues.cend(); ++it)
        fields[it.key().toStdString()] = it.value().toStdString();
    body["fields"] = fields;
    return jsonBytes(body);
}

} // namespace

QCoro::Task<void> LanPairingServer::handleForm(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer)
{
    pendingCheck();
    BusyScope busy(this);
    const auto alive = alive_;
    auto reading = readJson(c, r, LanServerConfig::formBodyLimit);
    const Json body = co_await reading;
    PlaylistFormResult form;
    try {
        // A parser that throws is treated like a form with an invalid kind, so the phone gets the
        // 422 with a field instead of a bare 400.
        form = parseLanPlaylistForm(body);
    } catch (...) {
        form = {};
        form.issues.insert(QStringLiteral("kind"), QStringLiteral("invalid"));
    }
    if (!form.draft) {
        // A missing draft without a reason still gets one, so that the reply names at least one
        // field.
        if (form.issues.isEmpty())
            form.issues.insert(QStringLiteral("kind"), QStringLiteral("invalid"));
        replyJsonError(c, *r, 422, invalidFieldsBody(form.issues));
        co_return;
    }
    std::optional<Playlist> duplicate;
    if (duplicateFinder_) {
        // The search for a duplicate only adds a hint for the person deciding. If it fails, the
        // form goes on as having none.
        try {
            auto finding = duplicateFinder_(*form.draft);
            duplicate = co_await finding;
        } catch (...) {
            duplicate.reset();
        }
        if (!*alive)
            co_return;
    }
    ensureOpen();
    auto request = std::make_shared<LanRequest>();
    request->kind = LanRequestKind::playlist;
    request->peer = peer;
    // The summary must be made before the draft is moved into the request two lines below.
    request->summary = playlistFormSummary(peer, *form.draft, duplicate.has_value());
    request->duplicate = duplicate;
    request->draft = std::move(form.draft);
    accept(c, r, request);
}

QCoro::Task<void> LanPairingServer::handleFile(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer)
{
    pendingCheck();
    BusyScope busy(this);
    const auto nameHeader = r->header("x-playlist-name");
    const auto epgHeader = r->header("x-playlist-epg");
    auto reading = readBody(c, r, LanServerConfig::fileBodyLimit, LanServerConfig::uploadDeadlineMs);
    QByteArray body = co_await reading;
    // Body, name and guide address are all examined before replying, so the phone learns of
    // several mistakes at once.
    QMap<QString, QString> issues;
    if (body.isEmpty())
        issues.insert(QStringLiteral("file"), QStringLiteral("required"));
    QString name;
    if (const auto text = decodeHeaderText(nameHeader); !text) {
        issues.insert(QStringLiteral("name"), QStringLiteral("invalid"));
    } else {
        // A missing name header arrives here as an empty text and is judged by the validator, with
        // a default name at hand; only an undecodable one is an error outright.
        const auto checked = validatePlaylistName(*text, QStringLiteral("Playlist"));
        if (checked.issue())
            issues.insert(QStringLiteral("name"), inputIssueName(*checked.issue()));
        else
            name = checked.value().value_or(QStringLiteral("Playlist"));
    }
    QStringList epg;
    if (const auto text = decodeHeaderText(epgHeader); !text) {
        issues.insert(QStringLiteral("epg"), QStringLiteral("invalid"));
    } else {
        // No issue and no value means that no address was given, which leaves the list empty.
        const auto checked = validateOptionalUrl(*text);
        if (checked.issue())
            issues.insert(QStringLiteral("epg"), inputIssueName(*checked.issue()));
        else if (checked.value())
            epg.append(*checked.value());
    }
    if (!issues.isEmpty()) {
        replyJsonError(c, *r, 422, invalidFieldsBody(issues));
        co_return;
    }
    ensureOpen();
    PlaylistDraft draft;
    draft.kind = PlaylistKind::m3uFile;
    draft.name = name;
    draft.epgUrls = epg;
    auto request = newLanRequest(LanRequestKind::m3uFile, peer);
    request->summary.playlistKind = PlaylistKind::m3uFile;
    request->summary.name = name;
    request->summary.hasEpg = !epg.isEmpty();
    // Must be read before the body is moved into the request below.
    request->summary.size = body.size();
    request->draft = std::move(draft);
    request->upload = std::move(body);
    accept(c, r, request);
}

QCoro::Task<void> LanPairingServer::handleExport(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer)
{
    pendingCheck();
    BusyScope busy(this);
    auto reading = readJson(c, r, LanServerConfig::claimBodyLimit);
    const Json body = co_await reading;
    std::optional<QString> password;
    // An absent member and an empty text both lead to password_required further down; a value of
    // another type is bad JSON.
    if (const Json *given = jsonMember(body, "password")) {
        if (!given->is_string())
            throw LanHttpError(400, QStringLiteral("bad_json"));
        const QString text = QString::fromStdString(given->get<std::string>());
        if (!text.isEmpty()) {
            // Counted in code points, not in QString's UTF-16 units, so a character outside the
            // basic plane counts once rather than twice.
            if (codePointLength(text) < kBackupMinPasswordCodePoints)
                throw LanHttpError(422, QStringLiteral("password_too_short"));
            password = text;
        }
    }
    // A backup holds every playlist login: it crosses the local network
    // only encrypted.
    if (!password)
        throw LanHttpError(422, QStringLiteral("password_required"));
    ensureOpen();
    auto request = newLanRequest(LanRequestKind::backupExport, peer);
    // Read before the password is moved away on the next line; it is true here, as a missing
    // password was refused above.
    request->summary.encrypted = password.has_value();
    request->password = std::move(password);
    accept(c, r, request);
}

QCoro::Task<void> LanPairingServer::handleImport(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString peer)
{
    pendingCheck();
    BusyScope busy(this);
    const auto passwordHeader = r->header("x-backup-password");
    auto reading = readBody(c, r, LanServerConfig::importBodyLimit, LanServerConfig::uploadDeadlineMs);
    QByteArray body = co_await reading;
    std::optional<QString> password;
    // A blank header means no password. One that cannot be decoded is answered as a wrong
    // password, and a decoded text of spaces alone counts as absent; any other text is kept with
    // its spaces.
    if (passwordHeader && !passwordHeader->trimmed().isEmpty()) {
        const auto text = decodeHeaderText(passwordHeader);
        if (!text)
            throw LanHttpError(422, QStringLiteral("wrong_password"));
        if (!text->trimmed().isEmpty())
            password = *text;
    }
    if (body.isEmpty())
        throw LanHttpError(422, QStringLiteral("bad_file"));
    // Only what needs no key is checked now: the key is derived once the
    // television approved the restore. The file is parsed off this thread.
    std::optional<BackupError> refusal;
    BackupHeader header;
    // A refusal is only noted here and thrown after ensureOpen, so a session that ended meanwhile
    // is reported before any fault of the file.
    if (!backup_) {
        refusal = BackupError::unavailable;
    } else if (backup_->busy()) {
        refusal = BackupError::busy;
    } else {
        const auto alive = alive_;
        try {
            // The job captures its own references to the backup access and the bytes, so the pool
            // thread needs nothing from the server, which may be deleted meanwhile.
            auto reading = runOnPool([access = backup_, body] { return access->readHeader(body); });
            header = co_await std::move(reading);
            // Found now so that the television is not asked to approve a restore that could not be
            // opened.
            if (header.encrypted && !password)
                refusal = BackupError::needsPassword;
        } catch (const BackupCodecException &error) {
            refusal = backupErrorOf(error.error());
        } catch (...) {
            refusal = BackupError::storage;
        }
        if (!*alive)
            co_return;
    }
    ensureOpen();
    if (refusal) {
        const auto wire = lanWireErrorOf(*refusal);
        throw LanHttpError(wire.status, wire.code);
    }
    auto request = newLanRequest(LanRequestKind::backupImport, peer);
    request->summary.size = body.size();
    request->summary.encrypted = header.encrypted;
    request->password = std::move(password);
    request->upload = std::move(body);
    accept(c, r, request);
}

// Sends a prepared export, once. The checks tell apart an unknown id, a file already fetched, one
// not ready yet and one that another connection is fetching at this moment.
QCoro::Task<void> LanPairingServer::handleDownload(QPointer<LanHttpConnection> c, LanHttpRequestPtr r, QString id)
{
    Q_UNUSED(r);
    const LanRequestPtr request = requests_.value(id);
    if (!request || request->kind != LanRequestKind::backupExport)
        throw LanHttpError(404, QStringLiteral("unknown"));
    if (request->state == LanRequestState::downloaded)
        throw LanHttpError(410, QStringLiteral("gone"));
    if (request->state != LanRequestState::ready || !request->prepared)
        throw LanHttpError(409, QStringLiteral("not_ready"));
    if (downloading_.contains(id))
        throw LanHttpError(409, QStringLiteral("busy"));
    if (stopped_)
        throw LanHttpError(410, QStringLiteral("expired"));
    if (!c)
        co_return;
    // From here on the set and the counter must be undone on the way out, unless the server is
    // gone; stopRun waits for this counter to reach zero.
    downloading_.insert(id);
    ++downloadsInProgress_;
    const auto alive = alive_;

    QString fileName = request->prepared->fileName;
    // The name goes into a quoted header value, where a quote or a line break would end it early.
    // "my backup.json" becomes "my_backup.json", and what remains is plain ASCII, so toLatin1
    // loses nothing.
    for (QChar &ch : fileName) {
        const char16_t u = ch.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                          u == u'.' || u == u'_' || u == u'-';
        if (!kept)
            ch = u'_';
    }
    if (fileName.isEmpty() || fileName.size() > 128 || fileName.startsWith(u'.'))
        fileName = QStringLiteral("torvel-backup.json");
    auto headers = securityHeaders("application/json");
    headers.append({"content-disposition", "attachment; filename=\"" + fileName.toLatin1() + '"'});
    // An own copy, as the session's end or stopRun may drop the request's payload while the bytes
    // are still being written.
    const QByteArray bytes = request->prepared->bytes;
    const QByteArray head = lanReplyHead(200, headers, bytes.size(), true);
    CompleterPtr written = c->writeAndClose(head, bytes, LanServerConfig::downloadFlushMs, LanServerConfig::handOverMs);
    const auto outcome = co_await awaitCompleter(written);
    if (!*alive)
        co_return;
    const bool delivered = outcome && outcome->toBool();
    // Only a confirmed delivery uses the file up; after a broken transfer the request stays ready
    // and the phone may try again. The request is looked at anew because it may have expired
    // during the wait.
    if (delivered && requests_.value(id) == request && request->state == LanRequestState::ready) {
        request->prepared.reset();
        // Set before markDone, so the export is already marked as fetched when the session's end
        // is announced.
        request->state = LanRequestState::downloaded;
        publish(LanServerEvent::Kind::requestChanged, request);
        if (session_)
            session_->markDone();
    }
    downloading_.remove(id);
    // The last download to finish wakes stopRun, if that is waiting. The member is emptied before
    // the completer runs.
    if (--downloadsInProgress_ == 0 && downloadsDrained_)
        std::exchange(downloadsDrained_, nullptr)->complete();
}

QString LanPairingServer::newRequestId()
{
    // Draws again in the unlikely case that the id is taken, so an id never points to two
    // requests.
    for (;;) {
        QString id = base64UrlUnpadded(options_.random(16));
        if (!requests_.contains(id))
            return id;
    }
}

// Registers a checked request and starts its wait for the television. The event goes out before
// the 202 reply with the id. If the phone has left meanwhile, the reply is dropped and the request
// stays registered.
void LanPairingServer::accept(LanHttpConnection *connection, const LanHttpRequestPtr &httpRequest,
                              LanRequestPtr request)
{
    request->id = newRequestId();
    request->state = LanRequestState::waitingTv;
    requests_.insert(request->id, request);
    ++accepted_;
    startApprovalTimer(request);
    publish(LanServerEvent::Kind::requestAdded, request);
    Json answer = Json::object();
    answer["id"] = request->id.toStdString();
    reply(connection, *httpRequest, 202, jsonBytes(answer), kJsonType);
}

void LanPairingServer::startApprovalTimer(const LanRequestPtr &request)
{
    auto timer = clock_->createTimer(false);
    const QString id = request->id;
    // A weak reference, so that the timer does not keep the request and its upload alive.
    std::weak_ptr<LanRequest> weak = request;
    connect(timer.get(), &ClockTimer::timeout, this, [this, id, weak] {
        // Destroyed only after this call returns.
        auto node = approvalTimers_.extract(id);
        // The timer has to be out of the map before settle runs, since settle erases by id and
        // would delete the timer during its own signal.
        if (node)
            node.mapped().release()->deleteLater();
        const auto request = weak.lock();
        // A timeout counts only while nobody has decided.
        if (request && request->state == LanRequestState::waitingTv)
            settle(request, LanRequestState::rejected, QStringLiteral("timeout"));
    });
    timer->start(std::chrono::milliseconds(LanServerConfig::approvalMs));
    approvalTimers_[id] = std::move(timer);
}

void LanPairingServer::publish(LanServerEvent::Kind kind, const LanRequestPtr &request, const QString &peer)
{
    emit event(LanServerEvent{kind, request, peer});
}

// Moves a request from waitingTv to testing and returns false if that is not possible, for example
// on a second press. With its timer erased, the request has no time limit from this class while it
// is being worked on.
bool LanPairingServer::approve(const LanRequestPtr &request)
{
    if (stopped_ || !request || requests_.value(request->id) != request || request->state != LanRequestState::waitingTv)
        return false;
    approvalTimers_.erase(request->id);
    request->state = LanRequestState::testing;
    publish(LanServerEvent::Kind::requestChanged, request);
    return true;
}

void LanPairingServer::reject(const LanRequestPtr &request)
{
    // Does nothing once the request was approved; from testing, the owner ends it through settle.
    if (request && requests_.value(request->id) == request && request->state == LanRequestState::waitingTv)
        settle(request, LanRequestState::rejected);
}

void LanPairingServer::returnToWaiting(const LanRequestPtr &request)
{
    if (stopped_ || !request || requests_.value(request->id) != request || request->state != LanRequestState::testing)
        return;
    // The way back from testing, with a fresh timer and thus the full approval time again.
    request->state = LanRequestState::waitingTv;
    startApprovalTimer(request);
    publish(LanServerEvent::Kind::requestChanged, request);
}

// Takes an approved export from testing to ready, where handleDownload can serve it. The password
// is dropped because the finished file no longer needs it.
void LanPairingServer::markExportReady(const LanRequestPtr &request, LanPreparedFile prepared)
{
    if (!request || requests_.value(request->id) != request || request->kind != LanRequestKind::backupExport ||
        request->state != LanRequestState::testing)
        return;
    request->password.reset();
    request->prepared = std::move(prepared);
    request->state = LanRequestState::ready;
    publish(LanServerEvent::Kind::requestChanged, request);
}

// Gives an undecided request its outcome. It acts only on a registered request in waitingTv or
// testing, so the first outcome stands and a later call changes nothing. The request stays in
// requests_ so that the phone can still read its state.
void LanPairingServer::settle(const LanRequestPtr &request, LanRequestState state, std::optional<QString> detail,
                              std::optional<QString> expires)
{
    if (!request || requests_.value(request->id) != request)
        return;
    if (request->state != LanRequestState::waitingTv && request->state != LanRequestState::testing)
        return;
    // These two are not outcomes; they are reached through accept, approve and returnToWaiting.
    if (state == LanRequestState::waitingTv || state == LanRequestState::testing)
        return;
    approvalTimers_.erase(request->id);
    request->state = state;
    request->detail = std::move(detail);
    request->expires = std::move(expires);
    // Dropped before the event, so receivers already see the request without its payload.
    request->dropPayload();
    publish(LanServerEvent::Kind::requestChanged, request);
}

std::optional<QByteArray> LanPairingServer::statusOf(const QString &id) const
{
    const LanRequestPtr request = requests_.value(id);
    if (!request)
        return std::nullopt;
    Json status = Json::object();
    status["state"] = enumText(request->state).toStdString();
    if (request->detail)
        status["detail"] = request->detail->toStdString();
    // The phone learns only that a duplicate exists, not which playlist it is.
    if (request->duplicate)
        status["duplicate"] = true;
    if (request->expires)
        status["expires"] = request->expires->toStdString();
    return jsonBytes(status);
}

void LanPairingServer::onSessionEnded(SessionEnd end)
{
    // A session that ended as done keeps its requests, because dispatch still lets the phone read
    // a status or fetch a backup then.
    if (end == SessionEnd::done)
        return;
    for (const auto &request : std::as_const(requests_)) {
        // Settled and downloaded requests keep their state. A ready export expires too, as its
        // download is refused from now on.
        if (request->state == LanRequestState::waitingTv || request->state == LanRequestState::testing ||
            request->state == LanRequestState::ready) {
            approvalTimers_.erase(request->id);
            request->state = LanRequestState::expired;
            request->dropPayload();
            publish(LanServerEvent::Kind::requestChanged, request);
        }
    }
}

void LanPairingServer::reply(LanHttpConnection *connection, const LanHttpRequest &request, int status,
                             const QByteArray &body, const QByteArray &contentType,
                             QList<QPair<QByteArray, QByteArray>> extra, bool close)
{
    // The phone may have left while the handler waited; then there is nobody to answer.
    if (!connection)
        return;
    auto headers = securityHeaders(contentType);
    headers.append(extra);
    // Unread body bytes would otherwise be taken for the head of the next request, so such a
    // connection cannot be kept. The head and the connection get the same decision.
    const bool closing = close || request.hasUnreadBody();
    connection->writeReply(lanReplyHead(status, headers, body.size(), closing), body, closing);
}

void LanPairingServer::replyJsonError(LanHttpConnection *connection, const LanHttpRequest &request, int status,
                                      const QByteArray &body)
{
    // An error reply to a POST ends the connection even when its body was read completely.
    const bool close = request.method == u"POST" || status == 408 || status == 413;
    reply(connection, request, status, body, kJsonType, {}, close);
}

void LanPairingServer::replyError(LanHttpConnection *connection, const LanHttpRequest &request,
                                  const LanHttpError &error)
{
    QList<QPair<QByteArray, QByteArray>> extra;
    // The error carries milliseconds, while the retry-after header counts whole seconds.
    if (error.retryAfterMs())
        extra.append({"retry-after", QByteArray::number(retryAfterSeconds(*error.retryAfterMs()))});
    const bool close = request.method == u"POST" || error.status() == 408 || error.status() == 413;
    reply(connection, request, error.status(), errorBody(error.code()), kJsonType, extra, close);
}

// May be called repeatedly: the first call starts stopRun, and all callers wait for the same
// completer. It must exist before stopRun starts, which copies it and may finish without waiting.
// The local copy keeps it valid if the server is deleted meanwhile.
QCoro::Task<void> LanPairingServer::stop()
{
    if (!stopDone_) {
        stopDone_ = makeCompleter();
        auto running = stopRun();
        Q_UNUSED(running);
    }
    auto done = stopDone_;
    co_await awaitCompleter(done);
}

QCoro::Task<void> LanPairingServer::stopRun()
{
    const auto alive = alive_;
    auto done = stopDone_;
    // Set before anything else is taken down, so that bind, approve, new connections and handlers
    // that resume later are refused from here on.
    stopped_ = true;
    approvalTimers_.clear();
    for (const auto &request : std::as_const(requests_))
        request->dropPayload();
    // The payloads are gone already, so a session ending from now on must not expire requests and
    // emit events.
    disconnect(sessionEnded_);
    if (listener_)
        listener_->close();
    // The last download or the timer completes the wait, whichever comes first, so a stalled phone
    // cannot hold up the stop. The timer's handler holds the completer itself and needs nothing
    // from the server.
    if (downloadsInProgress_ > 0) {
        downloadsDrained_ = makeCompleter();
        auto drained = downloadsDrained_;
        auto limit = clock_->createTimer(false);
        connect(limit.get(), &ClockTimer::timeout, limit.get(), [drained] { drained->complete(); });
        limit->start(std::chrono::milliseconds(LanServerConfig::stopWaitMs));
        co_await awaitCompleter(drained);
        if (!*alive) {
            // Completed even though the server is gone, because callers of stop still wait for it.
            done->complete();
            co_return;
        }
    }
    // Replies already written (a last refusal) still reach the phone.
    for (LanHttpConnection *connection : heldConnections()) {
        // Flushing must come first, as destroyNow would discard what is still buffered. It does
        // not wait for the phone to receive anything.
        connection->flushNow();
        connection->destroyNow();
    }
    done->complete();
}

} // namespace torvel
