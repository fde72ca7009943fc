// Delays on the event loop, with and without a cancel token.

#include "frame/async/delay.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

TEST(Delay, ACancelEndsTheWaitAtOnceFromAnyThread)
{
    enum class Cancel { never, before, here, otherThread };
    // Only lower bounds of real time, which a busy machine cannot break; a
    // cancelled wait shows it ended early by not having run out.
    const struct {
        Cancel cancel;
        bool ranOut;
        qint64 atLeastMs;
    } cases[] = {
        // A coarse timer may end up to 5 % early: 300 ms waits at least 285.
        {Cancel::never, true, 280},
        {Cancel::before, false, 0},
        {Cancel::here, false, 40},
        {Cancel::otherThread, false, 40},
    };
    for (const auto &c : cases) {
        CancelToken token;
        std::thread canceller;
        if (c.cancel == Cancel::before)
            token.cancel();
        if (c.cancel == Cancel::here)
            QTimer::singleShot(50, [token] { token.cancel(); });
        if (c.cancel == Cancel::otherThread)
            canceller = std::thread([token] {
                std::this_thread::sleep_for(50ms);
                token.cancel();
            });
        const auto duration = c.cancel == Cancel::never ? 300ms : 3000ms;
        // A cancelled wait ends before a timer started beside it with almost
        // the wait's length: an order, not a measured time.
        bool lateTimerFired = false;
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [&] { lateTimerFired = true; });
        late.start(duration - 100ms);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runTask(delayFor(duration, token)), c.ranOut) << int(c.cancel);
        EXPECT_EQ(lateTimerFired, c.ranOut) << int(c.cancel);
        EXPECT_GE(timer.elapsed(), c.atLeastMs) << int(c.cancel);
        if (canceller.joinable())
            canceller.join();
    }
}
