#include "platform/child_process.h"

#include "frame/async/run_later.h"

namespace torvel {

ChildProcessRun::CappedText::CappedText(ChildOutputDecoding decoding, qsizetype cap)
    : decoder_(decoding == ChildOutputDecoding::latin1 ? QStringDecoder::Latin1 : QStringDecoder::Utf8), cap_(cap)
{}

void ChildProcessRun::CappedText::append(const QByteArray &bytes)
{
    const QString piece = decoder_.decode(bytes);
    const qsizetype room = cap_ - text_.size();
    if (room > 0)
        text_.append(QStringView(piece).left(room));
}

ChildProcessRun::ChildProcessRun(std::shared_ptr<TimerClock> clock, std::chrono::milliseconds timeout,
                                 ChildOutputDecoding decoding, qsizetype outputCap)
    : clock_(std::move(clock)), timeout_(timeout), done_(makeCompleter()), output_(decoding, outputCap),
      errors_(decoding, outputCap)
{}

void ChildProcessRun::start(const QString &program, const QStringList &arguments)
{
    self_ = shared_from_this();
    process_.setProgram(program);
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
    // The child gets no input: its standard input ends at once. Closing an
    // input that is already gone (the start failed) does nothing.
    process_.closeWriteChannel();
}

void ChildProcessRun::readStreams()
{
    output_.append(process_.readAllStandardOutput());
    // Standard error is read to its end like the output, then dropped.
    errors_.append(process_.readAllStandardError());
}

void ChildProcessRun::timedOut()
{
    if (ended_)
        return;
    // The exit and the end of the streams come together here: the process
    // object reads what is left in both pipes when the child ends. A child
    // that outlived the wait is killed; its end gives -1 with what it
    // printed.
    killed_ = true;
    if (process_.state() == QProcess::NotRunning) {
        end(-1, output_.text());
        return;
    }
    process_.kill();
}

void ChildProcessRun::end(int exitCode, const QString &output)
{
    if (ended_)
        return;
    ended_ = true;
    timer_->stop();
    result_ = ChildRunResult{exitCode, output};
    done_->complete();
    const auto calls = std::move(onEnd_);
    for (const auto &call : calls)
        call();
    // Let go of itself after the process object's signal has returned.
    runLater([self = std::move(self_)]() mutable { self.reset(); });
}

QCoro::Task<ChildRunResult> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds timeout,
                                            std::shared_ptr<TimerClock> clock, ChildOutputDecoding decoding,
                                            qsizetype outputCap)
{
    auto run = std::make_shared<ChildProcessRun>(std::move(clock), timeout, decoding, outputCap);
    run->start(program, arguments);
    co_await awaitCompleter(run->done());
    const ChildRunResult result = run->result();
    co_return result;
}

} // namespace torvel
