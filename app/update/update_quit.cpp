#include "update/update_quit.h"

#include "frame/async/async_completer.h"

#include <vector>

namespace torvel {

namespace {

// Steps cut by their limit, kept until they end.
std::vector<std::shared_ptr<QCoro::Task<void>>> &cutQuitSteps()
{
    static std::vector<std::shared_ptr<QCoro::Task<void>>> steps;
    return steps;
}

// Runs `step` and waits for its end or for `limit`, whichever comes first.
// The step goes on in the background when the limit cuts it; its error is
// swallowed.
QCoro::Task<void> quitStepWithin(const std::function<QCoro::Task<void>()> &step, std::chrono::milliseconds limit,
                                 TimerClock &timers)
{
    if (!step)
        co_return;
    const auto ended = makeCompleter();
    auto running = std::make_shared<QCoro::Task<void>>(
        [](std::function<QCoro::Task<void>()> run, CompleterPtr done) -> QCoro::Task<void> {
            try {
                auto task = run();
                co_await task;
            } catch (...) {
                // An error ends the step like its end would.
            }
            done->complete();
        }(step, ended));
    std::unique_ptr<ClockTimer> timer = timers.createTimer(false);
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [ended] { ended->complete(); });
    timer->start(limit);
    co_await awaitCompleter(ended);
    std::erase_if(cutQuitSteps(), [](const auto &t) { return t->isReady(); });
    if (!running->isReady())
        cutQuitSteps().push_back(running);
}

} // namespace

QCoro::Task<void> updateQuitSequence(UpdateQuitSteps steps)
{
    auto stopping = quitStepWithin(steps.stopPlayback, UpdateQuitSteps::stopLimit, *steps.timers);
    co_await stopping;
    auto closing = quitStepWithin(steps.closeDatabase, UpdateQuitSteps::closeLimit, *steps.timers);
    co_await closing;
    if (steps.exit)
        steps.exit(0);
}

} // namespace torvel
