// The roads of the backup screen and of the help pages, keys only, on the
// real program: a backup made with a password in one home and restored in
// place of another home's playlist, then undone; About, Help with its
// diagnostics copied to the clipboard, and the device information. Each is
// watched through the trace lines and grabbed onto a contact sheet of its
// own (e2e-road-<n>-sheet.png).

#include "frame/support/qt_printers.h"
#include "host/e2e_road_kit.h"
#include "player/support/test_media.h"
#include "support/desktop_tools.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace torvel::test::e2e;
using torvel::test::runTool;

const QString &rowPattern()
{
    static const QString prefix = QStringLiteral("live-channel-x:");
    return prefix;
}

// Settings from the rail, then Down through the settings home to `row`
// and Return until `location` is shown.
bool openSettingsRow(App &app, const QString &row, const QString &location)
{
    if (!openDestination(app, Destination::settings))
        return false;
    const QString at = moveFocusTo(app, app.intoPage(), {QStringLiteral("settings-home-bar-back"), row}, 2);
    if (at != row && moveFocusTo(app, QStringLiteral("Down"), {row}, 12) != row)
        return false;
    return pressUntilLocation(app, QStringLiteral("Return"), location);
}

// The Xtream login of `server` typed in from the welcome page, checked,
// saved and synced, until "/live" opens with a channel row focused.
void addXtreamLogin(App &app, RoadRun &road, const QString &server, const Login &login)
{
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) << app.err().toStdString();
    ASSERT_TRUE(road.meetWindow(app));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();
    road.grabs().take(QStringLiteral("welcome"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/playlists/add/xtream")))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-server-field-input")}),
              QStringLiteral("playlists-server-field-input"))
        << app.err().toStdString();
    typeTheXtreamFields(app, server, login);
    ASSERT_TRUE(focusCheckAndSave(app)) << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /live"), 120000)) << app.err().toStdString();
    ASSERT_FALSE(app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus live-channel-x:")), 60000).isEmpty())
        << app.err().toStdString();
}

// Live TV from the rail until a channel row holds the focus; Return plays
// the row's channel in the preview. True once it plays.
bool playTheFirstRow(App &app)
{
    if (!openDestination(app, Destination::live))
        return false;
    const auto onARow = [&] { return app.focus().startsWith(rowPattern()); };
    (void)app.waitUntil(onARow, 5000);
    for (int i = 0; i < 3 && !onARow(); ++i) {
        pressKey(app.intoPage());
        (void)app.waitUntil(onARow, 5000);
    }
    if (!onARow())
        return false;
    const qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    return app.waitUntil([&] { return app.linesSince(mark).contains(QStringLiteral("ui: player playing")); }, 60000);
}

// A later start in a home whose active playlist has no catalog yet: the
// start's sync fills it, a channel row takes the focus, and the first row
// plays. True once it plays.
bool startAndPlayOnceSynced(RoadRun &road, App &app)
{
    if (!road.meetWindow(app))
        return false;
    if (app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus live-channel-x:")), 180000).isEmpty())
        return false;
    return playTheFirstRow(app);
}

// After `mark`: the focus came back from a confirmation onto one of
// `shown` and has left it again (the item went away).
bool focusLeaves(App &app, qsizetype mark, const QStringList &shown)
{
    return app.waitUntil(
        [&] {
            const QStringList lines = app.linesSince(mark, QStringLiteral("ui: focus "));
            bool on = false;
            for (const QString &line : lines) {
                const QString key = line.mid(QStringLiteral("ui: focus ").size());
                if (shown.contains(key))
                    on = true;
                else if (on && !key.contains(QStringLiteral("-confirm")))
                    return true;
            }
            return false;
        },
        180000);
}

// The stream requests of `provider` that carried `login` and were served.
QStringList servedStreams(ProviderProgram &provider, const Login &login)
{
    return provider.requests().filter(
        QRegularExpression(QStringLiteral("^200 /live/%1/%2/").arg(login.username, login.password)));
}

// The backups folder of the program's home, where its file dialogs open.
QString backupsFolderOf(const App &app) { return app.home() + QStringLiteral("/Documents/Torvel Player/Backups"); }

// The save dialog answered by keys: it opens on Save with the proposed name
// in the backups folder, so Return saves there; the saved file is then
// carried to `path`.
void saveWithTheProposedName(App &app, const QString &path)
{
    ASSERT_TRUE(app.waitUntil([&] { return app.focus() == QStringLiteral("file-dialog-confirm"); }, 30000))
        << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
    QString saved;
    ASSERT_TRUE(app.waitUntil(
        [&] {
            const QFileInfoList files =
                QDir(backupsFolderOf(app)).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
            if (files.size() != 1 || files.first().size() == 0)
                return false;
            saved = files.first().absoluteFilePath();
            return true;
        },
        180000))
        << app.err().toStdString();
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith(QStringLiteral("torvel-backup-"))) << saved.toStdString();
    ASSERT_TRUE(QFile::copy(saved, path)) << saved.toStdString();
}

