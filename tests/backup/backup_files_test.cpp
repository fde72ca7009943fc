// Reading, picking, saving and sharing backup files: the capped reader over
// streams, and the folder's operations over real files in a temporary folder
// with fake platform dialogs.

#include "backup/backup_result.h"
#include "backup/saved_backups.h"
#include "lan/lan_request.h"
#include "sources/m3u_store.h"

#include "frame/support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace torvel;
using namespace torvel::test;

namespace {

// Blocks of the given sizes; counts how many were handed out and throws
// after `failAfter` blocks when set.
struct CountedBlocks {
    // Raised just before a block is yielded, so it tells how far a reader pulled the stream.
    int handedOut = 0;
};

// A coroutine, so its arguments are taken by value and live in its own frame, however long the
// caller's last. With the default failAfter of -1 the running index never matches and no error is
// thrown.
BackupByteStream countedStream(std::shared_ptr<CountedBlocks> counter, QList<qsizetype> sizes, int failAfter = -1)
{
    int i = 0;
    for (qsizetype size : sizes) {
        // The error comes before the block is counted. With sizes {10, 10} and failAfter 1, the
        // first block is handed out, the second pull throws, and handedOut stays at 1.
        if (i++ == failAfter)
            throw std::runtime_error("read error");
        ++counter->handedOut;
        co_yield QByteArray(size, 'b');
    }
}

// Returns void because the ASSERT macros need that. An existing file is replaced, and the new
// content is on disk once f is closed at the end.
void writeBackupTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of stopping the test.
QByteArray readBackupTestFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picker that answers the queued files in turn (none when empty) or
// throws when told to.
class QueuedBackupPicker final : public BackupFilePicker {
public:
    std::deque<std::optional<PickedBackupFile>> answers;
    // Stays set until it is cleared, and it takes effect before the queue is touched.
    bool raise = false;
    int shown = 0;
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        ++shown;
        if (raise)
            throw std::runtime_error("no picker");
        std::optional<PickedBackupFile> answer;
        // An empty queue leaves the answer unset, which stands for a picker closed without a
        // choice.
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        co_return answer;
    }
};

// A save dialog that answers a chosen location (none: closed) and may write
// bytes there itself first.
class ScriptedSaveDialog final : public BackupSaveDialog {
public:
    std::optional<QUrl> answer;
    std::optional<QByteArray> writesItself;
    // The last request, recorded before the answer is given, so it can be inspected even when the
    // dialog was cancelled.
    std::optional<BackupSaveRequest> seen;
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest request) override
    {
        seen = request;
        const std::optional<QUrl> chosen = answer;
        // Bytes are written first and the location is returned afterwards, in the order of a
        // platform dialog that saves the file itself. Locations that are not local files are left
        // alone.
        if (chosen && writesItself && chosen->isLocalFile())
            writeBackupTestFile(chosen->toLocalFile(), *writesItself);
        co_return chosen;
    }
};

// Keeps the last file and subject it was given, or throws in place of sharing.
class RecordingShareSheet final : public BackupShareSheet {
public:
    bool raise = false;
    std::optional<SharedBackupFile> file;
    QString subject;
    QCoro::Task<void> share(SharedBackupFile shared, QString subjectText) override
    {
        if (raise)
            throw std::runtime_error("cannot share");
        file = std::move(shared);
        subject = std::move(subjectText);
        co_return;
    }
};

// Carries neither held bytes nor a stream, so the folder has to open the path. The file need not
// exist, because the name is taken from the path text.
PickedBackupFile pickedLocal(const QString &path)
{
    return PickedBackupFile{QFileInfo(path).fileName(), QUrl::fromLocalFile(path), std::nullopt, {}};
}

