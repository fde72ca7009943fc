// End to end: the real program in a home of its own, driven and watched from
// outside. Its progress is read from the TORVEL_UI_TRACE lines it writes;
// the screen is grabbed from the X root window and the window is closed as a
// window manager would close it.

#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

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
        process_.start(QStringLiteral(TORVEL_BINARY_DIR "/torvel_player"), {});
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
    QStringList focusLines() const
    {
        return err_.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^ui: focus ")));
    }
    // Waits for a focus line after the first `seen`; gives its key.
    QString waitForFocusAfter(qsizetype seen, int ms = 10000)
    {
        (void)QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                return focusLines().size() > seen || process_.state() == QProcess::NotRunning;
            },
            ms);
        const QStringList lines = focusLines();
        return lines.size() > seen ? lines.last().mid(QStringLiteral("ui: focus ").size()) : QString();
    }
    bool waitForExit(int ms = 15000) { return process_.waitForFinished(ms); }
    QProcess &process() { return process_; }
    const QString &err() const { return err_; }

private:
    TempDir home_;
    QProcess process_;
    QString err_;
};

int runTool(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

// The tests' fake provider as a program on 127.0.0.1; its base address.
class ProviderProgram {
public:
    ProviderProgram()
    {
        process_.start(QStringLiteral(TORVEL_BINARY_DIR "/tests/torvel_fake_provider"), {});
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

private:
    QProcess process_;
    QString out_;
    QString baseUrl_;
};

// Keys and text typed into the window that has the keyboard focus.
void pressKey(const QString &key) { runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key}); }
void typeText(const QString &text)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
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
        // nothing: the next press tries again.
        at = app.waitForFocusAfter(seen, 3000);
    }
    return at;
}

TEST(EndToEnd, AnEmptyHomeOpensTheWelcomePageAndTheProgramClosesCleanly)
{
    App app;
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /startup"))) << app.err().toStdString();
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"))) << app.err().toStdString();
    // A few frames for the new page to be drawn.
    QTest::qWait(700);
    EXPECT_FALSE(app.err().contains(QStringLiteral("/playlists/"))) << "no first sync without a playlist";

    QString found;
    EXPECT_EQ(runTool(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")}, &found),
              0)
        << "the window is on the display";
    EXPECT_FALSE(found.trimmed().isEmpty());

    QDir().mkpath(QStringLiteral(TORVEL_BINARY_DIR "/screenshots"));
    const QString shot = QStringLiteral(TORVEL_BINARY_DIR "/screenshots/e2e-welcome-root.png");
    QFile::remove(shot);
    ASSERT_EQ(runTool(QStringLiteral(TORVEL_BINARY_DIR "/tests/torvel_x_grab"), {shot}), 0);
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1280);
    EXPECT_GE(image.height(), 720);

    ASSERT_EQ(runTool(QStringLiteral(TORVEL_BINARY_DIR "/tests/torvel_x_grab"),
                      {QStringLiteral("--close"), QStringLiteral("Torvel Player")}),
              0);
    ASSERT_TRUE(app.waitForExit()) << app.err().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.err().toStdString();
    EXPECT_FALSE(app.err().contains(QStringLiteral("qrc:/Torvel/"))) << "a QML warning: " << app.err().toStdString();
}

TEST(EndToEnd, AnXtreamLoginTypedOnTheWelcomeRoadOpensItsFirstSync)
{
    ProviderProgram provider;
    ASSERT_FALSE(provider.baseUrl().isEmpty());
    App app;
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"))) << app.err().toStdString();

    QString window;
    ASSERT_EQ(runTool(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")}, &window),
              0);
    window = window.split(QLatin1Char('\n')).first().trimmed();
    ASSERT_FALSE(window.isEmpty());
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();

    // The first card opens the Xtream form.
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /playlists/add/xtream"))) << app.err().toStdString();

    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-server-field-input")}),
              QStringLiteral("playlists-server-field-input"))
        << app.err().toStdString();
    typeText(provider.baseUrl());
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-username-field-input")}, 1),
              QStringLiteral("playlists-username-field-input"));
    typeText(QStringLiteral("tester"));
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-password-field-input")}, 1),
              QStringLiteral("playlists-password-field-input"));
    typeText(QStringLiteral("secret"));

    const QString footer =
        moveFocusTo(app, QStringLiteral("Down"),
                    {QStringLiteral("playlists-check-save"), QStringLiteral("playlists-cancel-footer")});
    ASSERT_FALSE(footer.isEmpty()) << app.err().toStdString();
    if (footer == QStringLiteral("playlists-cancel-footer")) {
        ASSERT_EQ(moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("playlists-check-save")}, 1),
                  QStringLiteral("playlists-check-save"));
    }

    // Checked over HTTP against the provider, saved, and on to its first sync.
    pressKey(QStringLiteral("Return"));
    const QString firstSync =
        app.waitForMatch(QRegularExpression(QStringLiteral("^ui: location /playlists/[0-9]+/first-sync$")));
    EXPECT_FALSE(firstSync.isEmpty()) << app.err().toStdString();

    ASSERT_EQ(runTool(QStringLiteral(TORVEL_BINARY_DIR "/tests/torvel_x_grab"),
                      {QStringLiteral("--close"), QStringLiteral("Torvel Player")}),
              0);
    ASSERT_TRUE(app.waitForExit()) << app.err().toStdString();
    EXPECT_EQ(app.process().exitCode(), 0) << app.err().toStdString();
    EXPECT_FALSE(app.err().contains(QStringLiteral("qrc:/Torvel/"))) << "a QML warning: " << app.err().toStdString();
}

} // namespace
