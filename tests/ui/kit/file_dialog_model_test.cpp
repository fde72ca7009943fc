// The kit's file dialog over real folders in a temporary folder: what a
// folder lists and in which order, a folder that is missing or refuses its
// reading, the name a save goes to, and the dialog's walk through folders
// to its one answer.

#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/file_dialog_model.h"

#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

namespace torvel {
namespace {

// Writes a two-byte file and overwrites one that is there. The parent folder must exist already,
// because opening a file for writing does not create folders. The ASSERT returns from this helper
// alone, so after a failed open the calling test runs on, marked as failed.
void makeFile(const QString &path)
{
    // The destructor closes the file, so its bytes are on disk by the time a test lists the
    // folder.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("{}");
}

// Turns entries into strings that carry order, name and kind at once. A folder gets a trailing
// slash, so the folder beta.json reads "beta.json/" and cannot pass for a file of that name.
QStringList namesOf(const std::vector<FileDialogEntry> &entries)
{
    QStringList names;
    for (const FileDialogEntry &e : entries)
        names << (e.folder ? e.name + QLatin1Char('/') : e.name);
    return names;
}

// A folder with folders and files of both cases, hidden ones among them.
struct SampleFolder {
    // The temporary folder lives as long as the sample, so a test must keep its SampleFolder alive
    // while it uses paths from it.
    test::TempDir dir;
    SampleFolder()
    {
        // beta.json is a folder on purpose: its name ends like a file that the json filter keeps,
        // and a save to "beta" runs into it. The .cache folder must stay out of the listings.
        for (const char *folder : {"zeta", "Alpha", ".cache", "beta.json"})
            QDir().mkpath(dir.file(QString::fromLatin1(folder)));
        // A.JSON checks that the suffix is compared without regard to case, and notes.json.tmp
        // that it has to stand at the end of the name. The files are made in no sorted order, so
        // the listing has to do the sorting.
        for (const char *file : {"b.json", "A.JSON", "c.m3u", ".hidden.json", "notes.json.tmp", "Zed.json"})
            makeFile(dir.file(QString::fromLatin1(file)));
    }
};

TEST(FileDialogListing, FoldersComeFirstThenTheFilesWithoutHiddenOnesAndFilteredBySuffix)
{
    SampleFolder sample;
    // The expected order ignores case within the folders and within the files: A.JSON, b.json,
    // c.m3u, notes.json.tmp, Zed.json. By plain character codes Zed.json would come before b.json.
    // An empty suffix filters nothing, while "json" drops c.m3u and notes.json.tmp but leaves the
    // three folders in place.
    struct Case {
        const char *suffix;
        QStringList names;
    } cases[] = {
        {"", {"Alpha/", "beta.json/", "zeta/", "A.JSON", "b.json", "c.m3u", "notes.json.tmp", "Zed.json"}},
        {"json", {"Alpha/", "beta.json/", "zeta/", "A.JSON", "b.json", "Zed.json"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        const FolderListing listing = listFolder(sample.dir.path(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(listing.issue, FileDialogIssue::none);
        EXPECT_EQ(namesOf(listing.entries), c.names);
        // The path of an entry is the listed folder joined with the entry's bare name, for folders
        // as well as files, so callers can use it without joining it again.
        for (const FileDialogEntry &e : listing.entries)
            EXPECT_EQ(e.path, QDir(sample.dir.path()).filePath(e.name));
    }
}

// Lists `folder` as an ordinary user would: root reads every folder whatever
// its mode, so under root the listing runs in a child that gave its rights
// up. The issue's number, or -1 when the child could not run.
int issueListedWithoutRights(const QString &folder)
{
    // Without root rights the folder's mode already applies to this process, so the listing can
    // run here and no child is needed.
    if (::geteuid() != 0)
        return int(listFolder(folder, {}).issue);
    // The rights are given up in a child because the test process could not take them back
    // afterwards, and the tests that follow would run without them.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process no longer has the right
        // to change its group. The child leaves through _exit, which skips destructors and exit
        // handlers, so it does not delete the parent's temporary folder or report test results a
        // second time.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(int(listFolder(folder, {}).issue));
    }
    int status = 0;
    // WEXITSTATUS means something only after WIFEXITED is true, hence the order of the conditions.
    // Exit status 100 is set aside for a child that could not give up its rights.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100)
        return -1;
    // The issue travels back as the exit status, which holds 0 to 255, so the -1 of the line above
    // cannot be mistaken for a status that a child sent.
    return WEXITSTATUS(status);
}

TEST(FileDialogListing, AFolderThatIsMissingOrRefusesItsReadingGivesItsIssueAndNoEntries)
{
    test::TempDir dir;
    // The child must reach the folder to be refused its reading.
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                      QFile::permissions(dir.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther));
    // This folder exists but will refuse to be read, which must give another issue than a folder
    // that is not there.
    const QString closed = dir.file(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    // The file goes in before the mode changes, so the folder has something that a listing could
    // have shown.
    makeFile(closed + QStringLiteral("/inside.json"));
    // Without the read bit the folder can be entered but its names cannot be listed. The execute
    // bits stay, so the refusal comes from the reading and not from reaching the folder.
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    EXPECT_EQ(issueListedWithoutRights(closed), int(FileDialogIssue::folderUnreadable));
    // The owner gets the read right back so that the temporary folder can be emptied and removed
    // at the end. The check above is an EXPECT, so this line runs even when that check fails.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    makeFile(dir.file(QStringLiteral("plain.json")));
    // Three ways of being missing share one issue: a path that was never made, a path that leads
    // to a plain file, and an empty path. The empty one must not be taken for the current
    // directory, which would give a listing.
    for (const QString &missing :
         {dir.file(QStringLiteral("gone")), dir.file(QStringLiteral("plain.json")), QString()}) {
        SCOPED_TRACE(missing.toStdString());
        const FolderListing listing = listFolder(missing, {});
        EXPECT_EQ(listing.issue, FileDialogIssue::folderMissing);
        EXPECT_TRUE(listing.entries.empty());
    }
}

TEST(FileDialogSaveName, TheSuffixIsAddedOnlyWhenTheNameLacksIt)
{
    // Three rules show in the rows. Spaces around the name go first, so "  spaced  " gives
    // spaced.json. A suffix that is there in another case is kept as typed, as in Backup.JSON. A
    // trailing dot is used rather than doubled, so "dot." gives dot.json. A foreign suffix is part
    // of the name, and the bare word json has no dot before it, so it still gets one: json.json.
    const struct {
        const char *typed;
        const char *saved;
    } cases[] = {
        {"backup", "backup.json"},     {"backup.json", "backup.json"}, {"Backup.JSON", "Backup.JSON"},
        {"  spaced  ", "spaced.json"}, {"list.m3u", "list.m3u.json"},  {"dot.", "dot.json"},
        {"json", "json.json"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nameWithSuffix(QString::fromUtf8(c.typed), QStringLiteral("json")), QString::fromUtf8(c.saved))
            << c.typed;
    // With no suffix set the name passes through as it is, so a dialog without a filter can save a
    // file of another kind.
    EXPECT_EQ(nameWithSuffix(QStringLiteral("list.m3u"), QString()), QStringLiteral("list.m3u"));
}

TEST(FileDialogSaveName, ANameThatCannotBeSavedGivesItsIssue)
{
    SampleFolder sample;
    // The suffix is added before the disk is asked. "beta" becomes beta.json, which is a folder in
    // the sample, so it is refused. "zeta" becomes zeta.json, which is free although a folder zeta
    // exists. "b" becomes b.json, which is there: that is no issue, it only sets the exists flag,
    // and the dialog turns it into a question.
    const struct {
        const char *typed;
        FileDialogIssue issue;
        const char *file;
        bool exists;
    } cases[] = {
        {"", FileDialogIssue::nameEmpty, "", false},
        {"   ", FileDialogIssue::nameEmpty, "", false},
        {"a/b", FileDialogIssue::nameInvalid, "", false},
        {"..", FileDialogIssue::nameInvalid, "", false},
        {".", FileDialogIssue::nameInvalid, "", false},
        {"beta", FileDialogIssue::nameIsFolder, "", false},
        {"zeta", FileDialogIssue::none, "zeta.json", false},
        {"b", FileDialogIssue::none, "b.json", true},
        {"new one", FileDialogIssue::none, "new one.json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const SaveTarget target = saveTargetFor(sample.dir.path(), QString::fromUtf8(c.typed), QStringLiteral("json"));
        EXPECT_EQ(target.issue, c.issue);
        // An empty file column stands for a refused name, and then the path must be empty too, so
        // a caller cannot save to a half-built path.
        EXPECT_EQ(target.path, *c.file ? QDir(sample.dir.path()).filePath(QString::fromUtf8(c.file)) : QString());
        EXPECT_EQ(target.exists, c.exists);
    }
}

// A model with its texts and with spies on its two signals. The order of the members matters: the
// model is given the address of texts, so texts is built before it and destroyed after it, and the
// spies go before the model they watch.
struct DialogUnderTest {
    L10nTexts texts{AppLanguage::en, nullptr};
    FileDialogModel model;
    QSignalSpy finished{&model, &FileDialogModel::finished};
    QSignalSpy focus{&model, &FileDialogModel::focusRequested};
    explicit DialogUnderTest(FileDialogModel::Mode mode)
    {
        model.setTexts(&texts);
        model.setMode(mode);
    }
    // Finds a row by its shown name, so the tests do not depend on row numbers. The result is -1
    // for a name that is not listed, which the save test uses to prove that a file was left out.
    int rowNamed(const QString &name) const
    {
        for (size_t i = 0; i < model.rows().size(); ++i)
            if (model.rows()[i].name == name)
                return int(i);
        return -1;
    }
    // Without a request yet the answer is -2 and not -1, so comparing it with rowNamed() cannot
    // succeed just because the row is missing and no focus was asked for.
    int lastFocus() const { return focus.isEmpty() ? -2 : focus.last().at(0).toInt(); }
};

TEST(FileDialogModelWalk, IntoAFolderAndBackUpTheFocusReturnsToThatFolder)
{
    SampleFolder sample;
    makeFile(sample.dir.file(QStringLiteral("zeta/inner.json")));
    DialogUnderTest d(FileDialogModel::Open);
    // The empty second argument means that no file name is proposed; the save tests pass one here.
    d.model.start(sample.dir.path(), {});
    EXPECT_EQ(d.model.folder(), sample.dir.path());
    ASSERT_FALSE(d.model.rows().empty());
    EXPECT_TRUE(d.model.rows().front().parent);
    EXPECT_EQ(d.model.rows().front().name, QStringLiteral("Parent folder"));
    EXPECT_EQ(d.model.focusIndex(), 1) << "the first entry past the parent row";

    // Activating a folder's row walks into it. It does not end the dialog, as the empty finished
    // spy at the end of the test confirms.
    d.model.activate(d.rowNamed(QStringLiteral("zeta")));
    EXPECT_EQ(d.model.folder(), sample.dir.file(QStringLiteral("zeta")));
    // The parent row is marked as a folder as well, which is why namesOf() gives it a slash.
    EXPECT_EQ(namesOf(d.model.rows()), (QStringList{QStringLiteral("Parent folder/"), QStringLiteral("inner.json")}));
    EXPECT_EQ(d.lastFocus(), 1);
    // The model has asked for the focus on inner.json, but nothing here plays the window and
    // reports it back through focusRow(). A request alone chooses no file.
    EXPECT_FALSE(d.model.canConfirm()) << "no file chosen yet";

    d.model.activate(0);
    EXPECT_EQ(d.model.folder(), sample.dir.path());
    // The rows are the parent, Alpha, beta.json and zeta, so the focus is asked for on row 3 and
    // not on row 1, where a fresh start puts it. A user who steps back finds the place they left.
    EXPECT_EQ(d.lastFocus(), d.rowNamed(QStringLiteral("zeta")));
    EXPECT_TRUE(d.finished.isEmpty());
}

TEST(FileDialogModelWalk, OpenAnswersTheFileOnceAndAFileThatWentIsAnIssue)
{
    SampleFolder sample;
    DialogUnderTest d(FileDialogModel::Open);
    d.model.start(sample.dir.path(), {});
    // Both row numbers are taken while the files still exist. The removal further down changes the
    // disk and not the rows already listed.
    const int b = d.rowNamed(QStringLiteral("b.json"));
    const int folder = d.rowNamed(QStringLiteral("Alpha"));
    d.model.focusRow(folder);
    EXPECT_EQ(d.model.selectedIndex(), -1) << "a folder is not opened by Open";
    d.model.focusRow(b);
    EXPECT_TRUE(d.model.canConfirm());

    // The file goes away between the choice and the confirmation, so confirm() has to look at the
    // disk again instead of relying on its listing.
    ASSERT_TRUE(QFile::remove(sample.dir.file(QStringLiteral("b.json"))));
    d.model.confirm();
    EXPECT_EQ(d.model.issue(), FileDialogModel::FileMissing);
    EXPECT_EQ(d.model.issueText(), QStringLiteral("This file no longer exists."));
    // The issue keeps the dialog open, so the user can still choose another file, as the next step
    // does.
    EXPECT_TRUE(d.finished.isEmpty());

    // In Open mode activating a file's row answers at once, without confirm(). The cancel() that
    // follows comes too late and must not send a second answer.
    d.model.activate(d.rowNamed(QStringLiteral("Zed.json")));
    d.model.cancel();
    ASSERT_EQ(d.finished.size(), 1) << "one answer only";
    EXPECT_EQ(d.finished.first().at(0).toUrl(), QUrl::fromLocalFile(sample.dir.file(QStringLiteral("Zed.json"))));
}

TEST(FileDialogModelWalk, SaveProposesTheNameAddsTheSuffixAndListsOnlyItsFiles)
{
    SampleFolder sample;
    DialogUnderTest d(FileDialogModel::Save);
    // The suffix is set before start(), whose first listing already leaves c.m3u out. The same
    // suffix is later added to the name that is saved.
    d.model.setSuffix(QStringLiteral("json"));
    d.model.start(sample.dir.path(), QStringLiteral("torvel-backup-2025-12-06.json"));
    EXPECT_EQ(d.model.fileName(), QStringLiteral("torvel-backup-2025-12-06.json"));
    EXPECT_EQ(d.rowNamed(QStringLiteral("c.m3u")), -1);
    EXPECT_EQ(d.model.confirmLabel(), QStringLiteral("Save"));
    // In Save mode a name is enough to confirm and no row has to be chosen, unlike in Open mode.
    EXPECT_TRUE(d.model.canConfirm());

    // Here activating a file only copies its name into the name field. It gives no answer, since
    // the one answer counted at the end is my copy.json.
    d.model.activate(d.rowNamed(QStringLiteral("A.JSON")));
    EXPECT_EQ(d.model.fileName(), QStringLiteral("A.JSON")) << "a file's name is taken";
    // Blanks count as no name. The confirmation is refused with an issue, and the dialog stays
    // open for the next edit.
    d.model.setFileName(QStringLiteral("   "));
    d.model.confirm();
    EXPECT_EQ(d.model.issue(), FileDialogModel::NameEmpty);
    d.model.setFileName(QStringLiteral("my copy"));
    EXPECT_EQ(d.model.issue(), FileDialogModel::NoIssue) << "an edit clears the name's issue";
    d.model.confirm();
    ASSERT_EQ(d.finished.size(), 1);
    EXPECT_EQ(d.finished.first().at(0).toUrl(), QUrl::fromLocalFile(sample.dir.file(QStringLiteral("my copy.json"))));
}

// A second save of the day is offered the next free name; a name that is
// taken asks, naming the file, and only "Replace" saves over it.
TEST(FileDialogModelWalk, SaveProposesAFreeNameAndAsksBeforeReplacingAFile)
{
    SampleFolder sample;
    // The proposed name and its "-2" variant are both taken, so the numbering has to go on to
    // "-3". The number stands before the suffix, so the result is still a json file.
    makeFile(sample.dir.file(QStringLiteral("torvel-backup-2025-12-06.json")));
    makeFile(sample.dir.file(QStringLiteral("torvel-backup-2025-12-06-2.json")));
    DialogUnderTest d(FileDialogModel::Save);
    d.model.setSuffix(QStringLiteral("json"));
    d.model.start(sample.dir.path(), QStringLiteral("torvel-backup-2025-12-06.json"));
    EXPECT_EQ(d.model.fileName(), QStringLiteral("torvel-backup-2025-12-06-3.json"));
    EXPECT_FALSE(d.model.askingReplace());

    // The spy is made after start(), so it counts only the changes caused from here on.
    QSignalSpy asked(&d.model, &FileDialogModel::askingReplaceChanged);
    // "b" has to become b.json before the dialog can see that the name is taken, so the check
    // works on the full name and not on the typed one.
    d.model.setFileName(QStringLiteral("b"));
    d.model.confirm();
    EXPECT_TRUE(d.model.askingReplace());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(d.finished.isEmpty()) << "nothing is replaced before the answer";
    for (const auto &[language, question, replace, keep] :
         {std::tuple{AppLanguage::en, "A file named \u2066b.json\u2069 is already here. Replace it?", "Replace",
                     "Don\u2019t replace"},
          std::tuple{AppLanguage::fr, "Un fichier nommé \u2066b.json\u2069 existe déjà ici. Le remplacer ?",
                     "Remplacer", "Ne pas remplacer"},
          std::tuple{AppLanguage::ar, "يوجد هنا ملف باسم \u2066b.json\u2069 بالفعل. هل تريد استبداله؟", "استبدال",
                     "عدم الاستبدال"}}) {
        L10nTexts texts(language, nullptr);
        d.model.setTexts(&texts);
        EXPECT_EQ(d.model.replaceQuestion(), QString::fromUtf8(question));
        EXPECT_EQ(d.model.replaceLabel(), QString::fromUtf8(replace));
        EXPECT_EQ(d.model.keepLabel(), QString::fromUtf8(keep));
        EXPECT_NE(d.model.replaceLabel(), d.model.keepLabel());
        // The texts of this round end with the loop body, so the model is handed back the ones
        // that live as long as it does.
        d.model.setTexts(&d.texts);
    }

    // Declining closes the question but not the dialog, and no answer is sent, so another name can
    // be tried.
    d.model.keepFile();
    EXPECT_FALSE(d.model.askingReplace());
    EXPECT_TRUE(d.finished.isEmpty());
    // A file's row gives its name, which is taken too; an edit drops the question.
    d.model.activate(d.rowNamed(QStringLiteral("Zed.json")));
    d.model.confirm();
    EXPECT_TRUE(d.model.askingReplace());
    d.model.setFileName(QStringLiteral("Zed copy"));
    EXPECT_FALSE(d.model.askingReplace());
    // The same taken name is entered again after an edit dropped the question, so confirm() has to
    // ask anew. replaceFile() then gives the answer, the only one in this walk.
    d.model.setFileName(QStringLiteral("Zed.json"));
    d.model.confirm();
    d.model.replaceFile();
    ASSERT_EQ(d.finished.size(), 1);
    EXPECT_EQ(d.finished.first().at(0).toUrl(), QUrl::fromLocalFile(sample.dir.file(QStringLiteral("Zed.json"))));
}

TEST(FileDialogModelWalk, AFolderThatCannotBeShownKeepsTheOneShownOrFallsBackToHome)
{
    SampleFolder sample;
    const QByteArray oldHome = qgetenv("HOME");
    test::TempDir home;
    // HOME is swapped for an empty folder, so the fallback can be checked without touching the
    // user's real home. The variable belongs to the whole process, so its former value is kept to
    // be put back at the end.
    qputenv("HOME", home.path().toUtf8());
    {
        DialogUnderTest d(FileDialogModel::Open);
        d.model.start(sample.dir.file(QStringLiteral("not-there")), {});
        EXPECT_EQ(d.model.folder(), QDir(home.path()).absolutePath()) << "a missing start folder gives home";
        // The fallback at the start is silent: the user did not ask for that folder in this
        // dialog, so there is no issue to show.
        EXPECT_EQ(d.model.issue(), FileDialogModel::NoIssue);
        EXPECT_TRUE(d.model.empty());

        // start() may be called again on the same model; it replaces the home listing with the
        // sample's.
        d.model.start(sample.dir.path(), {});
        // The row is looked up before the folder is removed. The model still lists Alpha, so
        // activating it walks towards a folder that is gone.
        const int alpha = d.rowNamed(QStringLiteral("Alpha"));
        ASSERT_TRUE(QDir(sample.dir.file(QStringLiteral("Alpha"))).removeRecursively());
        // A failed step inside the dialog behaves unlike a failed start: the folder on show and
        // its rows stay, and an issue is set, instead of a jump to home.
        d.model.activate(alpha);
        EXPECT_EQ(d.model.folder(), sample.dir.path()) << "the folder shown stays";
        EXPECT_EQ(d.model.issue(), FileDialogModel::FolderMissing);
        for (const auto &[language, text] : {std::pair{AppLanguage::en, "This folder no longer exists."},
                                             std::pair{AppLanguage::fr, "Ce dossier n\u2019existe plus."},
                                             std::pair{AppLanguage::ar, "هذا المجلد لم يعد موجودًا."}}) {
            L10nTexts texts(language, nullptr);
            d.model.setTexts(&texts);
            EXPECT_EQ(d.model.issueText(), QString::fromUtf8(text));
            d.model.setTexts(&d.texts);
        }
        // The parent of the sample folder can be listed, and a successful step clears the issue
        // left by the failed one.
        d.model.goUp();
        EXPECT_EQ(d.model.issue(), FileDialogModel::NoIssue) << "a folder shown clears the issue";
    }
    qputenv("HOME", oldHome);
}

} // namespace
} // namespace torvel
