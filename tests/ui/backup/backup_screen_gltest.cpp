// The backup and restore page in the real window over a real database file,
// the real backup service, real files in a temporary folder, and fake file
// dialogs: the cards side by side from 840, the steps of a restore as they
// are drawn, and screenshots of each in English, French and Arabic, on a
// desktop and a television.

#include "backup/backup_providers.h"
#include "backup/backup_service.h"
#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/async/async_completer.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/fake_secure_storage.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "ui/backup/backup_page.h"
#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_texts.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/file_dialog_texts.h"

#include "support/key_script.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/focus_walk.h"
#include "ui/support/window_checks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string_view>

namespace torvel {
namespace {

using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// Stands in for the open dialog. Every call takes the path at the front of the queue, and an empty
// queue answers nothing, the same as a dialog closed without a choice. A test therefore pushes its
// path before it calls chooseFile().
class WindowBackupPicker final : public BackupFilePicker {
public:
    // Used up in order, one path per call, so a test that opens two files pushes twice and a
    // leftover path would be handed to the next call.
    std::deque<QString> paths;
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        std::optional<PickedBackupFile> answer;
        if (!paths.empty()) {
            const QString path = paths.front();
            paths.pop_front();
            // The shown name is the last part of the path, and the location goes through
            // fromLocalFile, so that a space or a percent sign in a name is still a valid URL. The
            // other two fields are left empty.
            answer = PickedBackupFile{QFileInfo(path).fileName(), QUrl::fromLocalFile(path), std::nullopt, {}};
        }
        co_return answer;
    }
};

// Answers the save dialog with `answer` (none: the dialog was closed).
class WindowBackupSaver final : public BackupSaveDialog {
public:
    // Unlike the picker's queue this is not used up: the same location is given on every call
    // until the test sets another.
    std::optional<QUrl> answer;
    // The request is ignored, so a name proposed in it has no effect on where the backup goes.
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest) override
    {
        const std::optional<QUrl> chosen = answer;
        co_return chosen;
    }
};

// The path is taken by value because a coroutine keeps copies of its value parameters in its own
// frame; a reference could outlive the string it names.
QCoro::Task<QString> windowSupportAnswer(QString path) { co_return path; }

// The support folder the screen asks for, once `gate` (when set) opens.
QCoro::Task<QString> windowHeldSupportAnswer(CompleterPtr gate, QString path)
{
    // Without a gate the folder is answered at once. With one the coroutine is suspended here
    // until the test calls complete() on it, and its own copies of the gate and the path stay
    // alive in the meantime.
    if (gate)
        co_await awaitCompleter(gate);
    co_return path;
}

// The fixture of these tests: it opens the window on the backup page with the folders, clocks,
// service and, unless told otherwise, the dialogs replaced. Members are destroyed in reverse order
// of declaration, so `ui`, the last one, goes first, and the window is closed before the temporary
// folders it works in are taken away. Keep `ui` last.
struct BackupWindow {
    test::TempDir support;
    test::TempDir documents;
    std::shared_ptr<WindowBackupPicker> picker = std::make_shared<WindowBackupPicker>();
    std::shared_ptr<WindowBackupSaver> saver = std::make_shared<WindowBackupSaver>();
    // The screen's own timers (its 5-second limits) and the service's
    // stopwatch (the age of a preview), both moved by the test.
    std::shared_ptr<test::ManualTimerClock> screenClock = std::make_shared<test::ManualTimerClock>();
    // Counted in microseconds and shared with the service's elapsedMicros function. It moves when
    // a test adds to it, never by itself: adding 601'000'000 makes a preview 601 seconds older.
    std::shared_ptr<qint64> serviceElapsed = std::make_shared<qint64>(0);
    // Set before the window opens: the support folder holds its answer
    // until the test completes it.
    CompleterPtr supportGate;
    // Created at the end of the constructor, once the options are complete, because the overrides
    // have to be in place before the page reads its providers.
    std::unique_ptr<UiHarness> ui;

