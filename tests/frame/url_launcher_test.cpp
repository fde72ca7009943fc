// The URL launcher: which addresses it refuses (logged by scheme only), how
// it finds the desktop's program on the PATH (BROWSER, DEFAULT_BROWSER, then
// xdg-open) in a temporary folder with and without a stub program, and that
// only accepted addresses reach the desktop.

#include "frame/log.h"
#include "frame/url_launcher.h"

#include "support/temp_dir.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

using namespace torvel;

namespace {

struct FakeDesktop {
    std::map<QString, QString> env;
    QList<QUrl> opened;
    bool opens = true;
    UrlLauncher launcher()
    {
        return UrlLauncher({[this](const char *name) {
                                auto it = env.find(QString::fromLatin1(name));
                                return it == env.end() ? QString() : it->second;
                            },
                            [this](const QUrl &url) {
                                opened.append(url);
                                return opens;
                            }});
    }
};

QString stub(const test::TempDir &dir, const QString &name, bool executable = true)
{
    const QString path = dir.file(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(UrlLauncher, RefusesEverythingButHttpAndHttpsWithAHost)
{
    struct Case {
        const char *url;
        bool accepted;
    } cases[] = {
        {"https://www.example.com/watch?v=aBcDeFgHiJk", true},
        {"http://example.com", true},
        {"HTTPS://example.com/x", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"https:///path-only", false},
        {"https://user:secret@example.com/", false},
        {"https://user@example.com/", false},
        {"example.com/watch", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UrlLauncher::acceptsAddress(QString::fromLatin1(c.url)), c.accepted) << c.url;

    test::TempDir dir;
    FakeDesktop desktop;
    desktop.env["PATH"] = dir.path();
    stub(dir, QStringLiteral("xdg-open"));
    ScopedLogCapture log;
    const UrlLauncher launcher = desktop.launcher();
    EXPECT_FALSE(launcher.canOpen(QStringLiteral("https://user:secret@example.com/")));
    EXPECT_FALSE(launcher.open(QStringLiteral("ftp://user:secret@example.com/file")));
    EXPECT_TRUE(desktop.opened.isEmpty()) << "a refused address never reaches the desktop";
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("scheme https"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("scheme ftp"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("secret"))) << "logged by scheme only";
    EXPECT_FALSE(lines.contains(QStringLiteral("example.com")));
}

TEST(UrlLauncher, CanOpenFindsTheDesktopsProgramOnThePath)
{
    const QString url = QStringLiteral("https://www.example.com/watch?v=aBcDeFgHiJk");
    test::TempDir dir;
    FakeDesktop desktop;
    desktop.env["PATH"] = dir.path();
    EXPECT_FALSE(desktop.launcher().canOpen(url)) << "an empty folder holds no program";
    EXPECT_EQ(desktop.launcher().desktopLauncher(), std::nullopt);

    stub(dir, QStringLiteral("not-a-program"), false);
    desktop.env["BROWSER"] = QStringLiteral("not-a-program");
    EXPECT_FALSE(desktop.launcher().canOpen(url)) << "a file that is not executable";

    const QString xdg = stub(dir, QStringLiteral("xdg-open"));
    EXPECT_TRUE(desktop.launcher().canOpen(url));
    EXPECT_EQ(desktop.launcher().desktopLauncher(), xdg);

    const QString browser = stub(dir, QStringLiteral("my-browser"));
    desktop.env["BROWSER"] = QStringLiteral("missing-one:my-browser --new-window %s");
    EXPECT_EQ(desktop.launcher().desktopLauncher(), browser) << "the first entry that names a program";
    desktop.env.erase("BROWSER");
    desktop.env["DEFAULT_BROWSER"] = browser;
    EXPECT_EQ(desktop.launcher().desktopLauncher(), browser) << "an absolute path";

    desktop.env["PATH"] = QString();
    desktop.env.erase("DEFAULT_BROWSER");
    EXPECT_FALSE(desktop.launcher().canOpen(url)) << "no PATH: nothing is found";
    EXPECT_TRUE(desktop.opened.isEmpty()) << "canOpen launches nothing";
}

TEST(UrlLauncher, OpenHandsAcceptedAddressesToTheDesktop)
{
    FakeDesktop desktop;
    const QString url = QStringLiteral("https://www.example.com/watch?v=aBcDeFgHiJk");
    EXPECT_TRUE(desktop.launcher().open(url));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), QUrl(url));
    desktop.opens = false;
    EXPECT_FALSE(desktop.launcher().open(url)) << "no program started";
}

} // namespace
