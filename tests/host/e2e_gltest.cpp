// End to end: the real program in a home of its own, driven and watched from
// outside. Its progress is read from the TORVEL_UI_TRACE lines it writes;
// the screen is grabbed from the X root window and the window is closed as a
// window manager would close it.

#include "player/support/test_media.h"
#include "support/build_folder.h"
#include "support/desktop_tools.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

using torvel::test::TempDir;

// The program running in fresh HOME and XDG folders, its error output kept.
class App {
public:
    App()
    {
        for (const char *sub : {"config", "data", "cache", "runtime"})
            QDir(home_.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(home_.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TORVEL_UI_TRACE"), QStringLiteral("1"));
        env.remove(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"));
        process_.setProcessEnvironment(env);
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += QString::fromUtf8(process_.readAllStandardError()); });
        process_.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
    }
    ~App()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits until the output holds `line` as a whole line.
    bool waitForLine(const QString &line, int ms = 30000)
    {
        return QTest::qWaitFor(
                   [&] {
                       process_.waitForReadyRead(10);
                       return err_.split(QLatin1Char('\n')).contains(line) || process_.state() == QProcess::NotRunning;
                   },
                   ms) &&
               err_.split(QLatin1Char('\n')).contains(line);
    }
    // Waits until a line of the output matches `pattern`; gives that line.
    QString waitForMatch(const QRegularExpression &pattern, int ms = 30000)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                for (const QString &line : err_.split(QLatin1Char('\n'))) {
                    if (pattern.match(line).hasMatch()) {
                        found = line;
                        return true;
                    }
                }
                return process_.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }
    // The focus lines written so far ("ui: focus <key>").
    QStringList focusLines() const { return linesSince(0, QStringLiteral("ui: focus ")); }
    // Waits for a focus line after the first `seen`; gives its key.
    QString waitForFocusAfter(qsizetype seen, int ms = 10000)
    {
        (void)waitUntil([&] { return focusLines().size() > seen; }, ms);
        const QStringList lines = focusLines();
        return lines.size() > seen ? lines.last().mid(QStringLiteral("ui: focus ").size()) : QString();
    }
    // The number of whole lines written so far: a mark to read on from.
    qsizetype mark() const { return wholeLines().size(); }
    // The whole lines after `mark` that start with `prefix`.
    QStringList linesSince(qsizetype mark, const QString &prefix = QString()) const
    {
        QStringList out;
        const QStringList lines = wholeLines();
        for (qsizetype i = mark; i < lines.size(); ++i) {
            if (lines[i].startsWith(prefix))
                out << lines[i];
        }
        return out;
    }
    // The last whole line that starts with `prefix`, or an empty text.
    QString lastLine(const QString &prefix) const
    {
        const QStringList lines = linesSince(0, prefix);
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Reads the output until `done` holds, `giveUp` holds, the program has
    // ended or `ms` have passed; gives `done`.
    bool waitUntil(const std::function<bool()> &done, int ms, const std::function<bool()> &giveUp = {})
    {
        (void)QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                return done() || (giveUp && giveUp()) || process_.state() == QProcess::NotRunning;
            },
            ms);
        return done();
    }
    bool waitForLineAfter(qsizetype mark, const QString &line, int ms = 30000)
    {
        return waitUntil([&] { return linesSince(mark).contains(line); }, ms);
    }
    QString home() const { return home_.path(); }
    bool waitForExit(int ms = 15000) { return process_.waitForFinished(ms); }
    QProcess &process() { return process_; }
    const QString &err() const { return err_; }

private:
    // The lines ended by a line break (the last one may still be written).
    QStringList wholeLines() const
    {
        QStringList lines = err_.split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

    TempDir home_;
    QProcess process_;
    QString err_;
};

using torvel::test::runTool;