// `path` laid in the backups folder of the program's home, where the open
// dialog will list it.
void layInTheBackupsFolder(const App &app, const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(backupsFolderOf(app)));
    ASSERT_TRUE(QFile::copy(path, backupsFolderOf(app) + u'/' + QFileInfo(path).fileName()));
}

// The open dialog answered by keys: it opens in the backups folder with its
// first entry, the one backup there, focused; Return opens it.
void openTheFocusedBackup(App &app)
{
    ASSERT_TRUE(app.waitUntil([&] { return app.focus() == QStringLiteral("file-dialog-row-1"); }, 30000))
        << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
}

// The backup screen's first card: protection is on by default, so the
// password and its repetition typed into their fields, then "Create and
// save" and the save dialog answered (the file then carried to `path`).
void exportWithPassword(App &app, RootGrabs &grabs, const QString &password, const QString &path)
{
    const QString field = QStringLiteral("backupPassword-field-input");
    const QString confirm = QStringLiteral("backupPasswordConfirm-field-input");
    const QString save = QStringLiteral("backup-export-button");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {field}, 4), field) << app.err().toStdString();
    typeText(password);
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {confirm}, 2), confirm) << app.err().toStdString();
    typeText(password);
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {save}, 3), save) << app.err().toStdString();
    grabs.take(QStringLiteral("password-typed"));
    pressKey(QStringLiteral("Return"));
    saveWithTheProposedName(app, path);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(app.waitUntil([&] { return QFileInfo(path).size() > 0; }, 180000)) << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(save)) << app.err().toStdString();
    grabs.take(QStringLiteral("backup-saved"));
}