// The fakes and counters are held by shared pointers, so a folder built here and the test look at
// the same objects, and a test can change an answer after the folder exists. The two temporary
// folders keep the app's own storage apart from the user's documents.
struct BackupFilesFixture {
    TempDir support;
    TempDir documents;
    std::shared_ptr<QueuedBackupPicker> picker = std::make_shared<QueuedBackupPicker>();
    std::shared_ptr<ScriptedSaveDialog> dialog = std::make_shared<ScriptedSaveDialog>();
    std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
    std::shared_ptr<int> opened = std::make_shared<int>(0);
    std::shared_ptr<int> written = std::make_shared<int>(0);

    // Each call builds a new folder object over the same directories and fakes. Without the sheet
    // the platform's shareSheet pointer stays null.
    SavedBackupsFolder folder(bool withSheet = true) const
    {
        BackupFilePlatform platform;
        platform.picker = picker;
        platform.saveDialog = dialog;
        if (withSheet)
            platform.shareSheet = sheet;
        const QString docs = documents.path();
        platform.documentsFolder = [docs] { return std::optional<QString>(docs); };
        auto openedCount = opened;
        // Counts and then opens the real file, so a test can tell a file refused beforehand from
        // one that was opened.
        platform.openFile = [openedCount](QString path) {
            ++*openedCount;
            return fileByteStream(std::move(path));
        };
        auto writtenCount = written;
        return SavedBackupsFolder(
            support.path(),
            [writtenCount](const QString &path, const QByteArray &bytes) {
                // Counted before the write, so an attempt that throws is included.
                ++*writtenCount;
                writeFileAtomically(path, bytes);
            },
            std::move(platform));
    }
};

