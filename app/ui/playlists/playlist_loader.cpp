#include "ui/playlists/playlist_loader.h"

#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "ui/playlists/playlists_texts.h"

namespace torvel {

PlaylistLoaderModel::PlaylistLoaderModel(qint64 playlistId, Reader read, const AppLocalizations &l10n, QObject *parent)
    : QObject(parent), id_(playlistId), read_(std::move(read)), l10n_(l10n)
{
    retry();
}

QString PlaylistLoaderModel::missingTitle() const { return catalogueText(l10n_, PlaylistsText::playlistGone); }

QString PlaylistLoaderModel::missingMessage() const { return catalogueText(l10n_, PlaylistsText::playlistGoneMessage); }

void PlaylistLoaderModel::retry()
{
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {}
    }(load());
}

QCoro::Task<void> PlaylistLoaderModel::load()
{
    const ScreenScope::Token alive = scope_.token();
    const unsigned long long generation = scope_.start();
    state_ = LoadState::loading;
    emit changed();
    std::optional<Playlist> playlist;
    bool failed = false;
    try {
        playlist = co_await read_(id_);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Playlist ") + QString::number(id_) + QStringLiteral(" could not be read: ") +
                QString::fromUtf8(e.what()));
        failed = true;
    }
    if (!alive.alive() || !scope_.isCurrent(generation))
        co_return;
    playlist_ = std::move(playlist);
    state_ = failed ? LoadState::failed : playlist_ ? LoadState::ready : LoadState::missing;
    emit changed();
}

} // namespace torvel