// The tests' fake provider as a program on 127.0.0.1; its base address.
class ProviderProgram {
public:
    explicit ProviderProgram(const QStringList &args = {})
    {
        process_.start(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_fake_provider"), args);
        (void)QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                out_ += QString::fromUtf8(process_.readAllStandardOutput());
                return out_.contains(QLatin1Char('\n')) || process_.state() == QProcess::NotRunning;
            },
            15000);
        const auto m = QRegularExpression(QStringLiteral("^fake provider: (\\S+)")).match(out_);
        if (m.hasMatch())
            baseUrl_ = m.captured(1);
    }
    ~ProviderProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QString &baseUrl() const { return baseUrl_; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    QString out_;
    QString baseUrl_;
};

// Keys and text typed into the window that has the keyboard focus.
void pressKey(const QString &key) { runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key}); }

// Closes the window as a window manager would; the program ends normally with 0.
void closeAndExpectACleanExit(App &app)
{
    ASSERT_EQ(runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"),
                      {QStringLiteral("--close"), QStringLiteral("Torvel Player")}),
              0);
    ASSERT_TRUE(app.waitForExit()) << app.err().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.err().toStdString();
}
void typeText(const QString &text)
{
    // A letter beyond ASCII has no key of its own: xdotool lends it a spare
    // key for the press. One such letter at a time, each with a slower press.
    QString ascii;
    const auto typeRun = [](const QString &run, const char *delay) {
        if (!run.isEmpty())
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QString::fromLatin1(delay), run});
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            ascii += c;
            continue;
        }
        typeRun(std::exchange(ascii, QString()), "5");
        typeRun(QString(c), "300");
    }
    typeRun(ascii, "5");
}

// Presses `key` until the focus reaches one of `targets` (at most `limit`
// presses), each press waiting for the focus line it causes.
QString moveFocusTo(App &app, const QString &key, const QStringList &targets, int limit = 20)
{
    QString at;
    for (int i = 0; i < limit && !targets.contains(at); ++i) {
        const qsizetype seen = app.focusLines().size();
        pressKey(key);
        // A key that reached no item yet (the page still being built) moves
        // nothing: the next press tries again. The wait is long enough for a
        // loaded machine: a press again before a slow move is told would go
        // past the target.
        at = app.waitForFocusAfter(seen);
    }
    return at;
}

TEST(EndToEnd, AnEmptyHomeOpensTheWelcomePageAndTheProgramClosesCleanly)
{
    App app;
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /startup"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"))) << app.err().toStdString();

    QString found;
    EXPECT_TRUE(app.waitUntil(
        [&] {
            return runTool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")},
                           &found) == 0 &&
                   !found.trimmed().isEmpty();
        },
        30000))
        << "the window is on the display";

    // Grabbed once the page has been drawn: more than the one colour of an
    // empty window.
    QDir().mkpath(torvel::test::buildFolder() + QStringLiteral("/screenshots"));
    const QString shot = torvel::test::buildFolder() + QStringLiteral("/screenshots/e2e-welcome-root.png");
    QImage image;
    const auto drawn = [&] {
        QFile::remove(shot);
        if (runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"), {shot}) != 0)
            return false;
        image = QImage(shot);
        if (image.isNull())
            return false;
        const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
        for (int y = 0; y < image.height(); y += 16)
            for (int x = 0; x < image.width(); x += 16)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    EXPECT_TRUE(app.waitUntil(drawn, 30000)) << "the welcome page is drawn";
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1280);
    EXPECT_GE(image.height(), 720);

    closeAndExpectACleanExit(app);
    // Over the program's whole run, not a moment after the page opened.
    EXPECT_FALSE(app.err().contains(QStringLiteral("/playlists/"))) << "no first sync without a playlist";
    EXPECT_FALSE(app.err().contains(QStringLiteral("qrc:/Torvel/"))) << "a QML warning: " << app.err().toStdString();
}

// The roads from the welcome page to a playlist: the card that opens its
// form and how the form is filled.
enum class Road { xtream, m3uLink };

