#pragma once
// Running a PowerShell script text as a hidden child process: the script goes
// in encoded on the command line (never through a shell), standard input is
// closed at once, both output streams are read to their caps, and the waits
// run on a timer clock so that tests control them. Every failure is exit code
// -1; callers decide what it means.

#include "frame/timer_clock.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace torvel {

struct PowerShellResult {
    // -1 when the process could not be started, timed out or failed.
    int exitCode = -1;
    QString output;

    QString toString() const;
    bool operator==(const PowerShellResult &) const = default;
};

// Each captured stream keeps at most this many characters.
inline constexpr qsizetype kPowerShellOutputCap = 1048576;

// The first of SystemRoot, SYSTEMROOT and windir that is present; "C:\Windows"
// when none is or its value is blank.
QString powerShellSystemFolder(const QProcessEnvironment &environment);
// The system folder followed by "\System32\WindowsPowerShell\v1.0\powershell.exe".
QString powerShellInterpreterPath(const QProcessEnvironment &environment);
// The interpreter's arguments for one script, in their order.
QStringList powerShellArguments(const QString &script);

// The text as a single-quoted literal: each of the five characters that the
// interpreter reads as a single quote inside such a literal is written twice.
QString quotePowerShellLiteral(const QString &text);
// The text with the wildcard characters (* ? [ ] and the backtick) escaped by
// a backtick, for parameters that take a pattern.
QString escapePowerShellWildcards(const QString &text);
// The value of -EncodedCommand: UTF-16LE code units, no byte-order mark, in
// standard base64 with padding.
QString encodePowerShellCommand(const QString &script);

class PowerShellRunner {
public:
    explicit PowerShellRunner(QString interpreter = powerShellInterpreterPath(QProcessEnvironment::systemEnvironment()),
                              std::shared_ptr<TimerClock> clock = systemTimerClock());

    const QString &interpreter() const { return interpreter_; }

    // Waits for the exit at most the timeout, then for both streams to end at
    // most the timeout again; a wait that runs out kills the child and gives
    // -1 with the standard output captured so far. Standard error is read and
    // dropped.
    QCoro::Task<PowerShellResult> runPowerShell(QString script, std::chrono::milliseconds timeout) const;
    // runPowerShell under an outer limit of the timeout plus one second:
    // reaching it, or any error, gives -1 and an empty output.
    QCoro::Task<PowerShellResult> runPowerShellBounded(QString script, std::chrono::milliseconds timeout) const;

private:
    QString interpreter_;
    std::shared_ptr<TimerClock> clock_;
};

} // namespace torvel
