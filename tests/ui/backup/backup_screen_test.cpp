// The backup screen's controller over the real backup service (a real
// database file, settings and credential stores, parental controller and
// support folder) with fake dialogs, picker and PIN prompt: the export
// checks and deliveries, the import phases, restore and undo, and the rules
// and formats the screen shows.

#include "ui/backup/backup_page.h"

#include "backup/backup_service.h"
#include "frame/async/async_completer.h"
#include "frame/credential_crypto.h"
#include "frame/l10n/l10n.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"
#include "frame/support/credential_fixture.h"
#include "parental/parental_controller.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/scoped_time_zone.h"
#include "support/temp_dir.h"
#include "ui/backup/backup_texts.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <deque>

using namespace torvel;
using namespace torvel::test;

namespace {

// Both the parental controller and the backup services read this fixed time, so exports made in
// one test carry the same creation time and the contents card can be checked against exact text.
constexpr UtcTime kScreenNow = utcFromMicros(1'741'521'600'000'000LL); // 2025-03-09T12:00:00Z

// The path comes by value because a coroutine keeps its parameters in its own frame; a reference
// could outlive the string it points to.
QCoro::Task<QString> screenSupportAnswer(QString path) { co_return path; }

// The support folder once the test opens the gate.
QCoro::Task<QString> screenHeldSupportAnswer(CompleterPtr gate, QString path)
{
    // Nothing is returned until the test completes the gate, which is how the tests keep a folder
    // lookup pending for as long as they like. The gate and path are held by value across this
    // wait.
    co_await awaitCompleter(gate);
    co_return path;
}

// Hands out queued answers first in, first out. An empty queue answers nullopt, which stands for a
// picker closed without a choice, so a test that expects no second pick can leave the queue empty
// or count what remains in it.
class ScreenFakePicker final : public BackupFilePicker {
public:
    std::deque<std::optional<PickedBackupFile>> answers;
    // Set: the picker waits until the test completes it.
    CompleterPtr hold;
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        if (hold) {
            // The local copy keeps the completer alive through the wait even if the test replaces
            // hold. The queue is read only after the wait, so an answer pushed while the picker is
            // held still counts.
            const CompleterPtr waiting = hold;
            co_await awaitCompleter(waiting);
        }
        std::optional<PickedBackupFile> answer;
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        co_return answer;
    }
};

// Answers with the same location at each call, unlike the picker's queue. With no answer set it
// acts as a cancelled dialog, and shown counts the calls either way.
class ScreenFakeSaveDialog final : public BackupSaveDialog {
public:
    std::optional<QUrl> answer;
    int shown = 0;
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest) override
    {
        ++shown;
        const std::optional<QUrl> chosen = answer;
        co_return chosen;
    }
};

// A file that cannot be opened reads as empty bytes, so a comparison against expected content
// fails instead of stopping the test here.
QByteArray screenFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, so a shorter or empty payload fully replaces what was there. A failed assertion
// leaves only this helper: the test is marked as failed but the caller carries on. The file is
// closed when the function returns, so callers can read it back at once.
void screenWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The services built here share one database, settings store and credential store, so a test can
// change the data directly and see the screen react. The page's callbacks capture the fixture, so
// a page must not outlive it; the tests keep theirs as locals of the test body.
class BackupScreenTest : public CredentialFixture {
protected:
    TempDir support;
    TempDir documents;
    // Microseconds handed to the service as its elapsed time. It moves only when a test adds to
    // it, apart from the fixed wall clock, and a test uses it to let a preview expire.
    qint64 elapsed = 0;
    std::unique_ptr<ParentalController> parental;
    std::shared_ptr<BackupService> service;
    std::shared_ptr<ScreenFakePicker> picker = std::make_shared<ScreenFakePicker>();
    std::shared_ptr<ScreenFakeSaveDialog> dialog = std::make_shared<ScreenFakeSaveDialog>();
    // Drives the page's time limits. Nothing times out unless a test calls advance.
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    // One answer is used up for each dialog. When none is left the dialog answers no, so a
    // confirmation a test did not foresee cannot go through by accident.
    std::deque<bool> confirmAnswers;
    QStringList confirmTitles;
    int pinAsked = 0;
    // What the page's own PIN prompt answers. It does not unlock the parental controller, whose
    // prompts are set up separately and refuse.
    bool pinAnswer = true;
    QStringList pushed;
    int fileOpens = 0;
    QStringList focusBlocks;

