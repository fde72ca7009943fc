// The way a playlist comes in, over a real database file, a real support
// folder and the fake provider on 127.0.0.1: the check of a draft by its
// kind, and what becomes of the staged copy of a file when the save stores
// it or fails.

#include "sources/m3u_store.h"
#include "sources/playlist_intake.h"
#include "sources/playlist_service.h"
#include "sources/playlists_dao.h"

#include "frame/state_error.h"
#include "frame/support/credential_fixture.h"
#include "support/fake_provider.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using ProbeKind = PlaylistProbeResult::Kind;

const QString kIntakeUid = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11");
const QByteArray kIntakeList = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1:9/one.ts\n";

// Takes the bytes by value: the generator runs later, and a parameter held by value lives in its
// frame, where a reference could dangle.
QCoro::AsyncGenerator<QByteArray> intakeBytes(QByteArray bytes) { co_yield bytes; }

class PlaylistIntakeTest : public test::CredentialFixture {
protected:
    test::TempDir support;
    // The sync request is a callback that does nothing, as these tests look only at rows and
    // files.
    PlaylistService service{db(), store(), [](qint64) {}};
    PlaylistsDao playlists{db()};

    // The folder comes from a task, so the code under test has to await it. The path is captured
    // in the lambda object, not in the coroutine frame, so that object must live until the task
    // has finished.
    std::function<QCoro::Task<QString>()> supportFolder()
    {
        return [dir = support.path()]() -> QCoro::Task<QString> { co_return dir; };
    }
    // Puts a real copy into the support folder and returns the shared record that tracks it. With
    // kept set, the copy has an owner who wants it to outlive a failed save. The name becomes the
    // file name without its extension.
    std::shared_ptr<StagedM3u> stage(bool kept, const QString &name = kIntakeUid)
    {
        auto staged = std::make_shared<StagedM3u>(StagedM3u{.kept = kept});
        M3uUpload upload;
        upload.displayName = QStringLiteral("list.m3u");
        upload.open = [] { return intakeBytes(kIntakeList); };
        const QString path = runTask(stageM3uUpload(supportFolder(), upload, name, staged));
        EXPECT_EQ(staged->path, path);
        EXPECT_TRUE(QFile::exists(path));
        return staged;
    }
    PlaylistDraft fileDraft(const StagedM3u &staged)
    {
        PlaylistDraft draft;
        draft.kind = PlaylistKind::m3uFile;
        draft.name = QStringLiteral("Sent");
        draft.m3uFilePath = staged.path;
        return draft;
    }
    // Wraps the save the way an intake does. The inner lambda holds its own copies of the draft
    // and the id, because the returned task may run after this function's arguments are gone.
    QCoro::Task<SavePlaylistResult> saveStaged(PlaylistDraft draft, std::optional<qint64> existingId,
                                               std::shared_ptr<StagedM3u> staged)
    {
        return saveStagedPlaylist(
            [this, draft, existingId] {
                return service.savePlaylist(draft, PlaylistProbeResult::of(ProbeKind::ok), existingId, kIntakeUid);
            },
            std::move(staged));
    }
};

TEST_F(PlaylistIntakeTest, EachKindIsCheckedAtItsSource)
{
    test::FakeProvider provider;
    const auto prober = std::make_shared<PlaylistProber>();
    PlaylistDraft login;
    login.kind = PlaylistKind::xtream;
    login.server = XtreamServer{provider.baseUrl(), std::nullopt, QStringLiteral("127.0.0.1"), 0};
    login.username = provider.options().username;
    // The file to check is passed apart from the draft. That allows the last case below, where the
    // draft still names a path but no copy is handed over.
    const auto probe = [&](const PlaylistDraft &draft, const QString &password, std::optional<QString> file) {
        return runTask(probePlaylistDraft(prober, draft, password, std::move(file), false, CancelToken()));
    };

    EXPECT_EQ(probe(login, provider.options().password, std::nullopt).kind, ProbeKind::ok);
    // The login is the same as before; only the provider's answer changes, so the result must come
    // from asking it.
    provider.setFault(QString(), test::FakeFault::authRejected);
    EXPECT_EQ(probe(login, provider.options().password, std::nullopt).kind, ProbeKind::loginRefused);

    const auto staged = stage(false);
    const PlaylistDraft file = fileDraft(*staged);
    EXPECT_EQ(probe(file, QString(), staged->path).kind, ProbeKind::ok);
    EXPECT_EQ(probe(file, QString(), std::nullopt).kind, ProbeKind::fileMissing) << "no copy could be made";
}