    // With `platformDialogs` the two dialog providers are left alone, so the application's own
    // dialogs open and `picker` and `saver` are not used. `holdSupport` becomes the gate on the
    // support folder; null answers the folder at once.
    BackupWindow(FormFactor formFactor, const char *language, bool platformDialogs = false,
                 CompleterPtr holdSupport = nullptr)
        : supportGate(std::move(holdSupport))
    {
        UiHarnessOptions options;
        options.location = QStringLiteral("/settings/backup");
        options.formFactor = formFactor;
        // The value carries its own quotes: for French the stored text is "fr" including both
        // quote marks, whereas a switch such as reduceMotion is written as a bare true.
        options.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
        // Both paths are copied into strings that the functions below capture by value, so none of
        // them holds a pointer to this fixture.
        const QString supportPath = support.path();
        const QString docs = documents.path();
        using FolderSource = std::function<QCoro::Task<QString>()>;
        options.overrides = {
            applicationSupportDirectoryProvider().overrideWithValue(std::make_shared<FolderSource>(
                [supportPath, gate = supportGate] { return windowHeldSupportAnswer(gate, supportPath); })),
            backupScreenClockProvider().overrideWithValue(std::shared_ptr<TimerClock>(screenClock)),
            backupServiceProvider().overrideWith([supportPath, elapsed = serviceElapsed](ProviderRef &ref) {
                // The service is built from the container's own database, settings and parental
                // objects. That is why a playlist inserted through catalogDatabaseProvider() in a
                // test turns up in the next export.
                auto db = ref.read(catalogDatabaseProvider());
                auto settings = ref.read(settingsStoreProvider());
                auto parental = ref.read(parentalControllerProvider());
                // Secrets go to a fake storage held in memory by the test, with the real fallback
                // table beside it, so the credential store of the machine running the test is not
                // touched.
                auto credentials =
                    std::make_shared<CredentialStore>(std::make_shared<test::FakeSecureStorage>(),
                                                      std::make_shared<CredentialFallbackDao>(*db), *settings);
                BackupServiceConfig c;
                c.supportFolder = [supportPath] { return windowSupportAnswer(supportPath); };
                // Both iteration counts are set to the minimum constant, since these tests make
                // and open protected backups again and again, once per language and form factor.
                c.exportIterations = kBackupMinIterations;
                c.snapshotIterations = kBackupMinIterations;
                // The wall clock stands still while the stopwatch below is moved by hand, so the
                // age of a preview does not depend on how slowly the test runs.
                c.clock = [] { return utcFromMicros(1'765'000'000'000'000LL); };
                c.elapsedMicros = [elapsed] { return *elapsed; };
                auto *service = new BackupService(*db, *settings, *credentials, *parental, std::move(c));
                // The constructor above gets dereferenced objects, not the shared pointers.
                // Capturing the pointers in the deleter keeps all four alive until the service
                // itself has been deleted; dropping a capture could leave the service with a
                // reference to a destroyed object.
                return std::shared_ptr<BackupService>(
                    service, [db, settings, parental, credentials](BackupService *s) { delete s; });
            }),
            backupDocumentsFolderProvider().overrideWithValue(std::make_shared<std::function<std::optional<QString>()>>(
                [docs] { return std::optional<QString>(docs); })),
        };
        // The fakes are installed here and nowhere else. A test that passes `platformDialogs` has
        // to drive the dialog itself, by mouse or keys.
        if (!platformDialogs) {
            options.overrides.push_back(backupFilePickerProvider().overrideWithValue(picker));
            options.overrides.push_back(backupSaveDialogProvider().overrideWithValue(saver));
        }
        ui = std::make_unique<UiHarness>(std::move(options));
        // The constructor waits for the page to be ready, so a test can call ctl() on the very
        // next line.
        settle();
    }
    // Throws instead of returning null, because the tests bind the result to a reference and use
    // it at once. The reference is good for as long as the page stays open.
    BackupPage &ctl() const
    {
        BackupPage *c = findController();
        if (!c)
            throw std::runtime_error("no backup screen");
        return *c;
    }
    BackupPage *findController() const
    {
        // The controller is reached through the page's item: it is searched for among the QObject
        // descendants of the item keyed "backup-screen". While that item does not exist the answer
        // is null, which settle() uses to keep waiting.
        QQuickItem *page = UiProbe(ui->window()).item(QStringLiteral("backup-screen"));
        return page ? page->findChild<BackupPage *>() : nullptr;
    }
    BackupService &service() const { return *ui->container().read(backupServiceProvider()); }
    // Brings the page to rest: it exists, it can act, and its safety card has loaded. The saved
    // list is left out of the condition on purpose of use: with the support folder held back the
    // list keeps loading, and this must still return so that its placeholder rows can be looked
    // at.
    void settle()
    {
        ui->settle();
        test::waitUntil([&] {
            BackupPage *c = findController();
            return c && c->canAct() && !c->safetyPart()->loading();
        });
        // The wait may have changed what the page shows, so the watches and then the window are
        // settled once more before anything is measured or photographed.
        ui->settleWatches();
        ui->settle();
    }
    // A backup of the device (one playlist) in the documents folder.
    QString backupFile(const QString &name, std::optional<QString> password)
    {
        // The playlist is really added to the device and stays there after the export. Its uid
        // comes from the file name ("plain.json" gives "w-plain.json"), so a second call in the
        // same window needs another name to get another uid.
        Playlist p;
        p.uid = QStringLiteral("w-") + name;
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Sport ") + name;
        // A loopback address: should the list ever be loaded, the request stays on this machine.
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        PlaylistsDao dao(*ui->container().read(catalogDatabaseProvider()));
        test::runTask(dao.insertPlaylist(p));
        // The password is handed on as it is: none makes a plain file that opens straight to its
        // preview, and a set one makes a file that stops at the password step.
        const BackupResult<ExportResult> made = test::runTask(service().exportBackup(std::move(password)));
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and so cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(made.ok());
        const QString path = documents.file(name);
        // Closed, and thereby flushed, when the function returns, so the caller finds the whole
        // file at the path it gets.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // After a failed export there is no value to read, so an empty file is written; the EXPECT
        // above has already marked the test as failed.
        f.write(made.ok() ? made.value().bytes : QByteArray());
        return path;
    }
    QString shot(const QString &name) { return test::saveScreenshot(ui->window(), name); }
    // A television's "Save on this device" without protection, until its
    // row is listed.
    bool saveOnDevice()
    {
        BackupPage &c = ctl();
        // Protection is on when the page opens, and the save button is disabled until there is a
        // password. Turning it off is the short way to a backup that can be saved.
        c.exportPart()->setProtect(false);
        c.exportPart()->saveOnDevice();
        settle();
        // Waits for exactly one row, so this fits the first save of a window; after a second one
        // there would be two rows and the answer would be false.
        const bool listed = test::waitUntil([&] { return c.savedPart()->rows().size() == 1; });
        settle();
        return listed;
    }
};

TEST(BackupScreenWindow, ThreeCardsStackBelow840AndStandSideBySideFrom840)
{
    BackupWindow w(FormFactor::desktop, "en");
    // The two widths lie on either side of the breakpoint, and one window is resized from one to
    // the other, so the change of layout in an open page is tested as well.
    for (const int width : {839, 840}) {
        w.ui->window()->resize(width, 900);
        w.settle();
        UiProbe probe(w.ui->window());
        // Taken after settle(), since the positions right after a resize may still be those of the
        // old width.
        const QRectF exportCard = must(probe, "backup-export").rect;
        const QRectF restoreCard = must(probe, "backup-restore").rect;
        const QRectF safety = must(probe, "backup-safety").rect;
        if (width == 839) {
            EXPECT_GT(restoreCard.top(), exportCard.bottom()) << "stacked";
            EXPECT_DOUBLE_EQ(restoreCard.left(), exportCard.left());
        } else {
            EXPECT_DOUBLE_EQ(restoreCard.top(), exportCard.top()) << "side by side";
            // Two columns that share a width can come out as fractions of a pixel, hence half a
            // pixel of tolerance.
            EXPECT_NEAR(restoreCard.width(), exportCard.width(), 0.5);
        }
        // One check fits both layouts: stacked, the restore card has the lower bottom edge; side
        // by side, it is whichever card is taller. The 1 allows for rounding where the edges meet.
        EXPECT_GT(safety.top(), std::max(exportCard.bottom(), restoreCard.bottom()) - 1);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

// One language of the tests that run in several. `tag` sets the window's locale and names the
// screenshots, `language` picks the localizations that expected texts are looked up in, and the
// two written-out texts are compared with the window directly, so that a lookup returning the
// wrong language is noticed too.
struct BackupLanguage {
    const char *tag;
    const char *title;
    const char *tooLarge;
    AppLanguage language;
};

// Arabic is the right-to-left case, which is why so many checks below compare the tag with "ar".
// The texts are UTF-8 and must be read with fromUtf8; the tags are plain ASCII.
const BackupLanguage kBackupLanguages[] = {
    {"en", "Backup and restore", "This file is too large", AppLanguage::en},
    {"fr", "Sauvegarde et restauration", "Ce fichier est trop volumineux", AppLanguage::fr},
    {"ar", "النسخ الاحتياطي والاستعادة", "هذا الملف كبير جدًا", AppLanguage::ar},
};

// A file that cannot be opened and an empty one both give an empty array, so callers that need the
// content check for emptiness first.
QByteArray windowFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The function returns void because ASSERT_TRUE needs it; a
// failed assertion leaves this helper but not the test that called it. The file is closed on
// return, before the page reads it.
void windowWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The text an item of the window shows ("" when it shows none).
QString windowTextOf(const UiProbe &probe, const QString &key)
{
    return must(probe, key.toUtf8().constData()).text.value_or(QString());
}

// The lines a notice shows, in order.
QStringList windowNoticeLines(const UiProbe &probe, const QString &notice)
{
    QStringList lines;
    // Lines are numbered from 0 without gaps, so the first one that is missing or hidden ends the
    // list. Hidden counts as an end because a notice may keep line items it no longer shows.
    for (int i = 0;; ++i) {
        const auto *line = probe.find(notice + QStringLiteral("-line-") + QString::number(i));
        if (!line || !line->visible)
            return lines;
        lines.append(line->text.value_or(QString()));
    }
}

// The line on which the character at `at` of `text` stands when it is laid
// out as the text item lays it out (its font, width and wrapping).
int windowLineOf(QQuickItem *textItem, const QString &text, qsizetype at)
{
    // The window does not tell where its text breaks, so the text is laid out a second time here.
    // The result holds only if font, width and wrap mode are the same as the item's; change the
    // wrap mode below when the item's changes.
    QTextLayout layout(text, textItem->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // createLine() gives an invalid line once the text is used up. Each line must get its width
    // before the next one is created, because the width decides how many characters it takes.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(textItem->width());
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at >= line.textStart() && at < line.textStart() + line.textLength())
            return i;
    }
    // Reached when `at` lies outside the text, for example in an empty one.
    return -1;
}

// A plain backup with one top-level member changed.
QByteArray windowChangedBackup(const QByteArray &plain, const char *key, const QJsonValue &value)
{
    QJsonObject doc = QJsonDocument::fromJson(plain).object();
    // insert() replaces the member if it is there and adds it if it is not; the rest of the
    // document stays as exported, so the file has one thing wrong with it and no more.
    doc.insert(QLatin1String(key), value);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// The item `key` starts where the notice's title does: at the title's right
// edge in a right-to-left language, else at its left edge.
void windowExpectStartsWithTitle(const UiProbe &probe, const char *key, const char *title, bool rightToLeft)
{
    // Half a pixel of tolerance covers positions that the layout leaves on fractions.
    const QRectF item = must(probe, key).rect;
    const QRectF heading = must(probe, title).rect;
    if (rightToLeft)
        EXPECT_NEAR(item.right(), heading.right(), 0.5) << key;
    else
        EXPECT_NEAR(item.left(), heading.left(), 0.5) << key;
}

// One window per language goes through the states in sequence, and each state is reached from the
// one before: password errors, no protection, a locked file, its preview, the replace question,
// the finished restore, and a file that is too large. A step moved or removed changes what the
// later ones start from.
TEST(BackupScreenWindow, TheStepsOfABackupAndARestoreInEachLanguage)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        BackupWindow w(FormFactor::desktop, lang.tag);
        w.ui->window()->resize(1280, 1000);
        w.settle();
        BackupPage &c = w.ctl();
        {
            UiProbe probe(w.ui->window());
            EXPECT_EQ(must(probe, "backup-page-bar-title").text, QString::fromUtf8(lang.title));
            EXPECT_TRUE(shown(probe, "backup-nothing-to-undo"));
            // Protection is on and both password fields are empty, so there is nothing yet that
            // could be exported.
            EXPECT_FALSE(probe.item(QStringLiteral("backup-export-button"))->isEnabled());
            EXPECT_EQ(must(probe, "backupPassword").mirrored, tag == "ar");
        }
        shots << w.shot(QStringLiteral("backup-empty-") + tag);

        // Chosen so that both notes appear together: "abc" does not pass the rule for passwords,
        // and "abd" is not the same text.
        c.exportPart()->setPassword(QStringLiteral("abc"));
        c.exportPart()->setPasswordConfirm(QStringLiteral("abd"));
        w.settle();
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backupPassword-note"));
            // Compared with the controller's own messages: what is tested is that the page shows
            // them under the right field, not their wording.
            EXPECT_EQ(must(probe, "backupPassword-note").text, c.exportPart()->passwordError());
            EXPECT_EQ(must(probe, "backupPasswordConfirm-note").text, c.exportPart()->confirmError());
        }
        shots << w.shot(QStringLiteral("backup-password-errors-") + tag);

        // The two bad passwords are still set. The export button must become usable all the same,
        // since without protection they no longer matter.
        c.exportPart()->setProtect(false);
        w.settle();
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-plain-warning"));
            EXPECT_FALSE(shown(probe, "backupPassword"));
            EXPECT_TRUE(probe.item(QStringLiteral("backup-export-button"))->isEnabled());
        }
        shots << w.shot(QStringLiteral("backup-plain-warning-") + tag);

        // A protected file: the password step, then the preview.
        const QString locked = w.backupFile(QStringLiteral("torvel-backup-locked.json"), QStringLiteral("secret-pw"));
        // The fake picker answers from this queue, so the path has to be there before chooseFile()
        // is called.
        w.picker->paths.push_back(locked);
        // As when the button was activated by keys: the focus is on it.
        UiProbe(w.ui->window()).item(QStringLiteral("backup-import-choose"))->forceActiveFocus();
        c.restorePart()->chooseFile();
        w.settle();
        EXPECT_EQ(c.restorePart()->importPhase(), ImportPhase::needsPassword);
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backupImportPassword"));
        // On a desktop the password field takes the focus when the step
        // appears, so the password can be typed at once.
        const QString focused = UiProbe(w.ui->window()).focusKey();
        // Only the start of the key is compared, because the focus is on an input inside the
        // field, whose key goes on after "-field".
        EXPECT_TRUE(focused.startsWith(u"backupImportPassword-field")) << focused.toStdString();
        shots << w.shot(QStringLiteral("backup-password-step-") + tag);
        // Set on the controller, not typed: the keys are left to the tests that walk the page.
        c.restorePart()->setPassword(QStringLiteral("secret-pw"));
        c.restorePart()->openWithPassword();
        w.settle();
        EXPECT_EQ(c.restorePart()->importPhase(), ImportPhase::preview);
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-contents"));
            // Count rows are numbered from 0, so this asks for the fifth one.
            EXPECT_TRUE(shown(probe, "backup-contents-counts-4"));
            EXPECT_TRUE(shown(probe, "backup-import-mode-chip-1"));
        }
        shots << w.shot(QStringLiteral("backup-preview-") + tag);

