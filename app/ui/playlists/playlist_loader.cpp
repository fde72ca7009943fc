/*
 * Reads one playlist in a coroutine and turns the outcome into a state for the page. The
 * constructor and retry() both start load(), which announces loading, awaits the reader and
 * publishes the result. Each load takes a new generation from the scope, and only the latest one
 * may write to the model.
 */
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
    // The task starts at once, so the state is already loading when retry() returns. The lambda
    // captures nothing, as its closure is gone before the coroutine ends.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {}
    }(load());
}

namespace playlist_loader_flows {

// The playlist, or none when it is gone; a read that failed answers failed.
struct ReadAnswer {
    std::optional<Playlist> playlist;
    bool failed = false;
};

QCoro::Task<ReadAnswer> readPlaylistFlow(PlaylistLoaderModel::Reader read, qint64 id)
{
    ReadAnswer answer;
    try {
        // The reader is called inside the try, so an exception thrown by the call itself is
        // handled like one from the awaited read.
        QCoro::Task<std::optional<Playlist>> reading = read(id);
        answer.playlist = co_await reading;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Playlist ") + QString::number(id) + QStringLiteral(" could not be read: ") +
                QString::fromUtf8(e.what()));
        answer.failed = true;
    }
    co_return answer;
}

} // namespace playlist_loader_flows

QCoro::Task<void> PlaylistLoaderModel::load()
{
    const ScreenScope::Token alive = scope_.token();
    const unsigned long long generation = scope_.start();
    state_ = LoadState::loading;
    emit changed();
    // The flow gets copies of the reader and the id, so it does not touch the model, which may be
    // destroyed meanwhile.
    QCoro::Task<playlist_loader_flows::ReadAnswer> reading = playlist_loader_flows::readPlaylistFlow(read_, id_);
    const playlist_loader_flows::ReadAnswer answer = co_await reading;
    // The token is tested first because scope_ is a member and must not be touched once the model
    // is gone. If retry() starts load 2 while load 1 waits, load 1's late answer is dropped here.
    if (!alive.alive() || !scope_.isCurrent(generation))
        co_return;
    playlist_ = answer.playlist;
    // Failure is tested before the playlist: a failed read also has no playlist and would
    // otherwise show as missing.
    state_ = answer.failed ? LoadState::failed : playlist_ ? LoadState::ready : LoadState::missing;
    emit changed();
}

} // namespace torvel
