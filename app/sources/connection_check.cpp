/*
 * Tests one playlist in several independent steps and reports each result as it comes.
 * ConnectionCheck::run() makes a ConnectionCheckRun, whose start() launches every item without
 * waiting for the others, each with its own cancel token. runStep() runs the step's coroutine
 * under a time limit and turns its outcome, exception or timeout into a CheckStepResult; steps
 * report failure by throwing, and classifyCheckFailure() maps the exception to a kind. Results
 * return through deliver(), which emits stepFinished and, after the last, finished. Cancelling or
 * destroying the run silences it, while steps under way keep the check alive until they end.
 */
#include "sources/connection_check.h"

#include "data/read_providers.h"
#include "data/repo_unavailable.h"
#include "data/sections_dao.h"
#include "frame/async/async_completer.h"
#include "frame/http/http_client.h"
#include "frame/http/xtream_error.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "frame/uri.h"
#include "sources/xtream_client_pool.h"

#include <QNetworkInterface>
#include <QPointer>

namespace torvel {

namespace {

using std::chrono::milliseconds;

// The playlist id is bound twice, once for the rows and once for the subquery. Rows whose gen
// differs from the section's cur_gen are passed over, and without a cur_gen nothing matches.
const QString kChannelLogoSql = QStringLiteral(
    "SELECT logo AS url FROM channels WHERE playlist_id = ? AND logo IS NOT NULL AND logo != '' AND gen = (SELECT "
    "cur_gen FROM playlist_sections WHERE playlist_id = ? AND section = 'live') LIMIT 1");
const QString kMoviePosterSql = QStringLiteral(
    "SELECT poster AS url FROM movies WHERE playlist_id = ? AND poster IS NOT NULL AND poster != '' AND gen = "
    "(SELECT cur_gen FROM playlist_sections WHERE playlist_id = ? AND section = 'movie') LIMIT 1");

QList<QHostAddress> deviceAddresses()
{
    QList<QHostAddress> out;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : i.addressEntries())
            out << entry.ip();
    return out;
}

std::optional<QString> firstUrl(const SqlResult &result)
{
    if (result.rows.empty())
        return std::nullopt;
    const SqlValue v = result.rows.front().value(QStringLiteral("url"));
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

bool isMissingOrBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// What a step leaves behind for whoever still waits for it.
struct StepState {
    // Shared by settle() and runStep(), because the step can outlast the wait. Either outcome or
    // error is set before done completes.
    CompleterPtr done = makeCompleter();
    std::optional<StepOutcome> outcome;
    std::exception_ptr error;
};

// Awaits the step to its end, whether or not anyone still waits; `keep`
// holds the check's services while the step runs.
QCoro::Task<void> settle(std::shared_ptr<ConnectionCheck> keep, QCoro::Task<StepOutcome> step,
                         std::shared_ptr<StepState> state)
{
    try {
        state->outcome = co_await std::move(step);
    } catch (...) {
        // Kept rather than thrown on, since nobody awaits settle(); runStep() reads it once done
        // has completed.
        state->error = std::current_exception();
    }
    // Completed only after the outcome or error is stored, as the waiter reads them when it wakes.
    state->done->complete();
    keep.reset();
}

QCoro::Task<void> runAndDeliver(std::shared_ptr<ConnectionCheck> check, CheckItem item, Playlist playlist,
                                CancelToken token, QPointer<ConnectionCheckRun> run,
                                std::function<void(ConnectionCheckRun &, const CheckStepResult &)> deliver)
{
    auto step = check->runStep(item, std::move(playlist), std::move(token));
    const CheckStepResult result = co_await std::move(step);
    // The run is held through a QPointer and may be destroyed during the wait; its result is then
    // dropped.
    if (run)
        deliver(*run, result);
}

} // namespace

// ---- failures ------------------------------------------------------------------

ProbeFailure::ProbeFailure(CheckFailure kind, const QString &detail, std::optional<int> httpStatus)
    : kind_(kind), detail_(redactForLog(detail)), httpStatus_(httpStatus), what_(toString().toStdString())
{}

QString ProbeFailure::toString() const
{
    QString text = QStringLiteral("ProbeFailure(") + enumText(kind_);
    if (!detail_.isEmpty())
        text += QStringLiteral(": ") + detail_;
    return text + QLatin1Char(')');
}

// Rethrows the error to sort it by type, so it must not be null. A ProbeFailure already carries
// its kind; an unknown exception ends as other.
CheckFailure classifyCheckFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProbeFailure &e) {
        return e.kind();
    } catch (const XtreamError &e) {
        switch (e.kind()) {
        case XtreamErrorKind::unexpectedResponse:
        case XtreamErrorKind::htmlPage:
        case XtreamErrorKind::emptyResponse: return CheckFailure::notPlaylist;
        case XtreamErrorKind::accountStatus:
        case XtreamErrorKind::authRejected: return CheckFailure::loginRefused;
        // A rate limit or an HTTP error status counts as unreachable although a server answered;
        // the code itself is reported separately by checkFailureHttpStatus().
        case XtreamErrorKind::rateLimited:
        case XtreamErrorKind::tls:
        case XtreamErrorKind::network:
        case XtreamErrorKind::httpStatus: return CheckFailure::unreachable;
        case XtreamErrorKind::cancelled: return CheckFailure::other;
        }
        return CheckFailure::other;
    } catch (const RepoUnavailable &e) {
        switch (e.kind()) {
        case RepoErrorKind::authBlocked:
        case RepoErrorKind::credentialsMissing: return CheckFailure::loginBlocked;
        case RepoErrorKind::network: return CheckFailure::unreachable;
        case RepoErrorKind::notFound:
        case RepoErrorKind::panel: return CheckFailure::other;
        }
        return CheckFailure::other;
    } catch (const HttpError &) {
        return CheckFailure::unreachable;
    } catch (const HttpPlatformError &) {
        // Socket, HTTP protocol and TLS handshake failures.
        return CheckFailure::unreachable;
    } catch (...) {
        return CheckFailure::other;
    }
}