    void SetUp() override
    {
        // Both prompts passed to the controller answer no, so a yes given by the page's fake PIN
        // prompt says nothing about what the controller itself has accepted.
        parental = std::make_unique<ParentalController>(
            settings(), db(), std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; }, [] { return kScreenNow; });
        // The controller loads its state asynchronously. Waiting here keeps the tests from
        // starting against one that is still loading.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        BackupServiceConfig c;
        c.supportFolder = [path = support.path()] { return screenSupportAnswer(path); };
        c.clock = [] { return kScreenNow; };
        c.elapsedMicros = [this] { return elapsed; };
        // Both iteration counts use the lowest value the backup code names, which keeps the
        // password work in these tests short.
        c.exportIterations = kBackupMinIterations;
        c.snapshotIterations = kBackupMinIterations;
        // The counter lives inside the mutable lambda, so the ids are predictable: new-0, then
        // new-1, and so on, starting afresh for each test.
        c.newUid = [n = 0]() mutable { return QStringLiteral("new-%1").arg(n++); };
        service = std::make_shared<BackupService>(db(), settings(), store(), *parental, std::move(c));
    }
    void TearDown() override
    {
        // Two queries run to completion give database work that is still under way a chance to
        // come back before its owners are destroyed.
        for (int i = 0; i < 2; ++i)
            runTask(db().execute(QStringLiteral("SELECT 1")));
        // The service was built over the controller, so it has to go first.
        service.reset();
        parental.reset();
    }

    // Builds a page wired to the fakes and returns it once its first loads are over, so tests
    // start from a quiet screen. Tests that look at the loading state itself build a BackupPage by
    // hand instead.
    std::unique_ptr<BackupPage> screen(FormFactor formFactor = FormFactor::desktop)
    {
        BackupPageServices s;
        s.service = service;
        s.supportFolder = [path = support.path()] { return screenSupportAnswer(path); };
        s.files.picker = picker;
        s.files.saveDialog = dialog;
        s.files.documentsFolder = [path = documents.path()] { return std::optional<QString>(path); };
        // Counting the opens lets a test prove that a file was turned down before its content was
        // read.
        s.files.openFile = [this](QString path) {
            ++fileOpens;
            return fileByteStream(std::move(path));
        };
        s.confirm = [this](DialogRequest request) -> QCoro::Task<bool> {
            // The title is recorded before the answer is chosen, so a refused dialog shows up in
            // confirmTitles too.
            confirmTitles.append(request.title);
            bool yes = false;
            if (!confirmAnswers.empty()) {
                yes = confirmAnswers.front();
                confirmAnswers.pop_front();
            }
            co_return yes;
        };
        s.confirmPin = [this](PinPurpose) -> QCoro::Task<bool> {
            ++pinAsked;
            const bool yes = pinAnswer;
            co_return yes;
        };
        s.push = [this](QString location) { pushed.append(location); };
        s.clock = clock;
        s.formFactor = formFactor;
        s.use24Hour = [] { return true; };
        // There are no frames here, so the callback runs at once and whatever the page puts off
        // until after a frame happens within the same call.
        s.afterFrame = [](std::function<void()> callback) { callback(); };
        auto c = std::make_unique<BackupPage>(std::move(s));
        // Connected after construction, so focusBlocks does not hold anything requested by the
        // constructor itself. The connection ends with the page, which is what keeps the captured
        // fixture pointer valid.
        QObject::connect(c.get(), &BackupPage::focusBlockRequested,
                         [this](const QString &block) { focusBlocks.append(block); });
        settle(*c);
        return c;
    }
    // Every flow the screen started has come back.
    void settle(BackupPage &c)
    {
        // Waits for the page, the safety copy lookup and the service together, because one can
        // finish while another still runs. The saved list's loading is not part of the condition,
        // so tests that need its rows wait for them separately. A timeout leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(waitUntil([&] { return c.canAct() && !c.safetyPart()->loading() && !service->busy(); }));
        // The flags can clear while follow-up work is still queued. The two queries and the event
        // pass let such work land before the test looks at the result.
        for (int i = 0; i < 2; ++i)
            runTask(db().execute(QStringLiteral("SELECT 1")));
        QCoreApplication::processEvents();
    }

    // Stores a playlist the way the backup expects to find it: the row holds only a reference and
    // the password sits in the credential store. For uid "a" the row refers to "pw:a", and that
    // key holds "secret-a".
    void addPlaylist(const QString &uid)
    {
        Playlist p;
        p.uid = uid;
        p.kind = PlaylistKind::xtream;
        p.name = QStringLiteral("List ") + uid;
        p.baseUrl = QStringLiteral("http://127.0.0.1:8080");
        p.username = QStringLiteral("user");
        p.passwordRef = QStringLiteral("pw:") + uid;
        PlaylistsDao dao(db());
        runTask(dao.insertPlaylist(p));
        runTask(store().write(*p.passwordRef, QStringLiteral("secret-") + uid));
    }
    // Reads the database directly, so a test sees what a restore really stored and not what the
    // screen claims.
    qint64 playlistCount()
    {
        PlaylistsDao dao(db());
        return qint64(runTask(dao.listPlaylists()).size());
    }
    // A backup file of the present device in the documents folder.
    QString backupFile(const QString &name, std::optional<QString> password)
    {
        // Goes straight to the service, so the save dialog, the picker and the page's notices stay
        // untouched.
        const BackupResult<ExportResult> made = runTask(service->exportBackup(std::move(password)));
        // EXPECT is needed here because ASSERT cannot be used in a function that returns a value.
        // The check further down therefore writes an empty file after a failed export instead of
        // asking for a value that is not there.
        EXPECT_TRUE(made.ok());
        const QString path = documents.file(name);
        screenWriteFile(path, made.ok() ? made.value().bytes : QByteArray());
        return path;
    }
    // Queues one answer for the picker. The path does not have to exist, which is how a file that
    // vanished after being chosen is played.
    void pickNext(const QString &path)
    {
        picker->answers.push_back(
            PickedBackupFile{QFileInfo(path).fileName(), QUrl::fromLocalFile(path), std::nullopt, {}});
    }
};

TEST_F(BackupScreenTest, ExportPasswordsKeepTheButtonDisabledUntilTheyAreLongEnoughAndTheSame)
{
    const QString emoji6 = QStringLiteral("😀😀😀😀😀😀");
    const struct {
        const char *name;
        QString password, confirmation;
        const char *passwordError;
        const char *confirmError;
        // Only a non-empty password that is too short, or a non-empty confirmation that differs,
        // gets an error text. Empty fields keep the button disabled in silence, and a short
        // password hides the confirmation error. Six emoji are 6 code points but 12 UTF-16 units,
        // and they satisfy the minimum of six.
        bool canExport;
    } cases[] = {
        {"empty", "", "", "", "", false},
        {"five", "abcde", "abcde", "Use at least \u20666\u2069 characters.", "", false},
        {"differ", "abcdef", "abcdeg", "", "The two passwords are not the same.", false},
        {"empty confirmation", "abcdef", "", "", "", false},
        {"six emoji", emoji6, emoji6, "", "", true},
    };
    auto c = screen();
    EXPECT_TRUE(c->exportPart()->protect());
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c->exportPart()->setPassword(k.password);
        c->exportPart()->setPasswordConfirm(k.confirmation);
        EXPECT_EQ(c->exportPart()->passwordError(), QString::fromUtf8(k.passwordError));
        EXPECT_EQ(c->exportPart()->confirmError(), QString::fromUtf8(k.confirmError));
        EXPECT_EQ(c->exportPart()->canExport(), k.canExport);
    }
    // Protection off: enabled at once, whatever the fields hold.
    c->exportPart()->setPassword(QStringLiteral("abc"));
    // The fields still hold a password of three characters and an old confirmation, which would
    // block a protected export. Turning protection off takes both out of the decision.
    c->exportPart()->setProtect(false);
    EXPECT_TRUE(c->exportPart()->canExport());
    EXPECT_EQ(c->labels().plainTitle, QStringLiteral("This file will not be protected"));
}

