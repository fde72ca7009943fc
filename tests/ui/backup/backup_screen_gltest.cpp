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
#include "frame/credential_store.h"
#include "frame/settings/settings_providers.h"
#include "frame/support/fake_secure_storage.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "ui/backup/backup_screen.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/kit/dialog_service.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace torvel {
namespace {

using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

class WindowBackupPicker final : public BackupFilePicker {
public:
    std::deque<QString> paths;
    QCoro::Task<std::optional<PickedBackupFile>> pickFile() override
    {
        std::optional<PickedBackupFile> answer;
        if (!paths.empty()) {
            const QString path = paths.front();
            paths.pop_front();
            answer = PickedBackupFile{QFileInfo(path).fileName(), QUrl::fromLocalFile(path), std::nullopt, {}};
        }
        co_return answer;
    }
};

class WindowBackupSaver final : public BackupSaveDialog {
public:
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest) override { co_return std::nullopt; }
};

QCoro::Task<QString> windowSupportAnswer(QString path) { co_return path; }

struct BackupWindow {
    test::TempDir support;
    test::TempDir documents;
    std::shared_ptr<WindowBackupPicker> picker = std::make_shared<WindowBackupPicker>();
    std::unique_ptr<UiHarness> ui;

    BackupWindow(FormFactor formFactor, const char *language, bool platformDialogs = false)
    {
        UiHarnessOptions options;
        options.location = QStringLiteral("/settings/backup");
        options.formFactor = formFactor;
        options.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
        const QString supportPath = support.path();
        const QString docs = documents.path();
        using FolderSource = std::function<QCoro::Task<QString>()>;
        options.overrides = {
            applicationSupportDirectoryProvider().overrideWithValue(
                std::make_shared<FolderSource>([supportPath] { return windowSupportAnswer(supportPath); })),
            backupServiceProvider().overrideWith([supportPath](ProviderRef &ref) {
                auto db = ref.read(catalogDatabaseProvider());
                auto settings = ref.read(settingsStoreProvider());
                auto parental = ref.read(parentalControllerProvider());
                auto credentials =
                    std::make_shared<CredentialStore>(std::make_shared<test::FakeSecureStorage>(),
                                                      std::make_shared<CredentialFallbackDao>(*db), *settings);
                BackupServiceConfig c;
                c.supportFolder = [supportPath] { return windowSupportAnswer(supportPath); };
                c.exportIterations = kBackupMinIterations;
                c.snapshotIterations = kBackupMinIterations;
                c.clock = [] { return utcFromMicros(1'765'000'000'000'000LL); };
                auto *service = new BackupService(*db, *settings, *credentials, *parental, std::move(c));
                return std::shared_ptr<BackupService>(
                    service, [db, settings, parental, credentials](BackupService *s) { delete s; });
            }),
            backupDocumentsFolderProvider().overrideWithValue(std::make_shared<std::function<std::optional<QString>()>>(
                [docs] { return std::optional<QString>(docs); })),
        };
        if (!platformDialogs) {
            options.overrides.push_back(backupFilePickerProvider().overrideWithValue(picker));
            options.overrides.push_back(
                backupSaveDialogProvider().overrideWithValue(std::make_shared<WindowBackupSaver>()));
        }
        ui = std::make_unique<UiHarness>(std::move(options));
        settle();
    }
    BackupScreenController &ctl() const
    {
        BackupScreenController *c = findController();
        if (!c)
            throw std::runtime_error("no backup screen");
        return *c;
    }
    BackupScreenController *findController() const
    {
        QQuickItem *page = UiProbe(ui->window()).item(QStringLiteral("backup-screen"));
        return page ? page->findChild<BackupScreenController *>() : nullptr;
    }
    BackupService &service() const { return *ui->container().read(backupServiceProvider()); }
    void settle()
    {
        ui->settle();
        test::waitUntil([&] {
            BackupScreenController *c = findController();
            return c && c->canAct() && !c->undoLoading();
        });
        ui->settleWatches();
        ui->settle();
    }
    // A backup of the device (one playlist) in the documents folder.
    QString backupFile(const QString &name, std::optional<QString> password)
    {
        Playlist p;
        p.uid = QStringLiteral("w-") + name;
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Sport ") + name;
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        PlaylistsDao dao(*ui->container().read(catalogDatabaseProvider()));
        test::runTask(dao.insertPlaylist(p));
        const BackupResult<ExportResult> made = test::runTask(service().exportBackup(std::move(password)));
        EXPECT_TRUE(made.ok());
        const QString path = documents.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(made.ok() ? made.value().bytes : QByteArray());
        return path;
    }
    QString shot(const QString &name) { return test::saveScreenshot(ui->window(), name); }
};

TEST(BackupScreenWindow, ThreeCardsStackBelow840AndStandSideBySideFrom840)
{
    BackupWindow w(FormFactor::desktop, "en");
    for (const int width : {839, 840}) {
        w.ui->window()->resize(width, 900);
        w.settle();
        UiProbe probe(w.ui->window());
        const QRectF exportCard = must(probe, "backup-export").rect;
        const QRectF restoreCard = must(probe, "backup-restore").rect;
        const QRectF safety = must(probe, "backup-safety").rect;
        if (width == 839) {
            EXPECT_GT(restoreCard.top(), exportCard.bottom()) << "stacked";
            EXPECT_DOUBLE_EQ(restoreCard.left(), exportCard.left());
        } else {
            EXPECT_DOUBLE_EQ(restoreCard.top(), exportCard.top()) << "side by side";
            EXPECT_NEAR(restoreCard.width(), exportCard.width(), 0.5);
        }
        EXPECT_GT(safety.top(), std::max(exportCard.bottom(), restoreCard.bottom()) - 1);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

struct BackupLanguage {
    const char *tag;
    const char *title;
    const char *tooLarge;
};

const BackupLanguage kBackupLanguages[] = {
    {"en", "Backup and restore", "This file is too large"},
    {"fr", "Sauvegarde et restauration", "Ce fichier est trop volumineux"},
    {"ar", "النسخ الاحتياطي والاستعادة", "هذا الملف كبير جدًا"},
};

TEST(BackupScreenWindow, TheStepsOfABackupAndARestoreInEachLanguage)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        BackupWindow w(FormFactor::desktop, lang.tag);
        w.ui->window()->resize(1280, 1000);
        w.settle();
        BackupScreenController &c = w.ctl();
        {
            UiProbe probe(w.ui->window());
            EXPECT_EQ(must(probe, "backup-page-bar-title").text, QString::fromUtf8(lang.title));
            EXPECT_TRUE(shown(probe, "backup-nothing-to-undo"));
            EXPECT_FALSE(probe.item(QStringLiteral("backup-export-button"))->isEnabled());
            EXPECT_EQ(must(probe, "backupPassword").mirrored, tag == "ar");
        }
        shots << w.shot(QStringLiteral("backup-empty-") + tag);

        c.setPassword(QStringLiteral("abc"));
        c.setPasswordConfirm(QStringLiteral("abd"));
        w.settle();
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backupPassword-note"));
            EXPECT_EQ(must(probe, "backupPassword-note").text, c.passwordError());
            EXPECT_EQ(must(probe, "backupPasswordConfirm-note").text, c.confirmError());
        }
        shots << w.shot(QStringLiteral("backup-password-errors-") + tag);

        c.setProtect(false);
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
        w.picker->paths.push_back(locked);
        c.chooseFile();
        w.settle();
        EXPECT_EQ(c.importPhase(), ImportPhase::needsPassword);
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-import-password"));
        shots << w.shot(QStringLiteral("backup-password-step-") + tag);
        c.setImportPassword(QStringLiteral("secret-pw"));
        c.openWithPassword();
        w.settle();
        EXPECT_EQ(c.importPhase(), ImportPhase::preview);
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-contents"));
            EXPECT_TRUE(shown(probe, "backup-contents-counts-4"));
            EXPECT_TRUE(shown(probe, "backup-import-mode-chip-1"));
        }
        shots << w.shot(QStringLiteral("backup-preview-") + tag);

        // Replace asks first: the confirmation is drawn by the window's dialog host.
        c.setModeIndex(1);
        c.restoreNow();
        w.ui->settlePopups();
        w.ui->settle();
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-replace-confirm"));
        shots << w.shot(QStringLiteral("backup-replace-confirm-") + tag);
        w.ui->container().read(dialogServiceProvider())->answer(true);
        w.ui->settlePopups();
        w.settle();
        ASSERT_TRUE(test::waitUntil([&] { return c.importPhase() == ImportPhase::done && c.hasUndo(); }));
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
            ASSERT_TRUE(f.resize(kBackupReadLimit + 1));
        }
        w.picker->paths.push_back(big);
        c.chooseFile();
        w.settle();
        EXPECT_EQ(must(UiProbe(w.ui->window()), "backup-import-notice-title").text, QString::fromUtf8(lang.tooLarge));
        shots << w.shot(QStringLiteral("backup-too-large-") + tag);
        EXPECT_TRUE(UiProbe(w.ui->window()).allLints().isEmpty());
        EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-sheet"), 3).isEmpty());
}

