#pragma once
// The rows of the settings home's "Playlist options" section: one link per
// playlist, in the playlists tab's order, to its edit page (the kind's icon
// and label, the name in its own direction, "Active" on the active one), or
// one link to add the first playlist; the watch's state decides between
// rows, the skeleton and the error. The settings home hands it its watch.

#include "sources/playlist.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace torvel {

class AppRouter;
class L10nTexts;

struct PlaylistOptionRow {
    QString key;
    QString icon;
    QColor accent;
    QString title;
    // Qt::LeftToRight or Qt::RightToLeft for a name, unset for our own text.
    std::optional<Qt::LayoutDirection> titleDirection;
    QString subtitle;
    bool active = false;
    QString location;
    bool operator==(const PlaylistOptionRow &) const = default;
};

// The rows for a ready list, in the language of `l10n`.
std::vector<PlaylistOptionRow> playlistOptionRows(const QList<Playlist> &playlists, const AppLocalizations &l10n);

class PlaylistOptionsRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed over by the settings home")
    // Which of the rows, the skeleton and the error shows.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString activeLabel READ activeLabel NOTIFY textsChanged)

public:
    enum class State { loading, ready, failed };
    enum Role {
        keyRole = Qt::UserRole + 1,
        iconRole,
        accentRole,
        titleRole,
        titleDirectionRole,
        subtitleRole,
        activeRole
    };

    explicit PlaylistOptionsRows(QObject *parent = nullptr);

    // The watch's state and list; the rows change in place where they can.
    void setPlaylists(State state, const QList<Playlist> &playlists);
    // Texts in the language of `l10n` (the settings home follows the window's).
    void setLanguage(const AppLocalizations &l10n);
    void setRouter(std::weak_ptr<AppRouter> router) { router_ = std::move(router); }
    void setRetry(std::function<void()> retry) { retry_ = std::move(retry); }

    State state() const { return state_; }
    bool loading() const { return state_ == State::loading; }
    bool ready() const { return state_ == State::ready; }
    bool failed() const { return state_ == State::failed; }
    QString activeLabel() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Pushes the row's location.
    Q_INVOKABLE void open(int row);
    // Drops the watch and watches again.
    Q_INVOKABLE void retry();

signals:
    void stateChanged();
    void textsChanged();

private:
    void rebuild();

    State state_ = State::loading;
    QList<Playlist> playlists_;
    const AppLocalizations *l10n_ = nullptr;
    std::vector<PlaylistOptionRow> rows_;
    std::weak_ptr<AppRouter> router_;
    std::function<void()> retry_;
};

} // namespace torvel
