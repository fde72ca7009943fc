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
    const struct {
        Cancel cancel;
        bool ranOut;
        qint64 atLeastMs;
        qint64 belowMs;
    } cases[] = {
        // A coarse timer may end up to 5 % early: 300 ms waits at least 285.
        {Cancel::never, true, 280, 2000},
        {Cancel::before, false, 0, 100},
        {Cancel::here, false, 40, 1000},
        {Cancel::otherThread, false, 40, 1000},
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
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runTask(delayFor(duration, token)), c.ranOut) << int(c.cancel);
        EXPECT_GE(timer.elapsed(), c.atLeastMs) << int(c.cancel);
        EXPECT_LT(timer.elapsed(), c.belowMs) << int(c.cancel);
        if (canceller.joinable())
            canceller.join();
    }
}
