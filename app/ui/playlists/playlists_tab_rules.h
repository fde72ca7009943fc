#pragma once
// The rules of the playlists tab: what a card shows of its playlist (the
// server, the kind, the chips, the sync line), its element key, and the
// widths at which the header and the sync line change their layout. Plain
// functions over plain values, so that the screen's model only gathers the
// inputs and draws what these give.

#include "frame/l10n/app_localizations.h"
#include "sources/playlist.h"
#include "sync/sync_values.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

// The server a card shows: the host of the Xtream address or of the M3U
// link, in square brackets when it holds ":" (an IPv6 address), and ":" and
// the port only when the address names one. Never a user name, password,
// path or query; none for a file playlist, an address that does not parse
// or one without a host.
std::optional<QString> playlistHostLabel(const Playlist &playlist);
// "Xtream", "M3U link" or "M3U file".
QString playlistKindLabel(PlaylistKind kind, const AppLocalizations &l10n);
// The kind's icon on a card: server, link or file.
QString playlistKindIcon(PlaylistKind kind);
// "playlist-card-" and the id in decimal.
QString playlistCardKey(qint64 playlistId);

// The percentage of a running sync: none without a fraction, or for one that
// is not finite or not above 0; else the fraction clamped to 0..1, times
// 100, rounded to the nearest integer.
std::optional<int> syncPercentOf(const std::optional<double> &fraction);

// What the live section of a playlist says of its last sync.
struct LiveSectionFacts {
    qint64 currentGeneration = 0;
    std::optional<UtcMicros> lastSync;
    bool operator==(const LiveSectionFacts &) const = default;
};
// The last sync a card tells: none without a section row, before its first
// generation was made current, or without a time.
std::optional<UtcMicros> lastSyncOf(const std::optional<LiveSectionFacts> &live);

// The header's text block and button stand side by side from this width.
constexpr qreal kPlaylistsHeaderSideBySideWidth = 600;
// A sync line with a percentage keeps its bar in the row from this width.
constexpr qreal kSyncLineWideWidth = 480;

enum class SyncLineLayout {
    // An icon and a text: the clock line, or "Syncing…" without a percentage.
    plain,
    // Icon, "Syncing…", the bar filling the rest, the percentage.
    wide,
    // Icon, "Syncing…", the percentage; the bar across the width below.
    stacked,
};
SyncLineLayout syncLineLayoutFor(bool syncing, bool hasPercent, qreal width);

// What one row of the tab's list draws: a playlist's card, or the pending
// notice of removed categories standing above it.
class PlaylistCardView {
    Q_GADGET
    QML_VALUE_TYPE(playlistCard)
    Q_PROPERTY(bool notice MEMBER notice CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(qint64 playlistId MEMBER playlistId CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString nameText MEMBER nameText CONSTANT)
    Q_PROPERTY(bool nameRightToLeft MEMBER nameRightToLeft CONSTANT)
    Q_PROPERTY(QString host MEMBER host CONSTANT)
    Q_PROPERTY(QString kindLabel MEMBER kindLabel CONSTANT)
    Q_PROPERTY(QString kindIcon MEMBER kindIcon CONSTANT)
    Q_PROPERTY(bool active MEMBER active CONSTANT)
    Q_PROPERTY(QString activeLabel MEMBER activeLabel CONSTANT)
    Q_PROPERTY(QString problemLabel MEMBER problemLabel CONSTANT)
    Q_PROPERTY(QString problemIcon MEMBER problemIcon CONSTANT)
    Q_PROPERTY(bool syncing MEMBER syncing CONSTANT)
    Q_PROPERTY(QString lineText MEMBER lineText CONSTANT)
    Q_PROPERTY(QString percentText MEMBER percentText CONSTANT)
    Q_PROPERTY(double fraction MEMBER fraction CONSTANT)
    Q_PROPERTY(QString failureText MEMBER failureText CONSTANT)
    Q_PROPERTY(QStringList noticeNames MEMBER noticeNames CONSTANT)

public:
    bool notice = false;
    // The row's element key: playlistCardKey, or "playlists-notice-<id>".
    QString key;
    qint64 playlistId = 0;
    QString name;
    // The name led by the mark of its own direction (plain text).
    QString nameText;
    bool nameRightToLeft = false;
    // In a left-to-right isolate; empty for none.
    QString host;
    QString kindLabel;
    QString kindIcon;
    bool active = false;
    QString activeLabel;
    // "Login refused" or "Account expired"; empty for neither.
    QString problemLabel;
    QString problemIcon;
    bool syncing = false;
    // "Not downloaded yet", "Updated …" or "Syncing…".
    QString lineText;
    // "NN%" in a left-to-right isolate; empty without a percentage.
    QString percentText;
    // The bar's fraction, 0..1; -1 without a percentage.
    double fraction = -1;
    // "Last refresh failed: …" under the line while no sync runs, from a
    // failed sync until one succeeds; empty otherwise.
    QString failureText;
    QStringList noticeNames;
    qint64 noticeSequence = 0;

    bool operator==(const PlaylistCardView &) const = default;
};

// Everything a card is made of.
struct PlaylistCardInputs {
    Playlist playlist;
    bool active = false;
    std::optional<SyncProgress> progress;
    std::optional<LiveSectionFacts> live;
    // The last failed sync, none once a later one succeeded.
    std::optional<SyncProgress> failure;
    bool operator==(const PlaylistCardInputs &) const = default;
};

// The card of one playlist at `now` (its relative time and expiry).
PlaylistCardView playlistCardFor(const PlaylistCardInputs &inputs, UtcMicros now, const AppLocalizations &l10n);
// The notice row above a playlist's card.
PlaylistCardView playlistNoticeRowFor(qint64 playlistId, const QStringList &names, qint64 sequence);

} // namespace torvel