TEST_F(PlaylistIntakeTest, AFailedSaveDeletesTheCopyUnlessItsOwnerKeepsIt)
{
    struct Case {
        const char *name;
        bool kept;
    };
    for (const Case c : {Case{"nobody keeps it", false}, Case{"the form keeps it for another check", true}}) {
        SCOPED_TRACE(c.name);
        const auto staged = stage(c.kept);
        // Copied out now, since a failed save clears the path in the record when nobody keeps the
        // copy.
        const QString path = *staged->path;
        // An edited playlist that is gone: the save throws.
        EXPECT_THROW(runTask(saveStaged(fileDraft(*staged), 4242, staged)), StateError);
        EXPECT_FALSE(staged->saving);
        EXPECT_FALSE(staged->saved);
        // The file and the path in the record go together: both stay when the copy is kept, both
        // are gone when it is not.
        EXPECT_EQ(QFile::exists(path), c.kept);
        EXPECT_EQ(staged->path.has_value(), c.kept);
        EXPECT_TRUE(runTask(playlists.listPlaylists()).isEmpty());
        // A kept copy ends here, when its owner lets go. In the other case the path is already
        // empty and the call has nothing to do.
        staged->discard();
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(PlaylistIntakeTest, ASavedPlaylistTakesTheCopyAndNoDiscardTouchesIt)
{
    const auto staged = stage(false);
    // Remembered because a successful save empties the path in the record.
    const QString path = *staged->path;
    const SavePlaylistResult saved = runTask(saveStaged(fileDraft(*staged), std::nullopt, staged));
    ASSERT_EQ(saved.outcome, SavePlaylistResult::Case::saved);
    EXPECT_TRUE(staged->saved);
    // Ownership has passed to the stored playlist. With no path left, the discard that follows
    // cannot delete a file the row points to.
    EXPECT_FALSE(staged->path);
    staged->discard();
    EXPECT_TRUE(QFile::exists(path));
    const std::optional<Playlist> stored = runTask(playlists.getPlaylist(saved.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m3uFilePath, path);
}

TEST_F(PlaylistIntakeTest, AReplacementThatCannotBeMovedIsDeletedAndTheSaveSaysSo)
{
    // The copy is marked as kept and has the ".new" name of a replacement, next to the file it
    // should take over from. Being kept does not spare it when the move fails.
    const auto staged = stage(true, kIntakeUid + QStringLiteral(".new"));
    const QString from = *staged->path;
    // The old file's place is a folder: the copy cannot be moved onto it.
    const QString onto = storedM3uFolder(support.path()) + u'/' + kIntakeUid + QStringLiteral(".m3u");
    // The inner folder makes the target a folder that is not empty, so it can neither be
    // overwritten by a file nor removed as an empty folder.
    ASSERT_TRUE(QDir().mkpath(onto + QStringLiteral("/inside")));
    PlaylistDraft draft = fileDraft(*staged);
    // The row has to name the place where the file ends up, not the temporary name it is moved
    // from.
    draft.m3uFilePath = onto;
    EXPECT_THROW(
        runTask(saveStagedPlaylist([&] { return service.savePlaylist(draft, std::nullopt, std::nullopt, kIntakeUid); },
                                   staged, M3uReplacement{.from = from, .onto = onto})),
        StagedM3uNotReplaced);
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_FALSE(staged->path);
    EXPECT_FALSE(staged->saving);
}

// The whole intake of a sent file: it is copied in, checked and saved, and
// however the intake ends the copy belongs to the saved playlist, stays with
// the owner who keeps it for another check, or is deleted.
TEST_F(PlaylistIntakeTest, TheIntakeLeavesNoCopyThatNobodyTookOrKeeps)
{
    using Kind = PlaylistIntakeOutcome::Kind;
    // One intake each: the bytes sent, whether an owner keeps the copy, whether the result is
    // still wanted, and then the expected outcome and whether the file remains.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool kept;
        bool wanted;
        Kind kind;
        bool fileStays;
    };
    const Case cases[] = {
        {"not a playlist", "nothing", false, true, Kind::notSaved, false},
        {"not a playlist, kept for another check", "nothing", true, true, Kind::notSaved, true},
        {"no longer wanted once copied", kIntakeList, false, false, Kind::stopped, false},
        {"checked and saved", kIntakeList, false, true, Kind::saved, true}, // last: the others store nothing
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the last digit, so each case has its own uid of unchanged length and its own
        // file: the first ends in 11, the second in 12.
        const QString uid = kIntakeUid.chopped(1) + QString::number(++n);
        // Starts without a path; the intake fills it in once the copy is made.
        const auto staged = std::make_shared<StagedM3u>(StagedM3u{.kept = c.kept});
        M3uUpload upload;
        upload.displayName = QStringLiteral("list.m3u");
        upload.open = [bytes = c.bytes] { return intakeBytes(bytes); };
        PlaylistDraft draft;
        draft.kind = PlaylistKind::m3uFile;
        draft.name = QStringLiteral("Sent");
        PlaylistIntakeSteps steps{.prober = std::make_shared<PlaylistProber>(),
                                  .supportFolder = supportFolder(),
                                  .save = [this, uid](PlaylistDraft d, std::optional<PlaylistProbeResult> checked) {
                                      // The row gets the same uid that names the file, so the
                                      // playlist and its copy belong together.
                                      return service.savePlaylist(std::move(d), std::move(checked), std::nullopt, uid);
                                  }};
        // The draft goes in without a file path. The stored row below has one, so the intake must
        // add it before saving.
        PlaylistIntake intake{.draft = draft, .upload = upload, .fileName = uid, .staged = staged};
        const bool wanted = c.wanted;
        const PlaylistIntakeOutcome outcome =
            runTask(takeInPlaylist(std::move(steps), std::move(intake), {.wanted = [wanted] { return wanted; }}));
        EXPECT_EQ(outcome.kind, c.kind);
        // A caller who has lost interest stops the intake between the copy and the check, so there
        // is no probe result.
        EXPECT_EQ(outcome.probe.has_value(), c.wanted) << "checked only while wanted";
        const QString path = storedM3uFolder(support.path()) + u'/' + uid + QStringLiteral(".m3u");
        EXPECT_EQ(QFile::exists(path), c.fileStays);
        EXPECT_FALSE(staged->saving);
        if (c.kind == Kind::saved) {
            const std::optional<Playlist> stored = runTask(playlists.getPlaylist(outcome.save.id));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->m3uFilePath, path);
            EXPECT_FALSE(staged->path) << "the playlist took it";
        } else {
            EXPECT_TRUE(runTask(playlists.listPlaylists()).isEmpty());
            // When nothing was saved, the record still names the copy exactly when the file was
            // left for its owner.
            EXPECT_EQ(staged->path.has_value(), c.fileStays);
        }
    }
}

} // namespace
} // namespace torvel