TEST_F(BackupScreenTest, TheSaveDialogReplacesAnOlderBackupOfTheSameSizeAndACancelShowsNothing)
{
    addPlaylist(QStringLiteral("a"));
    auto c = screen();
    // Without protection the export needs no password, so the only thing that can stop it here is
    // the dialog.
    c->exportPart()->setProtect(false);
    c->exportPart()->exportNow();
    settle(*c);
    EXPECT_EQ(dialog->shown, 1);
    EXPECT_FALSE(c->exportPart()->notice().shown); // cancelled

    // An older backup of the same length where the user saves.
    const BackupResult<ExportResult> fresh = runTask(service->exportBackup(std::nullopt));
    ASSERT_TRUE(fresh.ok());
    QByteArray older = fresh.value().bytes;
    // Changes one byte in the middle without changing the length. The two branches make sure it
    // really differs: an 'x' becomes 'y', anything else becomes 'x'. A check by size alone could
    // not tell this older file from the new one.
    older[older.size() / 2] = older[older.size() / 2] == 'x' ? 'y' : 'x';
    const QString chosen = documents.file(QStringLiteral("mine.json"));
    screenWriteFile(chosen, older);
    dialog->answer = QUrl::fromLocalFile(chosen);
    c->exportPart()->exportNow();
    // The call returns while the export is still running, so the busy state can be seen before
    // settle lets it finish.
    EXPECT_TRUE(c->exportPart()->exporting());
    EXPECT_FALSE(c->canAct());
    settle(*c);
    const BackupNoticeView notice = c->exportPart()->notice();
    EXPECT_EQ(notice.title, QStringLiteral("Backup ready"));
    EXPECT_EQ(notice.pillText, QStringLiteral("Not protected"));
    EXPECT_TRUE(notice.pillDanger);
    ASSERT_GE(notice.lines.size(), 2);
    // The first line carries the file name the service proposed, even though the user saved under
    // "mine.json". The name really used appears in the path on the second line.
    EXPECT_EQ(notice.lines[0], isolateLtr(fresh.value().fileName));
    EXPECT_EQ(notice.lines[1], QStringLiteral("Saved to ") + isolateLtr(chosen));
    EXPECT_EQ(screenFileBytes(chosen).size(), older.size());
    // Equal sizes with different bytes show that the older backup was overwritten and not taken
    // for an export already in place.
    EXPECT_NE(screenFileBytes(chosen), older);
    // It reads back as the new file.
    const auto reopened = runTask(service->openForRestore(screenFileBytes(chosen), std::nullopt));
    EXPECT_TRUE(reopened.ok());
}

TEST_F(BackupScreenTest, ATelevisionSavesOnTheDeviceListsItAndSendsToThePhone)
{
    auto c = screen(FormFactor::tv);
    EXPECT_TRUE(c->showSaved());
    EXPECT_FALSE(c->savedPart()->loading());
    EXPECT_TRUE(c->savedPart()->rows().isEmpty());
    EXPECT_EQ(c->restorePart()->subtitle(),
              QStringLiteral("Send a backup from your phone, or open one saved on this device."));
    EXPECT_FALSE(c->exportPart()->canExport()); // "Save on this device" needs the password
    // Both calls only push a route; the direction is part of the location string, so a renamed
    // route or parameter has to be changed here as well.
    c->usePhone();
    c->usePhoneToImport();
    EXPECT_EQ(pushed, (QStringList{"/backup/lan", "/backup/lan?direction=import"}));

    c->exportPart()->setPassword(QStringLiteral("secret!"));
    c->exportPart()->setPasswordConfirm(QStringLiteral("secret!"));
    // The passwords are valid at this point, so the refusal comes from the form factor and not
    // from canExport.
    c->exportPart()->exportNow(); // not the television's button
    EXPECT_FALSE(c->exportPart()->exporting());
    c->exportPart()->saveOnDevice();
    settle(*c);
    // The list is refreshed on its own after the save and settle does not wait for it, hence the
    // separate wait.
    ASSERT_TRUE(waitUntil([&] { return c->savedPart()->rows().size() == 1; }));
    const auto row = c->savedPart()->rows().front().value<BackupSavedRowView>();
    EXPECT_TRUE(
        row.subtitle.startsWith(isolateLtr(c->savedPart()->savedBackups()->front().name) + QStringLiteral(" · ")));
    EXPECT_EQ(c->exportPart()->notice().pillText, QStringLiteral("Password protected"));
    EXPECT_TRUE(c->exportPart()->notice().lines.join(u'\n').contains(QStringLiteral("Saved to ")));
    EXPECT_EQ(c->exportPart()->password(), QStringLiteral("secret!")); // the fields keep their text

    // The saved row opens as a protected backup.
    c->savedPart()->openSaved(0);
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::needsPassword);
    EXPECT_EQ(focusBlocks.back(), QStringLiteral("backupImportPassword"));
}

