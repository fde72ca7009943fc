#include "update/powershell_runner.h"

#include "frame/async/async_completer.h"
#include "frame/async/run_later.h"

#include <QProcess>
#include <QStringDecoder>

#include <functional>
#include <vector>

namespace torvel {

namespace powershell_run {

// One stream of the child, decoded as UTF-8 (malformed sequences replaced)
// into a buffer that keeps at most the cap.
class CappedText {
public:
    void append(const QByteArray &bytes)
    {
        const QString piece = decoder_.decode(bytes);
        const qsizetype room = kPowerShellOutputCap - text_.size();
        if (room > 0)
            text_.append(QStringView(piece).left(room));
    }
    const QString &text() const { return text_; }

private:
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString text_;
};

// One started child with its buffers and waits. It keeps itself alive until
// the child has ended (or failed to start), even when nobody waits for it any
// more, so that a late signal of the process finds everything in place.
class ScriptRun : public std::enable_shared_from_this<ScriptRun> {
public:
    ScriptRun(std::shared_ptr<TimerClock> clock, std::chrono::milliseconds timeout)
        : clock_(std::move(clock)), timeout_(timeout), done_(makeCompleter())
    {}

    void start(const QString &interpreter, const QStringList &arguments)
    {
        self_ = shared_from_this();
        process_.setProgram(interpreter);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { readStreams(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { readStreams(); });
        QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(-1, QString());
        });
        QObject::connect(&process_, &QProcess::finished, [this](int exitCode, QProcess::ExitStatus status) {
            readStreams();
            if (killed_ || status != QProcess::NormalExit)
                end(-1, output_.text());
            else
                end(exitCode, output_.text());
        });
        timer_ = clock_->createTimer();
        QObject::connect(timer_.get(), &ClockTimer::timeout, [this] { timedOut(); });
        timer_->start(timeout_);
        process_.start(QIODevice::ReadWrite);
        // The child gets no input: its standard input ends at once. Closing
        // an input that is already gone (the start failed) does nothing.
        process_.closeWriteChannel();
    }

    CompleterPtr done() const { return done_; }
    PowerShellResult result() const { return result_; }
    void onEnd(std::function<void()> call) { onEnd_.push_back(std::move(call)); }

private:
    void readStreams()
    {
        output_.append(process_.readAllStandardOutput());
        // Standard error is read to its end like the output, then dropped.
        errors_.append(process_.readAllStandardError());
    }

    void timedOut()
    {
        if (ended_)
            return;
        // The exit and the end of the streams come together here: the
        // process object reads what is left in both pipes when the child
        // ends. A child that outlived the wait is killed; its end gives -1
        // with what it printed.
        killed_ = true;
        if (process_.state() == QProcess::NotRunning) {
            end(-1, output_.text());
            return;
        }
        process_.kill();
    }

    void end(int exitCode, const QString &output)
    {
        if (ended_)
            return;
        ended_ = true;
        timer_->stop();
        result_ = PowerShellResult{exitCode, output};
        done_->complete();
        const auto calls = std::move(onEnd_);
        for (const auto &call : calls)
            call();
        // Let go of itself after the process object's signal has returned.
        runLater([self = std::move(self_)]() mutable { self.reset(); });
    }

    std::shared_ptr<TimerClock> clock_;
    std::chrono::milliseconds timeout_;
    CompleterPtr done_;
    QProcess process_;
    std::unique_ptr<ClockTimer> timer_;
    CappedText output_;
    CappedText errors_;
    PowerShellResult result_;
    std::vector<std::function<void()>> onEnd_;
    std::shared_ptr<ScriptRun> self_;
    bool killed_ = false;
    bool ended_ = false;
};

} // namespace powershell_run

QString PowerShellResult::toString() const { return QStringLiteral("PowerShellResult(%1)").arg(exitCode); }

QString powerShellSystemFolder(const QProcessEnvironment &environment)
{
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
    auto run = std::make_shared<powershell_run::ScriptRun>(clock_, timeout);
    run->start(interpreter_, powerShellArguments(script));
    co_await awaitCompleter(run->done());
    const PowerShellResult result = run->result();
    co_return result;
}

QCoro::Task<PowerShellResult> PowerShellRunner::runPowerShellBounded(QString script,
                                                                     std::chrono::milliseconds timeout) const
{
    try {
        auto answer = makeCompleter();
        auto run = std::make_shared<powershell_run::ScriptRun>(clock_, timeout);
        run->onEnd([answer] { answer->complete(true); });
        auto outer = clock_->createTimer();
        QObject::connect(outer.get(), &ClockTimer::timeout, [answer] { answer->complete(false); });
        outer->start(timeout + std::chrono::seconds(1));
        run->start(interpreter_, powerShellArguments(script));
        const std::optional<QVariant> ended = co_await awaitCompleter(answer);
        if (!ended || !ended->toBool())
            co_return PowerShellResult{};
        const PowerShellResult result = run->result();
        co_return result;
    } catch (...) {
        co_return PowerShellResult{};
    }
}

} // namespace torvel
