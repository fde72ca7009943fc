#pragma once
// Running a program as a hidden child process, never through a shell:
// standard input is closed at once, both output streams are read as they
// come (standard error is dropped), the output is decoded and kept up to a
// cap, and one wait on a timer clock kills the child when it runs out.

#include "frame/async/async_completer.h"
#include "frame/timer_clock.h"

#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace torvel {

enum class ChildOutputDecoding { utf8, latin1 };

struct ChildRunResult {
    // -1 when the child could not be started, was killed or crashed.
    int exitCode = -1;
    QString output;
};

// One started child with its buffers and its wait. It keeps itself alive
// until the child has ended (or failed to start), even when nobody waits
// for it any more, so that a late signal of the process finds everything in
// place.
class ChildProcessRun : public std::enable_shared_from_this<ChildProcessRun> {
public:
    ChildProcessRun(std::shared_ptr<TimerClock> clock, std::chrono::milliseconds timeout, ChildOutputDecoding decoding,
                    qsizetype outputCap);

    void start(const QString &program, const QStringList &arguments);

    // Completes once the child has ended, failed to start or been killed.
    CompleterPtr done() const { return done_; }
    ChildRunResult result() const { return result_; }
    void onEnd(std::function<void()> call) { onEnd_.push_back(std::move(call)); }

private:
    // One stream, decoded into a buffer that keeps at most the cap.
    class CappedText {
    public:
        CappedText(ChildOutputDecoding decoding, qsizetype cap);
        void append(const QByteArray &bytes);
        const QString &text() const { return text_; }

    private:
        QStringDecoder decoder_;
        qsizetype cap_;
        QString text_;
    };

    void readStreams();
    void timedOut();
    void end(int exitCode, const QString &output);

    std::shared_ptr<TimerClock> clock_;
    std::chrono::milliseconds timeout_;
    CompleterPtr done_;
    QProcess process_;
    std::unique_ptr<ClockTimer> timer_;
    CappedText output_;
    CappedText errors_;
    ChildRunResult result_;
    std::vector<std::function<void()>> onEnd_;
    std::shared_ptr<ChildProcessRun> self_;
    bool killed_ = false;
    bool ended_ = false;
};

// Starts the program and waits for its end (or the kill at the timeout).
QCoro::Task<ChildRunResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                            std::shared_ptr<TimerClock> clock, ChildOutputDecoding decoding,
                                            qsizetype outputCap);

} // namespace torvel