struct RoadCase {
    Road road;
    const char *name;     // in the grabs' file names
    const char *card;     // the welcome card that opens the form
    const char *location; // the form's location
    // The provider's login, typed into the Xtream form; its streams play
    // only with it in their paths.
    QString username = QStringLiteral("tester");
    QString password = QStringLiteral("plain4321");
};

// A grab of the X root window after every step of a run; the run's grabs
// end up side by side on one contact sheet, each cut to the program's
// window when its place is known (the root is much larger).
class RootGrabs {
public:
    explicit RootGrabs(QString run) : run_(std::move(run)) {}
    void take(const QString &step)
    {
        const QString path = QStringLiteral("%1/e2e-%2-%3-%4.png")
                                 .arg(torvel::test::screenshotDir(), run_)
                                 .arg(paths_.size() + 1, 2, 10, QLatin1Char('0'))
                                 .arg(step);
        QFile::remove(path);
        EXPECT_EQ(runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"), {path}), 0)
            << step.toStdString();
        if (!QImage(path).isNull())
            paths_ << path;
    }
    void setWindow(const QRect &window) { window_ = window; }
    QString sheet() const
    {
        QStringList cut;
        for (const QString &path : paths_) {
            const QImage root(path);
            const QRect area = window_.intersected(root.rect());
            const QString copy = cuts_.file(QFileInfo(path).fileName());
            if (area.isEmpty() || !root.copy(area).save(copy))
                cut << path;
            else
                cut << copy;
        }
        return torvel::test::saveContactSheet(cut, QStringLiteral("e2e-%1-sheet").arg(run_), 4);
    }
    qsizetype count() const { return paths_.size(); }

private:
    QString run_;
    QStringList paths_;
    QRect window_;
    TempDir cuts_;
};

// The place of an X window on the screen, from xdotool.
QRect windowGeometry(const QString &window) { return torvel::test::xWindowGeometry(window); }

// The QML warnings among the program's lines. The fake catalog's logos lie
// on a host that does not resolve: their images' reports are not warnings
// of the screens.
QStringList qmlWarnings(const QStringList &lines)
{
    static const QRegularExpression unreachableLogo(
        QStringLiteral("^qrc:/Torvel/frame/images/ArtworkImage\\.qml:[0-9:]+ QML QQuickImage\\*: "
                       "HttpError\\(connectionError, GET http://img\\.invalid/"));
    QStringList out;
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("qrc:/Torvel/")) && !unreachableLogo.match(line).hasMatch())
            out << line;
    }
    return out;
}

// The processes whose environment names `home` as HOME: the program and
// anything it started.
QList<qint64> processesOfHome(const QString &home)
{
    QList<qint64> out;
    const QByteArray entry = "HOME=" + home.toLocal8Bit();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(name));
        if (!number || !environ.open(QIODevice::ReadOnly))
            continue;
        if (environ.readAll().split('\0').contains(entry))
            out << pid;
    }
    return out;
}

// The files under `folder` whose bytes hold `text` (as UTF-8 or in its
// percent-encoded forms).
QStringList filesHolding(const QString &folder, const QString &text)
{
    const QList<QByteArray> forms{text.toUtf8(), QUrl::toPercentEncoding(text), QUrl::toPercentEncoding(text, "!*'()")};
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &form : forms)
            if (bytes.contains(form)) {
                out << file.fileName();
                break;
            }
    }
    return out;
}

// Escape on the player page: the first press may only hide the controls
// (the focus goes to the picture), the second leaves. True once the
// location has changed, after at most two presses.
bool escapeUntilTheLocationChanges(App &app)
{
    for (int press = 0; press < 2; ++press) {
        const qsizetype mark = app.mark();
        pressKey(QStringLiteral("Escape"));
        bool hidOnly = false;
        const bool left = app.waitUntil(
            [&] {
                if (!app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty())
                    return true;
                const QStringList focus = app.linesSince(mark, QStringLiteral("ui: focus "));
                hidOnly = !focus.isEmpty() && focus.last().startsWith(QStringLiteral("ui: focus player-"));
                return false;
            },
            30000, [&] { return hidOnly; });
        if (left)
            return true;
        if (!hidOnly)
            return false;
    }
    return false;
}