        // Replace asks first: the confirmation is drawn by the window's dialog host.
        c.restorePart()->setModeIndex(1);
        // In replace mode this does not restore yet. It opens a question and goes on only when the
        // question has been answered.
        c.restorePart()->restoreNow();
        w.ui->settlePopups();
        // While the question is open the harness is settled directly; the fixture's settle() would
        // also wait for the page to be able to act.
        w.ui->settle();
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-replace-confirm"));
        shots << w.shot(QStringLiteral("backup-replace-confirm-") + tag);
        // Answered through the dialog service. The buttons of a question are clicked for real in
        // the test of the undo question.
        w.ui->container().read(dialogServiceProvider())->answer(true);
        w.ui->settlePopups();
        w.settle();
        // Two conditions, because the end of the restore and the undo offer belong to different
        // parts of the page: the restore part reports done, and the safety part has to learn that
        // there is now a copy to go back to.
        ASSERT_TRUE(test::waitUntil(
            [&] { return c.restorePart()->importPhase() == ImportPhase::done && c.safetyPart()->hasUndo(); }));
        w.settle();
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-import-notice"));
            EXPECT_TRUE(shown(probe, "backup-undo"));
        }
        shots << w.shot(QStringLiteral("backup-done-") + tag);

        // A file over 20 MiB.
        const QString big = w.documents.file(QStringLiteral("huge.json"));
        {
            QFile f(big);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file is only given a size, nothing is written into it. One byte past a limit of
            // 20 MiB is 20,971,521 bytes, so this tests the limit itself and not just some very
            // large file.
            ASSERT_TRUE(f.resize(kBackupReadLimit + 1));
        }
        w.picker->paths.push_back(big);
        c.restorePart()->chooseFile();
        w.settle();
        // Compared with the text written out in the table, so the message is checked word for word
        // in all three languages.
        EXPECT_EQ(must(UiProbe(w.ui->window()), "backup-import-notice-title").text, QString::fromUtf8(lang.tooLarge));
        shots << w.shot(QStringLiteral("backup-too-large-") + tag);
        EXPECT_TRUE(UiProbe(w.ui->window()).allLints().isEmpty());
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    // Eight pictures for each of three languages, 24 in all. An empty result means that the sheet
    // was not saved.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-sheet"), 3).isEmpty());
}

// A protected backup restored by keys (a desktop and a television, both
// mirrorings): once the right password opens it, the focus is on the
// preview's first choice, "Merge" (not on the page, with no ring), and the
// restore card's items are reached and left both ways.
TEST(BackupScreenWindow, AfterTheRightPasswordTheFocusIsOnMergeAndTheRestoreCardIsWalkedBothWays)
{
    // Six windows, two form factors by three languages, each with a database and folders of its
    // own, so that no run starts with what another restored.
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            BackupWindow w(formFactor, language);
            BackupPage &c = w.ctl();
            const QString locked =
                w.backupFile(QStringLiteral("torvel-backup-locked.json"), QStringLiteral("secret-pw"));
            w.picker->paths.push_back(locked);
            // Opened by keys because the test is about the focus: a call to the controller would
            // leave it where it was and say nothing of where a user ends up.
            ASSERT_TRUE(test::openByKeys(*w.ui, QStringLiteral("backup-import-choose")));
            ASSERT_TRUE(test::waitUntil([&] { return c.restorePart()->importPhase() == ImportPhase::needsPassword; }));
            w.settle();
            // The text is set on the controller, then the open button is reached and pressed by
            // keys, which is the step after which the focus could get lost.
            c.restorePart()->setPassword(QStringLiteral("secret-pw"));
            w.settle();
            ASSERT_TRUE(test::openByKeys(*w.ui, QStringLiteral("backup-import-open")));
            ASSERT_TRUE(test::waitUntil([&] { return c.restorePart()->importPhase() == ImportPhase::preview; }));
            w.settle();
            // The phase changes before the preview's items have been drawn and focused, so the
            // focus is polled, with the window settled on each try. On a timeout the key that has
            // the focus is printed.
            EXPECT_TRUE(test::waitUntil([&] {
                w.ui->settle();
                return UiProbe(w.ui->window()).focusKey() == u"backup-import-mode-chip-0";
            })) << UiProbe(w.ui->window()).focusKey().toStdString();
            w.shot(QStringLiteral("backup-preview-opened-%1%2")
                       .arg(QLatin1String(language), formFactor == FormFactor::tv ? "-tv" : ""));
            QQuickItem *card = UiProbe(w.ui->window()).item(QStringLiteral("backup-restore"));
            ASSERT_TRUE(card);
            // The walk is limited to the restore card; the page's other cards are not part of it.
            const test::FocusWalkResult walk = test::walkFocus(*w.ui, {.page = card});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            // The first choice is not in the list because the focus was found on it just above.
            // These are the controls the walk still has to get to.
            for (const char *key : {"backup-import-mode-chip-1", "backup-import-restore", "backup-import-cancel"})
                EXPECT_TRUE(walk.reached.contains(QLatin1String(key))) << key;
        }
    }
}

// The undo question in each language: its two buttons read differently,
// and each one answers it when clicked: "no" keeps the safety copy, "yes"
// brings the device back and uses the copy up.
TEST(BackupScreenWindow, EachButtonOfTheUndoQuestionInEachLanguage)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        const AppLocalizations &l10n = appLocalizationsFor(lang.language);
        BackupWindow w(FormFactor::desktop, lang.tag);
        // Short enough that the safety card starts below the fold.
        w.ui->window()->resize(1280, 600);
        w.settle();
        BackupPage &c = w.ctl();
        // A replace first, so that there is something to undo.
        w.picker->paths.push_back(w.backupFile(QStringLiteral("torvel-backup-undo.json"), std::nullopt));
        c.restorePart()->chooseFile();
        w.settle();
        ASSERT_EQ(c.restorePart()->importPhase(), ImportPhase::preview);
        // Index 1 is replace, the mode that asks first. The restored device then has a safety
        // copy, which the rest of the test needs.
        c.restorePart()->setModeIndex(1);
        c.restorePart()->restoreNow();
        w.ui->settlePopups();
        w.ui->container().read(dialogServiceProvider())->answer(true);
        w.ui->settlePopups();
        ASSERT_TRUE(test::waitUntil(
            [&] { return c.restorePart()->importPhase() == ImportPhase::done && c.safetyPart()->hasUndo(); }));
        w.settle();
        // Looked for now and again after the undo. Without this first check, its absence at the
        // end would also pass if the hint had never been shown.
        const QString undoHint = backupText(l10n, BackupText::summaryUndoHint);
        EXPECT_TRUE(
            windowNoticeLines(UiProbe(w.ui->window()), QStringLiteral("backup-import-notice")).contains(undoHint));

        // "No" has to come first: it keeps the safety copy, so the question can be asked again,
        // while "yes" uses the copy up and leaves nothing to ask about.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "yes" : "no");
            c.safetyPart()->undo();
            w.ui->settlePopups();
            // The fixture's settle() is not used while the question is open, as it waits for the
            // page to be able to act.
            w.ui->settle();
            UiProbe probe(w.ui->window());
            ASSERT_TRUE(shown(probe, "backup-undo-confirm"));
            QQuickItem *confirm = probe.item(QStringLiteral("backup-undo-confirm-yes"));
            QQuickItem *cancel = probe.item(QStringLiteral("backup-undo-confirm-no"));
            ASSERT_TRUE(confirm && cancel);
            const QString confirmLabel = confirm->property("label").toString();
            const QString cancelLabel = cancel->property("label").toString();
            EXPECT_EQ(confirmLabel, backupText(l10n, BackupText::undoConfirmLabel));
            EXPECT_EQ(cancelLabel, backupText(l10n, BackupText::undoCancelLabel));
            // Case is folded away first, so two labels that differ in nothing but capitals count
            // as the same and fail.
            EXPECT_NE(confirmLabel.toCaseFolded(), cancelLabel.toCaseFolded());
            if (!yes)
                shots << w.shot(QStringLiteral("backup-undo-confirm-") + tag);
            const auto *button =
                probe.find(QString::fromLatin1(yes ? "backup-undo-confirm-yes" : "backup-undo-confirm-no"));
            ASSERT_TRUE(button);
            // A real click at the middle of the button as drawn, so this also fails if something
            // lies over it or if the two answers are swapped.
            QTest::mouseClick(w.ui->window(), Qt::LeftButton, Qt::NoModifier, button->rect.center().toPoint());
            w.ui->settlePopups();
            // Either answer ends in the same resting state, no undo running and the page able to
            // act, so one condition serves both rounds.
            ASSERT_TRUE(test::waitUntil([&] { return !c.safetyPart()->undoing() && c.canAct(); }));
            w.settle();
            UiProbe after(w.ui->window());
            EXPECT_FALSE(shown(after, "backup-undo-confirm"));
            if (!yes) {
                EXPECT_TRUE(c.safetyPart()->hasUndo());
                // Declining is not an outcome worth a message, so no result notice may appear.
                EXPECT_FALSE(shown(after, "backup-undo-notice"));
            } else {
                EXPECT_FALSE(c.safetyPart()->hasUndo());
                EXPECT_TRUE(shown(after, "backup-undo-notice"));
                // The copy is spent, so the card goes back to the text it shows when there is
                // nothing to undo.
                EXPECT_TRUE(shown(after, "backup-nothing-to-undo"));
                // The restore's notice no longer offers the undo it spent.
                const QStringList restored = windowNoticeLines(after, QStringLiteral("backup-import-notice"));
                // The notice itself must still be there; otherwise the next check would pass on an
                // empty list.
                EXPECT_FALSE(restored.isEmpty());
                EXPECT_FALSE(restored.contains(undoHint)) << restored.join(u'\n').toStdString();
                // The pressed row is gone: the result holds the focus, in view.
                ASSERT_TRUE(test::waitUntil([&] {
                    return UiProbe(w.ui->window()).focusKey() == QStringLiteral("backup-undo-notice");
                })) << UiProbe(w.ui->window()).focusKey().toStdString();
                const QRectF result = UiProbe(w.ui->window()).find(QStringLiteral("backup-undo-notice"))->rect;
                // The whole notice has to lie inside the window. The safety card starts below the
                // fold at this height, so this holds only if the page has scrolled to the focused
                // result.
                EXPECT_TRUE(QRectF(0, 0, w.ui->window()->width(), w.ui->window()->height()).contains(result))
                    << result.y() << " " << result.height();
                shots << w.shot(QStringLiteral("backup-undone-") + tag);
            }
        }
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    // Two pictures per language: the question and the state after the undo.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-undo-sheet"), 2).isEmpty());
}