std::optional<int> checkFailureHttpStatus(std::exception_ptr error)
{
    std::optional<int> status;
    try {
        std::rethrow_exception(error);
    } catch (const ProbeFailure &e) {
        status = e.httpStatus();
    } catch (const XtreamHttpStatusError &e) {
        status = e.statusCode();
    } catch (const XtreamRateLimitedError &e) {
        status = e.statusCode();
    } catch (...) {}
    // A success status explains no failure, so it is dropped: a page that came with 200 but is no
    // playlist gives none, while 404 stays.
    if (status && *status >= 200 && *status <= 299)
        status.reset();
    return status;
}

// ---- the check -------------------------------------------------------------------

milliseconds ConnectionCheck::defaultLimit(CheckItem item)
{
    switch (item) {
    case CheckItem::internet: return milliseconds(4000);
    case CheckItem::api: return milliseconds(10000);
    case CheckItem::playlist: return milliseconds(15000);
    case CheckItem::catalog: return milliseconds(3000);
    case CheckItem::images: break;
    }
    return milliseconds(8000);
}

ConnectionCheck::ConnectionCheck(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<XtreamClientPool> pool,
                                 std::shared_ptr<PlaylistProber> prober, Options options)
    : db_(std::move(db)), pool_(std::move(pool)), prober_(std::move(prober)), options_(std::move(options))
{
    if (!options_.addresses)
        options_.addresses = deviceAddresses;
    // The steady clock keeps a change of the system time during a step from distorting elapsed.
    if (!options_.clock)
        options_.clock = [] { return std::chrono::steady_clock::now(); };
}

milliseconds ConnectionCheck::limit(CheckItem item) const
{
    const auto it = options_.limits.find(item);
    return it != options_.limits.end() ? it->second : defaultLimit(item);
}

std::unique_ptr<ConnectionCheckRun> ConnectionCheck::run(Playlist playlist)
{
    // shared_from_this() needs the check to be owned by a shared_ptr, as the provider makes it.
    // The run then shares that ownership; no step begins before start().
    return std::unique_ptr<ConnectionCheckRun>(new ConnectionCheckRun(shared_from_this(), std::move(playlist)));
}

QCoro::Task<StepOutcome> ConnectionCheck::step(CheckItem item, Playlist playlist, CancelToken token)
{
    switch (item) {
    case CheckItem::internet: return checkInternet(std::move(playlist), std::move(token));
    case CheckItem::api: return checkApi(std::move(playlist), std::move(token));
    case CheckItem::playlist: return checkPlaylist(std::move(playlist), std::move(token));
    case CheckItem::catalog: return checkCatalog(std::move(playlist), std::move(token));
    case CheckItem::images: break;
    }
    return checkImages(std::move(playlist), std::move(token));
}