TEST(BackupScreenWindow, ATelevisionListsTheBackupsSavedOnIt)
{
    QStringList shots;
    for (const BackupLanguage &lang : kBackupLanguages) {
        SCOPED_TRACE(lang.tag);
        const QString tag = QString::fromLatin1(lang.tag);
        BackupWindow w(FormFactor::tv, lang.tag);
        w.ui->window()->resize(1280, 1100);
        w.settle();
        BackupScreenController &c = w.ctl();
        // From the rail, the arrow away from it reaches the page's first
        // control: the switch.
        test::KeyScript(w.ui->window()).send(tag == "ar" ? QStringLiteral("Left") : QStringLiteral("Right"));
        w.settle();
        EXPECT_EQ(UiProbe(w.ui->window()).focusKey(), QStringLiteral("backup-protect"));
        {
            UiProbe probe(w.ui->window());
            EXPECT_TRUE(shown(probe, "backup-saved-empty"));
            EXPECT_TRUE(probe.item(QStringLiteral("backup-use-phone"))->isEnabled());
            EXPECT_FALSE(probe.item(QStringLiteral("backup-save-device"))->isEnabled());
        }
        shots << w.shot(QStringLiteral("backup-tv-empty-") + tag);
        c.setProtect(false);
        c.saveOnDevice();
        w.settle();
        ASSERT_TRUE(test::waitUntil([&] { return c.savedRows().size() == 1; }));
        w.settle();
        EXPECT_TRUE(shown(UiProbe(w.ui->window()), "backup-saved-0"));
        shots << w.shot(QStringLiteral("backup-tv-saved-") + tag);
        // Opening it moves the focus to the mode choice of its preview.
        c.openSaved(0);
        w.settle();
        ASSERT_TRUE(test::waitUntil([&] { return c.importPhase() == ImportPhase::preview; }));
        w.settle();
        EXPECT_EQ(UiProbe(w.ui->window()).focusKey(), QStringLiteral("backup-import-mode-chip-0"));
        EXPECT_TRUE(test::waitUntil([&] {
            return must(UiProbe(w.ui->window()), "backup-import-mode-chip-0").rect.bottom() <= w.ui->window()->height();
        })) << "scrolled into view";
        shots << w.shot(QStringLiteral("backup-tv-preview-") + tag);
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("backup-tv-sheet"), 2).isEmpty());
}