TEST(BackupFiles, TheReaderStopsAtTheLimitWithinTheBlockThatPassesIt)
{
    struct Case {
        const char *name;
        QList<qsizetype> sizes;
        int failAfter;
        BackupReadStatus status;
        qsizetype bytes;
        int handedOut;
    };
    // Two halves have to add up to the limit exactly, which relies on the limit being an even
    // number.
    const qsizetype half = kBackupReadLimit / 2;
    // In the third case the first two blocks come to the limit plus one byte, so the reader stops
    // there and the block of 10 is never pulled. Neither tooLarge nor failed returns partial
    // content: the 10 bytes read before the error are dropped too.
    const Case cases[] = {
        {"empty", {}, -1, BackupReadStatus::ok, 0, 0},
        {"exactly the limit", {half, half}, -1, BackupReadStatus::ok, kBackupReadLimit, 2},
        {"one byte over in the middle block", {half, half + 1, 10}, -1, BackupReadStatus::tooLarge, 0, 2},
        {"a read error", {10, 10}, 1, BackupReadStatus::failed, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto counter = std::make_shared<CountedBlocks>();
        const BackupReadResult r =
            runTask(readBackupStream(QStringLiteral("b.json"), countedStream(counter, c.sizes, c.failAfter)));
        EXPECT_EQ(r.name, QStringLiteral("b.json"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes.size(), c.bytes);
        EXPECT_EQ(counter->handedOut, c.handedOut); // nothing pulled after the block that passed the limit
    }
}

TEST(BackupFiles, PickingReadsLocalFilesUpToTheLimitAndRefusesLongerOnesByLength)
{
    BackupFilesFixture f;
    const SavedBackupsFolder folder = f.folder();
    EXPECT_EQ(runTask(folder.pickAndRead()), std::nullopt); // closed without a choice

    // Exactly the limit is still accepted. The file is opened once, and that count is the baseline
    // for the refusal below.
    const QString atLimit = f.documents.file(QStringLiteral("at-limit.json"));
    writeBackupTestFile(atLimit, QByteArray(kBackupReadLimit, 'x'));
    f.picker->answers.push_back(pickedLocal(atLimit));
    const auto read = runTask(folder.pickAndRead());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, BackupReadStatus::ok);
    EXPECT_EQ(read->name, QStringLiteral("at-limit.json"));
    EXPECT_EQ(read->bytes.size(), kBackupReadLimit);
    EXPECT_EQ(*f.opened, 1);

    // A sparse file one byte over: refused from its length, never opened.
    const QString over = f.documents.file(QStringLiteral("over.json"));
    {
        QFile big(over);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sets the length without writing the content, so the case does not need a buffer of that
        // size.
        ASSERT_TRUE(big.resize(kBackupReadLimit + 1));
    }
    f.picker->answers.push_back(pickedLocal(over));
    const auto refused = runTask(folder.pickAndRead());
    ASSERT_TRUE(refused);
    // A file refused for its length keeps its name in the result, unlike the two failures below,
    // which come back without one.
    EXPECT_EQ(*refused, (BackupReadResult{QStringLiteral("over.json"), BackupReadStatus::tooLarge, {}}));
    EXPECT_EQ(*f.opened, 1);

    // Gone between the choice and the read; a picker that cannot open.
    f.picker->answers.push_back(pickedLocal(f.documents.file(QStringLiteral("gone.json"))));
    EXPECT_EQ(runTask(folder.pickAndRead()), (BackupReadResult{QString(), BackupReadStatus::failed, {}}));
    // The picker's exception does not reach the caller: it becomes a failed result like the one
    // for the missing file.
    f.picker->raise = true;
    EXPECT_EQ(runTask(folder.pickAndRead()), (BackupReadResult{QString(), BackupReadStatus::failed, {}}));
}

TEST(BackupFiles, PickedContentWithoutAPathIsReadFromTheHeldBytesOrItsStream)
{
    BackupFilesFixture f;
    const SavedBackupsFolder folder = f.folder();
    // Not a local file, so there is no path to open and no length to check beforehand.
    const QUrl content(QStringLiteral("content://provider/42"));
    f.picker->answers.push_back(PickedBackupFile{QStringLiteral("held.json"), content, QByteArray("{}"), {}});
    auto counter = std::make_shared<CountedBlocks>();
    f.picker->answers.push_back(PickedBackupFile{QStringLiteral("streamed.json"), content, std::nullopt, [counter] {
                                                     // The first block fills the limit and the second
                                                     // adds one byte, so the cap also holds for a stream
                                                     // whose length is not known in advance.
                                                     return countedStream(counter, {kBackupReadLimit, 1});
                                                 }});
    EXPECT_EQ(runTask(folder.pickAndRead()),
              (BackupReadResult{QStringLiteral("held.json"), BackupReadStatus::ok, QByteArray("{}")}));
    EXPECT_EQ(runTask(folder.pickAndRead()),
              (BackupReadResult{QStringLiteral("streamed.json"), BackupReadStatus::tooLarge, {}}));
    // Neither way of reading goes through openFile.
    EXPECT_EQ(*f.opened, 0);
}

// A saved entry deleted behind the screen's back is missing, not damaged:
// its name comes back, and the screen words it as moved or deleted.
TEST(BackupFiles, ASavedEntryDeletedBehindTheScreensBackIsMissingWithItsName)
{
    BackupFilesFixture f;
    const SavedBackupsFolder folder = f.folder();
    const auto path = folder.save("{\"a\":1}", QStringLiteral("kept.json"));
    ASSERT_TRUE(path);
    // The entry is listed while the file exists and used again after the file is gone, which makes
    // it the stale entry a screen could still be showing.
    const QList<SavedBackup> listed = folder.list();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(runTask(folder.readSaved(listed[0])),
              (BackupReadResult{QStringLiteral("kept.json"), BackupReadStatus::ok, QByteArray("{\"a\":1}")}));
    ASSERT_TRUE(QFile::remove(*path));
    EXPECT_EQ(runTask(folder.readSaved(listed[0])),
              (BackupReadResult{QStringLiteral("kept.json"), BackupReadStatus::missing, {}}));
    // One that is there but cannot be read has failed.
    ASSERT_TRUE(QDir().mkpath(*path));
    // There is now a directory at the saved path. Something exists there, so it is not missing,
    // but it cannot be read as a file and the result is failed.
    EXPECT_EQ(runTask(folder.readSaved(listed[0])),
              (BackupReadResult{QStringLiteral("kept.json"), BackupReadStatus::failed, {}}));
}

TEST(BackupFiles, TheSaveDialogOpensInTheBackupsFolderAndWritesUnlessTheBytesAreThere)
{
    BackupFilesFixture f;
    const SavedBackupsFolder folder = f.folder();
    const QByteArray fresh("{\"new\":22}");
    // The dialog has no answer yet, so the save is cancelled. The request it received is recorded
    // all the same and checked next.
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("torvel-backup-2025-01-31.json"), "Save")),
              (BackupSaveOutcome{BackupSaveStatus::cancelled, {}}));
    ASSERT_TRUE(f.dialog->seen);
    const QString expectedFolder = f.documents.file(QStringLiteral("Torvel Player/Backups"));
    EXPECT_EQ(f.dialog->seen->initialFolder, std::optional<QString>(expectedFolder));
    // The folder has been created even though the save was cancelled, so the dialog had a real
    // place to open in.
    EXPECT_TRUE(QFileInfo(expectedFolder).isDir());
    EXPECT_EQ(f.dialog->seen->fileName, QStringLiteral("torvel-backup-2025-01-31.json"));
    EXPECT_EQ(f.dialog->seen->title, QStringLiteral("Save"));
    EXPECT_EQ(f.dialog->seen->bytes, fresh);

    // An older backup of the same length at the chosen place is replaced.
    const QString chosen = expectedFolder + QStringLiteral("/mine.json");
    // Both contents are 10 bytes long, so comparing lengths would take the old backup for the new
    // one and leave it in place.
    writeBackupTestFile(chosen, "{\"old\":11}");
    f.dialog->answer = QUrl::fromLocalFile(chosen);
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("x.json"), "Save")),
              (BackupSaveOutcome{BackupSaveStatus::saved, chosen}));
    EXPECT_EQ(readBackupTestFile(chosen), fresh);
    EXPECT_EQ(*f.written, 1);

    // A dialog that wrote the whole file itself: not written again; one
    // that left half of it: written.
    f.dialog->writesItself = fresh;
    // The dialog has already put the right bytes there, so the counter stays at 1.
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("x.json"), "Save")).status, BackupSaveStatus::saved);
    EXPECT_EQ(*f.written, 1);
    // Leaves 4 of the 10 bytes, so the folder has to write the whole file itself and the counter
    // goes to 2.
    f.dialog->writesItself = fresh.left(4);
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("x.json"), "Save")).status, BackupSaveStatus::saved);
    EXPECT_EQ(*f.written, 2);
    EXPECT_EQ(readBackupTestFile(chosen), fresh);

    // Not a local file: saved where it is, nothing written here.
    f.dialog->writesItself.reset();
    // The bytes went to the dialog with the request, and for an address without a local path the
    // folder has nothing further to write. The address itself is returned as the location.
    f.dialog->answer = QUrl(QStringLiteral("content://docs/7"));
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("x.json"), "Save")),
              (BackupSaveOutcome{BackupSaveStatus::saved, QStringLiteral("content://docs/7")}));
    EXPECT_EQ(*f.written, 2);

    // A place that cannot be written fails.
    f.dialog->answer = QUrl::fromLocalFile(f.documents.file(QStringLiteral("Torvel Player")));
    // The chosen path is the directory created above as the parent of Backups, so a file cannot be
    // written in its place. The outcome carries no location.
    EXPECT_EQ(runTask(folder.saveWithDialog(fresh, QStringLiteral("x.json"), "Save")),
              (BackupSaveOutcome{BackupSaveStatus::failed, {}}));
}