// The pixels of the indicator's square that stand out from the surface
// under it (its corner, outside the round mark).
int windowRingInk(QQuickWindow *window, QQuickItem *ring)
{
    // One grab serves all the samples below, so they belong to the same moment of a ring that may
    // be turning.
    const QImage frame = window->grabWindow();
    const QRectF area = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // Half a pixel in from the corner, to read the middle of the first pixel and not its edge. The
    // mark is round, so the corner shows the plain surface.
    const QColor surface = test::pixelAt(frame, area.topLeft() + QPointF(0.5, 0.5));
    int count = 0;
    // One sample per pixel of the square: 24 by 24 would give 576 of them.
    for (qreal y = area.top(); y < area.bottom(); y += 1)
        for (qreal x = area.left(); x < area.right(); x += 1)
            count += test::colorDistance(test::pixelAt(frame, {x, y}), surface) > 60 ? 1 : 0;
    return count;
}

// The square of the ring as drawn now, after the window drew a new frame.
QImage windowRingFrame(UiHarness &ui, QQuickItem *ring)
{
    // The spy is set up before the update is asked for, so that a frame swapped right away is not
    // missed.
    QSignalSpy swapped(ui.window(), &QQuickWindow::frameSwapped);
    // Asked for explicitly: a ring that stands still changes nothing, so the window might
    // otherwise draw no further frame and the wait below would run out.
    ui.window()->update();
    test::waitUntil([&] { return !swapped.isEmpty(); });
    const QRectF area = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // toAlignedRect() rounds outwards, so a square that starts on a fraction of a pixel is still
    // copied whole.
    return ui.window()->grabWindow().copy(area.toAlignedRect());
}

// The busy line's ring turns while the line is shown; with reduced motion
// it stands still, and it is still there to see: drawn in its colour, the
// same frame after frame.
TEST(BackupScreenWindow, TheBusyLineStandsStillWithReducedMotion)
{
    UiHarness ui;
    // A QPointer turns null if the page destroys the item, so the assertion below tests something
    // real and not a stale address.
    QPointer<QQuickItem> line =
        test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/backup/BusyLineSample.qml"));
    ASSERT_TRUE(line);
    ui.settle();
    // The indicator: the line's first part.
    ASSERT_FALSE(line->childItems().isEmpty());
    QQuickItem *ring = line->childItems().first();
    EXPECT_TRUE(ring->isVisible());
    // Measured once before the setting is touched, as proof that the ring can be seen at all and
    // that the count works.
    EXPECT_GT(windowRingInk(ui.window(), ring), 20) << "the turning ring is drawn";
    // Reduced motion is switched on, off and on again, so the ring is seen both stopping and
    // starting, and stopping a second time after it has turned.
    for (const bool reduced : {true, false, true}) {
        SCOPED_TRACE(reduced);
        ui.writeSetting(QStringLiteral("reduceMotion"), reduced ? QStringLiteral("true") : QStringLiteral("false"));
        ui.settle();
        EXPECT_TRUE(ring->isVisible());
        // Fully opaque: standing still must not be achieved by fading the ring out.
        EXPECT_NEAR(ring->opacity(), 1.0, 1e-6);
        EXPECT_GT(windowRingInk(ui.window(), ring), 20) << "the ring stays in sight";
        if (reduced) {
            // Each call waits for a newly drawn frame before it grabs, so equal pictures mean two
            // frames with the ring in the same place. With motion on nothing is compared, since a
            // turning ring could look alike in two frames.
            EXPECT_EQ(windowRingFrame(ui, ring), windowRingFrame(ui, ring)) << "the ring stands still";
        }
    }
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// Runs the whole life of a saved backup in each language: the empty list, a save, the row it
// makes, its preview, and the failure after its file has been deleted.
TEST(BackupScreenWindow, ATelevisionListsTheBackupsSavedOnIt)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        const AppLocalizations &l10n = appLocalizationsFor(lang.language);
        BackupWindow w(FormFactor::tv, lang.tag);
        w.ui->window()->resize(1280, 1100);
        w.settle();
        BackupPage &c = w.ctl();
        // From the rail, the arrow away from it reaches the page's first
        // control: the switch.
        test::KeyScript(w.ui->window()).send(tag == "ar" ? QStringLiteral("Left") : QStringLiteral("Right"));
        w.settle();
        EXPECT_EQ(UiProbe(w.ui->window()).focusKey(), QStringLiteral("backup-protect"));
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-saved-empty"));
            // The two buttons differ: sending the user to a phone needs no password, while saving
            // here does as long as protection is on.
            EXPECT_TRUE(probe.item(QStringLiteral("backup-use-phone"))->isEnabled());
            EXPECT_FALSE(probe.item(QStringLiteral("backup-save-device"))->isEnabled());
        }
        shots << w.shot(QStringLiteral("backup-tv-empty-") + tag);
        // Turns protection off, saves, and waits for the row; false means that the row did not
        // come in time.
        ASSERT_TRUE(w.saveOnDevice());
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-saved-0"));
        {
            // Laid out as the row lays it out, the size stays on one line.
            QQuickItem *subtitle = UiProbe(w.ui->window()).item(QStringLiteral("backup-saved-0-subtitle"));
            ASSERT_TRUE(subtitle);
            const QString text = subtitle->property("text").toString();
            const QString size =
                formatBackupSize(appLocalizationsFor(lang.language), c.savedPart()->savedBackups()->front().size);
            // The part before the first space is the number: for a size such as "12 KB" it is
            // "12". It is looked for from the end, because the same digits can also occur earlier
            // in the row's text.
            const qsizetype sizeAt = text.lastIndexOf(size.section(u' ', 0, 0));
            ASSERT_GE(sizeAt, 0) << text.toStdString();
            // The number and the last character of the text must be on the same line; if the unit
            // had wrapped, the second index would be one higher.
            EXPECT_EQ(windowLineOf(subtitle, text, sizeAt), windowLineOf(subtitle, text, text.size() - 1))
                << text.toStdString();
        }
        shots << w.shot(QStringLiteral("backup-tv-saved-") + tag);
        // Opening it moves the focus to the mode choice of its preview.
        c.savedPart()->openSaved(0);
        // Lets the preview replace the list's controls before the phase and the focus are checked.
        w.settle();
        ASSERT_TRUE(test::waitUntil([&] { return c.restorePart()->importPhase() == ImportPhase::preview; }));
        w.settle();
        EXPECT_EQ(UiProbe(w.ui->window()).focusKey(), QStringLiteral("backup-import-mode-chip-0"));
        // The focus can arrive before the scrolling it causes is finished, so the position is
        // polled.
        EXPECT_TRUE(test::waitUntil([&] {
            return must(UiProbe(w.ui->window()), "backup-import-mode-chip-0").rect.bottom() <= w.ui->window()->height();
        })) << "scrolled into view";
        shots << w.shot(QStringLiteral("backup-tv-preview-") + tag);

        // Deleted behind the screen's back, its row opens the notice that it
        // was moved or deleted.
        c.restorePart()->cancelImport();
        w.settle();
        // A copy, not a reference: the list may be read again later, and the name and path are
        // still needed for the checks.
        const SavedBackup saved = c.savedPart()->savedBackups()->front();
        // The page is not told, so its list still has the row, and the loss is found when the row
        // is opened.
        ASSERT_TRUE(QFile::remove(saved.path));
        QQuickItem *row = UiProbe(w.ui->window()).item(QStringLiteral("backup-saved-0"));
        ASSERT_TRUE(row);
        row->forceActiveFocus();
        w.ui->settle();
        // Pressed on the row itself, so the way from a key to the failure notice is tested, which
        // openSaved() would skip.
        test::KeyScript(w.ui->window()).send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return c.restorePart()->importPhase() == ImportPhase::failed; }));
        w.settle();
        UiProbe probe(w.ui->window());
        EXPECT_EQ(must(probe, "backup-import-notice-title").text, backupText(l10n, BackupText::unreadableTitle));
        const QStringList lines = windowNoticeLines(probe, QStringLiteral("backup-import-notice"));
        // The first line names the file and the second says what happened to it.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.at(0).contains(saved.name));
        EXPECT_EQ(lines.at(1), backupText(l10n, BackupText::unreadableGoneLine));
        if (tag == "en") {
            // Written out once, so that the English sentence is fixed and not just compared with
            // its own lookup.
            EXPECT_EQ(lines.at(1), QStringLiteral("It may have been moved or deleted. Choose it again."));
        }
        // An empty file gets the same title but the explanation for invalid content, as the test
        // of the import failures shows. A file that is gone must read differently, because
        // choosing it again can help.
        EXPECT_NE(lines.at(1), backupErrorTexts(l10n, BackupError::invalidContent).explanation);
        shots << w.shot(QStringLiteral("backup-tv-saved-gone-") + tag);
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-tv-sheet"), 2).isEmpty());
}

