/*
 * Holds the parts of a phone's request that need no server: freeing its payload, describing it and
 * translating backup failures into wire codes. A playlist draft is reduced to what may be shown,
 * and a BackupError becomes an HTTP status with a short code.
 */
#include "lan/lan_request.h"

#include "sources/input_validation.h"

#include <QUrl>

namespace torvel {

void LanRequest::dropPayload()
{
    // Summary, state, detail and expiry stay, so a finished request can still be described after
    // its payload is gone.
    draft.reset();
    upload = QByteArray();
    password.reset();
    prepared.reset();
    preview.reset();
}

QString LanRequest::toString() const
{
    return QStringLiteral("LanRequest(") + enumText(kind) + QStringLiteral(", ") + enumText(state) +
           QStringLiteral(", from ") + peer + u')';
}

namespace {

std::optional<QString> linkHostPort(const QString &link)
{
    // Only host and port are returned, which keeps a link's path, query and login out of the
    // summary. An explicit port 8080 is kept; without one, https gives 443 and other schemes 80.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const int fallback = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.host() + u':' + QString::number(url.port(fallback));
}

} // namespace

LanRequestSummary playlistFormSummary(const QString &peer, const PlaylistDraft &draft, bool duplicate)
{
    LanRequestSummary s;
    s.kind = LanRequestKind::playlist;
    s.peer = peer;
    s.playlistKind = draft.kind;
    s.name = draft.name;
    // An M3U file has neither login nor link, so its server and user stay empty.
    if (draft.kind == PlaylistKind::xtream) {
        if (draft.server)
            s.server = draft.server->host + u':' + QString::number(draft.server->port);
        if (draft.username)
            s.user = maskForDisplay(*draft.username);
    } else if (draft.m3uUrl) {
        s.server = linkHostPort(*draft.m3uUrl);
    }
    s.hasEpg = !draft.epgUrls.isEmpty();
    s.duplicate = duplicate;
    return s;
}

LanBackupWireError lanWireErrorOf(BackupError kind)
{
    // Different failures may share a code: a missing and a wrong password both answer 422
    // wrong_password.
    switch (kind) {
    case BackupError::unavailable: return {503, QStringLiteral("unavailable")};
    case BackupError::tooLarge: return {413, QStringLiteral("too_large")};
    case BackupError::notABackup:
    case BackupError::badHeader:
    case BackupError::invalidContent: return {422, QStringLiteral("bad_file")};
    case BackupError::needsPassword:
    case BackupError::wrongPasswordOrDamaged: return {422, QStringLiteral("wrong_password")};
    case BackupError::tooNew: return {422, QStringLiteral("too_new")};
    case BackupError::passwordTooShort: return {422, QStringLiteral("password_too_short")};
    case BackupError::previewExpired: return {422, QStringLiteral("expired")};
    case BackupError::busy: return {409, QStringLiteral("busy")};
    case BackupError::storage:
    case BackupError::pinRequired:
    case BackupError::noSnapshot: return {500, QStringLiteral("storage")};
    }
    return {500, QStringLiteral("storage")};
}

} // namespace torvel
