/*
 * Tries out a login, a link or a file and reduces what happens to one PlaylistProbeResult. Links
 * and files share a path: their bytes run through a CancellableByteReader into sniffM3uHead(), and
 * headOutcome() judges the finding. Logins go through XtreamClient, whose errors
 * userMessageForError() translates. Failures of the transport or the server become result kinds
 * instead of exceptions, and cancellation has a kind of its own. The PlaylistProber methods
 * forward to the free functions, so that a caller can be given another prober.
 */
#include "sources/playlist_probe.h"

#include "frame/http/http_client.h"
#include "frame/http/http_errors.h"
#include "frame/http/xtream_error.h"
#include "sources/cancellable_byte_reader.h"
#include "sources/m3u_head.h"
#include "sources/m3u_store.h"
#include "sources/playlist.h"
#include "sources/xtream_client.h"
#include "sources/xtream_login.h"
#include "sources/xtream_reply.h"

#include <QFileInfo>

namespace torvel {

using ProbeKind = PlaylistProbeResult::Kind;

// Lets a caller ask for the broader kind. It works one way: a rateLimited result is also
// unreachable, but an unreachable one is not rateLimited.
bool PlaylistProbeResult::is(ProbeKind general) const
{
    return kind == general || (general == ProbeKind::unreachable && kind == ProbeKind::rateLimited) ||
           (general == ProbeKind::notPlaylist && kind == ProbeKind::blocked);
}

PlaylistProbeResult PlaylistProbeResult::of(ProbeKind kind)
{
    PlaylistProbeResult r;
    r.kind = kind;
    return r;
}

namespace {

PlaylistProbeResult unreachable(bool certificateProblem)
{
    PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::unreachable);
    r.certificateProblem = certificateProblem;
    return r;
}

PlaylistProbeResult refused(bool passwordHasSlash)
{
    PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::loginRefused);
    r.passwordHasSlash = passwordHasSlash;
    return r;
}

// An error status carried along, so that the screens can tell it.
PlaylistProbeResult withStatus(PlaylistProbeResult r, int status)
{
    // A status from 200 to 299 is no error and leaves httpStatus unset by this call.
    if (status < 200 || status > 299)
        r.httpStatus = status;
    return r;
}

// For a login's status errors: 401 and 403 read as blocked, 503 as unreachable, and 404 as
// notPlaylist. Each carries its status.
PlaylistProbeResult byStatus(int status)
{
    if (status == 401 || status == 403)
        return withStatus(PlaylistProbeResult::of(ProbeKind::blocked), status);
    if (status >= 500 && status <= 599)
        return withStatus(unreachable(false), status);
    return withStatus(PlaylistProbeResult::of(ProbeKind::notPlaylist), status);
}

bool isTlsFailure(const HttpError &error)
{
    if (error.kind() == TransportErrorKind::badCertificate)
        return true;
    // The cause is held as an exception pointer, whose type shows only by raising it. Any type
    // other than TlsError is swallowed and counts as no certificate problem.
    try {
        if (error.inner())
            std::rethrow_exception(error.inner());
    } catch (const TlsError &) {
        return true;
    } catch (...) {}
    return false;
}

// Holds only a reference: `body` must outlive the generator.
QCoro::AsyncGenerator<QByteArray> replyChunks(HttpBodyStream &body)
{
    while (auto chunk = co_await body.next())
        co_yield *chunk;
}

// The order matters: cancellation comes first, then a recognised playlist. A read that failed
// because the content was rejected is still notPlaylist. For other read failures the flag chooses:
// unreachable for a link, fileMissing for a file.
PlaylistProbeResult headOutcome(const M3uHeadCheck &check, bool readFailureIsUnreachable)
{
    if (check.cancelled)
        return PlaylistProbeResult::of(ProbeKind::cancelled);
    if (check.isPlaylist) {
        PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::ok);
        r.headerEpgUrls = headerEpgUrlsOf(check.head);
        return r;
    }
    if (!check.readFailed || check.contentRejected())
        return PlaylistProbeResult::of(ProbeKind::notPlaylist);
    return readFailureIsUnreachable ? unreachable(false) : PlaylistProbeResult::of(ProbeKind::fileMissing);
}