// A backup made without protection from two playlists whose M3U files are
// gone: the plain-text warning stays above it, and the ready notice names
// the file, where it went, and each playlist file left out.
TEST(BackupScreenWindow, AReadyExportShowsThePlainWarningAndEachFileLeftOut)
{
    // Both directions of one file are covered: the export that writes it with two playlist files
    // missing, then the import that opens it and has to tell the same story.
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        const AppLocalizations &l10n = appLocalizationsFor(lang.language);
        BackupWindow w(FormFactor::desktop, lang.tag);
        w.ui->window()->resize(1280, 1000);
        PlaylistsDao dao(*w.ui->container().read(catalogDatabaseProvider()));
        // Two names, one of them with a space, so that the test sees one line per file and a name
        // that is not cut at the space.
        for (const QString &name : {QStringLiteral("Kids"), QStringLiteral("Local channels")}) {
            Playlist p;
            p.uid = QStringLiteral("file-") + name;
            p.kind = PlaylistKind::m3uFile;
            p.name = name;
            p.m3uFilePath = w.support.file(name + QStringLiteral(".m3u")); // never written
            test::runTask(dao.insertPlaylist(p));
        }
        const QString target = w.documents.file(QStringLiteral("torvel-backup-plain.json"));
        // Has to be set before the export starts, or the save dialog would count as closed and
        // nothing would be written.
        w.saver->answer = QUrl::fromLocalFile(target);
        BackupPage &c = w.ctl();
        c.exportPart()->setProtect(false);
        c.exportPart()->exportNow();
        // The notice appears when the export has ended, whether well or badly; the checks below
        // tell which.
        ASSERT_TRUE(test::waitUntil([&] { return c.exportPart()->notice().shown && c.canAct(); }));
        w.settle();
        ASSERT_TRUE(QFileInfo(target).size() > 0) << "the backup was written";
        UiProbe probe(w.ui->window());
        EXPECT_TRUE(shown(probe, "backup-plain-warning"));
        EXPECT_EQ(must(probe, "backup-plain-warning-title").text, backupText(l10n, BackupText::plainTitle));
        EXPECT_EQ(must(probe, "backup-plain-warning-line-0").text, backupText(l10n, BackupText::plainLine));
        EXPECT_EQ(must(probe, "backup-export-notice-title").text, backupText(l10n, BackupText::backupReady));
        EXPECT_EQ(must(probe, "backup-export-notice-pill-label").text, backupText(l10n, BackupText::pillNotProtected));
        windowExpectStartsWithTitle(probe, "backup-export-notice-pill", "backup-export-notice-title", tag == "ar");
        const QStringList lines = c.exportPart()->notice().lines;
        // Four lines: one that says what was made, one that says where it went, and one for each
        // of the two files left out.
        ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
        // contains() and not equality, because the drawn line may carry direction marks around the
        // text that the controller gives.
        EXPECT_TRUE(windowTextOf(probe, QStringLiteral("backup-export-notice-line-0")).contains(lines.at(0)));
        EXPECT_TRUE(
            windowTextOf(probe, QStringLiteral("backup-export-notice-line-1")).contains(QFileInfo(target).fileName()));
        // Filled in with an empty name, the sentence ends where the name would start, which in
        // English leaves "Playlist file left out, too large: ". It serves as the beginning that
        // every such line must have.
        const QString leftOut = backupText(l10n, BackupText::m3uOmitted, QString());
        QString leftLines;
        for (int i = 2; i < 4; ++i) {
            const QString left = windowTextOf(probe, QStringLiteral("backup-export-notice-line-%1").arg(i));
            EXPECT_TRUE(left.startsWith(leftOut)) << left.toStdString();
            // The two lines are joined and searched together, so the test does not depend on which
            // playlist comes first.
            leftLines += left;
        }
        EXPECT_TRUE(leftLines.contains(QStringLiteral("Kids.m3u"))) << leftLines.toStdString();
        EXPECT_TRUE(leftLines.contains(QStringLiteral("Local channels.m3u"))) << leftLines.toStdString();
        if (tag == "en") {
            EXPECT_EQ(must(probe, "backup-export-notice-pill-label").text, QStringLiteral("Not protected"));
            EXPECT_TRUE(leftLines.startsWith(u"Playlist file left out, too large: "));
        }
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << w.shot(QStringLiteral("backup-export-warnings-") + tag);

        // The same file opened again: its preview names each playlist whose
        // file was left out.
        w.picker->paths.push_back(target);
        c.restorePart()->chooseFile();
        w.settle();
        ASSERT_EQ(c.restorePart()->importPhase(), ImportPhase::preview);
        w.settle();
        UiProbe preview(w.ui->window());
        EXPECT_EQ(must(preview, "backup-contents-protection-label").text,
                  backupText(l10n, BackupText::pillNotProtected));
        QString notes;
        for (int i = 0; i < 2; ++i) {
            const QString note = windowTextOf(preview, QStringLiteral("backup-contents-note-%1").arg(i));
            EXPECT_TRUE(note.startsWith(leftOut)) << note.toStdString();
            notes += note;
        }
        // Notes are numbered from 0, so with two of them the index 2 must not exist.
        EXPECT_FALSE(preview.item(QStringLiteral("backup-contents-note-2"))) << "one note per file left out";
        // U+2066 and U+2069 open and close a left-to-right isolate, which keeps a Latin name in
        // one piece inside an Arabic sentence. As the closing mark must follow "Kids" directly,
        // this also shows that the preview gives the playlist's name and not "Kids.m3u" as the
        // export does.
        EXPECT_TRUE(notes.contains(QStringLiteral("\u2066Kids\u2069"))) << notes.toStdString();
        EXPECT_TRUE(notes.contains(QStringLiteral("\u2066Local channels\u2069"))) << notes.toStdString();
        EXPECT_TRUE(preview.allLints().isEmpty()) << preview.allLints().join('\n').toStdString();
        shots << w.shot(QStringLiteral("backup-preview-notes-") + tag);
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-export-warnings-sheet"), 2).isEmpty());
}

// Each way a chosen file can fail, as its notice draws it: the title, the
// file's name, the one sentence, and the way on.
TEST(BackupScreenWindow, EachImportFailureNoticeInEachLanguage)
{
    using Make = std::function<QByteArray(const QByteArray &plain)>;
    // One row per way to fail. `bytes` makes the bad file from a good plain backup, so everything
    // except the one change is valid, and `english` is the title expected in English.
    const struct {
        const char *name;
        Make bytes;
        std::optional<BackupError> kind; // none: the file could not be read
        const char *english;
        // The preview is shown first and outlives its 600 s.
        bool expire = false;
    } cases[] = {
        {"empty", [](const QByteArray &) { return QByteArray(); }, std::nullopt, "This file could not be read"},
        {"not-a-backup", [](const QByteArray &) { return QByteArray("torvel-backup"); }, BackupError::notABackup,
         "This is not a Torvel Player backup"},
        {"too-new", [](const QByteArray &plain) { return windowChangedBackup(plain, "version", 2); },
         BackupError::tooNew, "Made by a newer version"},
        {"damaged-header",
         [](const QByteArray &plain) {
             // Takes the place of whatever the export wrote under "encryption". The object names
             // an algorithm and has no other member, and the failure must be blamed on the header,
             // not on the content.
             return windowChangedBackup(plain, "encryption",
                                        QJsonObject{{QStringLiteral("alg"), QStringLiteral("AES-128-GCM")}});
         },
         BackupError::badHeader, "The file is damaged"},
        {"invalid-content", [](const QByteArray &plain) { return windowChangedBackup(plain, "data", QJsonArray()); },
         BackupError::invalidContent, "The backup content is not valid"},
        {"expired", [](const QByteArray &plain) { return plain; }, BackupError::previewExpired,
         "This check has expired", true},
    };
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        const AppLocalizations &l10n = appLocalizationsFor(lang.language);
        BackupWindow w(FormFactor::desktop, lang.tag);
        w.ui->window()->resize(1280, 1000);
        w.settle();
        BackupPage &c = w.ctl();
        // One good backup per language is the raw material of all six cases; it is only read, and
        // each case writes its own file.
        const QByteArray plain = windowFileBytes(w.backupFile(QStringLiteral("plain.json"), std::nullopt));
        ASSERT_FALSE(plain.isEmpty());
        for (const auto &k : cases) {
            SCOPED_TRACE(k.name);
            const QString fileName = QStringLiteral("torvel-backup-%1.json").arg(QLatin1String(k.name));
            const QString path = w.documents.file(fileName);
            // The name holds the case's name, which lets the check below see that the notice is
            // about this file and not left over from the case before.
            windowWriteFile(path, k.bytes(plain));
            w.picker->paths.push_back(path);
            c.restorePart()->chooseFile();
            w.settle();
            if (k.expire) {
                // An expired check needs a valid one first, so this file has to get as far as the
                // preview.
                ASSERT_EQ(c.restorePart()->importPhase(), ImportPhase::preview);
                *w.serviceElapsed += 601'000'000;
                // The stopwatch has just moved 601 seconds, one more than a preview is good for.
                // Nothing has told the page, so the age is found out when the restore is asked
                // for.
                c.restorePart()->restoreNow();
                w.settle();
            }
            ASSERT_EQ(c.restorePart()->importPhase(), ImportPhase::failed);
            // A file that could be judged has a title and explanation of its own. One that could
            // not be read borrows the explanation for invalid content under the title for
            // unreadable files.
            const BackupErrorTexts texts =
                k.kind ? backupErrorTexts(l10n, *k.kind)
                       : BackupErrorTexts{backupText(l10n, BackupText::unreadableTitle),
                                          backupErrorTexts(l10n, BackupError::invalidContent).explanation};
            UiProbe probe(w.ui->window());
            EXPECT_EQ(must(probe, "backup-import-notice-title").text, texts.title);
            if (tag == "en") {
                EXPECT_EQ(must(probe, "backup-import-notice-title").text, QString::fromUtf8(k.english));
                // The way on depends on the cause: after an expiry the file itself is still good
                // and can be checked again, in the other cases another file is needed.
                EXPECT_EQ(must(probe, "backup-import-notice-action-label").text,
                          k.expire ? QStringLiteral("Check the file again") : QStringLiteral("Choose another file"));
            }
            EXPECT_TRUE(windowTextOf(probe, QStringLiteral("backup-import-notice-line-0")).contains(fileName));
            EXPECT_EQ(must(probe, "backup-import-notice-line-1").text, texts.explanation);
            EXPECT_EQ(must(probe, "backup-import-notice-action-label").text,
                      backupText(l10n, k.expire ? BackupText::checkAgain : BackupText::chooseAnother));
            windowExpectStartsWithTitle(probe, "backup-import-notice-action", "backup-import-notice-title",
                                        tag == "ar");
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << w.shot(QStringLiteral("backup-failure-%1-%2").arg(QLatin1String(k.name), tag));
        }
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    // Six pictures for each of three languages, 18 in all.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-failures-sheet"), 6).isEmpty());
}