TEST(BackupFiles, WithoutADocumentsFolderTheDialogOpensWhereThePlatformChooses)
{
    BackupFilesFixture f;
    BackupFilePlatform platform;
    platform.saveDialog = f.dialog;
    platform.documentsFolder = [] { return std::optional<QString>(); };
    const SavedBackupsFolder folder(f.support.path(), writeFileAtomically, platform);
    // The outcome is not looked at: with no answer set, the dialog cancels and nothing is written.
    // What matters is the request it received.
    runTask(folder.saveWithDialog("{}", QStringLiteral("x.json"), "Save"));
    ASSERT_TRUE(f.dialog->seen);
    // The folder passes on that there is no starting place and does not make one up.
    EXPECT_EQ(f.dialog->seen->initialFolder, std::nullopt);
}

TEST(BackupFiles, SharingHandsOneJsonFileOverAndFailsWithoutASheet)
{
    BackupFilesFixture f;
    // The temporary folder lives until the end of the full expression, so it outlasts the task
    // that runTask waits for.
    EXPECT_TRUE(runTask(f.folder().share("{}", QStringLiteral("b.json"), QStringLiteral("Backup and restore"))));
    ASSERT_TRUE(f.sheet->file);
    EXPECT_EQ(f.sheet->file->mimeType, QStringLiteral("application/json"));
    EXPECT_EQ(f.sheet->file->fileName, QStringLiteral("b.json"));
    EXPECT_EQ(f.sheet->file->bytes, QByteArray("{}"));
    EXPECT_EQ(f.sheet->subject, QStringLiteral("Backup and restore"));
    // A sheet that throws is reported as false, and the exception does not reach the caller.
    f.sheet->raise = true;
    EXPECT_FALSE(runTask(f.folder().share("{}", QStringLiteral("b.json"), QString())));
    // With no sheet attached the result is false as well. The flag set above plays no part here.
    EXPECT_FALSE(runTask(f.folder(false).share("{}", QStringLiteral("b.json"), QString())));
}