TEST_F(BackupScreenTest, APhoneThatCannotShareSaysSoAndWritesNothing)
{
    auto c = screen(FormFactor::phone);
    c->exportPart()->setProtect(false);
    EXPECT_EQ(c->exportPart()->label(), QStringLiteral("Create and share"));
    // The page from screen() is given nothing to share with, so the export can only fail at the
    // delivery step. The folder checks below make sure that no half-delivered file is left in
    // either place.
    c->exportPart()->exportNow();
    settle(*c);
    EXPECT_EQ(c->exportPart()->notice().title, QStringLiteral("The share menu could not open"));
    EXPECT_EQ(c->exportPart()->notice().lines, QStringList{"Try again in a moment."});
    EXPECT_TRUE(QDir(documents.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QDir(support.path() + QStringLiteral("/backups/exports")).exists());
}

TEST_F(BackupScreenTest, APasswordFileAsksUntilTheRightPasswordOpensIt)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("locked.json"), QStringLiteral("correct horse"));
    auto c = screen(FormFactor::tv);
    // Drops what was recorded while the screen was built, so the exact order of focus requests can
    // be compared below.
    focusBlocks.clear();
    pickNext(file);
    c->restorePart()->chooseFile();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::needsPassword);
    EXPECT_EQ(c->restorePart()->passwordNotice().lines,
              (QStringList{isolateLtr(u"locked.json"), "Enter the password that was used when it was made."}));
    // No error yet: asking for a password is a normal step, and the wrong password text belongs to
    // a failed attempt only.
    EXPECT_EQ(c->restorePart()->passwordError(), QString());

    c->restorePart()->setPassword(QStringLiteral("wrong one"));
    c->restorePart()->openWithPassword();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::needsPassword);
    EXPECT_EQ(c->restorePart()->passwordError(), QStringLiteral("Wrong password, or the file is damaged."));
    // The typed text stays after a failure so that it can be corrected. After a success it is
    // cleared, as checked below.
    EXPECT_EQ(c->restorePart()->password(), QStringLiteral("wrong one"));

    c->restorePart()->setPassword(QStringLiteral("correct horse"));
    c->restorePart()->openWithPassword();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    EXPECT_EQ(c->restorePart()->password(), QString());
    EXPECT_EQ(c->restorePart()->contents().protectionText, QStringLiteral("Password protected"));
    EXPECT_EQ(c->restorePart()->contents().fileName, QStringLiteral("locked.json"));
    // The focus followed the steps (the field again after the wrong
    // password); the busy ones never moved it.
    EXPECT_EQ(focusBlocks, (QStringList{"backupImportPassword", "backupImportPassword", "backupImportMode"}));

    // The picker closed without a choice: back to the same preview.
    c->restorePart()->chooseFile();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    EXPECT_TRUE(c->restorePart()->hasPreview());
    // Cancelling takes effect at once, without a wait. It must also drop what was kept from
    // opening the protected file, which holdsNothingSecret confirms.
    c->restorePart()->cancelImport();
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::idle);
    EXPECT_TRUE(c->restorePart()->holdsNothingSecret());
}

TEST_F(BackupScreenTest, UnreadableEmptyAndOversizedFilesFailWithTheirTexts)
{
    auto c = screen();
    const QString plain = backupFile(QStringLiteral("plain.json"), std::nullopt);
    // This first pick leaves a preview open, so the first failing file below also has to prove
    // that a failure discards an earlier preview.
    pickNext(plain);
    c->restorePart()->chooseFile();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview); // never asks for a password
    EXPECT_EQ(c->restorePart()->contents().protectionText, QStringLiteral("Not protected"));

    const QString empty = documents.file(QStringLiteral("empty.json"));
    screenWriteFile(empty, {});
    const QString big = documents.file(QStringLiteral("big.json"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. Setting the length is
        // enough, since the content should not be read at all.
        ASSERT_TRUE(f.resize(kBackupReadLimit + 1));
    }
    const struct {
        QString path;
        const char *title;
        const char *action;
    } cases[] = {
        {empty, "This file could not be read", "Choose another file"},
        {documents.file(QStringLiteral("vanished.json")), "This file could not be read", "Choose another file"},
        {big, "This file is too large", "Choose another file"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        // Taken afresh for each case, because earlier cases may already have opened files.
        const int opensBefore = fileOpens;
        pickNext(k.path);
        c->restorePart()->chooseFile();
        settle(*c);
        EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::failed);
        EXPECT_FALSE(c->restorePart()->hasPreview());
        EXPECT_EQ(c->restorePart()->notice().title, QString::fromUtf8(k.title));
        EXPECT_EQ(c->restorePart()->notice().actionLabel, QString::fromUtf8(k.action));
        if (k.path == big) {
            EXPECT_EQ(fileOpens, opensBefore); // refused by its length
            EXPECT_EQ(c->restorePart()->notice().lines,
                      (QStringList{isolateLtr(u"big.json"),
                                   "Backups are at most \u206620 MB\u2069. This is probably not a Torvel Player "
                                   "backup."}));
        }
    }
    // The loop ended with the oversized file, so its notice is still showing. The failure text
    // shared with other screens must match the sentence written out above; changing one without
    // the other breaks this.
    EXPECT_EQ(c->restorePart()->notice().lines.last(),
              backupErrorTexts(appLocalizationsFor(AppLanguage::en), BackupError::tooLarge).explanation);
}