// The whole road with keys only: welcome, the form, its first sync, the
// live screen, the preview, the full-screen player and back to the row of
// the channel that plays.
void walkTheKeysOnlyPath(const RoadCase &road)
{
    torvel::test::TempDir media;
    const QString clip = torvel::test::makeClip(media.path(), QStringLiteral("live.ts"),
                                                {.seconds = 180, .container = QStringLiteral("ts")});
    ASSERT_FALSE(clip.isEmpty());
    RootGrabs grabs(QString::fromLatin1(road.name));
    qint64 providerPid = 0;
    {
        ProviderProgram provider({QStringLiteral("--media"), clip, QStringLiteral("--username"), road.username,
                                  QStringLiteral("--password"), road.password});
        ASSERT_FALSE(provider.baseUrl().isEmpty());
        providerPid = provider.pid();
        App app;
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /startup"))) << app.err().toStdString();
        grabs.take(QStringLiteral("startup"));
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) << app.err().toStdString();

        QString window;
        ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")},
                          &window),
                  0);
        window = window.split(QLatin1Char('\n')).first().trimmed();
        ASSERT_FALSE(window.isEmpty());
        grabs.setWindow(windowGeometry(window));
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // The first card has the focus.
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();
        grabs.take(QStringLiteral("welcome"));

        const QString card = QString::fromLatin1(road.card);
        if (card != QStringLiteral("add-playlist-xtream")) {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {card}, 1), card) << app.err().toStdString();
            grabs.take(QStringLiteral("card"));
        }
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location ") + QString::fromLatin1(road.location)))
            << app.err().toStdString();

        if (road.road == Road::xtream) {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-server-field-input")}),
                      QStringLiteral("playlists-server-field-input"))
                << app.err().toStdString();
            grabs.take(QStringLiteral("form"));
            typeText(provider.baseUrl());
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-username-field-input")}, 1),
                      QStringLiteral("playlists-username-field-input"));
            typeText(road.username);
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-password-field-input")}, 1),
                      QStringLiteral("playlists-password-field-input"));
            typeText(road.password);
        } else {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-m3u-url-field-input")}),
                      QStringLiteral("playlists-m3u-url-field-input"))
                << app.err().toStdString();
            grabs.take(QStringLiteral("form"));
            // A plain playlist link: a get.php link with a login would turn
            // the form into an Xtream login.
            typeText(provider.baseUrl() + QStringLiteral("/playlist.m3u"));
        }
        grabs.take(QStringLiteral("typed"));

        const QString footer =
            moveFocusTo(app, QStringLiteral("Down"),
                        {QStringLiteral("playlists-check-save"), QStringLiteral("playlists-cancel-footer")});
        ASSERT_FALSE(footer.isEmpty()) << app.err().toStdString();
        if (footer == QStringLiteral("playlists-cancel-footer")) {
            ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("playlists-check-save")}, 1),
                      QStringLiteral("playlists-check-save"));
        }
        grabs.take(QStringLiteral("check-save"));

        // Checked over HTTP against the provider, saved, and on to its first sync.
        pressKey(QStringLiteral("Return"));
        const QString firstSync =
            app.waitForMatch(QRegularExpression(QStringLiteral("^ui: location /playlists/[0-9]+/first-sync$")), 60000);
        ASSERT_FALSE(firstSync.isEmpty()) << app.err().toStdString();
        grabs.take(QStringLiteral("first-sync"));

        // Once synced the live screen opens by itself, its first row focused.
        ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /live"), 120000)) << app.err().toStdString();
        const QString row =
            app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus live-channel-[a-z]:")), 60000);
        ASSERT_EQ(row, QStringLiteral("ui: focus live-channel-x:1")) << app.err().toStdString();
        grabs.take(QStringLiteral("live"));

        // Return: the row's channel plays in the preview.
        qsizetype mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(
            app.waitUntil([&] { return app.linesSince(mark).contains(QStringLiteral("ui: player playing")); }, 60000))
            << app.err().toStdString();
        EXPECT_TRUE(app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty()) << "the preview plays in place";
        EXPECT_EQ(app.lastLine(QStringLiteral("ui: focus ")), row);
        const qsizetype playing = app.mark();
        grabs.take(QStringLiteral("preview"));

        // Return again: the full-screen player, still playing.
        mark = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: location /player"))) << app.err().toStdString();
        ASSERT_TRUE(
            app.waitUntil([&] { return app.lastLine(QStringLiteral("ui: player ")) == u"ui: player playing"; }, 30000))
            << app.err().toStdString();
        // The page's controls show with the play button focused.
        EXPECT_TRUE(app.waitForLineAfter(mark, QStringLiteral("ui: focus player-play"))) << app.err().toStdString();
        grabs.take(QStringLiteral("player"));

        // Escape until the page goes: back on the live screen, the focus on
        // the playing channel's row, the channel still playing.
        mark = app.mark();
        ASSERT_TRUE(escapeUntilTheLocationChanges(app)) << app.err().toStdString();
        grabs.take(QStringLiteral("escape"));
        EXPECT_EQ(app.linesSince(mark, QStringLiteral("ui: location ")),
                  QStringList{QStringLiteral("ui: location /live")});
        EXPECT_TRUE(app.waitUntil([&] { return app.lastLine(QStringLiteral("ui: focus ")) == row; }, 30000))
            << app.err().toStdString();
        grabs.take(QStringLiteral("back-on-live"));
        const QStringList states = app.linesSince(playing, QStringLiteral("ui: player "));
        for (const QString &state : states)
            EXPECT_TRUE(state == u"ui: player playing" || state == u"ui: player buffering") << state.toStdString();
        EXPECT_EQ(app.lastLine(QStringLiteral("ui: player ")), QStringLiteral("ui: player playing"));

        closeAndExpectACleanExit(app);
        if (road.road == Road::xtream) {
            // The password is in the credential store only: no line of the
            // program and no file of its home holds it. (An M3U link's own
            // addresses are the user's data, kept as given.)
            EXPECT_FALSE(app.err().contains(road.password)) << app.err().toStdString();
            const QStringList holding = filesHolding(app.home(), road.password);
            EXPECT_TRUE(holding.isEmpty()) << holding.join(QLatin1Char(' ')).toStdString();
        }
        const QStringList warnings = qmlWarnings(app.linesSince(0));
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(processesOfHome(app.home()).isEmpty()) << "a process of the run is left";
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(providerPid))) << "the provider is left";
    EXPECT_GE(grabs.count(), 10);
    EXPECT_FALSE(grabs.sheet().isEmpty());
}

TEST(EndToEnd, AnXtreamLoginByKeysPlaysLiveTvFullScreenAndComesBackToThePlayingRow)
{
    walkTheKeysOnlyPath({Road::xtream, "xtream", "add-playlist-xtream", "/playlists/add/xtream"});
}

TEST(EndToEnd, AnXtreamLoginWithSlashesAndSignsInItsPasswordPlaysLiveTvFullScreen)
{
    walkTheKeysOnlyPath({Road::xtream, "xtream-signs", "add-playlist-xtream", "/playlists/add/xtream",
                         QStringLiteral("tester"), QStringLiteral("t\u00ebst/p@ss#q")});
}

TEST(EndToEnd, AnM3uLinkByKeysPlaysLiveTvFullScreenAndComesBackToThePlayingRow)
{
    walkTheKeysOnlyPath({Road::m3uLink, "m3u-link", "add-playlist-m3u-link", "/playlists/add/m3u"});
}
} // namespace