// A backup made with a password in one home is restored into another home
// in place of that home's own playlist (on another provider): its channels
// then play through the first provider with the first login. Undo brings
// the second home back to its own playlist.
TEST(EndToEndRoads, ABackupWithAPasswordReplacesAnotherHomesPlaylistAndUndoBringsItBack)
{
    RoadRun road(QStringLiteral("road-8"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    torvel::test::TempDir carried;
    const QString file = carried.file(QStringLiteral("torvel-backup.json"));
    const QString password = QStringLiteral("Backup-2026");

    {
        App first;
        road.addXtreamLoginFromWelcome(first);
        grabs.take(QStringLiteral("first-home"));
        ASSERT_TRUE(openSettingsRow(first, QStringLiteral("settings-row-backup"), QStringLiteral("/settings/backup")))
            << first.err().toStdString();
        grabs.take(QStringLiteral("backup-screen"));
        exportWithPassword(first, grabs, password, file);
        if (HasFatalFailure())
            return;
        closeAndExpectACleanExit(first);
        EXPECT_TRUE(runWarnings(first.linesSince(0)).isEmpty()) << first.err().toStdString();
    }
    // Sealed with the password: neither the login's password nor the
    // server's address is readable in the file.
    EXPECT_TRUE(filesHolding(carried.path(), road.login().password).isEmpty());
    EXPECT_TRUE(filesHolding(carried.path(), QUrl(road.provider().baseUrl()).authority()).isEmpty());

    // The second home, with a playlist of its own on another provider.
    torvel::test::TempDir media;
    const QString clip = torvel::test::makeClip(media.path(), QStringLiteral("other.ts"),
                                                {.seconds = 60, .container = QStringLiteral("ts")});
    ASSERT_FALSE(clip.isEmpty());
    const Login other{QStringLiteral("second"), QStringLiteral("other9876")};
    ProviderProgram otherProvider({QStringLiteral("--media"), clip, QStringLiteral("--username"), other.username,
                                   QStringLiteral("--password"), other.password});
    ASSERT_FALSE(otherProvider.baseUrl().isEmpty());
    App second;
    addXtreamLogin(second, road, otherProvider.baseUrl(), other);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(playTheFirstRow(second)) << second.err().toStdString();
    EXPECT_FALSE(servedStreams(otherProvider, other).isEmpty());
    grabs.take(QStringLiteral("second-home"));

    // The backup chosen with the file dialog, opened with its password.
    ASSERT_TRUE(openSettingsRow(second, QStringLiteral("settings-row-backup"), QStringLiteral("/settings/backup")))
        << second.err().toStdString();
    const QString choose = QStringLiteral("backup-import-choose");
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Right"), {choose}, 3), choose) << second.err().toStdString();
    layInTheBackupsFolder(second, file);
    if (HasFatalFailure())
        return;
    pressKey(QStringLiteral("Return"));
    openTheFocusedBackup(second);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(second.waitForFocus(QStringLiteral("backupImportPassword-field-input"))) << second.err().toStdString();
    grabs.take(QStringLiteral("needs-password"));
    typeText(password);
    const QString open = QStringLiteral("backup-import-open");
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Down"), {open}, 2), open) << second.err().toStdString();
    pressKey(QStringLiteral("Return"));

    // Its contents, Replace chosen, restored after the confirmation. Once
    // the file is opened the focus is on its first choice, Merge.
    const QString merge = QStringLiteral("backup-import-mode-chip-0");
    const QString replace = QStringLiteral("backup-import-mode-chip-1");
    const QString restore = QStringLiteral("backup-import-restore");
    ASSERT_TRUE(second.waitForFocus(merge)) << second.err().toStdString();
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Right"), {replace}, 1), replace) << second.err().toStdString();
    pressKey(QStringLiteral("Return"));
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Down"), {restore}, 4), restore) << second.err().toStdString();
    grabs.take(QStringLiteral("preview"));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(second.waitForFocus(QStringLiteral("backup-replace-confirm-no"))) << second.err().toStdString();
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Right"), {QStringLiteral("backup-replace-confirm-yes")}, 2),
              QStringLiteral("backup-replace-confirm-yes"));
    grabs.take(QStringLiteral("replace-confirm"));
    qsizetype mark = second.mark();
    pressKey(QStringLiteral("Return"));
    // Done, the preview goes with the focused button; the safety copy's row
    // is there.
    ASSERT_TRUE(focusLeaves(second, mark, {QStringLiteral("backup-import-restore")})) << second.err().toStdString();
    const QString undo = QStringLiteral("backup-undo");
    ASSERT_EQ(moveFocusTo(second, QStringLiteral("Down"), {undo}, 10), undo) << second.err().toStdString();
    grabs.take(QStringLiteral("restored"));

    closeAndExpectACleanExit(second);
    EXPECT_TRUE(runWarnings(second.linesSince(0)).isEmpty()) << second.err().toStdString();
    EXPECT_FALSE(second.err().contains(other.password)) << "the password is in the program's lines";
    if (HasFatalFailure())
        return;

    // The restored playlist has no catalog yet: the next start syncs it, and
    // its channels play through the first provider with the first login.
    {
        App restored(second.sharedHome());
        ASSERT_TRUE(startAndPlayOnceSynced(road, restored)) << restored.err().toStdString();
        EXPECT_FALSE(servedStreams(road.provider(), road.login()).isEmpty());
        grabs.take(QStringLiteral("first-playlist-plays"));

        // Undo: the second home's own playlist again.
        ASSERT_TRUE(
            openSettingsRow(restored, QStringLiteral("settings-row-backup"), QStringLiteral("/settings/backup")))
            << restored.err().toStdString();
        ASSERT_EQ(moveFocusTo(restored, QStringLiteral("Down"), {undo}, 10), undo) << restored.err().toStdString();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(restored.waitForFocus(QStringLiteral("backup-undo-confirm-no"))) << restored.err().toStdString();
        ASSERT_EQ(moveFocusTo(restored, QStringLiteral("Right"), {QStringLiteral("backup-undo-confirm-yes")}, 2),
                  QStringLiteral("backup-undo-confirm-yes"));
        grabs.take(QStringLiteral("undo-confirm"));
        mark = restored.mark();
        pressKey(QStringLiteral("Return"));
        // Undone, the last safety copy is used up: its row goes with the focus.
        ASSERT_TRUE(focusLeaves(restored, mark, {undo})) << restored.err().toStdString();
        grabs.take(QStringLiteral("undone"));
        closeAndExpectACleanExit(restored);
        EXPECT_TRUE(runWarnings(restored.linesSince(0)).isEmpty()) << restored.err().toStdString();
    }
    if (HasFatalFailure())
        return;
    const int before = int(servedStreams(otherProvider, other).size());
    App undone(second.sharedHome());
    ASSERT_TRUE(startAndPlayOnceSynced(road, undone)) << undone.err().toStdString();
    EXPECT_GT(int(servedStreams(otherProvider, other).size()), before);
    grabs.take(QStringLiteral("own-playlist-again"));
    EXPECT_FALSE(undone.err().contains(other.password)) << "the password is in the program's lines";
    road.finish(undone);
}

// The rail's Profile control (below its destinations), its menu, and the
// entry `entry` of it chosen; true once `location` is shown.
bool openFromTheProfileMenu(App &app, const QString &entry, const QString &location)
{
    QString at = app.focus();
    for (int i = 0;
         i < 8 && !at.startsWith(QStringLiteral("desktopDestination")) && at != QStringLiteral("desktopRailProfile");
         ++i)
        at = moveFocusTo(app, app.towardRail(), {}, 1);
    const QString profile = QStringLiteral("desktopRailProfile");
    if (at != profile && moveFocusTo(app, QStringLiteral("Down"), {profile}, 10) != profile)
        return false;
    const qsizetype seen = app.focusLines().size();
    pressKey(QStringLiteral("Return"));
    at = app.waitForFocusAfter(seen);
    if (!at.startsWith(QStringLiteral("profileMenuEntry")))
        return false;
    if (at != entry && moveFocusTo(app, QStringLiteral("Down"), {entry}, 4) != entry)
        return false;
    return pressUntilLocation(app, QStringLiteral("Return"), location);
}

// The clipboard as another program reads it.
QString clipboardText()
{
    QString out;
    if (runTool(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}, &out) != 0)
        return {};
    return out;
}

