/*
 * Carries a playlist draft through copying its file, checking it and saving it, and turns each way
 * this ends into one outcome. The StagedM3u shared between the steps records who is responsible
 * for the copied file: its flags decide whether the clean-up deletes it. takeInPlaylist() drives
 * the order, using stageM3uUpload(), probePlaylistDraft() and saveStagedPlaylist(). `saving` must
 * be set before the save's first wait and ended through endSave(), as release() leaves the copy
 * alone while it is set.
 */
#include "sources/playlist_intake.h"

#include "frame/file_replace.h"
#include "frame/state_error.h"

namespace torvel {

void StagedM3u::discard()
{
    // A saved copy is the playlist's own file by now. Resetting the path makes a second call do
    // nothing.
    if (path && !saved) {
        discardStoredM3u(path, folder);
        path.reset();
    }
}

void StagedM3u::endSave()
{
    // Cleared even when the copy is kept, so that a later release() is free to delete it once
    // `kept` is dropped.
    saving = false;
    if (!kept)
        discard();
}

void StagedM3u::release()
{
    // A running save may have this path in its draft; deleting the file now would leave the saved
    // playlist without it. That save's endSave() does the clean-up instead.
    if (!kept && !saving)
        discard();
}

QCoro::Task<QString> stageM3uUpload(std::function<QCoro::Task<QString>()> supportFolder, M3uUpload upload, QString name,
                                    std::shared_ptr<StagedM3u> staged)
{
    QCoro::Task<QString> asking = supportFolder();
    const QString folder = co_await asking;
    QCoro::Task<QString> storing = storeM3uUpload(std::move(upload), folder, std::move(name));
    const QString path = co_await storing;
    // Filled in only after the copy has succeeded: a throw above leaves `staged` as it was.
    // `saved` is reset because the same object may have served an earlier save.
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
    // Each kind returns above; this answers only a value outside the enumeration.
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
        // The mark must go before the exception leaves, or later release() calls would keep the
        // copy for a save that no longer runs.
        staged->endSave();
        throw;
    }
    // Any other outcome skips this block with `path` still set, so endSave() below deletes the
    // copy unless it is kept.
    if (result->outcome == SavePlaylistResult::Case::saved) {
        if (replacement) {
            std::optional<QString> failed;
            try {
                renameSynced(replacement->from, replacement->onto);
            } catch (const FileReplaceError &e) {
                failed = QString::fromStdString(e.what());
            }
            if (failed) {
                // The copy goes even when `kept` is set, since the save has already gone through.
                // With the path reset, endSave() finds nothing more to delete and only clears
                // `saving`.
                discardStoredM3u(replacement->from, staged->folder);
                staged->path.reset();
                staged->endSave();
                throw StagedM3uNotReplaced(failed->toStdString());
            }
        }
        // Both lines take the file out of the clean-up's reach before endSave() runs; without them
        // it would delete the file the playlist was just saved with.
        staged->saved = true;
        staged->path.reset();
    }
    staged->endSave();
    co_return *result;
}