// While the device's folder has not answered, the television's saved list
// shows its placeholder rows; 5 s on the screen's clock later it shows the
// empty list, and the folder's late answer keeps it.
TEST(BackupScreenWindow, ATelevisionSavedListLoadsForAtMostFiveSeconds)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        // A new gate for each window. It is passed to the constructor because the override copies
        // it while the options are built; setting the fixture's field afterwards would have no
        // effect.
        const CompleterPtr gate = makeCompleter();
        BackupWindow w(FormFactor::tv, lang.tag, false, gate);
        w.ui->window()->resize(1280, 1100);
        // Returns although the folder is still held back, since the fixture waits for the safety
        // card and not for the saved list.
        w.settle();
        BackupPage &c = w.ctl();
        EXPECT_TRUE(c.savedPart()->loading());
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-saved-heading"));
            EXPECT_TRUE(shown(probe, "backup-saved-loading"));
            EXPECT_FALSE(shown(probe, "backup-saved-empty"));
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << w.shot(QStringLiteral("backup-tv-loading-") + tag);
        // One millisecond short of the limit and then the last one: the placeholders must still be
        // there at 4999 and gone at 5000, which fixes the limit exactly and without real waiting.
        w.screenClock->advance(std::chrono::milliseconds(4999));
        w.settle();
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-saved-loading"));
        w.screenClock->advance(std::chrono::milliseconds(1));
        w.settle();
        {
            UiProbe probe(w.ui->window());
            EXPECT_FALSE(shown(probe, "backup-saved-loading"));
            EXPECT_TRUE(shown(probe, "backup-saved-empty"));
        }
        // Lets the suspended folder request finish after the page has given up on it. The late
        // answer must not bring the placeholders back.
        gate->complete();
        w.settle();
        EXPECT_FALSE(c.savedPart()->loading());
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-saved-empty"));
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-tv-loading-sheet"), 3).isEmpty());
}

