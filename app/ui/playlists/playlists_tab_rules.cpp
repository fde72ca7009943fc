/*
 * Turns the plain inputs of one playlist into the values its row draws, without keeping any state.
 * playlistCardFor() is the centre: it calls the host, kind, percentage and last-sync helpers and
 * picks one problem chip and one sync line by fixed precedence. The time is passed in, so equal
 * inputs at the same moment and in the same language give an equal card, which the model's
 * comparison of rows builds on.
 */
#include "ui/playlists/playlists_tab_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/playlists/playlist_failure_texts.h"
#include "ui/playlists/playlists_texts.h"

#include <QUrl>

#include <cmath>

namespace torvel {

std::optional<QString> playlistHostLabel(const Playlist &playlist)
{
    std::optional<QString> address;
    switch (playlist.kind) {
    case PlaylistKind::xtream: address = playlist.baseUrl; break;
    case PlaylistKind::m3uUrl: address = playlist.m3uUrl; break;
    case PlaylistKind::m3uFile: return std::nullopt;
    }
    if (!address)
        return std::nullopt;
    // Strict parsing rejects stray spaces, hence the trim. An address without a scheme, such as
    // "server/list.m3u", parses as a relative path and gives no label because its host is empty.
    const QUrl url(address->trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return std::nullopt;
    // QUrl::host() returns an IPv6 address without its brackets, and a port after bare colons
    // would be ambiguous: host "::1" with port 8080 becomes "[::1]:8080".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // port() is -1 unless the address writes one.
    if (url.port() >= 0)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

QString playlistKindLabel(PlaylistKind kind, const AppLocalizations &l10n)
{
    switch (kind) {
    case PlaylistKind::xtream: return catalogueText(l10n, PlaylistsText::kindXtream);
    case PlaylistKind::m3uUrl: return catalogueText(l10n, PlaylistsText::modeM3uUrl);
    case PlaylistKind::m3uFile: return catalogueText(l10n, PlaylistsText::modeM3uFile);
    }
    // Reached only by a value outside the enumerators. A new kind needs its own case here, in
    // playlistKindIcon() and in playlistHostLabel().
    return {};
}

QString playlistKindIcon(PlaylistKind kind)
{
    switch (kind) {
    case PlaylistKind::xtream: return QStringLiteral("server");
    case PlaylistKind::m3uUrl: return QStringLiteral("link");
    case PlaylistKind::m3uFile: return QStringLiteral("file");
    }
    return QStringLiteral("link");
}

QString playlistCardKey(qint64 playlistId) { return QStringLiteral("playlist-card-") + QString::number(playlistId); }

std::optional<int> syncPercentOf(const std::optional<double> &fraction)
{
    // Non-finite values must be stopped before std::lround, whose result for them is unspecified.
    // A fraction of 0.256 gives 26 and 1.7 gives 100, while 0.004 passes the test and gives 0.
    if (!fraction || !std::isfinite(*fraction) || !(*fraction > 0))
        return std::nullopt;
    return int(std::lround(std::clamp(*fraction, 0.0, 1.0) * 100));
}

std::optional<UtcMicros> lastSyncOf(const std::optional<LiveSectionFacts> &live)
{
    // Generation 0 wins over a stored time: even with lastSync set, the card then says that
    // nothing is downloaded.
    if (!live || live->currentGeneration == 0)
        return std::nullopt;
    return live->lastSync;
}

SyncLineLayout syncLineLayoutFor(bool syncing, bool hasPercent, qreal width)
{
    // Without a percentage there is no bar to place, so the width plays no part. Otherwise 480 is
    // already wide and 479 is stacked.
    if (!syncing || !hasPercent)
        return SyncLineLayout::plain;
    return width >= kSyncLineWideWidth ? SyncLineLayout::wide : SyncLineLayout::stacked;
}

PlaylistCardView playlistCardFor(const PlaylistCardInputs &inputs, UtcMicros now, const AppLocalizations &l10n)
{
    const Playlist &p = inputs.playlist;
    PlaylistCardView card;
    card.key = playlistCardKey(p.id);
    card.playlistId = p.id;
    card.name = p.name;
    card.nameRightToLeft = textDirectionOf(p.name) == Qt::RightToLeft;
    // U+200F and U+200E are invisible marks with a strong direction. Put first, the mark decides
    // the base direction where it is detected from the text, even if the name starts with digits
    // or punctuation.
    card.nameText = QChar(card.nameRightToLeft ? 0x200F : 0x200E) + p.name;
    if (const auto host = playlistHostLabel(p))
        card.host = isolateLtr(*host);
    card.kindLabel = playlistKindLabel(p.kind, l10n);
    card.kindIcon = playlistKindIcon(p.kind);
    card.active = inputs.active;
    card.activeLabel = catalogueText(l10n, PlaylistsText::optionsActive);
    // A refused login is told before an expiry: the user cannot renew what
    // the provider does not let in.
    if (p.authBlocked) {
        card.problemLabel = catalogueText(l10n, PlaylistsText::loginRefused);
        card.problemIcon = QStringLiteral("lock");
    } else if (isAccountExpired(p.account, now)) {
        card.problemLabel = catalogueText(l10n, PlaylistsText::cardAccountExpired);
        card.problemIcon = QStringLiteral("eventBusy");
    }
    // Progress in another phase does not count as syncing, so such a card falls through to the
    // last sync time.
    card.syncing = inputs.progress && inputs.progress->phase == SyncPhase::running;
    if (card.syncing) {
        card.lineText = catalogueText(l10n, PlaylistsText::cardSyncing);
        // Text and bar are set together or not at all; without a percentage, `fraction` keeps its
        // -1.
        if (const auto percent = syncPercentOf(inputs.progress->fraction)) {
            card.percentText = isolateLtr(formatThousands(*percent) + QLatin1Char('%'));
            card.fraction = std::clamp(*inputs.progress->fraction, 0.0, 1.0);
        }
    } else if (const auto last = lastSyncOf(inputs.live)) {
        card.lineText =
            catalogueText(l10n, PlaylistsText::cardUpdated, timeAgoText(l10n, toDateTime(*last), toDateTime(now)));
    } else {
        card.lineText = catalogueText(l10n, PlaylistsText::cardNotDownloaded);
    }
    // What is kept stays on the line above; a sync that runs again is its own news.
    if (!card.syncing && inputs.failure)
        card.failureText = refreshFailureText(l10n, *inputs.failure);
    return card;
}

PlaylistCardView playlistNoticeRowFor(qint64 playlistId, const QStringList &names, qint64 sequence)
{
    PlaylistCardView row;
    row.notice = true;
    // The prefix keeps this key apart from the card's key for the same playlist. The sequence is
    // left out, so a newer notice updates the row in place instead of replacing it.
    row.key = QStringLiteral("playlists-notice-") + QString::number(playlistId);
    row.playlistId = playlistId;
    row.noticeNames = names;
    row.noticeSequence = sequence;
    return row;
}

} // namespace torvel
