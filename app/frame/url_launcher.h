#pragma once
// Opens web addresses outside the program. On this desktop an address goes
// to QDesktopServices, whose desktop launcher (the BROWSER program, else
// xdg-open) hands it to the user's browser. Only http and https addresses
// with a host and without user information are taken; any other is refused
// and logged by its scheme alone (an address may carry a secret).
//
//   UrlLauncher &launcher = *container.read(urlLauncherProvider());
//   if (launcher.canOpen(url)) launcher.open(url);

#include "frame/provider_container.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace torvel {

// What the launcher asks of the system; tests give their own.
struct UrlLauncherPlatform {
    // An environment variable's value ("PATH", "BROWSER", "DEFAULT_BROWSER"),
    // empty when unset.
    std::function<QString(const char *name)> environment;
    // Hands the address to the desktop; true when a program was started.
    std::function<bool(const QUrl &url)> openUrl;
};

// The process environment and QDesktopServices::openUrl.
UrlLauncherPlatform systemUrlLauncherPlatform();

class UrlLauncher {
public:
    explicit UrlLauncher(UrlLauncherPlatform platform = systemUrlLauncherPlatform());

    // An http or https address with a host and no user information.
    static bool acceptsAddress(const QString &url);
    // The program that would open addresses: the first program that BROWSER,
    // else DEFAULT_BROWSER, names (entries separated by ":", a program's
    // arguments after a space) and that is an executable on the PATH (or
    // at the absolute path given), else xdg-open on the PATH; none without.
    std::optional<QString> desktopLauncher() const;
    // Whether `url` would be opened; launches nothing.
    bool canOpen(const QString &url) const;
    // Opens `url` in an external program; false when it was refused or no
    // program could be started.
    bool open(const QString &url) const;

private:
    std::optional<QString> findProgram(const QString &entry, const QStringList &path) const;
    UrlLauncherPlatform platform_;
};

const Provider<UrlLauncher> &urlLauncherProvider();

// Fails (std::runtime_error) when the desktop has no program that opens
// addresses; the start-up's plug-in check logs it.
void checkUrlLauncher();

} // namespace torvel
