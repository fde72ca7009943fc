/*
 * Turns the playlists into rows for a QML list and keeps that list up to date. The state, the
 * playlists and the language arrive separately, and each change goes through rebuild(), which
 * makes the rows afresh and compares them with the shown ones to choose between a reset and single
 * row updates. Rows exist only when the state is ready and a language has been set. Each row
 * carries its own location, which open() hands to the router.
 */
#include "ui/playlists/playlist_options_rows.h"

#include "frame/l10n/l10n.h"
#include "ui/kit/theme_rules.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"

namespace torvel {

namespace {

struct KindLook {
    const char *icon;
    PlaylistsText label;
};

// The switch has no default, so a compiler that warns about unhandled enum values points at a
// newly added kind. The last return covers values outside the enum, which look like an M3U
// address.
KindLook kindLook(PlaylistKind kind)
{
    switch (kind) {
    case PlaylistKind::xtream: return {"cloud", PlaylistsText::modeXtream};
    case PlaylistKind::m3uUrl: return {"link", PlaylistsText::modeM3uUrl};
    case PlaylistKind::m3uFile: return {"file", PlaylistsText::modeM3uFile};
    }
    return {"link", PlaylistsText::modeM3uUrl};
}

} // namespace

std::vector<PlaylistOptionRow> playlistOptionRows(const QList<Playlist> &playlists, const AppLocalizations &l10n)
{
    std::vector<PlaylistOptionRow> rows;
    // An empty list still gives one row, the invitation to add a playlist. Its key can't clash
    // with a playlist's, since those are ids written as digits.
    if (playlists.isEmpty()) {
        rows.push_back({QStringLiteral("add-first"), QStringLiteral("playlistAdd"), brand::green,
                        catalogueText(l10n, PlaylistsText::optionsAddFirst), std::nullopt,
                        catalogueText(l10n, PlaylistsText::optionsAddFirstSubtitle), false,
                        QStringLiteral("/playlists/add")});
        return rows;
    }
    rows.reserve(size_t(playlists.size()));
    for (const Playlist &p : playlists) {
        const KindLook look = kindLook(p.kind);
        // The fields are filled by position, so their order must follow the struct. The name is
        // the user's own text, so its direction is taken from the name itself and not from the
        // language.
        rows.push_back({QString::number(p.id), QString::fromLatin1(look.icon), brand::violet, p.name,
                        textDirectionOf(p.name), catalogueText(l10n, look.label), p.isActive,
                        playlistEditLocation(p.id)});
    }
    return rows;
}

PlaylistOptionsRows::PlaylistOptionsRows(QObject *parent) : QAbstractListModel(parent) {}

void PlaylistOptionsRows::setPlaylists(State state, const QList<Playlist> &playlists)
{
    const bool stateChange = state != state_;
    state_ = state;
    // Outside the ready state the old playlists are dropped, so the list empties and a later
    // language change can't bring them back.
    playlists_ = state == State::ready ? playlists : QList<Playlist>{};
    rebuild();
    // Sent after the rebuild, so a listener that reacts to the state finds the matching rows.
    if (stateChange)
        emit stateChanged();
}

void PlaylistOptionsRows::setLanguage(const AppLocalizations &l10n)
{
    // Compares addresses, not contents. The model keeps the pointer, so the texts must outlive it.
    if (l10n_ == &l10n)
        return;
    l10n_ = &l10n;
    rebuild();
    emit textsChanged();
}

QString PlaylistOptionsRows::activeLabel() const
{
    return l10n_ ? catalogueText(*l10n_, PlaylistsText::optionsActive) : QString();
}

void PlaylistOptionsRows::rebuild()
{
    std::vector<PlaylistOptionRow> next;
    if (state_ == State::ready && l10n_)
        next = playlistOptionRows(playlists_, *l10n_);
    // Same keys in the same order: the rows change in place and keep the
    // focus; anything else is a new list.
    const bool sameKeys =
        next.size() == rows_.size() && std::equal(next.begin(), next.end(), rows_.begin(),
                                                  [](const auto &a, const auto &b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < next.size(); ++i) {
        if (next[i] == rows_[i])
            continue;
        rows_[i] = std::move(next[i]);
        // With no roles named, the view re-reads all of them for this row.
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// A flat list: a valid parent is a row, and rows have no children.
int PlaylistOptionsRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant PlaylistOptionsRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const PlaylistOptionRow &r = rows_[size_t(index.row())];
    switch (role) {
    case keyRole: return r.key;
    case iconRole: return r.icon;
    case accentRole: return r.accent;
    case titleRole: return r.title;
    // Without a direction the value is invalid, which QML sees as undefined.
    case titleDirectionRole: return r.titleDirection ? QVariant(int(*r.titleDirection)) : QVariant();
    case subtitleRole: return r.subtitle;
    case activeRole: return r.active;
    default: return {};
    }
}

// These names are what delegates bind to, so renaming one breaks the QML that uses it. The
// location has no role, as open() reads it from the row.
QHash<int, QByteArray> PlaylistOptionsRows::roleNames() const
{
    return {{keyRole, "rowKey"},
            {iconRole, "rowIcon"},
            {accentRole, "rowAccent"},
            {titleRole, "rowTitle"},
            {titleDirectionRole, "rowTitleDirection"},
            {subtitleRole, "rowSubtitle"},
            {activeRole, "rowActive"}};
}

void PlaylistOptionsRows::open(int row)
{
    // The index comes from the view, so one outside the current rows is ignored. The router is
    // held weakly, and if it is gone nothing opens.
    if (row < 0 || row >= int(rows_.size()))
        return;
    if (auto router = router_.lock())
        router->pushLocation(rows_[size_t(row)].location);
}

void PlaylistOptionsRows::retry()
{
    if (retry_)
        retry_();
}

} // namespace torvel