QCoro::Task<CheckStepResult> ConnectionCheck::runStep(CheckItem item, Playlist playlist, CancelToken token)
{
    const auto start = options_.clock();
    auto state = std::make_shared<StepState>();
    // The task is not awaited here: settle() carries the step to its end by itself, and this
    // coroutine waits on the completer instead. That is what lets it give up at the limit while
    // the step is still running.
    settle(shared_from_this(), step(item, std::move(playlist), token), state);
    auto wait = awaitCompleter(state->done, limit(item));
    const std::optional<QVariant> ended = co_await std::move(wait);
    CheckStepResult result{.item = item};
    // Cancelling is only a request: a step that ignores its token, such as checkCatalog(), goes on
    // until it finishes, and settle() still takes in its result.
    if (!ended) {
        // Its later value or failure stays in the state, unread.
        token.cancel(QStringLiteral("time limit of the connection check"));
        result.status = CheckStatus::timedOut;
    } else if (state->error) {
        // done has completed, so either error or outcome is set; testing error first makes the
        // reads of outcome further down valid.
        result.status = CheckStatus::failed;
        result.failure = classifyCheckFailure(state->error);
        result.httpStatus = checkFailureHttpStatus(state->error);
    } else if (state->outcome->skipped) {
        result.status = CheckStatus::skipped;
    } else {
        result.status = CheckStatus::ok;
        result.counts = state->outcome->counts;
    }
    result.elapsed = std::chrono::duration_cast<milliseconds>(options_.clock() - start);
    co_return result;
}

QCoro::Task<StepOutcome> ConnectionCheck::checkInternet(Playlist, CancelToken)
{
    QList<QHostAddress> addresses;
    try {
        addresses = options_.addresses();
    } catch (...) {
        // A failed lookup says nothing about the network, so it becomes other rather than
        // noNetwork.
        throw ProbeFailure(CheckFailure::other, failureText(std::current_exception()));
    }
    for (const QHostAddress &a : addresses)
        if (!a.isNull() && !a.isLoopback())
            co_return StepOutcome{};
    throw ProbeFailure(CheckFailure::noNetwork);
}

QCoro::Task<StepOutcome> ConnectionCheck::checkApi(Playlist playlist, CancelToken token)
{
    if (playlist.kind == PlaylistKind::m3uFile)
        co_return StepOutcome{.skipped = true};
    // A playlist address has no separate login call here, so this step makes the same probe as
    // checkPlaylist(), under its own token and limit.
    if (playlist.kind == PlaylistKind::m3uUrl) {
        auto probe = probeM3uSource(std::move(playlist), std::move(token));
        co_return co_await std::move(probe);
    }
    auto clientFor = pool_->clientFor(playlist);
    const std::shared_ptr<XtreamClient> client = co_await std::move(clientFor);
    auto login = client->login(token);
    co_await std::move(login);
    co_return StepOutcome{};
}

QCoro::Task<StepOutcome> ConnectionCheck::checkPlaylist(Playlist playlist, CancelToken token)
{
    if (playlist.kind != PlaylistKind::xtream) {
        auto probe = probeM3uSource(std::move(playlist), std::move(token));
        co_return co_await std::move(probe);
    }
    auto clientFor = pool_->clientFor(playlist);
    const std::shared_ptr<XtreamClient> client = co_await std::move(clientFor);
    auto rows = client->streamRows(QStringLiteral("get_live_categories"), token);
    // Reading through to the end lets an error in the middle of the answer fail the step. The rows
    // themselves are discarded, and a list without any passes unless the client throws.
    auto it = co_await rows.begin();
    while (it != rows.end())
        co_await ++it;
    co_return StepOutcome{};
}

QCoro::Task<StepOutcome> ConnectionCheck::probeM3uSource(Playlist playlist, CancelToken token)
{
    using Kind = PlaylistProbeResult::Kind;
    PlaylistProbeResult result;
    if (playlist.kind == PlaylistKind::m3uFile) {
        // Blank text such as "  " counts as missing and fails before the prober is called. A
        // missing path gives fileUnreadable, a missing address notPlaylist.
        if (isMissingOrBlank(playlist.m3uFilePath))
            throw ProbeFailure(CheckFailure::fileUnreadable);
        auto probe = prober_->probeM3uFile(*playlist.m3uFilePath, token);
        result = co_await std::move(probe);
    } else {
        if (isMissingOrBlank(playlist.m3uUrl))
            throw ProbeFailure(CheckFailure::notPlaylist);
        auto probe = prober_->probeM3uUrl(*playlist.m3uUrl, playlist.allowBadCert, playlist.userAgent, token);
        result = co_await std::move(probe);
    }
    if (result.kind == Kind::ok)
        co_return StepOutcome{};
    // Carried into the exceptions below so that checkFailureHttpStatus() can report it for the
    // step.
    const std::optional<int> status = result.httpStatus;
    if (result.is(Kind::unreachable))
        throw ProbeFailure(CheckFailure::unreachable, {}, status);
    if (result.kind == Kind::fileMissing)
        throw ProbeFailure(CheckFailure::fileUnreadable);
    if (result.is(Kind::notPlaylist))
        throw ProbeFailure(CheckFailure::notPlaylist, {}, status);
    if (result.kind == Kind::loginRefused)
        throw ProbeFailure(CheckFailure::loginRefused, {}, status);
    // A kind without a branch above survives only as text in the detail.
    throw ProbeFailure(CheckFailure::other, enumText(result.kind), status);
}

