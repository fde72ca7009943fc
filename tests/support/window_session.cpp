#include "support/window_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtGlobal>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace torvel::test {
namespace {

// ctest names the groups it gave in CTEST_RESOURCE_GROUP_<n> ("display")
// and each group's slots in CTEST_RESOURCE_GROUP_<n>_DISPLAY
// ("id:300,slots:1"); the id is the X display's number.
QByteArray displayFromResourceGroups()
{
    const int groups = qEnvironmentVariableIntValue("CTEST_RESOURCE_GROUP_COUNT");
    for (int i = 0; i < groups; ++i) {
        const QByteArray prefix = "CTEST_RESOURCE_GROUP_" + QByteArray::number(i);
        if (!qgetenv(prefix.constData()).split(',').contains("display"))
            continue;
        static const QRegularExpression id(QStringLiteral("(?:^|,)id:([0-9]+)(?:,|$)"));
        const auto m = id.match(qEnvironmentVariable((prefix + "_DISPLAY").constData()));
        if (m.hasMatch())
            return ':' + m.captured(1).toLatin1();
    }
    return {};
}

// ":300" or ":300.0" as 300; -1 for anything else.
int displayNumber(const QByteArray &display)
{
    static const QRegularExpression local(QStringLiteral("^:([0-9]+)(?:\\.[0-9]+)?$"));
    const auto m = local.match(QString::fromLatin1(display));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

WindowSession::WindowSession(bool listing)
{
    if (listing || qgetenv("QT_QPA_PLATFORM") != "xcb")
        return;
    if (const QByteArray given = displayFromResourceGroups(); !given.isEmpty())
        qputenv("DISPLAY", given);
    // ctest gives each display to one test at a time; run by hand (or
    // without the pool) the tests wait here for the one display in turn.
    if (const int number = displayNumber(qgetenv("DISPLAY")); number >= 0) {
        const QByteArray path = "/tmp/.torvel-display-" + QByteArray::number(number) + ".lock";
        lock_ = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0)
            std::fprintf(stderr, "window test: the display's lock %s cannot be held\n", path.constData());
    }
    // The shader cache stays shared: software OpenGL compiles every
    // program's shaders again without it.
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR")) {
        const QString cache = qEnvironmentVariableIsSet("XDG_CACHE_HOME")
                                  ? qEnvironmentVariable("XDG_CACHE_HOME")
                                  : QDir::homePath() + QStringLiteral("/.cache");
        qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(cache + QStringLiteral("/mesa_shader_cache")));
    }
    home_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/torvel-window-test-XXXXXX"));
    if (!home_->isValid()) {
        std::fprintf(stderr, "window test: no home of its own: %s\n", qPrintable(home_->errorString()));
        home_.reset();
        return;
    }
    const QString root = home_->path();
    const auto folder = [&](const char *variable, const char *name) {
        const QString path = root + u'/' + QString::fromLatin1(name);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
        return path;
    };
    qputenv("HOME", QFile::encodeName(root));
    folder("XDG_CONFIG_HOME", "config");
    folder("XDG_DATA_HOME", "data");
    folder("XDG_CACHE_HOME", "cache");
    QFile::setPermissions(folder("XDG_RUNTIME_DIR", "runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

WindowSession::~WindowSession()
{
    if (lock_ >= 0)
        ::close(lock_);
}

} // namespace torvel::test
