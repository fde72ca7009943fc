#include "sources/playlist_probe.h"

#include "frame/http/xtream_error.h"
#include "sources/cancellable_byte_reader.h"
#include "sources/m3u_head.h"
#include "sources/m3u_store.h"
#include "sources/playlist.h"

#include <QFileInfo>

namespace torvel {

using Kind = PlaylistProbeResult::Kind;

bool PlaylistProbeResult::is(Kind general) const
{
    return kind == general || (general == Kind::unreachable && kind == Kind::rateLimited) ||
           (general == Kind::notPlaylist && kind == Kind::blocked);
}

PlaylistProbeResult PlaylistProbeResult::of(Kind kind)
{
    PlaylistProbeResult r;
    r.kind = kind;
    return r;
}

namespace {

PlaylistProbeResult unreachable(bool certificateProblem)
{
    PlaylistProbeResult r = PlaylistProbeResult::of(Kind::unreachable);
    r.certificateProblem = certificateProblem;
    return r;
}

PlaylistProbeResult refused(bool passwordHasSlash)
{
    PlaylistProbeResult r = PlaylistProbeResult::of(Kind::loginRefused);
    r.passwordHasSlash = passwordHasSlash;
    return r;
}

PlaylistProbeResult byStatus(int status)
{
    if (status == 401 || status == 403)
        return PlaylistProbeResult::of(Kind::blocked);
    if (status >= 500 && status <= 599)
        return unreachable(false);
    return PlaylistProbeResult::of(Kind::notPlaylist);
}

} // namespace

PlaylistProbeResult userMessageForError(const XtreamError &error, const QString &password)
{
    if (error.hint() == XtreamHint::uaBlocked)
        return PlaylistProbeResult::of(Kind::blocked);
    if (error.hint() == XtreamHint::passwordSlash)
        return refused(true);
    switch (error.kind()) {
    case XtreamErrorKind::cancelled: return PlaylistProbeResult::of(Kind::cancelled);
    case XtreamErrorKind::rateLimited: {
        PlaylistProbeResult r = PlaylistProbeResult::of(Kind::rateLimited);
        r.retryAfter = static_cast<const XtreamRateLimitedError &>(error).retryAfter();
        return r;
    }
    case XtreamErrorKind::tls: return unreachable(true);
    case XtreamErrorKind::network: return unreachable(false);
    case XtreamErrorKind::httpStatus: return byStatus(static_cast<const XtreamHttpStatusError &>(error).statusCode());
    case XtreamErrorKind::unexpectedResponse:
    case XtreamErrorKind::htmlPage:
    case XtreamErrorKind::emptyResponse: return PlaylistProbeResult::of(Kind::notPlaylist);
    case XtreamErrorKind::accountStatus: {
        PlaylistProbeResult r = PlaylistProbeResult::of(Kind::accountInactive);
        r.state = static_cast<const XtreamAccountStatusError &>(error).status();
        return r;
    }
    case XtreamErrorKind::authRejected: return refused(password.contains(u'/'));
    }
    return PlaylistProbeResult::of(Kind::notPlaylist);
}

QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return PlaylistProbeResult::of(Kind::cancelled);
    if (!QFileInfo(path).isFile())
        co_return PlaylistProbeResult::of(Kind::fileMissing);
    M3uHeadCheck check;
    {
        // The reader closes the file when it goes out of scope.
        CancellableByteReader reader(fileByteStream(path));
        check = co_await sniffM3uHead(reader.stream(), cancel, [&reader] { reader.stop(); });
    }
    if (check.cancelled || cancel.isCancelled())
        co_return PlaylistProbeResult::of(Kind::cancelled);
    if (check.isPlaylist) {
        PlaylistProbeResult r = PlaylistProbeResult::of(Kind::ok);
        r.headerEpgUrls = headerEpgUrlsOf(check.head);
        co_return r;
    }
    if (!check.readFailed || check.contentRejected())
        co_return PlaylistProbeResult::of(Kind::notPlaylist);
    co_return PlaylistProbeResult::of(Kind::fileMissing);
}

} // namespace torvel