QCoro::Task<StepOutcome> ConnectionCheck::checkCatalog(Playlist playlist, CancelToken)
{
    SectionsDao sections(*db_);
    auto readLive = sections.readSectionState(playlist.id, Section::live);
    const SectionState live = co_await std::move(readLive);
    // The live section alone decides whether the catalog counts as empty; movies and series are
    // read for their counts.
    if (live.cur == 0)
        throw ProbeFailure(CheckFailure::catalogEmpty);
    auto readMovies = sections.readSectionState(playlist.id, Section::movie);
    const SectionState movies = co_await std::move(readMovies);
    auto readSeries = sections.readSectionState(playlist.id, Section::series);
    const SectionState series = co_await std::move(readSeries);
    co_return StepOutcome{.counts = CatalogCounts{live.items, movies.items, series.items}};
}

QCoro::Task<StepOutcome> ConnectionCheck::checkImages(Playlist playlist, CancelToken token)
{
    auto logo = db_->execute(kChannelLogoSql, {playlist.id, playlist.id});
    const SqlResult logos = co_await std::move(logo);
    std::optional<QString> url = firstUrl(logos);
    // One picture stands for all: a movie poster is tried only when the first query gave no
    // channel logo.
    if (!url) {
        auto poster = db_->execute(kMoviePosterSql, {playlist.id, playlist.id});
        const SqlResult posters = co_await std::move(poster);
        url = firstUrl(posters);
    }
    const std::optional<QUrl> address = parseHttpUrl(url);
    // Covers both no picture found and an address parseHttpUrl() cannot use. Neither says anything
    // about the image server, so the step is skipped and not failed.
    if (!address)
        co_return StepOutcome{.skipped = true};
    const std::unique_ptr<HttpClient> http = createHttpClient(playlist.allowBadCert, playlist.userAgent);
    std::exception_ptr failure;
    try {
        HttpRequest request = HttpRequest::get(*address);
        // Lets the time limit or a cancelled run break off the download.
        request.cancel = token;
        auto open = http->stream(std::move(request));
        const std::unique_ptr<HttpBodyStream> body = co_await std::move(open);
        for (;;) {
            auto next = body->next();
            // The body is read to its end and thrown away, so that a transfer breaking off midway
            // fails the step.
            const std::optional<QByteArray> piece = co_await std::move(next);
            if (!piece)
                break;
        }
    } catch (...) {
        // Held back so that close() runs after a success and a failure alike.
        failure = std::current_exception();
    }
    http->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return StepOutcome{};
}

// ---- one run -----------------------------------------------------------------------

ConnectionCheckRun::ConnectionCheckRun(std::shared_ptr<ConnectionCheck> check, Playlist playlist)
    : check_(std::move(check)), playlist_(std::move(playlist))
{}

ConnectionCheckRun::~ConnectionCheckRun() { cancel(); }

void ConnectionCheckRun::start()
{
    // A run is used once: a second start(), or one after cancel(), does nothing.
    if (started_ || closed_)
        return;
    started_ = true;
    for (const CheckItem item : kCheckItems) {
        CancelToken token;
        // The kept copy is how cancel() reaches the step started below.
        tokens_.push_back(token);
        runAndDeliver(check_, item, playlist_, token, QPointer<ConnectionCheckRun>(this),
                      [](ConnectionCheckRun &run, const CheckStepResult &r) { run.deliver(r); });
    }
}

void ConnectionCheckRun::cancel()
{
    // Set before the tokens are cancelled, so that a step ending because of it finds the run
    // closed and deliver() drops its result.
    closed_ = true;
    for (const CancelToken &token : tokens_)
        token.cancel(QStringLiteral("connection check left"));
}

void ConnectionCheckRun::deliver(const CheckStepResult &result)
{
    if (closed_)
        return;
    // A slot of stepFinished may delete this run; self shows that and is tested before pending_ is
    // read again.
    const QPointer<ConnectionCheckRun> self(this);
    --pending_;
    // The last result closes the run before its signals go out, so a start() called from a slot
    // does nothing.
    if (pending_ == 0)
        closed_ = true;
    emit stepFinished(result);
    if (self && pending_ == 0)
        emit finished();
}

// ---- the container's check ----------------------------------------------------------

const Provider<ConnectionCheck> &connectionCheckProvider()
{
    static const Provider<ConnectionCheck> p("connectionCheck", [](ProviderRef &ref) {
        return std::make_shared<ConnectionCheck>(ref.read(catalogReaderProvider()),
                                                 ref.read(xtreamClientPoolProvider()),
                                                 ref.read(playlistProberProvider()));
    });
    return p;
}

} // namespace torvel
