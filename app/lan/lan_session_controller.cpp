/*
 * Runs one pairing session at a time and carries out the phone requests approved on this machine.
 * start() clears the previous run, lists addresses, creates the session and then the server, binds
 * it and starts the timers; the session's end, a failed bind or a lost network leads to
 * tearDown(). Because the coroutines suspend, they guard their later steps with a life token for
 * the object, a generation number for the run and a QPointer for the server. Approved work is
 * settled only on the server it began with, and a successful save or restore also marks the
 * session done.
 */
#include "lan/lan_session_controller.h"

#include "frame/async/async_completer.h"
#include "frame/json.h"
#include "frame/log.h"
#include "sources/m3u_store.h"
#include "sources/playlist.h"
#include "sources/playlist_intake.h"

#include <QCoroAsyncGenerator>
#include <QTimer>

#include <chrono>

namespace torvel {

namespace lan_session {

// Delivers the upload as a single chunk. The parameter is taken by value so that the generator's
// frame owns the bytes while a reader pulls them.
QCoro::AsyncGenerator<QByteArray> uploadedBytes(QByteArray bytes) { co_yield bytes; }

// The wire detail of a probe's outcome; none for ok and cancelled.
std::optional<QString> probeFailureDetail(PlaylistProbeResult::Kind kind)
{
    using Kind = PlaylistProbeResult::Kind;
    // Several outcomes share a code: a rate limit reaches the phone as unreachable, a blocked or
    // missing file as not_m3u. An empty result makes testAndSaveSubmittedPlaylist() leave the
    // request unsettled.
    switch (kind) {
    case Kind::ok:
    case Kind::cancelled: return std::nullopt;
    case Kind::loginRefused: return QStringLiteral("auth");
    case Kind::accountInactive: return QStringLiteral("expired_account");
    case Kind::unreachable:
    case Kind::rateLimited: return QStringLiteral("unreachable");
    case Kind::notPlaylist:
    case Kind::blocked:
    case Kind::fileMissing: return QStringLiteral("not_m3u");
    }
    return QStringLiteral("storage");
}

const QString kStorage = QStringLiteral("storage");

// The lister's candidates; none when it fails. The lister is copied in, so
// the list may come after its controller is gone.
QCoro::Task<QList<LanCandidate>> candidatesOrNone(LanCandidateLister lister)
{
    QList<LanCandidate> found;
    try {
        // An unset lister, a failed listing and a machine without addresses all end in the same
        // empty list, which start() and recheck() show as noNetwork.
        if (lister) {
            auto listing = lister();
            QList<LanCandidate> listed = co_await listing;
            found = listed;
        }
    } catch (...) {
        found.clear();
    }
    co_return found;
}

// Stops a server, ends its session and lets both go once the event loop is
// back (either may still be on the stack: a handler of the server, the
// session's signal).
QCoro::Task<void> retireLanServer(std::unique_ptr<LanPairingServer> server, std::unique_ptr<PairingSession> session)
{
    // The server stops before its session is cancelled, because it was built with a raw pointer to
    // that session. Either argument may be null, so callers need not check.
    if (server) {
        auto stopping = server->stop();
        co_await stopping;
    }
    if (session) {
        session->cancel();
        session->closeEvents();
    }
    // The server is queued for deletion ahead of the session it points to.
    if (server)
        server.release()->deleteLater();
    if (session)
        session.release()->deleteLater();
}

} // namespace lan_session

LanServerFactory defaultLanServerFactory()
{
    return [](LanServerParts parts) {
        LanServerOptions options;
        // Gives the server the clock the session also runs on, so both measure time alike under a
        // replaced clock. The session itself is only lent; the controller keeps ownership.
        options.clock = parts.clock;
        return std::make_unique<LanPairingServer>(std::move(parts.assets), std::move(parts.backup),
                                                  std::move(parts.deviceName), std::move(parts.duplicateFinder),
                                                  parts.mode, parts.session, std::move(options));
    };
}

QString lanExpiryDate(UtcTime time)
{
    // Rounds down to the UTC day, so 23:59 still gives that day and not the next. Month 3 is
    // padded to 03.
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
    return QStringLiteral("%1-%2-%3")
        .arg(int(date.year()), 4, 10, QLatin1Char('0'))
        .arg(unsigned(date.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(date.day()), 2, 10, QLatin1Char('0'));
}

LanSessionController::LanSessionController(LanSessionDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps))
{
    // A name made only of blanks counts as missing and gets the default.
    const QString name = deps_.deviceName.trimmed();
    deps_.deviceName = name.isEmpty() ? QStringLiteral("Torvel Player") : name;
    if (!deps_.clock)
        deps_.clock = systemTimerClock();
    if (!deps_.makeServer)
        deps_.makeServer = defaultLanServerFactory();
    // All timers exist from here on, so tearDown() can stop them without checks even before the
    // first start().
    expiryTimer_ = deps_.clock->createTimer(false);
    helpTimer_ = deps_.clock->createTimer(false);
    recheckTimer_ = deps_.clock->createTimer(true);
    lingerTimer_ = deps_.clock->createTimer(false);
    endedTimer_ = deps_.clock->createTimer(false);
    scope_.own(connect(expiryTimer_.get(), &ClockTimer::timeout, this, [this] {
        // Reading the end ends an overdue session as expired.
        if (session_)
            session_->endReason();
    }));
    scope_.own(connect(helpTimer_.get(), &ClockTimer::timeout, this, [this] {
        if (server_ && !server_->sawRequest()) {
            helpShown_ = true;
            notify();
        }
    }));
    scope_.own(connect(recheckTimer_.get(), &ClockTimer::timeout, this, [this] {
        // A QCoro task begins running at the call and continues when its handle is dropped, so
        // nothing has to wait for it here. The same holds for the other tasks dropped in this
        // class.
        auto running = recheck();
        Q_UNUSED(running);
    }));
    scope_.own(connect(lingerTimer_.get(), &ClockTimer::timeout, this, [this] {
        // lingerFor_ names the server whose session was done. If another server has taken its
        // place, the firing must not tear that one down.
        if (lingerFor_ && lingerFor_.data() == server_.get()) {
            auto running = tearDown();
            Q_UNUSED(running);
        }
    }));
    scope_.own(connect(endedTimer_.get(), &ClockTimer::timeout, this, [this] {
        auto closing = closeEndedServer();
        Q_UNUSED(closing);
    }));
}

LanSessionController::~LanSessionController()
{
    // The life token dies first, so a coroutine that resumes later sees it and returns without
    // touching members. Servers are then destroyed before the sessions they point to.
    life_.dispose();
    if (test_)
        test_->cancel();
    for (const auto &connection : std::as_const(subscriptions_))
        disconnect(connection);
    server_.reset();
    session_.reset();
    endedServer_.reset();
    endedSession_.reset();
}

bool LanSessionController::isCurrent(quint64 generation) const
{
    // False once a newer start(), a stop() or dispose() has taken over. It reads members, so after
    // a wait the life token must be checked before it.
    return generation == generation_ && !scope_.disposed();
}

bool LanSessionController::serves(const QPointer<LanPairingServer> &server) const
{
    // The QPointer turns null when the server is deleted, and the comparison also rejects a server
    // that has been replaced or moved to endedServer_.
    return server && server.data() == server_.get();
}

void LanSessionController::notify()
{
    if (!scope_.disposed())
        emit changed();
}

void LanSessionController::setState(LanUiState state)
{
    state_ = state;
    notify();
}

// A server kept in endedServer_ only to answer late polls does not count, so address, URL and code
// disappear from the getters as soon as the session is torn down.
bool LanSessionController::isRunning() const { return server_ && !server_->isStopped() && server_->isListening(); }

std::optional<QString> LanSessionController::hostPort() const
{
    return isRunning() ? server_->hostPort() : std::nullopt;
}

std::optional<QString> LanSessionController::pairingUrl() const
{
    return isRunning() ? server_->pairingUrl() : std::nullopt;
}

std::optional<QString> LanSessionController::displayCode() const
{
    if (!isRunning() || !session_)
        return std::nullopt;
    // Splits the code for reading: 123456 is shown as "123 456".
    const QString code = session_->code();
    return code.left(3) + u' ' + code.mid(3);
}

std::optional<LanCandidate> LanSessionController::currentCandidate() const
{
    // recheck() stores a new list before it updates the index, so the index may briefly lie past
    // the end of a shorter list.
    if (!isRunning() || candidateIndex_ < 0 || candidateIndex_ >= candidates_.size())
        return std::nullopt;
    return candidates_[candidateIndex_];
}

qint64 LanSessionController::remainingMs() const { return session_ ? session_->remainingMs() : 0; }

QCoro::Task<void> LanSessionController::start(LanMode mode)
{
    // Raising the generation first makes an earlier start() that is still waiting give up at its
    // next check.
    const quint64 generation = ++generation_;
    const ScreenScope::Token alive = life_.token();
    auto stopping = tearDown();
    co_await stopping;
    if (!alive.alive() || !isCurrent(generation))
        co_return;
    mode_ = mode;
    helpShown_ = false;
    setState(LanUiState::starting);

    auto listing = lan_session::candidatesOrNone(deps_.listCandidates);
    const QList<LanCandidate> found = co_await listing;
    if (!alive.alive() || !isCurrent(generation))
        co_return;
    candidates_ = found;
    candidateIndex_ = 0;
    if (candidates_.isEmpty()) {
        setState(LanUiState::noNetwork);
        co_return;
    }

    LanWebAssets assets;
    try {
        if (deps_.loadAssets)
            assets = deps_.loadAssets();
    } catch (...) {
        // Missing assets do not stop the start; the server is then made with an empty set.
        assets.clear();
    }

    // The session must exist before the server, which receives a raw pointer to it in the parts.
    session_ = std::make_unique<PairingSession>(deps_.clock, deps_.random);
    LanServerParts parts{assets, deps_.backup,   deps_.deviceName, deps_.duplicateFinder,
                         mode,   session_.get(), deps_.clock};
    try {
        server_ = deps_.makeServer(std::move(parts));
    } catch (...) {
        server_.reset();
    }
    if (!server_) {
        auto stoppingAfter = tearDown();
        co_await stoppingAfter;
        if (alive.alive() && isCurrent(generation))
            setState(LanUiState::noPort);
        co_return;
    }
    PairingSession *session = session_.get();
    // These connections are recorded so that tearDown() can cut them before it cancels the
    // session; the cancellation then does not come back through onSessionEnded().
    subscriptions_.append(connect(session, &PairingSession::ended, this, &LanSessionController::onSessionEnded));
    subscriptions_.append(connect(session, &PairingSession::claimed, this, &LanSessionController::notify));
    subscriptions_.append(connect(session, &PairingSession::rotated, this, &LanSessionController::notify));
    subscriptions_.append(connect(server_.get(), &LanPairingServer::event, this, [this](const LanServerEvent &event) {
        if (!eventsClosed_)
            emit serverEvent(event);
        notify();
    }));

    // The failure state is set only after the teardown has finished, and only if no newer run
    // began meanwhile.
    if (const auto failure = bindFrom(0, generation)) {
        auto stoppingAfter = tearDown();
        co_await stoppingAfter;
        if (alive.alive() && isCurrent(generation))
            setState(*failure);
        co_return;
    }
    startTimers();
    setState(LanUiState::waiting);
}

void LanSessionController::startTimers()
{
    // The slack moves the firing past the session's own end, since the handler relies on the
    // session being overdue when it reads the end reason.
    expiryTimer_->start(std::chrono::milliseconds(session_->remainingMs() + kExpirySlackMs));
    helpTimer_->start(std::chrono::milliseconds(kHelpMs));
    recheckTimer_->start(std::chrono::milliseconds(kRecheckMs));
}

std::optional<LanUiState> LanSessionController::bindFrom(int start, quint64 generation)
{
    if (!server_)
        return LanUiState::idle;
    const int count = int(candidates_.size());
    for (int step = 0; step < count; ++step) {
        // Wraps round the list: with three candidates and start 2, the order is 2, 0, 1. Every
        // candidate gets one try, and noNetwork is returned when all addresses are gone.
        const int index = (start + step) % count;
        const LanCandidate &candidate = candidates_[index];
        try {
            server_->bind(candidate.address);
        } catch (const LanAddressGone &) {
            // Only a vanished address is worth trying the next candidate for; any other failure
            // ends the search.
            continue;
        } catch (const LanNoPort &) {
            return LanUiState::noPort;
        } catch (...) {
            return generation == generation_ ? LanUiState::noPort : LanUiState::idle;
        }
        // A start() or stop() that came in during bind() now owns the state, so this run must not
        // record an address. Callers apply a returned state only while their generation is
        // current, so this idle is not shown.
        if (generation != generation_)
            return LanUiState::idle;
        candidateIndex_ = index;
        boundAddress_ = candidate.address.toString();
        return std::nullopt;
    }
    return LanUiState::noNetwork;
}

QCoro::Task<void> LanSessionController::tearDown(bool keepAnswering)
{
    expiryTimer_->stop();
    helpTimer_->stop();
    recheckTimer_->stop();
    lingerTimer_->stop();
    endedTimer_->stop();
    if (test_) {
        test_->cancel();
        test_.reset();
    }
    // Everything is moved out of the members before the first wait. Whatever runs during that wait
    // sees no current server, and a second teardown finds nothing left to retire.
    std::unique_ptr<PairingSession> session = std::move(session_);
    std::unique_ptr<LanPairingServer> server = std::move(server_);
    std::unique_ptr<PairingSession> endedBefore = std::move(endedSession_);
    std::unique_ptr<LanPairingServer> endedServerBefore = std::move(endedServer_);
    boundAddress_.reset();
    for (const auto &connection : std::as_const(subscriptions_))
        disconnect(connection);
    subscriptions_.clear();
    // An ended session may keep its listening server for kEndedAnswerMs, so that a phone still
    // polling can learn how it ended. The pair moves to the ended members, where it no longer
    // counts as running.
    if (keepAnswering && server && session && session->isEnded() && !server->isStopped() && server->isListening()) {
        endedServer_ = std::move(server);
        endedSession_ = std::move(session);
        endedTimer_->start(std::chrono::milliseconds(kEndedAnswerMs));
    }
    const ScreenScope::Token alive = life_.token();
    // A pair kept from an earlier end is always retired here, so at most one is held at a time.
    // After the move above, the second call gets null pointers and does nothing.
    auto retiringBefore = lan_session::retireLanServer(std::move(endedServerBefore), std::move(endedBefore));
    co_await retiringBefore;
    auto retiring = lan_session::retireLanServer(std::move(server), std::move(session));
    co_await retiring;
    if (alive.alive())
        notify();
}

QCoro::Task<void> LanSessionController::closeEndedServer()
{
    // Also works when nothing is kept, because retiring null pointers has no effect.
    endedTimer_->stop();
    auto retiring = lan_session::retireLanServer(std::move(endedServer_), std::move(endedSession_));
    co_await retiring;
}

QCoro::Task<bool> LanSessionController::supersedeAndTearDown()
{
    // The generation rises before the teardown, so a start() waiting on its address list cannot
    // create a server afterwards. The result tells the caller whether the controller still exists
    // and its members may be used.
    ++generation_;
    const ScreenScope::Token alive = life_.token();
    auto stopping = tearDown();
    co_await stopping;
    const bool stillHere = alive.alive();
    co_return stillHere;
}

QCoro::Task<void> LanSessionController::stop()
{
    auto ending = supersedeAndTearDown();
    const bool stillHere = co_await ending;
    if (!stillHere)
        co_return;
    // Outcomes such as done, expired or noNetwork stay visible; only a run that was starting or
    // waiting falls back to idle.
    if (state_ == LanUiState::starting || state_ == LanUiState::waiting)
        setState(LanUiState::idle);
}

QCoro::Task<void> LanSessionController::dispose()
{
    if (scope_.disposed())
        co_return;
    // Disposing the scope first silences changed() for the teardown that follows. It also makes a
    // second dispose() return at once, even while the first is still waiting.
    scope_.dispose();
    auto ending = supersedeAndTearDown();
    const bool stillHere = co_await ending;
    if (!stillHere)
        co_return;
    // Comes last, after the server has stopped, so no serverEvent follows eventsClosed().
    eventsClosed_ = true;
    emit eventsClosed();
}

void LanSessionController::renewCode()
{
    if (!isRunning() || !session_)
        return;
    // Listeners hear of it through the session's rotation.
    session_->renewCode();
}

QCoro::Task<void> LanSessionController::nextAddress()
{
    // Refuses while a rebind is pending, since two of them would move the same server at once.
    // From the last of three candidates, index 2, the next one is 0.
    if (!isRunning() || state_ != LanUiState::waiting || candidates_.size() < 2 || pendingRebind_)
        co_return;
    auto rebinding = rebind((candidateIndex_ + 1) % int(candidates_.size()));
    co_await rebinding;
}

QCoro::Task<void> LanSessionController::rebind(int from)
{
    const ScreenScope::Token alive = life_.token();
    // recheck() waits on this completer. The local copy keeps it alive, so it can be completed at
    // the end even if the controller has gone by then and waiters are not left hanging.
    const CompleterPtr done = makeCompleter();
    pendingRebind_ = done;
    const quint64 generation = generation_;
    const auto failure = bindFrom(from, generation);
    // If another run took over during the bind, the state and the teardown belong to that run.
    if (isCurrent(generation)) {
        if (failure) {
            auto stopping = tearDown();
            co_await stopping;
            if (alive.alive() && isCurrent(generation))
                setState(*failure);
        } else {
            notify();
        }
    }
    if (alive.alive() && pendingRebind_ == done)
        pendingRebind_.reset();
    done->complete();
}

QCoro::Task<void> LanSessionController::recheck()
{
    if (!isRunning() || state_ != LanUiState::waiting || refreshing_)
        co_return;
    // The flag stops the repeating timer from starting a second recheck while a slow listing is
    // still under way.
    refreshing_ = true;
    const ScreenScope::Token alive = life_.token();
    const quint64 generation = generation_;
    const QPointer<LanPairingServer> server = server_.get();
    auto listing = lan_session::candidatesOrNone(deps_.listCandidates);
    const QList<LanCandidate> found = co_await listing;
    if (!alive.alive())
        co_return;
    // A rebind in progress may change the bound address, so the comparison below has to wait for
    // its result.
    if (const CompleterPtr pending = pendingRebind_) {
        co_await awaitCompleter(pending);
        if (!alive.alive())
            co_return;
    }
    // The run may have ended or been replaced during the waits, and the fresh list must not be
    // applied to another server.
    if (!serves(server) || state_ != LanUiState::waiting || !isCurrent(generation)) {
        refreshing_ = false;
        co_return;
    }
    if (found.isEmpty()) {
        candidates_ = found;
        auto stopping = tearDown();
        co_await stopping;
        if (!alive.alive())
            co_return;
        if (isCurrent(generation))
            setState(LanUiState::noNetwork);
        refreshing_ = false;
        co_return;
    }
    // Looks up the bound address in the new list, as its position can shift. If it moves from 0 to
    // 1, only the index is updated and the server keeps listening.
    int position = -1;
    for (int i = 0; i < found.size(); ++i) {
        if (boundAddress_ && found[i].address.toString() == *boundAddress_) {
            position = i;
            break;
        }
    }
    // Only a change of size, order, address or interface name counts; a change in another field
    // alone is stored without a notification.
    bool listChanged = found.size() != candidates_.size();
    for (int i = 0; !listChanged && i < found.size(); ++i)
        listChanged =
            found[i].address != candidates_[i].address || found[i].interfaceName != candidates_[i].interfaceName;
    // Stored before rebind(), because bindFrom() picks its addresses from this member.
    candidates_ = found;
    // The bound address has left the machine, so the server tries the new list from its top.
    if (position < 0) {
        auto rebinding = rebind(0);
        co_await rebinding;
        if (!alive.alive())
            co_return;
    } else {
        candidateIndex_ = position;
        if (listChanged)
            notify();
    }
    refreshing_ = false;
}

void LanSessionController::onSessionEnded(SessionEnd end)
{
    switch (end) {
    case SessionEnd::done:
        // The server keeps running for kEndLingerMs, so the phone can still fetch the final answer
        // before tearDown() is called.
        setState(LanUiState::done);
        lingerFor_ = server_.get();
        lingerTimer_->start(std::chrono::milliseconds(kEndLingerMs));
        break;
    case SessionEnd::expired: {
        setState(LanUiState::expired);
        auto stopping = tearDown(true);
        Q_UNUSED(stopping);
        break;
    }
    case SessionEnd::tooManyFailures: {
        // The last wrong code ended it inside the server's handler: the
        // phone gets that handler's answer before the server goes.
        setState(LanUiState::closed);
        const QPointer<LanPairingServer> server = server_.get();
        // Using the controller as context drops the call if it is destroyed first, and serves()
        // skips it if a new run has replaced the server.
        QTimer::singleShot(0, this, [this, server] {
            if (serves(server)) {
                auto stopping = tearDown(true);
                Q_UNUSED(stopping);
            }
        });
        break;
    }
    // A cancelled session leaves the displayed state to whoever cancelled it.
    case SessionEnd::cancelled: break;
    }
}

void LanSessionController::reject(const LanRequestPtr &request)
{
    if (!server_ || !request)
        return;
    server_->reject(request);
    notify();
}

QCoro::Task<bool> LanSessionController::approve(LanRequestPtr request)
{
    // Imports are refused here because they take two steps, openImport() and then restoreImport().
    if (!server_ || !request || request->kind == LanRequestKind::backupImport)
        co_return false;
    if (!server_->approve(request))
        co_return false;
    const ScreenScope::Token alive = life_.token();
    const QPointer<LanPairingServer> server = server_.get();
    notify();
    if (request->kind == LanRequestKind::backupExport) {
        auto exporting = runExport(server, request);
        co_await exporting;
    } else {
        auto testing = testAndSaveSubmittedPlaylist(server, request);
        co_await testing;
    }
    if (alive.alive())
        notify();
    // True means the request was accepted and processed, not that it succeeded; the outcome is in
    // the request's state.
    co_return true;
}

QCoro::Task<BackupResult<RestorePreview>> LanSessionController::openImport(LanRequestPtr request)
{
    if (!server_ || !request || request->kind != LanRequestKind::backupImport || request->upload.isEmpty()) {
        BackupResult<RestorePreview> none = BackupFailure{BackupError::previewExpired, QStringLiteral("open: none")};
        co_return none;
    }
    if (!server_->approve(request)) {
        BackupResult<RestorePreview> busy = BackupFailure{BackupError::busy, QStringLiteral("open: not waiting")};
        co_return busy;
    }
    const ScreenScope::Token alive = life_.token();
    const QPointer<LanPairingServer> server = server_.get();
    notify();
    // The upload and password are taken out of the request, so they are not held twice and a
    // second open finds no upload and reports previewExpired.
    const QByteArray bytes = std::exchange(request->upload, QByteArray());
    const std::optional<QString> password = std::exchange(request->password, std::nullopt);
    std::optional<BackupResult<RestorePreview>> outcome;
    try {
        if (deps_.openBackup) {
            auto opening = deps_.openBackup(bytes, password);
            BackupResult<RestorePreview> opened = co_await opening;
            outcome.emplace(std::move(opened));
        }
    } catch (...) {
        outcome.reset();
    }
    if (!outcome)
        outcome.emplace(BackupFailure{BackupError::storage, QStringLiteral("open: raised")});
    // With the controller gone, the caller still gets the result but no member or request is
    // touched.
    if (!alive.alive()) {
        auto answer = *outcome;
        co_return answer;
    }
    if (serves(server)) {
        // The request may have left testing while the file was being opened. Its preview is then
        // discarded, though the caller still receives the result.
        if (outcome->ok() && request->state == LanRequestState::testing) {
            request->preview = outcome->value();
            server->returnToWaiting(request);
        } else if (!outcome->ok()) {
            server->settle(request, LanRequestState::failed, lanWireErrorOf(outcome->failure().kind).code);
        }
        notify();
    }
    auto answer = *outcome;
    co_return answer;
}

QCoro::Task<BackupResult<RestoreSummary>> LanSessionController::restoreImport(LanRequestPtr request, RestoreMode mode,
                                                                              bool settings)
{
    if (!server_ || !request || request->kind != LanRequestKind::backupImport || !request->preview) {
        BackupResult<RestoreSummary> none = BackupFailure{BackupError::previewExpired, QStringLiteral("restore: none")};
        co_return none;
    }
    if (!server_->approve(request)) {
        BackupResult<RestoreSummary> busy = BackupFailure{BackupError::busy, QStringLiteral("restore: not waiting")};
        co_return busy;
    }
    const ScreenScope::Token alive = life_.token();
    const QPointer<LanPairingServer> server = server_.get();
    notify();
    // A copy is used because dropPayload() can clear the request's preview while the restore is
    // running.
    const RestorePreview preview = *request->preview;
    std::optional<BackupResult<RestoreSummary>> outcome;
    try {
        if (deps_.restoreBackup) {
            auto restoring = deps_.restoreBackup(preview, mode, settings);
            BackupResult<RestoreSummary> restored = co_await restoring;
            outcome.emplace(std::move(restored));
        }
    } catch (...) {
        outcome.reset();
    }
    if (!outcome)
        outcome.emplace(BackupFailure{BackupError::storage, QStringLiteral("restore: raised")});
    if (!alive.alive()) {
        auto answer = *outcome;
        co_return answer;
    }
    if (serves(server)) {
        if (outcome->ok()) {
            // The request is settled before markDone(), so it already reads as added when the
            // session's end is handled.
            server->settle(request, LanRequestState::added);
            if (session_)
                session_->markDone();
        } else if (const BackupError kind = outcome->failure().kind;
                   kind == BackupError::pinRequired || kind == BackupError::noSnapshot) {
            // A missing PIN or snapshot can be put right on this side, so the request goes back to
            // waiting with its preview kept for another try.
            server->returnToWaiting(request);
        } else {
            server->settle(request, LanRequestState::failed, lanWireErrorOf(kind).code);
        }
        notify();
    }
    auto answer = *outcome;
    co_return answer;
}

void LanSessionController::settleIfServed(const QPointer<LanPairingServer> &server, const LanRequestPtr &request,
                                          LanRequestState state, std::optional<QString> detail,
                                          std::optional<QString> expires)
{
    if (serves(server))
        server->settle(request, state, std::move(detail), std::move(expires));
}

QCoro::Task<void> LanSessionController::runExport(QPointer<LanPairingServer> server, LanRequestPtr request)
{
    const ScreenScope::Token alive = life_.token();
    const std::optional<QString> password = request->password;
    std::optional<BackupResult<ExportResult>> outcome;
    try {
        if (deps_.exportBackup) {
            auto exporting = deps_.exportBackup(password);
            BackupResult<ExportResult> made = co_await exporting;
            outcome.emplace(std::move(made));
        }
    } catch (...) {
        outcome.reset();
    }
    if (!outcome)
        outcome.emplace(BackupFailure{BackupError::storage, QStringLiteral("export: raised")});
    // An export finished for a server that is no longer current is dropped, as no phone can fetch
    // it from there.
    if (!alive.alive() || !serves(server))
        co_return;
    if (outcome->ok())
        server->markExportReady(request, LanPreparedFile{outcome->value().bytes, outcome->value().fileName});
    else
        server->settle(request, LanRequestState::failed, lanWireErrorOf(outcome->failure().kind).code);
}

QCoro::Task<void> LanSessionController::testAndSaveSubmittedPlaylist(QPointer<LanPairingServer> server,
                                                                     LanRequestPtr request)
{
    using Kind = PlaylistIntakeOutcome::Kind;
    const ScreenScope::Token alive = life_.token();
    // An unset dependency or an empty M3U upload fails here, before any probe or save starts.
    if (!request->draft || !deps_.prober || !deps_.savePlaylist || !deps_.supportFolder ||
        (request->draft->kind == PlaylistKind::m3uFile && request->upload.isEmpty())) {
        settleIfServed(server, request, LanRequestState::failed, lan_session::kStorage);
        co_return;
    }
    const PlaylistDraft draft = *request->draft;
    // The save step gets both ids: that of the playlist this one duplicates, if any, and a fresh
    // one, which also names a stored M3U file.
    const std::optional<qint64> existingId =
        request->duplicate ? std::optional<qint64>(request->duplicate->id) : std::nullopt;
    const QString newId = deps_.newPlaylistId ? deps_.newPlaylistId() : newUuidV4();
    const CancelToken cancel;
    // Publishing the token lets tearDown() and the destructor cancel the probe while this
    // coroutine waits.
    test_ = cancel;

    PlaylistIntake intake{.draft = draft, .password = draft.password.value_or(QString()), .cancel = cancel};
    if (draft.kind == PlaylistKind::m3uFile) {
        // The phone's name is shown and kept as the playlist's name; the
        // file is stored under the new playlist's id.
        const QByteArray upload = request->upload;
        M3uUpload source;
        source.displayName = (draft.name.isEmpty() ? QStringLiteral("Playlist") : draft.name) + QStringLiteral(".m3u");
        // The bytes are captured by value, so each open() starts a fresh read that does not depend
        // on the request's payload.
        source.open = [upload] { return lan_session::uploadedBytes(upload); };
        intake.upload = std::move(source);
        intake.fileName = newId;
    }
    PlaylistIntakeSteps steps{
        .prober = deps_.prober,
        .supportFolder = deps_.supportFolder,
        .save = [save = deps_.savePlaylist, existingId, newId](PlaylistDraft d, std::optional<PlaylistProbeResult> p) {
            return save(std::move(d), std::move(p), existingId, newId);
        }};
    // The life token is tested first, because serves() reads members of the controller. The intake
    // stops being wanted once the request leaves testing or its server is replaced.
    PlaylistIntakeHooks hooks{.wanted = [this, alive, server, request] {
        return alive.alive() && serves(server) && request->state == LanRequestState::testing;
    }};
    auto taking = takeInPlaylist(std::move(steps), std::move(intake), std::move(hooks));
    const PlaylistIntakeOutcome outcome = co_await taking;
    if (!alive.alive())
        co_return;
    // A later test may have stored its own token meanwhile, and that one must stay cancellable.
    if (test_ && *test_ == cancel)
        test_.reset();
    switch (outcome.kind) {
    case Kind::stopped: co_return;
    case Kind::notSaved:
        // A cancelled probe has no detail, so the request keeps the state it already has.
        if (const auto detail = lan_session::probeFailureDetail(outcome.probe->kind))
            settleIfServed(server, request, LanRequestState::failed, *detail);
        co_return;
    case Kind::saved: break;
    case Kind::gone:
    case Kind::fileNotReplaced:
    // These three are also logged, then share the storage answer with the kinds below.
    case Kind::saveFailed: logLine(QStringLiteral("lan: the phone's playlist could not be saved")); [[fallthrough]];
    case Kind::notStaged:
    case Kind::checkFailed:
    case Kind::duplicate: settleIfServed(server, request, LanRequestState::failed, lan_session::kStorage); co_return;
    }
    if (!serves(server))
        co_return;
    std::optional<QString> expires;
    if (outcome.probe && outcome.probe->account && outcome.probe->account->expDate)
        expires = lanExpiryDate(*outcome.probe->account->expDate);
    // "updated" is sent only if a duplicate was known and the save changed it; a save that created
    // a new playlist sends no detail.
    server->settle(request, LanRequestState::added,
                   existingId && !outcome.save.created ? std::optional<QString>(QStringLiteral("updated"))
                                                       : std::nullopt,
                   expires);
    // Ends the session as done, which leads through onSessionEnded() to the linger period.
    if (session_)
        session_->markDone();
}

} // namespace torvel