namespace {

// Where an edited playlist's new copy goes (EditedM3uFile).
QString editedFileTarget(const EditedM3uFile &edited, const QString &support)
{
    // A file outside the playlists folder, perhaps the user's own original, is not overwritten;
    // the new copy gets a name inside the folder instead.
    return !edited.file.isEmpty() && isStoredM3uPath(edited.file, support)
               ? edited.file
               : storedM3uFolder(support) + u'/' + edited.name + QStringLiteral(".m3u");
}

// The text of the exception being handled; empty for one of no known type.
QString failureWhy()
{
    // The bare throw raises the current exception again to learn its type. Call this only from
    // inside a catch block: with no exception in flight, it ends the program.
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace

// Runs the numbered steps below. Up to the save, every early end goes through endBefore(); from
// the moment `saving` is set, endSave() has to clean up instead, because release() would then do
// nothing.
QCoro::Task<PlaylistIntakeOutcome> takeInPlaylist(PlaylistIntakeSteps steps, PlaylistIntake intake,
                                                  PlaylistIntakeHooks hooks)
{
    using Kind = PlaylistIntakeOutcome::Kind;
    const std::shared_ptr<StagedM3u> staged = intake.staged ? intake.staged : std::make_shared<StagedM3u>();
    const auto wanted = [&hooks] { return !hooks.wanted || hooks.wanted(); };
    PlaylistIntakeOutcome outcome;
    // Every end before the save leaves the copy to its owner or deletes it.
    const auto endBefore = [&staged, &outcome](Kind kind, QString why = {}) {
        staged->release();
        outcome.kind = kind;
        outcome.why = std::move(why);
        return outcome;
    };
    PlaylistDraft draft = intake.draft;

    if (intake.check) {
        // 1. A sent file is checked in its copy, made once.
        const bool file = draft.kind == PlaylistKind::m3uFile;
        // A copy left from an earlier check is used again, so checking twice does not copy the
        // upload twice.
        if (file && intake.upload && !staged->path) {
            std::optional<QString> failed;
            try {
                QCoro::Task<QString> storing =
                    stageM3uUpload(steps.supportFolder, *intake.upload, intake.fileName, staged);
                co_await storing;
            } catch (...) {
                // The text may be empty, so the optional having a value, not the text, marks the
                // failure.
                failed = failureWhy();
            }
            if (failed)
                co_return endBefore(Kind::notStaged, *failed);
            if (!wanted())
                co_return endBefore(Kind::stopped);
        }

        // 2. The check.
        std::optional<QString> failed;
        try {
            // The fresh copy goes before the stored file, so an edit is checked against its new
            // content. Other kinds pass no path.
            const std::optional<QString> path =
                file ? (staged->path ? staged->path : intake.storedFile) : std::optional<QString>();
            QCoro::Task<PlaylistProbeResult> probing =
                probePlaylistDraft(steps.prober, draft, intake.password, path, intake.allowBadCert, intake.cancel);
            PlaylistProbeResult result = co_await probing;
            outcome.probe = std::move(result);
        } catch (...) {
            failed = failureWhy();
        }
        if (failed)
            co_return endBefore(Kind::checkFailed, *failed);
        if (!wanted())
            co_return endBefore(Kind::stopped);
        std::optional<PlaylistDraft> chosen;
        // Without the hook only an exact ok goes on. A rateLimited result, for example, ends as
        // notSaved, with the result still in `outcome.probe`.
        if (hooks.checked)
            chosen = hooks.checked(*outcome.probe);
        else if (outcome.probe->kind == PlaylistProbeResult::Kind::ok)
            chosen = draft;
        if (!chosen)
            co_return endBefore(Kind::notSaved);
        draft = std::move(*chosen);
    }

    // 3. The file: the copy's path, or the stored file. An edited playlist's
    // new copy is moved onto its file only once the save has succeeded.
    staged->saving = true;
    std::optional<M3uReplacement> replacement;
    if (draft.kind == PlaylistKind::m3uFile) {
        draft.m3uFilePath = staged->path ? staged->path : intake.storedFile;
        // A new playlist keeps the copy where it lies; only an edited one with an unsaved copy
        // needs the move.
        if (intake.edited && staged->path && !staged->saved) {
            std::optional<QString> support;
            QString why;
            try {
                QCoro::Task<QString> asking = steps.supportFolder();
                support = co_await asking;
            } catch (...) {
                why = failureWhy();
            }
            const bool open = wanted();
            // If both hold, stopped wins over saveFailed. endSave() rather than endBefore(), as
            // `saving` is already set.
            if (!support || !open) {
                staged->endSave();
                outcome.kind = open ? Kind::saveFailed : Kind::stopped;
                outcome.why = why;
                co_return outcome;
            }
            const QString target = editedFileTarget(*intake.edited, *support);
            replacement = M3uReplacement{.from = *staged->path, .onto = target};
            // The draft names the target while the new content still lies at `from`. If the save
            // fails, the old file has not been touched.
            draft.m3uFilePath = target;
        }
        draft.fileReplaced = replacement.has_value();
    }

    // 4. The save, after which a copy that no playlist took goes unless its
    // owner keeps it.
    try {
        // The draft and the result are captured by value, so the stored function does not depend
        // on these locals, and `outcome.probe` stays filled for the caller.
        std::function<QCoro::Task<SavePlaylistResult>()> store = [save = steps.save, draft, probe = outcome.probe] {
            return save(draft, probe);
        };
        QCoro::Task<SavePlaylistResult> saving = saveStagedPlaylist(std::move(store), staged, replacement);
        SavePlaylistResult result = co_await saving;
        // Any result other than saved is reported as a duplicate.
        outcome.kind = result.outcome == SavePlaylistResult::Case::saved ? Kind::saved : Kind::duplicate;
        outcome.save = std::move(result);
    } catch (const StateError &) {
        outcome.kind = Kind::gone;
    } catch (const StagedM3uNotReplaced &e) {
        // The save itself went through here; only the move of the file failed. This handler must
        // stand before the general one, which would report saveFailed.
        outcome.kind = Kind::fileNotReplaced;
        outcome.why = QString::fromStdString(e.what());
    } catch (...) {
        outcome.kind = Kind::saveFailed;
        outcome.why = failureWhy();
    }
    co_return outcome;
}

} // namespace torvel