// The file dialog and the save dialog that QtQuick.Dialogs draws itself:
// each opens over the page and closes with Escape, and a closed dialog is no
// failure.
TEST(BackupScreenWindow, TheSystemDialogsOpenAndCloseWithoutAChoice)
{
    BackupWindow w(FormFactor::desktop, "en", true);
    BackupScreenController &c = w.ctl();
    c.setProtect(false);
    w.settle();
    KeyDispatcher *keys = test::servicesOf(*w.ui)->keys();
    ASSERT_TRUE(keys);
    for (const char *button : {"backup-import-choose", "backup-export-button"}) {
        SCOPED_TRACE(button);
        ASSERT_FALSE(keys->topmostPopupItem());
        const auto *item = UiProbe(w.ui->window()).find(QString::fromLatin1(button));
        ASSERT_TRUE(item && item->visible);
        QTest::mouseClick(w.ui->window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
        w.ui->settle();
        test::KeyScript(w.ui->window()).send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        w.settle();
        EXPECT_EQ(c.importPhase(), ImportPhase::idle);
        EXPECT_FALSE(c.exportNotice().shown);
        EXPECT_FALSE(c.importNotice().shown);
    }
    EXPECT_TRUE(QFileInfo(w.documents.file(QStringLiteral("Torvel Player/Backups"))).isDir());
    EXPECT_TRUE(w.ui->warnings().isEmpty()) << w.ui->warnings().join('\n').toStdString();
}

} // namespace
} // namespace torvel
