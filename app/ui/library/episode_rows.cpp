/*
 * Serves episodes, their series and the saved progress as model rows. data() answers the shared
 * roles through the episode rules and passes other roles to the subclass's ownData(). reset()
 * replaces all three values inside a model reset, while setProgress() swaps the progress map and
 * signals the affected roles, so views keep their rows and position.
 */
#include "ui/library/episode_rows.h"

namespace torvel {

EpisodeRows::EpisodeRows(QList<int> progressRoles, QObject *parent)
    : QAbstractListModel(parent), progressRoles_(std::move(progressRoles))
{
    // These two roles are worked out from the progress map, so they join the subclass's own roles
    // in the dataChanged signal of setProgress().
    progressRoles_.append({WatchedRole, FractionRole});
}

void EpisodeRows::reset(QList<Episode> episodes, std::optional<Series> series, EpisodeProgressMap progress)
{
    beginResetModel();
    episodes_ = std::move(episodes);
    series_ = std::move(series);
    progress_ = std::move(progress);
    endResetModel();
}

void EpisodeRows::setProgress(EpisodeProgressMap progress)
{
    if (progress == progress_)
        return;
    progress_ = std::move(progress);
    if (!episodes_.isEmpty())
        emit dataChanged(index(0), index(int(episodes_.size()) - 1), progressRoles_);
}

std::optional<EpisodeProgress> EpisodeRows::progressOf(const Episode &episode) const
{
    const auto it = progress_.constFind(episode->key.toString());
    return it == progress_.constEnd() ? std::nullopt : std::optional<EpisodeProgress>(*it);
}

Micros EpisodeRows::resumePositionOf(const Episode &episode) const
{
    return episodeResumePosition(progressOf(episode), episode->durationSec);
}

int EpisodeRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(episodes_.size()); }

QVariant EpisodeRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= episodes_.size())
        return {};
    const Episode &e = episodes_[index.row()];
    switch (role) {
    case KeyRole: return e->key.toString();
    case WatchedRole: return isEpisodeWatched(progressOf(e), e->durationSec);
    // -1 marks "no fraction", which a view can tell apart from the 0 to 1 range.
    case FractionRole: return episodeProgressFraction(progressOf(e), e->durationSec).value_or(-1.0);
    case ImageRole: {
        const QString image = e->image.value_or(QString()).trimmed();
        if (!image.isEmpty())
            return image;
        // A blank picture counts as missing, so the series cover stands in; without a series the
        // text is empty.
        return series_ ? (*series_)->cover.value_or(QString()).trimmed() : QString();
    }
    case PlaceholderRole: {
        const QString name = series_ ? (*series_)->name.trimmed() : QString();
        return name.isEmpty() ? episodeLabel(e->season, e->episode) : name;
    }
    default: return ownData(e, role);
    }
}

QHash<int, QByteArray> EpisodeRows::roleNames() const
{
    QHash<int, QByteArray> names = ownRoleNames();
    // Inserted last, so a shared name replaces a subclass's name for the same role number.
    names.insert({{KeyRole, "key"},
                  {WatchedRole, "watched"},
                  {FractionRole, "fraction"},
                  {ImageRole, "image"},
                  {PlaceholderRole, "placeholder"}});
    return names;
}

} // namespace torvel
