#pragma once
// Loads one playlist by id for the page that edits it: loading (also while a
// failed read is tried again), the playlist, gone, or a failed read with a
// retry. The playlist is read once; one removed while its page is open keeps
// the page as it is.

#include "frame/async/screen_scope.h"
#include "sources/playlist.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace torvel {

class AppLocalizations;

class PlaylistLoaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the edit page")
    Q_PROPERTY(LoadState state READ state NOTIFY changed)
    Q_PROPERTY(QString missingTitle READ missingTitle CONSTANT)
    Q_PROPERTY(QString missingMessage READ missingMessage CONSTANT)
public:
    enum class LoadState { loading, ready, missing, failed };
    Q_ENUM(LoadState)

    using Reader = std::function<QCoro::Task<std::optional<Playlist>>(qint64 id)>;

    // Starts the read at once.
    PlaylistLoaderModel(qint64 playlistId, Reader read, const AppLocalizations &l10n, QObject *parent = nullptr);

    qint64 playlistId() const { return id_; }
    LoadState state() const { return state_; }
    const std::optional<Playlist> &playlist() const { return playlist_; }
    QString missingTitle() const;
    QString missingMessage() const;

    // Reads again after a failure (the old read's late answer is dropped).
    Q_INVOKABLE void retry();
    // The running read, for tests and callers that wait for it.
    QCoro::Task<void> load();

signals:
    void changed();

private:
    qint64 id_;
    Reader read_;
    const AppLocalizations &l10n_;
    ScreenScope scope_;
    LoadState state_ = LoadState::loading;
    std::optional<Playlist> playlist_;
};

} // namespace torvel