TEST_F(BackupScreenTest, ReplaceAsksFirstAndThenOffersTheUndoWhichEmptiesTheSafetyCopy)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("one.json"), std::nullopt);
    // Added after the backup was made, so the device holds two playlists and the file holds one.
    // The counts then tell the states apart: 2 before, 1 after the replace, 2 again after the
    // undo.
    addPlaylist(QStringLiteral("b"));
    auto c = screen();
    EXPECT_FALSE(c->safetyPart()->hasUndo());
    pickNext(file);
    c->restorePart()->chooseFile();
    settle(*c);
    // Index 1 is the replace mode; index 0, the default, merges.
    c->restorePart()->setModeIndex(1);
    EXPECT_EQ(c->restorePart()->modeHelp(),
              QStringLiteral("Erases the playlists, favorites and history on this device first. A "
                             "safety copy is kept so you can undo."));
    confirmAnswers = {false};
    c->restorePart()->restoreNow();
    settle(*c);
    EXPECT_EQ(confirmTitles, QStringList{"Replace this device’s data?"});
    // The PIN comes after the confirmation, so a refused dialog must not reach the PIN prompt or
    // touch the data.
    EXPECT_EQ(pinAsked, 0);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    EXPECT_EQ(playlistCount(), 2);

    confirmAnswers = {true};
    c->restorePart()->restoreNow();
    settle(*c);
    EXPECT_EQ(pinAsked, 1);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::done);
    EXPECT_FALSE(c->restorePart()->hasPreview());
    EXPECT_EQ(playlistCount(), 1);
    const BackupNoticeView done = c->restorePart()->notice();
    EXPECT_EQ(done.title, QStringLiteral("Backup restored"));
    // The count is 1 although playlist "a" was already on the device, because replace erased it
    // before adding the one from the file.
    EXPECT_EQ(done.lines.first(), QStringLiteral("Playlists added: ") + isolateLtr(u"1"));
    EXPECT_EQ(done.lines.last(), QStringLiteral("Changed your mind? Use Undo last restore on this screen."));
    ASSERT_TRUE(waitUntil([&] { return c->safetyPart()->hasUndo(); }));
    EXPECT_TRUE(c->safetyPart()->subtitle().startsWith(QStringLiteral("Brings this device back to how it was on ")));
    // Either ending is accepted: the closing isolate mark may come after the unit, or the unit may
    // stand outside the isolate.
    EXPECT_TRUE(c->safetyPart()->subtitle().endsWith(QStringLiteral(" KB\u2069).")) ||
                c->safetyPart()->subtitle().endsWith(QStringLiteral(" KB).")));

    // Undo: confirmed, the PIN asked, the last snapshot gone.
    confirmAnswers = {true};
    c->safetyPart()->undo();
    settle(*c);
    EXPECT_EQ(confirmTitles.last(), QStringLiteral("Undo the last restore?"));
    // One PIN request for the restore and one for the undo; the earlier answer is not reused.
    EXPECT_EQ(pinAsked, 2);
    EXPECT_EQ(c->safetyPart()->notice().title, QStringLiteral("Last restore undone"));
    EXPECT_FALSE(c->safetyPart()->notice().lines.join(u'\n').contains(QStringLiteral("Changed your mind?")));
    // The restore's notice stays, without the undo it offered: it is spent.
    EXPECT_EQ(c->restorePart()->notice().title, QStringLiteral("Backup restored"));
    EXPECT_FALSE(c->restorePart()->notice().lines.join(u'\n').contains(QStringLiteral("Changed your mind?")))
        << c->restorePart()->notice().lines.join(u'\n').toStdString();
    // The safety copy is used up by the undo, so the offer has to go away as well. Otherwise the
    // screen would promise a second undo that has nothing to bring back.
    ASSERT_TRUE(waitUntil([&] { return !c->safetyPart()->hasUndo(); }));
    EXPECT_EQ(playlistCount(), 2);
}

// A backup of the television's list deleted behind the screen's back was
// moved or deleted; one that is there but empty is damaged.
TEST_F(BackupScreenTest, ASavedBackupDeletedBehindTheScreensBackIsWordedAsMovedOrDeleted)
{
    auto c = screen(FormFactor::tv);
    c->exportPart()->setProtect(false);
    // Both saves happen at the same fixed time, so the second must not overwrite the first if two
    // rows are to appear.
    for (int i = 0; i < 2; ++i) {
        c->exportPart()->saveOnDevice();
        settle(*c);
    }
    ASSERT_TRUE(waitUntil([&] { return c->savedPart()->rows().size() == 2; }));
    // A copy, because the names and paths are needed after the files have been tampered with and
    // the page may reload its own list.
    const QList<SavedBackup> saved = *c->savedPart()->savedBackups();
    ASSERT_TRUE(QFile::remove(saved[0].path));
    screenWriteFile(saved[1].path, {});
    const struct {
        int row;
        const char *line;
    } cases[] = {
        {0, "It may have been moved or deleted. Choose it again."},
        {1, "The file was changed or damaged. Try another copy."},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.row);
        c->savedPart()->openSaved(k.row);
        settle(*c);
        ASSERT_EQ(c->restorePart()->importPhase(), ImportPhase::failed);
        const BackupNoticeView notice = c->restorePart()->notice();
        EXPECT_EQ(notice.title, QStringLiteral("This file could not be read"));
        EXPECT_EQ(notice.lines, (QStringList{isolateLtr(saved[k.row].name), QString::fromUtf8(k.line)}));
        EXPECT_EQ(notice.actionLabel, QStringLiteral("Choose another file"));
    }
}