TEST(BackupFiles, WireCodesComeBackAsKindsWithTheSharedCodesLosingTheirKind)
{
    // Codes are matched exactly, including case: busy is known, BUSY is not. Unknown and empty
    // codes fall back to storage, as does an absent one.
    const std::pair<const char *, BackupError> codes[] = {
        {"unavailable", BackupError::unavailable},
        {"too_large", BackupError::tooLarge},
        {"bad_file", BackupError::invalidContent},
        {"wrong_password", BackupError::wrongPasswordOrDamaged},
        {"too_new", BackupError::tooNew},
        {"password_too_short", BackupError::passwordTooShort},
        {"expired", BackupError::previewExpired},
        {"busy", BackupError::busy},
        {"timeout", BackupError::storage},
        {"BUSY", BackupError::storage},
        {"", BackupError::storage},
    };
    for (const auto &[code, kind] : codes)
        EXPECT_EQ(backupErrorFromWireCode(QString::fromLatin1(code)), kind) << code;
    EXPECT_EQ(backupErrorFromWireCode(std::nullopt), BackupError::storage);

    // Through the wire and back.
    const std::pair<BackupError, BackupError> roundTrip[] = {
        {BackupError::notABackup, BackupError::invalidContent},
        {BackupError::badHeader, BackupError::invalidContent},
        {BackupError::needsPassword, BackupError::wrongPasswordOrDamaged},
        {BackupError::pinRequired, BackupError::storage},
        {BackupError::noSnapshot, BackupError::storage},
        {BackupError::tooLarge, BackupError::tooLarge},
        {BackupError::previewExpired, BackupError::previewExpired},
        {BackupError::busy, BackupError::busy},
    };
    // Several kinds share one wire code, so the way back is not always the identity. notABackup
    // and badHeader both return as invalidContent, needsPassword returns as
    // wrongPasswordOrDamaged, and pinRequired and noSnapshot end as storage. The last three pairs
    // come back unchanged.
    for (const auto &[sent, back] : roundTrip)
        EXPECT_EQ(backupErrorFromWireCode(lanWireErrorOf(sent).code), back) << enumText(sent).toStdString();
}

} // namespace