// The file dialog and the save dialog: each opens over the page and closes
// with Escape, and a closed dialog is no failure.
TEST(BackupScreenWindow, TheSystemDialogsOpenAndCloseWithoutAChoice)
{
    // The last argument leaves the application's own dialogs in place.
    BackupWindow w(FormFactor::desktop, "en", true);
    BackupPage &c = w.ctl();
    // With protection on and no password the export button is disabled, and the click on it below
    // would do nothing.
    c.exportPart()->setProtect(false);
    w.settle();
    // Tells which popup is on top, null when there is none. The test uses this to see a dialog
    // open and close without knowing how it is built.
    KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
    ASSERT_TRUE(keys);
    for (const char *button : {"backup-import-choose", "backup-export-button"}) {
        SCOPED_TRACE(button);
        // Each round must start with no dialog, or the one left from the round before would be
        // taken for the new one.
        ASSERT_FALSE(keys->topmostPopupItem());
        const auto *item = UiProbe(w.ui->window()).find(QString::fromLatin1(button));
        ASSERT_TRUE(item && item->visible);
        QTest::mouseClick(w.ui->window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
        w.ui->settle();
        test::KeyScript(w.ui->window()).send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        w.settle();
        // A closed dialog leaves the restore part as if nothing had been asked, and neither part
        // shows a notice.
        EXPECT_EQ(c.restorePart()->importPhase(), ImportPhase::idle);
        EXPECT_FALSE(c.exportPart()->notice().shown);
        EXPECT_FALSE(c.restorePart()->notice().shown);
    }
    // The test has not made this folder and nothing was saved in it, so it was created for the
    // dialogs to start in.
    EXPECT_TRUE(QFileInfo(w.documents.file(QStringLiteral("Torvel Player/Backups"))).isDir());
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

// The first item under `root` (itself included) that `match` takes, in
// tree order.
QQuickItem *windowFindItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    // Also ends the search cleanly when the caller has no popup to offer.
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    // Goes down the visual tree with childItems(), depth first: everything inside one child is
    // looked at before its next sibling, so "first" means the uppermost branch and not the
    // shallowest match.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = windowFindItem(child, match))
            return found;
    return nullptr;
}

// The save dialog, answered with a new file name typed in the backups
// folder: the backup is written there and reads back as the one the notice
// names.
TEST(BackupScreenWindow, TheSystemSaveDialogWritesTheBackupWhereTheUserChose)
{
    // In English because the button that accepts the dialog is recognised by its English label
    // further down.
    BackupWindow w(FormFactor::desktop, "en", true);
    BackupPage &c = w.ctl();
    c.exportPart()->setProtect(false);
    w.settle();
    KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
    ASSERT_TRUE(keys);
    const auto *button = UiProbe(w.ui->window()).find(QStringLiteral("backup-export-button"));
    ASSERT_TRUE(button && button->visible);
    QTest::mouseClick(w.ui->window(), Qt::LeftButton, Qt::NoModifier, button->rect.center().toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
    w.ui->settle();
    QQuickItem *dialog = keys->topmostPopupItem();
    // Matched by class name, since the input's C++ class is not public. Hidden and disabled inputs
    // are passed over, as typing into them would have no effect.
    QQuickItem *nameField = windowFindItem(dialog, [](QQuickItem *item) {
        return item->inherits("QQuickTextInput") && item->isVisible() && item->isEnabled();
    });
    ASSERT_TRUE(nameField) << "the dialog has a file name field";
    nameField->forceActiveFocus();
    // The proposed name is replaced.
    QTest::keyClick(w.ui->window(), Qt::Key_A, Qt::ControlModifier);
    // The name has a space and a percent sign on purpose. A location treated as URL text somewhere
    // on the way would turn them into %20 and %25, and the file would be written under another
    // name.
    for (const char letter : std::string_view("chosen 100%.json"))
        QTest::keyClick(w.ui->window(), letter);
    QTest::keyClick(w.ui->window(), Qt::Key_Return);
    w.ui->settle();
    // Return in the name field may already have accepted the dialog. If it is still open, its
    // accepting button is looked for and clicked.
    if (keys->topmostPopupItem()) {
        QQuickItem *accept = windowFindItem(keys->topmostPopupItem(), [](QQuickItem *item) {
            // An item without a text property gives an empty string here, which matches neither
            // label.
            const QString text = item->property("text").toString();
            return item->inherits("QQuickAbstractButton") && item->isVisible() && item->isEnabled() &&
                   (text == QStringLiteral("Open") || text == QStringLiteral("Save"));
        });
        ASSERT_TRUE(accept) << "the dialog can be accepted";
        const QPointF centre = accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2));
        QTest::mouseClick(w.ui->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
    // The dialog closes before the file is written, so the end of the export is waited for
    // separately.
    ASSERT_TRUE(test::waitUntil([&] { return c.exportPart()->notice().shown && c.canAct(); }));
    w.settle();
    const QString chosen = w.documents.file(QStringLiteral("Torvel Player/Backups/chosen 100%.json"));
    const QStringList lines = c.exportPart()->notice().lines;
    ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
    // The notice must show the full path with the name as it was typed, not in an encoded form.
    EXPECT_TRUE(lines.at(1).contains(chosen)) << lines.at(1).toStdString();
    const QByteArray written = windowFileBytes(chosen);
    // An empty array stands for a missing file as well as an empty one, so this covers both.
    ASSERT_FALSE(written.isEmpty()) << "the backup was written where the dialog pointed";
    EXPECT_TRUE(QJsonDocument::fromJson(written).isObject());
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

// Presses `key` until the focus is on `target`, at most `limit` times; the
// focus key reached.
QString windowKeysUntil(QQuickWindow *window, const char *key, const QString &target, int limit)
{
    // The focus is looked at before each press, so nothing is sent when it is already on the
    // target, and a target that cannot be reached ends the loop after `limit` presses.
    for (int i = 0; i < limit && UiProbe(window).focusKey() != target; ++i) {
        test::KeyScript(window).send(QString::fromLatin1(key));
        test::waitUntil([] { return true; });
    }
    // The key actually reached is returned, so a comparison at the caller prints where the focus
    // got stuck.
    return UiProbe(window).focusKey();
}

// Empty for an item that does not exist as well as for one without text. That makes it fit for
// polling while the dialog rebuilds its rows and an item may be gone for a moment.
QString windowText(QQuickWindow *window, const QString &key)
{
    const UiProbe probe(window);
    const auto *item = probe.find(key);
    return item && item->text ? *item->text : QString();
}

// The names of the backups folder's backups.
QStringList windowBackupNames(const QString &folder)
{
    // Files directly in the folder only, sorted by name; a backup in a subfolder is not in the
    // list.
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// From the page, the export button by keys and the save dialog it opens,
// its Save focused.
void windowOpenSaveDialog(BackupWindow &w, KeyDispatcher &keys)
{
    // The export button must be enabled, so the caller turns protection off first. A failed
    // assertion in here returns to the test and does not stop it.
    QQuickWindow *window = w.ui->window();
    // Twelve presses are the upper bound for getting down the card from wherever the focus is on
    // the page.
    ASSERT_EQ(windowKeysUntil(window, "Down", QStringLiteral("backup-export-button"), 12),
              QStringLiteral("backup-export-button"));
    test::KeyScript(window).send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return keys.topmostPopupItem() != nullptr; })) << "the dialog is shown";
    // The dialog is on top before it has placed its focus. A Return sent too early would not reach
    // Save.
    ASSERT_TRUE(test::waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-confirm"); }))
        << UiProbe(window).focusKey().toStdString();
    w.ui->settle();
}

// The save dialog by keys alone: it opens in the backups folder with the
// proposed name and Save focused; the arrows walk its entries both ways,
// into a folder and back up to it; Return saves under the proposed name,
// a name typed without ".json" gets it, and Back closes it with nothing
// written. In English and Arabic, with screenshots in the three languages.
TEST(BackupScreenWindow, TheSaveDialogIsWalkedByKeysAndSavesTheProposedName)
{
    QStringList shots;
    for (const char *language : {"en", "ar", "fr"}) {
        SCOPED_TRACE(language);
        // French opens the dialog, is photographed and saves once; the walk and the further saves
        // are left to English and Arabic, one for each direction of writing.
        const bool walk = std::string_view(language) != "fr";
        BackupWindow w(FormFactor::desktop, language, true);
        BackupPage &c = w.ctl();
        c.exportPart()->setProtect(false);
        w.settle();
        QQuickWindow *window = w.ui->window();
        const QString backups = w.documents.file(QStringLiteral("Torvel Player/Backups"));
        // Made before the dialog opens, so that it has known entries: row 1 is the folder "older"
        // and row 2 the file "a-first.json". Row 0 is the entry that leads to the folder above.
        ASSERT_TRUE(QDir().mkpath(backups + QStringLiteral("/older")));
        QFile kept(backups + QStringLiteral("/older/kept.json"));
        // Opening for writing and closing again is enough to create the empty file; the dialog
        // only has to list it.
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.close();
        QFile first(backups + QStringLiteral("/a-first.json"));
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        first.close();
        KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
        ASSERT_TRUE(keys);

        const auto openDialog = [&] { windowOpenSaveDialog(w, *keys); };
        openDialog();
        UiProbe opened(window);
        // Kept for later: the name must survive the walk through the folders, and it is the file
        // expected after Return.
        const QString proposed = windowText(window, QStringLiteral("file-dialog-name-input"));
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("torvel-backup-")) && proposed.endsWith(QStringLiteral(".json")))
            << proposed.toStdString();
        EXPECT_TRUE(windowText(window, QStringLiteral("file-dialog-folder")).contains(backups));
        EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-row-1-name")), QStringLiteral("older"));
        EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-row-2-name")), QStringLiteral("a-first.json"));
        const auto *confirm = opened.find(QStringLiteral("file-dialog-confirm"));
        ASSERT_TRUE(confirm);
        if (std::string_view(language) == "en") {
            EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-confirm-label")), QStringLiteral("Save"));
        }
        const auto *cancel = opened.find(QStringLiteral("file-dialog-cancel"));
        ASSERT_TRUE(cancel);
        // The confirming button stands at the end side.
        EXPECT_EQ(confirm->rect.left() > cancel->rect.left(), std::string_view(language) != "ar");
        shots << w.shot(QStringLiteral("backup-save-dialog-%1").arg(QLatin1String(language)));
        if (walk) {
            const QString row1 = QStringLiteral("file-dialog-row-1");
            const QString row2 = QStringLiteral("file-dialog-row-2");
            // Goes up from Save until some row has the focus. Which row that is does not matter
            // here, as the next step goes to a fixed one.
            for (int i = 0; i < 3 && !UiProbe(window).focusKey().startsWith(QStringLiteral("file-dialog-row-")); ++i)
                test::KeyScript(window).send(QStringLiteral("Up"));
            ASSERT_TRUE(UiProbe(window).focusKey().startsWith(QStringLiteral("file-dialog-row-")))
                << UiProbe(window).focusKey().toStdString();
            EXPECT_EQ(windowKeysUntil(window, "Down", row2, 3), row2);
            test::KeyScript(window).send(QStringLiteral("Up"));
            EXPECT_EQ(UiProbe(window).focusKey(), row1);
            test::KeyScript(window).send(QStringLiteral("Down"));
            EXPECT_EQ(UiProbe(window).focusKey(), row2);
            // Two keys in one go: Up to the folder in row 1, Return to enter it.
            test::KeyScript(window).send(QStringLiteral("Up Return"));
            // The rows are filled again for the new folder, so the first entry's name shows when
            // the change is complete.
            ASSERT_TRUE(test::waitUntil([&] {
                return windowText(window, QStringLiteral("file-dialog-row-1-name")) == QStringLiteral("kept.json");
            }));
            w.ui->settle();
            EXPECT_EQ(UiProbe(window).focusKey(), row1);
            EXPECT_TRUE(
                windowText(window, QStringLiteral("file-dialog-folder")).contains(backups + QStringLiteral("/older")));
            // From row 1 up to row 0, the entry for the folder above, and Return to leave.
            test::KeyScript(window).send(QStringLiteral("Up Return"));
            ASSERT_TRUE(test::waitUntil([&] {
                return windowText(window, QStringLiteral("file-dialog-row-1-name")) == QStringLiteral("older");
            }));
            w.ui->settle();
            EXPECT_EQ(UiProbe(window).focusKey(), row1) << "back on the folder it came out of";
            EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-name-input")), proposed) << "the name stays";
            // Save and Cancel stand side by side, so Down from the rows can end on either. From
            // Cancel one more arrow towards the end side gets to Save, which is Left in Arabic.
            const QString end = windowKeysUntil(window, "Down", QStringLiteral("file-dialog-confirm"), 4);
            if (end == QStringLiteral("file-dialog-cancel"))
                test::KeyScript(window).send(QLatin1String(language) == QStringLiteral("ar") ? QStringLiteral("Left")
                                                                                             : QStringLiteral("Right"));
            ASSERT_EQ(UiProbe(window).focusKey(), QStringLiteral("file-dialog-confirm"));
        }
        // The focus is on Save in every language here: after the walk in English and Arabic, and
        // since the opening in French.
        test::KeyScript(window).send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        ASSERT_TRUE(test::waitUntil([&] { return c.exportPart()->notice().shown && c.canAct(); }));
        w.settle();
        // The empty file made above sorts first. "older/kept.json" is not listed, as subfolders
        // are not searched.
        EXPECT_EQ(windowBackupNames(backups), (QStringList{QStringLiteral("a-first.json"), proposed}));
        EXPECT_TRUE(QJsonDocument::fromJson(windowFileBytes(backups + u'/' + proposed)).isObject());
        if (!walk)
            continue;

        // A name typed without its suffix.
        openDialog();
        EXPECT_EQ(windowKeysUntil(window, "Up", QStringLiteral("file-dialog-name-input"), 3),
                  QStringLiteral("file-dialog-name-input"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char letter : std::string_view("mine"))
            QTest::keyClick(window, letter);
        // Return in the name field accepts the typed name, without going to Save first.
        test::KeyScript(window).send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        // Waits for the file and not for the notice: the notice of the save before is still shown,
        // so waiting for it could end before this backup has been written.
        ASSERT_TRUE(
            test::waitUntil([&] { return c.canAct() && QFileInfo::exists(backups + QStringLiteral("/mine.json")); }));
        w.settle();

        // Back closes it and nothing is written.
        const QStringList before = windowBackupNames(backups);
        openDialog();
        test::KeyScript(window).send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        w.settle();
        EXPECT_EQ(windowBackupNames(backups), before);
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-save-dialog-sheet"), 3).isEmpty());
}

// A second "Create and save" of the day is offered the next free name, so
// Return keeps both backups. A name that is taken asks first, naming the
// file, with "Don't replace" focused: it goes back to the name and nothing
// is written; "Replace" saves over it. In each language, with screenshots.
TEST(BackupScreenWindow, TheSaveDialogAsksBeforeItReplacesABackup)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        const AppLocalizations &l10n = appLocalizationsFor(lang.language);
        BackupWindow w(FormFactor::desktop, lang.tag, true);
        BackupPage &c = w.ctl();
        c.exportPart()->setProtect(false);
        w.settle();
        QQuickWindow *window = w.ui->window();
        const QString backups = w.documents.file(QStringLiteral("Torvel Player/Backups"));
        KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
        ASSERT_TRUE(keys);
        const auto openDialog = [&] { windowOpenSaveDialog(w, *keys); };
        // For a dialog that ended in a save: it waits for the popup to go, for the export to
        // report, and for the page to be at rest before the next dialog is opened.
        const auto closed = [&] {
            ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
            ASSERT_TRUE(test::waitUntil([&] { return c.exportPart()->notice().shown && c.canAct(); }));
            w.settle();
        };

        openDialog();
        const QString first = windowText(window, QStringLiteral("file-dialog-name-input"));
        test::KeyScript(window).send(QStringLiteral("Return"));
        closed();
        openDialog();
        const QString second = windowText(window, QStringLiteral("file-dialog-name-input"));
        // chopped(5) takes off ".json", so a first name of "x.json" makes the second one
        // "x-2.json".
        EXPECT_EQ(second, first.chopped(5) + QStringLiteral("-2.json")) << "the next free name";
        test::KeyScript(window).send(QStringLiteral("Return"));
        closed();
        // The second backup comes first in the list because "-" sorts before ".", so "x-2.json"
        // stands ahead of "x.json".
        EXPECT_EQ(windowBackupNames(backups), (QStringList{first.chopped(5) + QStringLiteral("-2.json"), first}));

        // The first one's name typed again.
        windowWriteFile(backups + u'/' + first, "{\"older\":1}");
        // The first backup has just been overwritten with a small marker object, so the checks
        // below can tell from its bytes whether the dialog has written to it.
        openDialog();
        EXPECT_EQ(windowKeysUntil(window, "Up", QStringLiteral("file-dialog-name-input"), 3),
                  QStringLiteral("file-dialog-name-input"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        // Typed one character at a time. toLatin1() is enough because the proposed name is plain
        // ASCII.
        for (const QChar letter : first)
            QTest::keyClick(window, letter.toLatin1());
        test::KeyScript(window).send(QStringLiteral("Return"));
        // The focus lands on the answer that keeps the file, so a Return pressed twice by habit
        // does not destroy a backup.
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-keep"); }))
            << UiProbe(window).focusKey().toStdString();
        w.ui->settle();
        {
            UiProbe probe(window);
            EXPECT_TRUE(shown(probe, "file-dialog-replace-question"));
            EXPECT_TRUE(windowText(window, QStringLiteral("file-dialog-replace-question")).contains(first));
            EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-keep-label")),
                      fileDialogText(l10n, FileDialogText::keep));
            EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-replace-label")),
                      fileDialogText(l10n, FileDialogText::replace));
            // Save has to disappear while the question is open, so that the two answers are the
            // only way on.
            EXPECT_FALSE(shown(probe, "file-dialog-confirm")) << "only the question's answers";
            const auto *keep = probe.find(QStringLiteral("file-dialog-keep"));
            const auto *replace = probe.find(QStringLiteral("file-dialog-replace"));
            ASSERT_TRUE(keep && replace);
            // The answer that replaces stands at the end side.
            EXPECT_EQ(replace->rect.left() > keep->rect.left(), tag != "ar");
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << w.shot(QStringLiteral("backup-save-replace-") + tag);
        // Don't replace: back to the name, the dialog open, nothing written.
        test::KeyScript(window).send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(window).focusKey() == QStringLiteral("file-dialog-name-input");
        })) << UiProbe(window).focusKey().toStdString();
        EXPECT_FALSE(shown(UiProbe(window), "file-dialog-replace-question"));
        EXPECT_TRUE(keys->topmostPopupItem() != nullptr);
        // The marker is still there byte for byte, so neither the question nor its refusal has
        // touched the file.
        EXPECT_EQ(windowFileBytes(backups + u'/' + first), QByteArray("{\"older\":1}"));
        // Back while asking is Don't replace too.
        test::KeyScript(window).send(QStringLiteral("Return"));
        // The taken name is still in the field, so another Return asks the same question again.
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-keep"); }));
        // Escape takes back the question alone. The dialog below it must stay open, with the focus
        // back on the name.
        test::KeyScript(window).send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(window).focusKey() == QStringLiteral("file-dialog-name-input");
        })) << UiProbe(window).focusKey().toStdString();
        EXPECT_TRUE(keys->topmostPopupItem() != nullptr);
        // Replace: saved over it.
        test::KeyScript(window).send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-keep"); }));
        // The replacing answer is at the end side: to the left of the other in Arabic, to the
        // right elsewhere.
        test::KeyScript(window).send(tag == "ar" ? QStringLiteral("Left") : QStringLiteral("Right"));
        ASSERT_EQ(UiProbe(window).focusKey(), QStringLiteral("file-dialog-replace"));
        test::KeyScript(window).send(QStringLiteral("Return"));
        closed();
        // The marker had no "data" member and a real backup has one, so finding it proves that the
        // file was replaced.
        EXPECT_TRUE(QJsonDocument::fromJson(windowFileBytes(backups + u'/' + first)).object().contains("data"));
        // Still two files: the replacement went over the old one and not into a third name.
        EXPECT_EQ(windowBackupNames(backups).size(), 2);
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-save-replace-sheet"), 3).isEmpty());
}