TEST_F(BackupScreenTest, TheSettingsSwitchIsOnlyThereForABackupWithSettings)
{
    addPlaylist(QStringLiteral("a"));
    // Gives the device a setting to export, so that the first backup really contains a settings
    // section.
    runTask(settings().write(settings::seekStepSec, qint64(30)));
    const QString with = backupFile(QStringLiteral("with.json"), std::nullopt);
    // The same backup with its settings left out.
    const QString without = documents.file(QStringLiteral("without.json"));
    {
        nlohmann::ordered_json document = nlohmann::ordered_json::parse(screenFileBytes(with).toStdString());
        // The section is emptied, not removed, so the file keeps its structure and still opens.
        // This editing works only because the backup was made without a password and is readable
        // JSON.
        document["data"]["settings"] = nlohmann::ordered_json::object();
        screenWriteFile(without, QByteArray::fromStdString(document.dump()));
    }
    auto c = screen();
    pickNext(with);
    c->restorePart()->chooseFile();
    settle(*c);
    ASSERT_TRUE(c->restorePart()->showSettingsSwitch());
    // Turned on before the second file is picked, so the later checks show that the choice does
    // not carry over to a backup that has no settings to restore.
    c->restorePart()->setIncludeSettings(true);
    EXPECT_TRUE(c->restorePart()->includeSettings());
    pickNext(without);
    c->restorePart()->chooseFile();
    settle(*c);
    EXPECT_FALSE(c->restorePart()->showSettingsSwitch());
    EXPECT_FALSE(c->restorePart()->includeSettings());
    c->restorePart()->restoreNow();
    settle(*c);
    ASSERT_EQ(c->restorePart()->importPhase(), ImportPhase::done);
    EXPECT_FALSE(c->restorePart()->notice().lines.contains(QStringLiteral("App settings restored")));
}

TEST_F(BackupScreenTest, MergeRunsWithoutAskingAndAnExpiredPreviewIsCheckedAgain)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("one.json"), std::nullopt);
    auto c = screen();
    pickNext(file);
    c->restorePart()->chooseFile();
    settle(*c);
    // One second past the lifetime. The wall clock stays where it was, so the expiry is judged by
    // elapsed time alone.
    elapsed += kPreviewLifetimeMicros + 1'000'000;
    c->restorePart()->restoreNow();
    settle(*c);
    EXPECT_TRUE(confirmTitles.isEmpty());
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::failed);
    EXPECT_EQ(c->restorePart()->notice().title, QStringLiteral("This check has expired"));
    EXPECT_EQ(c->restorePart()->notice().actionLabel, QStringLiteral("Check the file again"));
    // The picker's queue is empty by now, so the new preview comes from the file chosen before and
    // not from another pick.
    c->restorePart()->noticeAction();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    c->restorePart()->restoreNow();
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::done);
    // Merge is the default mode and erases nothing first, so neither the expired attempt nor the
    // successful one asks for a confirmation.
    EXPECT_TRUE(confirmTitles.isEmpty());
}

TEST_F(BackupScreenTest, ARestoreRefusedForThePinOffersTryAgainBackToThePreview)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("one.json"), std::nullopt);
    // With a real PIN set, the service's own check counts. The page's fake prompt answers yes
    // without unlocking the controller, so the restore is still refused.
    runTask(parental->setPin(QStringLiteral("1234")));
    auto c = screen();
    pickNext(file);
    c->restorePart()->chooseFile();
    settle(*c);
    c->restorePart()->restoreNow(); // the fake prompt says yes, the service knows better
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::failed);
    EXPECT_EQ(c->restorePart()->notice().title, QStringLiteral("PIN needed"));
    EXPECT_EQ(c->restorePart()->notice().actionLabel, QStringLiteral("Try again"));
    // Returns to the preview at once, with no file read again: the refusal did not use up the
    // opened backup.
    c->restorePart()->noticeAction();
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    EXPECT_TRUE(c->restorePart()->hasPreview());
}

TEST_F(BackupScreenTest, WhileAFileIsReadNothingElseStarts)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("one.json"), std::nullopt);
    auto c = screen(FormFactor::tv);
    c->exportPart()->setProtect(false);
    // Set before the pick, so chooseFile stops inside the picker and the page stays in its reading
    // phase until the completer is released.
    picker->hold = makeCompleter();
    pickNext(file);
    c->restorePart()->chooseFile();
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::reading);
    EXPECT_FALSE(c->canAct());
    EXPECT_FALSE(c->exportPart()->canExport());
    // Each of these calls has to be dropped, not queued. The checks that follow cover their
    // immediate effect, and the empty saved list at the end shows that the export did not run
    // later either.
    c->exportPart()->saveOnDevice();
    c->usePhone();
    c->safetyPart()->undo();
    c->exportPart()->setProtect(true);
    c->restorePart()->chooseFile();
    EXPECT_FALSE(c->exportPart()->exporting());
    EXPECT_FALSE(c->exportPart()->protect());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_FALSE(service->busy());
    picker->hold->complete(QVariant());
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::preview);
    EXPECT_TRUE(c->savedPart()->rows().isEmpty());
}

TEST_F(BackupScreenTest, WhileARestoreRunsTheOtherButtonsDoNothing)
{
    addPlaylist(QStringLiteral("a"));
    const QString file = backupFile(QStringLiteral("one.json"), std::nullopt);
    auto c = screen(FormFactor::tv);
    c->exportPart()->setProtect(false);
    pickNext(file);
    c->restorePart()->chooseFile();
    settle(*c);
    // A bait: if a second pick got through during the restore, it would take this answer and the
    // queue would be empty when it is counted below.
    pickNext(file); // would be read by a second pick
    // Returns with the restore under way. No event loop runs before settle, so the checks in
    // between see the screen in the middle of it.
    c->restorePart()->restoreNow();
    ASSERT_EQ(c->restorePart()->importPhase(), ImportPhase::restoring);
    EXPECT_TRUE(service->busy());
    EXPECT_EQ(c->restorePart()->busyText(), QStringLiteral("Restoring…"));
    c->exportPart()->saveOnDevice();
    c->restorePart()->chooseFile();
    c->usePhone();
    c->usePhoneToImport();
    c->safetyPart()->undo();
    // A running restore cannot be cancelled or changed: the phase still reaches done, and the mode
    // and settings choice stay as they were when it started.
    c->restorePart()->cancelImport();
    c->restorePart()->setModeIndex(1);
    c->restorePart()->setIncludeSettings(true);
    EXPECT_FALSE(c->exportPart()->exporting());
    EXPECT_EQ(c->restorePart()->modeIndex(), 0);
    EXPECT_FALSE(c->restorePart()->includeSettings());
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_EQ(picker->answers.size(), 1u);
    settle(*c);
    EXPECT_EQ(c->restorePart()->importPhase(), ImportPhase::done);
    EXPECT_TRUE(c->savedPart()->rows().isEmpty()) << "nothing was saved meanwhile";
}

