#include "sources/playlist_intake.h"

#include "frame/file_replace.h"

namespace torvel {

void StagedM3u::discard()
{
    if (path && !saved) {
        discardStoredM3u(path, folder);
        path.reset();
    }
}

void StagedM3u::endSave()
{
    saving = false;
    if (!kept)
        discard();
}

QCoro::Task<QString> stageM3uUpload(std::function<QCoro::Task<QString>()> supportFolder, M3uUpload upload, QString name,
                                    std::shared_ptr<StagedM3u> staged)
{
    QCoro::Task<QString> asking = supportFolder();
    const QString folder = co_await asking;
    QCoro::Task<QString> storing = storeM3uUpload(std::move(upload), folder, std::move(name));
    const QString path = co_await storing;
    staged->path = path;
    staged->folder = folder;
    staged->saved = false;
    co_return path;
}

QCoro::Task<PlaylistProbeResult> probePlaylistDraft(std::shared_ptr<PlaylistProber> prober, PlaylistDraft draft,
                                                    QString password, std::optional<QString> file, bool allowBadCert,
                                                    CancelToken token)
{
    switch (draft.kind) {
    case PlaylistKind::xtream: {
        const XtreamServer address = draft.server.value_or(XtreamServer{});
        QCoro::Task<PlaylistProbeResult> probe =
            prober->probeXtreamLogin(address.baseUrl, address.httpsBaseUrl, draft.username.value_or(QString()),
                                     password, draft.userAgent, allowBadCert, token);
        co_return co_await probe;
    }
    case PlaylistKind::m3uUrl: {
        QCoro::Task<PlaylistProbeResult> probe =
            prober->probeM3uUrl(draft.m3uUrl.value_or(QString()), allowBadCert, draft.userAgent, token);
        co_return co_await probe;
    }
    case PlaylistKind::m3uFile: {
        if (!file)
            co_return PlaylistProbeResult::of(PlaylistProbeResult::Kind::fileMissing);
        QCoro::Task<PlaylistProbeResult> probe = prober->probeM3uFile(*file, token);
        co_return co_await probe;
    }
    }
    co_return PlaylistProbeResult::of(PlaylistProbeResult::Kind::cancelled);
}

QCoro::Task<SavePlaylistResult> saveStagedPlaylist(std::function<QCoro::Task<SavePlaylistResult>()> save,
                                                   std::shared_ptr<StagedM3u> staged,
                                                   std::optional<M3uReplacement> replacement)
{
    staged->saving = true;
    std::optional<SavePlaylistResult> result;
    try {
        QCoro::Task<SavePlaylistResult> saving = save();
        SavePlaylistResult answer = co_await saving;
        result.emplace(std::move(answer));
    } catch (...) {
        staged->endSave();
        throw;
    }
    if (result->outcome == SavePlaylistResult::Case::saved) {
        if (replacement) {
            std::optional<QString> failed;
            try {
                renameSynced(replacement->from, replacement->onto);
            } catch (const FileReplaceError &e) {
                failed = QString::fromStdString(e.what());
            }
            if (failed) {
                discardStoredM3u(replacement->from, staged->folder);
                staged->path.reset();
                staged->endSave();
                throw StagedM3uNotReplaced(failed->toStdString());
            }
        }
        staged->saved = true;
        staged->path.reset();
    }
    staged->endSave();
    co_return *result;
}

} // namespace torvel
