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

} // namespace
