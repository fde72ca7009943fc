/*
 * Turns a script text into a child process run and gives back its exit code and output. The
 * interpreter path is built from the environment's Windows folder, and the script travels as one
 * base64 argument, so its quotes and line breaks need no command-line escaping. The literal and
 * wildcard helpers are not applied by the runner: a script's builder uses them on the values it
 * puts in. Both run methods share the arguments, the UTF-8 decoding and the output cap, and differ
 * in how they wait and fail.
 */
#include "platform/powershell_runner.h"

#include "platform/child_process.h"

namespace torvel {

QString PowerShellResult::toString() const { return QStringLiteral("PowerShellResult(%1)").arg(exitCode); }

QString powerShellSystemFolder(const QProcessEnvironment &environment)
{
    // The first name present decides even when its value is blank: SystemRoot holding only spaces
    // gives C:\Windows, and windir is not looked at.
    for (const auto *name : {"SystemRoot", "SYSTEMROOT", "windir"}) {
        const QString key = QString::fromLatin1(name);
        if (!environment.contains(key))
            continue;
        const QString value = environment.value(key);
        return value.trimmed().isEmpty() ? QStringLiteral("C:\\Windows") : value;
    }
    return QStringLiteral("C:\\Windows");
}

QString powerShellInterpreterPath(const QProcessEnvironment &environment)
{
    return powerShellSystemFolder(environment) + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

QStringList powerShellArguments(const QString &script)
{
    return {QStringLiteral("-NoProfile"),      QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),          QStringLiteral("-WindowStyle"),    QStringLiteral("Hidden"),
            QStringLiteral("-EncodedCommand"), encodePowerShellCommand(script)};
}

QString quotePowerShellLiteral(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(QLatin1Char('\''));
    for (const QChar c : text) {
        quoted.append(c);
        // The typographic quotes close a literal just as the plain one does, so each is doubled as
        // itself: it's becomes 'it''s'.
        switch (c.unicode()) {
        case 0x0027:
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B: quoted.append(c); break;
        default: break;
        }
    }
    quoted.append(QLatin1Char('\''));
    return quoted;
}

QString escapePowerShellWildcards(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // The backtick is in the set because a bare one would escape whatever follows it: a[1]
        // becomes a`[1`].
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('`'))
            escaped.append(QLatin1Char('`'));
        escaped.append(c);
    }
    return escaped;
}

QString encodePowerShellCommand(const QString &script)
{
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar c : script) {
        // Low byte first, whatever the byte order of the machine: "A" (0x0041) gives the bytes 41
        // 00 and the text QQA=.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

PowerShellRunner::PowerShellRunner(QString interpreter, std::shared_ptr<TimerClock> clock)
    : interpreter_(std::move(interpreter)), clock_(std::move(clock))
{}

QCoro::Task<PowerShellResult> PowerShellRunner::runPowerShell(QString script, std::chrono::milliseconds timeout) const
{
    auto running = runChildProcess(interpreter_, powerShellArguments(script), timeout, clock_,
                                   ChildOutputDecoding::utf8, kPowerShellOutputCap);
    const ChildRunResult result = co_await running;
    co_return PowerShellResult{result.exitCode, result.output};
}

QCoro::Task<PowerShellResult> PowerShellRunner::runPowerShellBounded(QString script,
                                                                     std::chrono::milliseconds timeout) const
{
    try {
        // The child's end answers true and the outer timer answers false on one completer, so a
        // single wait covers both.
        auto answer = makeCompleter();
        auto run = std::make_shared<ChildProcessRun>(clock_, timeout, ChildOutputDecoding::utf8, kPowerShellOutputCap);
        // Set before the start, so that an end reported while starting is not missed.
        run->onEnd([answer] { answer->complete(true); });
        auto outer = clock_->createTimer();
        QObject::connect(outer.get(), &ClockTimer::timeout, [answer] { answer->complete(false); });
        outer->start(timeout + std::chrono::seconds(1));
        run->start(interpreter_, powerShellArguments(script));
        const std::optional<QVariant> ended = co_await awaitCompleter(answer);
        // No answer counts like the outer limit: the default result, without any output captured
        // so far.
        if (!ended || !ended->toBool())
            co_return PowerShellResult{};
        const ChildRunResult result = run->result();
        co_return PowerShellResult{result.exitCode, result.output};
    } catch (...) {
        co_return PowerShellResult{};
    }
}

} // namespace torvel
