#pragma once
// The base of the lists that show episodes one row each (the series page's
// cards, the player's episodes panel): the episodes, their series and the
// series' progress, the roles every such list has (key, watched mark,
// progress, picture, placeholder) and the marks that follow a progress
// change in place.

#include "data/catalog_values.h"
#include "ui/library/episode_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class EpisodeRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // The roles of every list; a list's own come from FirstOwnRole on.
    enum SharedRole {
        KeyRole = Qt::UserRole + 1,
        WatchedRole,
        FractionRole,
        ImageRole,
        PlaceholderRole,
        FirstOwnRole,
    };

    // `progressRoles`: the list's own roles that change with the progress
    // too.
    explicit EpisodeRows(QList<int> progressRoles = {}, QObject *parent = nullptr);

    // A new list: the rows are made again.
    void reset(QList<Episode> episodes, std::optional<Series> series, EpisodeProgressMap progress);
    // Only the marks change: the rows stay.
    void setProgress(EpisodeProgressMap progress);
    const QList<Episode> &episodes() const { return episodes_; }
    const std::optional<Series> &series() const { return series_; }
    const EpisodeProgressMap &progress() const { return progress_; }
    // The saved progress of `episode`; none without any.
    std::optional<EpisodeProgress> progressOf(const Episode &episode) const;
    // Where `episode` starts again from its saved progress.
    Micros resumePositionOf(const Episode &episode) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // A list's own roles.
    virtual QVariant ownData(const Episode &episode, int role) const = 0;
    virtual QHash<int, QByteArray> ownRoleNames() const = 0;

private:
    QList<int> progressRoles_;
    QList<Episode> episodes_;
    std::optional<Series> series_;
    EpisodeProgressMap progress_;
};

} // namespace torvel
