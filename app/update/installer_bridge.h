#pragma once
// The application's side of the installer hand-off on "torvel/update": how
// the program is installed, the installer's command line, and the hand-over
// itself (the host checks and starts the file, then the application polls
// until the installer takes over or ends).

#include "frame/host_link.h"
#include "frame/timer_clock.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvel {

enum class WindowsInstallMode { admin, user };

// The installer's switches in their fixed order, joined by single spaces.
QString installerCommandLine(WindowsInstallMode mode, const QString &logFile, const QString &eventName);
// "Local\TorvelPlayerUpdate-" and the process id in decimal.
QString installerEventName(qint64 processId);
// The temporary folder and "TorvelPlayer", joined with a backslash.
QString installerLogFolder(const QString &tempFolder);
// The log folder and "update.log", joined with a backslash.
QString installerLogFile(const QString &tempFolder);

// The text of a channel answer: integral numbers as their digits, booleans
// as "true" or "false", texts as they are; anything else the empty text.
QString channelReplyText(const channel::Value &value);

// How a hand-over ended.
struct InstallerHandoff {
    enum class Kind { handoff, cancelled, failed, hashMismatch, badSignature };
    Kind kind = Kind::failed;
    std::optional<qint64> exitCode; // cancelled: the installer's code, none after the time limit
    QString reason;                 // failed
    friend bool operator==(const InstallerHandoff &, const InstallerHandoff &) = default;
};

struct InstallerRequest {
    QString path;
    QString args;
    QString sha256;
    std::optional<QString> signerSha256;
    QString event;
};

class WindowsInstallerBridge {
public:
    static constexpr std::chrono::milliseconds pollInterval{250};
    static constexpr qint64 pollLimitMs = 600000;

    // `monotonicMs` is the controller's clock; the waits between polls run
    // on `timers`.
    WindowsInstallerBridge(HostMessenger messenger, std::shared_ptr<TimerClock> timers,
                           std::function<qint64()> monotonicMs);

    // `user` on any failure.
    QCoro::Task<WindowsInstallMode> installMode();
    // `started` runs once the host has started the installer.
    QCoro::Task<InstallerHandoff> handOver(InstallerRequest request, std::function<void()> started);

private:
    QCoro::Task<void> release();
    QCoro::Task<void> wait(std::chrono::milliseconds duration);

    HostMessenger messenger_;
    std::shared_ptr<TimerClock> timers_;
    std::function<qint64()> monotonicMs_;
};

} // namespace torvel