QCoro::Task<PlaylistProbeResult> probeReply(HttpBodyStream &reply, const CancelToken &cancel, const CancelToken &own)
{
    const int status = reply.status();
    // Stands before the general status test, which would turn 429 into notPlaylist and lose the
    // waiting time.
    if (status == 429) {
        PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::rateLimited);
        const auto header = reply.header("retry-after");
        r.retryAfter = parseRetryAfter(header ? std::optional<QString>(QString::fromLatin1(*header)) : std::nullopt);
        co_return withStatus(r, status);
    }
    // An error status is the server's answer: the body (its error page) is
    // not read.
    if (status < 200 || status > 299)
        co_return withStatus(status >= 500 ? unreachable(false) : PlaylistProbeResult::of(ProbeKind::notPlaylist),
                             status);
    CancellableByteReader reader(replyChunks(reply));
    // Named before the await: g++ 12 destroyed the lambda temporary of an
    // awaited call twice, dropping a reference of `own` it did not hold.
    std::function<void()> stop = [&reader, &reply, own] {
        reader.stop();
        reply.cancel();
        own.cancel();
    };
    QCoro::AsyncGenerator<QByteArray> bytes = reader.stream();
    const M3uHeadCheck check = co_await sniffM3uHead(std::move(bytes), cancel, std::move(stop));
    co_return headOutcome(check, true);
}

} // namespace

QCoro::Task<PlaylistProbeResult> probeXtreamLogin(QString baseUrl, std::optional<QString> httpsBaseUrl,
                                                  QString username, QString password, std::optional<QString> userAgent,
                                                  bool allowBadCert, CancelToken cancel)
{
    XtreamClient::Options options;
    options.baseUrl = std::move(baseUrl);
    options.httpsBaseUrl = std::move(httpsBaseUrl);
    options.username = std::move(username);
    // Copied, not moved: userMessageForError() needs the password again after a refusal.
    options.password = password;
    options.userAgent = std::move(userAgent);
    options.allowBadCert = allowBadCert;
    std::unique_ptr<XtreamClient> client;
    try {
        client = std::make_unique<XtreamClient>(std::move(options));
    } catch (const XtreamArgumentError &) {
        // The client refused its options, so there is nothing to close or to ask.
        co_return PlaylistProbeResult::of(ProbeKind::notPlaylist);
    }
    PlaylistProbeResult result;
    try {
        const XtreamLogin login = co_await client->login(cancel);
        result = PlaylistProbeResult::of(ProbeKind::ok);
        // Two addresses may have been offered, so the result takes the one the login reports, not
        // the input.
        result.baseUrl = login.baseUrl;
        result.account = std::make_shared<const AccountInfo>(login.account);
    } catch (const XtreamError &e) {
        result = userMessageForError(e, password);
    } catch (...) {
        result = unreachable(false);
    }
    // The handlers above fall through to here instead of returning, so the client is closed after
    // a failure too.
    client->close();
    co_return result;
}

QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString link, bool allowBadCert, std::optional<QString> userAgent,
                                             CancelToken cancel)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        co_return PlaylistProbeResult::of(ProbeKind::notPlaylist);
    if (cancel.isCancelled())
        co_return PlaylistProbeResult::of(ProbeKind::cancelled);
    auto client = createHttpClient(allowBadCert, userAgent);
    // The request gets a token of its own that follows the caller's. The head check can then end
    // the download early without cancelling the caller's token, which may cover more than this
    // probe.
    CancelToken own;
    const CancelRegistration follow = cancel.onCancel([own](const QString &reason) { own.cancel(reason); });
    HttpRequest request = HttpRequest::get(url);
    request.cancel = own;
    // Error statuses should arrive as a reply, because probeReply() tells 429, 5xx and the rest
    // apart itself.
    request.acceptAnyStatus = true;
    PlaylistProbeResult result;
    try {
        std::unique_ptr<HttpBodyStream> reply = co_await client->stream(request);
        result = co_await probeReply(*reply, cancel, own);
    } catch (const HttpError &e) {
        // Aborting a request can surface as some other transport error, so the caller's token is
        // asked as well as the error's kind.
        result = e.kind() == TransportErrorKind::cancel || cancel.isCancelled()
                     ? PlaylistProbeResult::of(ProbeKind::cancelled)
                     : unreachable(isTlsFailure(e));
    } catch (...) {
        result = cancel.isCancelled() ? PlaylistProbeResult::of(ProbeKind::cancelled) : unreachable(false);
    }
    client->close();
    // A cancel that came after the reply was judged still wins: even an ok becomes cancelled.
    if (cancel.isCancelled())
        result = PlaylistProbeResult::of(ProbeKind::cancelled);
    co_return result;
}