// The open dialog starts in the backups folder on a desktop and a
// television; Return on the backup focused there opens it for restore.
TEST(BackupScreenWindow, TheOpenDialogStartsInTheBackupsFolderAndOpensABackupByKeys)
{
    QStringList shots;
    // Six windows, two form factors by three languages. All of them use the application's own
    // dialog, on the television as well.
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "ar", "fr"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            BackupWindow w(formFactor, language, true);
            BackupPage &c = w.ctl();
            QQuickWindow *window = w.ui->window();
            const QString backups = w.documents.file(QStringLiteral("Torvel Player/Backups"));
            ASSERT_TRUE(QDir().mkpath(backups));
            const QString made = w.backupFile(QStringLiteral("plain.json"), std::nullopt);
            // The fixture writes backups directly into the documents folder, so the file is moved
            // to where the dialog starts. The folder has to exist first, because a rename does not
            // create it.
            ASSERT_TRUE(QFile::rename(made, backups + QStringLiteral("/plain.json")));
            KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
            ASSERT_TRUE(keys);
            QQuickItem *choose = UiProbe(window).item(QStringLiteral("backup-import-choose"));
            ASSERT_TRUE(choose && choose->isVisible());
            // Only the starting point is set by hand; from here on everything is done with Return,
            // as on a remote control.
            choose->forceActiveFocus();
            w.ui->settle();
            test::KeyScript(window).send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
            // Row 0 leads to the folder above, so the first backup is row 1, and the focus must
            // already be there when the dialog opens.
            ASSERT_TRUE(test::waitUntil([&] {
                return UiProbe(window).focusKey() == QStringLiteral("file-dialog-row-1");
            })) << UiProbe(window).focusKey().toStdString();
            w.ui->settle();
            EXPECT_TRUE(windowText(window, QStringLiteral("file-dialog-folder")).contains(backups));
            EXPECT_EQ(windowText(window, QStringLiteral("file-dialog-row-1-name")), QStringLiteral("plain.json"));
            // Opening picks an existing file, so the name field of the save dialog must not be
            // shown.
            EXPECT_FALSE(shown(UiProbe(window), "file-dialog-name"));
            shots << w.shot(
                QStringLiteral("backup-open-dialog-%1%2")
                    .arg(QLatin1String(language), formFactor == FormFactor::tv ? QStringLiteral("-tv") : QString()));
            test::KeyScript(window).send(QStringLiteral("Return"));
            ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
            // Waits for any phase other than idle and not for the preview itself, so that a file
            // that fails to open is reported by the phase it ended in and not as a mere timeout.
            ASSERT_TRUE(
                test::waitUntil([&] { return c.restorePart()->importPhase() != ImportPhase::idle && c.canAct(); }));
            w.settle();
            EXPECT_EQ(c.restorePart()->importPhase(), ImportPhase::preview) << "the chosen backup is previewed";
            EXPECT_EQ(c.restorePart()->contents().fileName, QStringLiteral("plain.json"));
            EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-open-dialog-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// A greyed button is passed over, never a wall: Down from the last field
// brings the safety copy card below it into view (it holds no control
// while there is nothing to undo), the focus staying on the field; Up goes
// back field by field. In English and Arabic, on a desktop and a television.
TEST(BackupScreenWindow, DownPastTheGreyedButtonBringsTheSafetyCopyIntoView)
{
    for (const char *language : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            const bool tv = form == FormFactor::tv;
            SCOPED_TRACE(std::string(language) + (tv ? " tv" : ""));
            BackupWindow w(form, language);
            // Low enough that the safety card begins below the visible part of the page. In a
            // taller window there would be nothing to scroll to.
            w.ui->window()->resize(1000, 640);
            w.settle();
            // The last control that can take the focus above the disabled button: the phone button
            // on a television, the second password field on a desktop.
            const QString last =
                tv ? QStringLiteral("backup-use-phone") : QStringLiteral("backupPasswordConfirm-field-input");
            test::KeyScript keys(w.ui->window());
            const auto focus = [&] { return UiProbe(w.ui->window()).focusKey(); };
            // Into the page (past the rail on a television), then down the card.
            for (int i = 0; i < 12 && focus() != last; ++i) {
                // Keys of the page's own controls start with "backup", so any other key means that
                // the focus is still outside, on the rail for instance, and has to be sent
                // sideways first.
                const bool inPage = focus().startsWith(QStringLiteral("backup"));
                keys.send(inPage                            ? QStringLiteral("Down")
                          : QLatin1String(language) == "ar" ? QStringLiteral("Left")
                                                            : QStringLiteral("Right"));
                w.settle();
            }
            ASSERT_EQ(focus(), last);
            const QString greyed = QString::fromLatin1(tv ? "backup-save-device" : "backup-export-button");
            // The test depends on this: protection is on and no password is set, so the button is
            // disabled. If it could take the focus, Down would simply go there.
            ASSERT_FALSE(UiProbe(w.ui->window()).item(greyed)->isEnabled());
            const auto inView = [&](const char *key) {
                const UiProbe probe(w.ui->window());
                // Measured against the scrolling area and not the window, and the item must be
                // inside it completely; one that is cut off at the edge does not count as in view.
                const QRectF view = must(probe, "backup-page-scroll").rect;
                return view.contains(must(probe, key).rect);
            };
            // Checked before the key is sent, or the check after it would also pass on a page that
            // had never scrolled.
            EXPECT_FALSE(inView("backup-nothing-to-undo")) << "below the fold at first";
            keys.send(QStringLiteral("Down"));
            w.settle();
            EXPECT_TRUE(inView("backup-nothing-to-undo")) << "the safety copy card comes into view";
            EXPECT_EQ(focus(), last) << "the focus stays on the last control";
            // The scroll may not go so far that the focused control leaves the view, so both have
            // to be visible together.
            EXPECT_TRUE(inView(tv ? "backup-use-phone" : "backupPasswordConfirm-field-input"));
            keys.send(QStringLiteral("Up"));
            w.settle();
            // The same control must still let go of the focus in the other direction, so the extra
            // scroll has not trapped it.
            EXPECT_NE(focus(), last) << "Up goes back up the card";
            EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace torvel