// The undo information has a 5-second limit of its own: a service that has
// not answered by then shows nothing to undo, and its late answer still
// shows the safety copy.
TEST_F(BackupScreenTest, TheUndoInformationStopsLoadingAfterFiveSecondsAndItsLateAnswerLands)
{
    addPlaylist(QStringLiteral("u1"));
    const BackupResult<ExportResult> made = runTask(service->exportBackup(std::nullopt));
    ASSERT_TRUE(made.ok());
    const BackupResult<RestorePreview> opened = runTask(service->openForRestore(made.value().bytes, std::nullopt));
    ASSERT_TRUE(opened.ok());
    // A replace done directly on the first service leaves a real safety copy on disk, so there is
    // something for the late answer to find.
    ASSERT_TRUE(runTask(service->restore(opened.value(), RestoreMode::replace, false)).ok()) << "a safety copy";

    const CompleterPtr gate = makeCompleter();
    BackupServiceConfig held;
    held.supportFolder = [gate, path = support.path()] { return screenHeldSupportAnswer(gate, path); };
    held.clock = [] { return kScreenNow; };
    held.elapsedMicros = [this] { return elapsed; };
    // A second service over the same stores and folder, but with its folder lookup held at the
    // gate. The first one already did the restore and is not slowed down.
    auto slow = std::make_shared<BackupService>(db(), settings(), store(), *parental, std::move(held));
    BackupPageServices s;
    s.service = slow;
    s.supportFolder = [path = support.path()] { return screenSupportAnswer(path); };
    s.clock = clock;
    s.formFactor = FormFactor::desktop;
    // Built directly, because screen() waits for loading to end and here the loading state is what
    // is being tested.
    BackupPage c(std::move(s));
    EXPECT_TRUE(c.safetyPart()->loading());
    // One millisecond short of the limit it must still be loading; the single millisecond that
    // follows makes 5000 and ends it.
    clock->advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(c.safetyPart()->loading());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(c.safetyPart()->loading());
    EXPECT_FALSE(c.safetyPart()->hasUndo());
    // The time limit only stops the waiting, it does not abandon the request, so the answer must
    // still update the screen.
    gate->complete(QVariant());
    ASSERT_TRUE(waitUntil([&] { return c.safetyPart()->hasUndo(); }));
    EXPECT_FALSE(c.safetyPart()->subtitle().isEmpty());
}

TEST_F(BackupScreenTest, TheSavedListStopsLoadingAfterFiveSeconds)
{
    BackupPageServices s;
    s.service = service;
    const CompleterPtr gate = makeCompleter();
    // Here it is the page's own folder lookup that is held, while the service answers as usual, so
    // the saved list is the part that hangs.
    s.supportFolder = [gate, path = support.path()] { return screenHeldSupportAnswer(gate, path); };
    s.clock = clock;
    s.formFactor = FormFactor::tv;
    BackupPage c(std::move(s));
    EXPECT_TRUE(c.savedPart()->loading());
    clock->advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(c.savedPart()->loading());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(c.savedPart()->loading());
    EXPECT_TRUE(c.savedPart()->rows().isEmpty());
    // The folder's late answer still lands: the list stays empty.
    gate->complete(QVariant());
    settle(c);
    EXPECT_TRUE(c.savedPart()->rows().isEmpty());
}

TEST(BackupScreenRules, SizesTimesAndTheGrid)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    // Below 1,048,576 bytes sizes are in KB, and a single byte already shows as 1 KB. From there
    // on they are in MB with one decimal, cut and not rounded: 1,153,433 / 1,048,576 is about
    // 1.09999 and shows as 1.0.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 KB"},           {1, "1 KB"},           {1'048'575, "1,024 KB"}, {1'048'576, "1.0 MB"},
        {1'153'433, "1.0 MB"}, {1'572'864, "1.5 MB"}, {20'971'520, "20.0 MB"},
    };
    for (const auto &[bytes, text] : sizes) {
        QString shown = formatBackupSize(en, bytes);
        EXPECT_TRUE(shown.startsWith(QChar(0x2066))) << bytes;
        // The isolate marks are invisible and would make the expected texts hard to read, so their
        // presence is checked first and then they are removed.
        shown.remove(QChar(0x2066)).remove(QChar(0x2069));
        EXPECT_EQ(shown, QString::fromUtf8(text)) << bytes;
    }
    // French changes the unit but keeps the dot as decimal separator, and the unit stands outside
    // the isolated number.
    EXPECT_EQ(formatBackupSize(appLocalizationsFor(AppLanguage::fr), 1'572'864),
              isolateLtr(u"1.5") + QStringLiteral(" Mo"));
    EXPECT_EQ(formatBackupSize(appLocalizationsFor(AppLanguage::ar), 2048),
              isolateLtr(u"2") + QStringLiteral(" كيلوبايت"));

    const QDate day(2025, 3, 9);
    const struct {
        QTime time;
        bool h24;
        const char *tag;
        const char *text;
    } times[] = {
        {QTime(7, 5), true, "en", "07:05"},
        {QTime(19, 50), true, "en", "19:50"},
        {QTime(0, 0), true, "en", "00:00"},
        {QTime(19, 5), false, "en-US", "7:05\u202fPM"},
    };
    for (const auto &t : times) {
        QString shown = formatTimeOfDay(QDateTime(day, t.time), t.h24, QString::fromLatin1(t.tag));
        // The space before PM may be a narrow no-break one or a plain one, depending on the locale
        // data. Turning both sides into plain spaces accepts either.
        shown.replace(QChar(0x202f), u' ');
        EXPECT_EQ(shown, QString::fromUtf8(t.text).replace(QChar(0x202f), u' ')) << t.text;
    }

    const struct {
        std::optional<double> width;
        BackupGridLayout layout;
    } grids[] = {
        {100, {1, 100}}, {290, {2, 141}}, {600, {4, 144}}, {1000, {5, 193.6}}, {std::nullopt, {0, 132}},
    };
    for (const auto &g : grids) {
        const BackupGridLayout l = backupGridLayout(g.width, 5);
        EXPECT_EQ(l.columns, g.layout.columns) << g.width.value_or(-1);
        EXPECT_NEAR(l.tileWidth, g.layout.tileWidth, 1e-9) << g.width.value_or(-1);
    }
    EXPECT_EQ(backupGridLayout(600, 0), BackupGridLayout{});
    // The boundary belongs to the wide side: 839 is one column, 840 already two.
    EXPECT_FALSE(BackupKit::twoColumns(839));
    EXPECT_TRUE(BackupKit::twoColumns(840));
}