PlaylistProbeResult userMessageForError(const XtreamError &error, const QString &password)
{
    // The hints go before the kinds because they say more: an httpStatus error of 404 with this
    // hint gives blocked, where byStatus() would give notPlaylist.
    if (error.hint() == XtreamHint::uaBlocked) {
        PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::blocked);
        // The kind is tested before the cast, as only a status error has a statusCode() to read.
        // The casts in the switch below rely on their case labels in the same way.
        if (error.kind() == XtreamErrorKind::httpStatus)
            r = withStatus(r, static_cast<const XtreamHttpStatusError &>(error).statusCode());
        return r;
    }
    if (error.hint() == XtreamHint::passwordSlash)
        return refused(true);
    switch (error.kind()) {
    case XtreamErrorKind::cancelled: return PlaylistProbeResult::of(ProbeKind::cancelled);
    case XtreamErrorKind::rateLimited: {
        PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::rateLimited);
        r.retryAfter = static_cast<const XtreamRateLimitedError &>(error).retryAfter();
        return withStatus(r, static_cast<const XtreamRateLimitedError &>(error).statusCode());
    }
    case XtreamErrorKind::tls: return unreachable(true);
    case XtreamErrorKind::network: return unreachable(false);
    case XtreamErrorKind::httpStatus: return byStatus(static_cast<const XtreamHttpStatusError &>(error).statusCode());
    case XtreamErrorKind::unexpectedResponse:
    case XtreamErrorKind::htmlPage:
    case XtreamErrorKind::emptyResponse: return PlaylistProbeResult::of(ProbeKind::notPlaylist);
    case XtreamErrorKind::accountStatus: {
        PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::accountInactive);
        r.state = static_cast<const XtreamAccountStatusError &>(error).status();
        return r;
    }
    // Without the hint, the password itself decides the flag: "a/b" sets passwordHasSlash, "ab"
    // does not.
    case XtreamErrorKind::authRejected: return refused(password.contains(u'/'));
    }
    return PlaylistProbeResult::of(ProbeKind::notPlaylist);
}

QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return PlaylistProbeResult::of(ProbeKind::cancelled);
    // A folder at this path counts as missing too, as isFile() is false for it.
    if (!QFileInfo(path).isFile())
        co_return PlaylistProbeResult::of(ProbeKind::fileMissing);
    // Declared outside the block so that the finding outlasts the reader.
    M3uHeadCheck check;
    {
        // The reader closes the file when it goes out of scope.
        CancellableByteReader reader(fileByteStream(path));
        std::function<void()> stop = [&reader] { reader.stop(); };
        QCoro::AsyncGenerator<QByteArray> bytes = reader.stream();
        check = co_await sniffM3uHead(std::move(bytes), cancel, std::move(stop));
    }
    if (cancel.isCancelled())
        co_return PlaylistProbeResult::of(ProbeKind::cancelled);
    // With false, a file that exists but cannot be read gives fileMissing, since no server is
    // involved.
    co_return headOutcome(check, false);
}

QCoro::Task<PlaylistProbeResult> PlaylistProber::probeXtreamLogin(QString baseUrl, std::optional<QString> httpsBaseUrl,
                                                                  QString username, QString password,
                                                                  std::optional<QString> userAgent, bool allowBadCert,
                                                                  CancelToken cancel)
{
    // The namespace must be written out: the bare name would find this method first and call it
    // without end.
    return torvel::probeXtreamLogin(std::move(baseUrl), std::move(httpsBaseUrl), std::move(username),
                                    std::move(password), std::move(userAgent), allowBadCert, std::move(cancel));
}

QCoro::Task<PlaylistProbeResult> PlaylistProber::probeM3uUrl(QString link, bool allowBadCert,
                                                             std::optional<QString> userAgent, CancelToken cancel)
{
    return torvel::probeM3uUrl(std::move(link), allowBadCert, std::move(userAgent), std::move(cancel));
}

QCoro::Task<PlaylistProbeResult> PlaylistProber::probeM3uFile(QString path, CancelToken cancel)
{
    return torvel::probeM3uFile(std::move(path), std::move(cancel));
}

const Provider<PlaylistProber> &playlistProberProvider()
{
    // Built on the first call and shared by later ones, so every caller gets a reference to the
    // same provider.
    static const Provider<PlaylistProber> p("playlistProber",
                                            [](ProviderRef &) { return std::make_shared<PlaylistProber>(); });
    return p;
}

} // namespace torvel
