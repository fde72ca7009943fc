/*
 * Checks web addresses, finds out whether the desktop has a program for them and passes accepted
 * ones on. Both canOpen and open begin with the same address test and log a refusal; canOpen then
 * searches for a program, while open goes straight to the platform's openUrl. The environment and
 * the opening are reached through the platform functions, so a replacement controls both.
 */
#include "frame/url_launcher.h"

#include "frame/log.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace torvel {

namespace {

void logRefusedScheme(const QUrl &url)
{
    const QString scheme = url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme().toLower();
    logLine(QStringLiteral("URL launcher refused an address with the scheme ") + scheme);
}

} // namespace

UrlLauncherPlatform systemUrlLauncherPlatform()
{
    return {
        [](const char *name) { return qEnvironmentVariable(name); },
        [](const QUrl &url) { return QDesktopServices::openUrl(url); },
    };
}

UrlLauncher::UrlLauncher(UrlLauncherPlatform platform) : platform_(std::move(platform)) {}

bool UrlLauncher::acceptsAddress(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

std::optional<QString> UrlLauncher::findProgram(const QString &entry, const QStringList &path) const
{
    // Only the part before the first space names the program: "viewer --new %s" gives "viewer".
    const QString program = entry.trimmed().section(QLatin1Char(' '), 0, 0);
    if (program.isEmpty())
        return std::nullopt;
    // A slash marks a path, which is taken only when absolute; a relative one would depend on the
    // working directory.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        if (file.isAbsolute() && file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
        return std::nullopt;
    }
    // An empty list would make Qt search the process's own PATH.
    if (path.isEmpty())
        return std::nullopt;
    const QString found = QStandardPaths::findExecutable(program, path);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> UrlLauncher::desktopLauncher() const
{
    const QStringList path = platform_.environment("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // All entries of BROWSER are tried before DEFAULT_BROWSER; an entry without a usable program
    // is skipped and the search goes on.
    for (const char *variable : {"BROWSER", "DEFAULT_BROWSER"}) {
        const QStringList entries = platform_.environment(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString &entry : entries)
            if (auto program = findProgram(entry, path))
                return program;
    }
    return findProgram(QStringLiteral("xdg-open"), path);
}

bool UrlLauncher::canOpen(const QString &url) const
{
    if (!acceptsAddress(url)) {
        // This second, tolerant reading only supplies the scheme for the log line.
        logRefusedScheme(QUrl(url.trimmed()));
        return false;
    }
    return desktopLauncher().has_value();
}

bool UrlLauncher::open(const QString &url) const
{
    if (!acceptsAddress(url)) {
        logRefusedScheme(QUrl(url.trimmed()));
        return false;
    }
    return platform_.openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

const Provider<UrlLauncher> &urlLauncherProvider()
{
    static const Provider<UrlLauncher> p("urlLauncherProvider",
                                         [](ProviderRef &) { return std::make_shared<UrlLauncher>(); });
    return p;
}

void checkUrlLauncher()
{
    // Asks the real system through the default platform, not the provider's launcher.
    if (!UrlLauncher().desktopLauncher())
        throw std::runtime_error("no program opens web addresses (BROWSER, xdg-open)");
}

} // namespace torvel