TEST(BackupScreenRules, EveryFailureKindHasItsWordsInEachLanguage)
{
    for (AppLanguage language : {AppLanguage::fr, AppLanguage::en, AppLanguage::ar}) {
        QSet<QString> titles;
        // Walks the enum by number, so it relies on the values being contiguous from zero with
        // previewExpired as the last. A kind added after it would not be covered until this bound
        // moves.
        for (int k = 0; k <= int(BackupError::previewExpired); ++k) {
            const BackupErrorTexts texts = backupErrorTexts(appLocalizationsFor(language), BackupError(k));
            EXPECT_FALSE(texts.title.isEmpty());
            EXPECT_FALSE(texts.explanation.isEmpty());
            titles.insert(texts.title);
            // The screen's notice says the same as the LAN screen's chip.
            const BackupNoticeView notice = backupErrorNotice(appLocalizationsFor(language), BackupError(k));
            EXPECT_EQ(notice.title, texts.title);
            EXPECT_EQ(notice.lines, QStringList{texts.explanation});
        }
        // As many distinct titles as kinds means that no two failures share a title within one
        // language.
        EXPECT_EQ(titles.size(), int(BackupError::previewExpired) + 1);
    }
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    EXPECT_EQ(backupErrorTexts(en, backupErrorFromWireCode(QStringLiteral("bad_file"))).title,
              QStringLiteral("The backup content is not valid"));
    // A timeout reported over the wire has no wording of its own here; it ends in the general
    // saving failure.
    EXPECT_EQ(backupErrorTexts(en, backupErrorFromWireCode(QStringLiteral("timeout"))).title,
              QStringLiteral("Something went wrong while saving"));
    EXPECT_EQ(backupErrorTexts(en, BackupError::passwordTooShort).explanation,
              QStringLiteral("Use at least \u20666\u2069 characters."));
}

TEST_F(BackupScreenTest, TheContentsCardShowsWhatThePreviewHolds)
{
    addPlaylist(QStringLiteral("a"));
    const BackupResult<ExportResult> made = runTask(service->exportBackup(std::nullopt));
    ASSERT_TRUE(made.ok());
    const BackupResult<RestorePreview> opened = runTask(service->openForRestore(made.value().bytes, std::nullopt));
    ASSERT_TRUE(opened.ok());
    RestorePreview p = opened.value();
    // A device name of spaces only counts as no name, so the line below holds just the app and its
    // version, without an empty part for the device.
    p.device = QStringLiteral("   ");
    p.playlists = 12345;
    p.skipped = 3;
    p.hasParental = false;
    p.hasSettings = false;
    // The creation time is shown in local time. Without a fixed zone the expected 12:00 would
    // depend on the machine running the test.
    const ScopedTimeZone zone("UTC");
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const BackupContentsView v = backupContentsView(en, p, std::nullopt, std::nullopt, true);
    EXPECT_EQ(v.appLine, QStringLiteral("Torvel Player ") + isolateLtr(p.appVersion));
    EXPECT_TRUE(v.parentalText.isEmpty());
    EXPECT_TRUE(v.settingsText.isEmpty());
    EXPECT_EQ(v.protectionText, QStringLiteral("Not protected"));
    ASSERT_EQ(v.tiles.size(), 5);
    EXPECT_EQ(v.tiles[0].value<BackupCountTileView>().value, isolateLtr(u"12,345"));
    // A count of zero still gets its tile, so the grid keeps its five places whatever the backup
    // contains.
    EXPECT_EQ(v.tiles[4].value<BackupCountTileView>().value, isolateLtr(u"0"));
    // Damaged items are mentioned only through this note, and here it is the sole one.
    EXPECT_EQ(v.notes, QStringList{QStringLiteral("Damaged items left out: ") + isolateLtr(u"3")});
    EXPECT_EQ(v.createdLine, QStringLiteral("Created \u2068Mar 9, 2025\u2069 \u206812:00\u2069"));
    // The same preview with a size given: 2048 bytes add " · 2 KB" to the end of the creation
    // line, which the first call left out.
    const BackupContentsView lan = backupContentsView(en, p, std::nullopt, 2048, true);
    EXPECT_TRUE(lan.createdLine.endsWith(QStringLiteral(" · ") + isolateLtr(u"2") + QStringLiteral(" KB")));
}

} // namespace