// About from the Profile menu, its update check; Help, its diagnostics
// copied (another program reads them from the clipboard, without a trace of
// the login or the server), and the device information.
TEST(EndToEndRoads, AboutHelpWithItsDiagnosticsCopiedWithoutSecretsAndTheDeviceInformation)
{
    RoadRun road(QStringLiteral("road-10"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);

    // About: its first link focused; its update check answers at once in a
    // build without an updater: updates come from the system's packages.
    ASSERT_TRUE(openFromTheProfileMenu(app, QStringLiteral("profileMenuEntry2"), QStringLiteral("/about")))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("about-licenses"))) << app.err().toStdString();
    grabs.take(QStringLiteral("about"));
    const QString check = QStringLiteral("about-check-updates");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {check}, 6), check) << app.err().toStdString();
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    EXPECT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: snackbar Torvel Player does not update itself on "
                                                          "this system: its updates come from the system's packages.")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("latest-version"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/live"))) << app.err().toStdString();

    // Help: the report copied once it is there.
    ASSERT_TRUE(openFromTheProfileMenu(app, QStringLiteral("profileMenuEntry1"), QStringLiteral("/help")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("help"));
    const QString copy = QStringLiteral("help-copy");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Tab"), {copy}, 16), copy) << app.err().toStdString();
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: snackbar Diagnostics copied")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("copied"));
    const QString report = clipboardText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Torvel Player diagnostics\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("xtream"))) << report.toStdString();
    const QUrl server(road.provider().baseUrl());
    for (const QString &secret :
         {road.login().username, road.login().password, server.authority(), QString::number(server.port())})
        EXPECT_FALSE(report.contains(secret)) << secret.toStdString() << "\n" << report.toStdString();

    // The device information, and back on Help.
    const QString device = QStringLiteral("help-device-info");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Tab"), {device}, 4), device) << app.err().toStdString();
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/help/device")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("device-information"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/help"))) << app.err().toStdString();
    grabs.take(QStringLiteral("back-on-help"));
    road.finish(app);
}

} // namespace
