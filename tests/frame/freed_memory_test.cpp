// Giving freed memory back: many pieces of work that end at once each ask
// for a trim (two database workers resting in the same instant, a sync and
// a guide sync finishing together). The C library's trim is not safe to run
// twice at once before its heaps are set up (a program whose allocations
// all went elsewhere, as under AddressSanitizer), so the trims run one
// after another.

#include "frame/freed_memory.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace torvel {
namespace {

TEST(FreedMemory, TrimsAskedForAtOnceFromManyThreadsAllRunAndReturn)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), 16));
    std::vector<std::thread> askers;
    for (int i = 0; i < 8; ++i)
        askers.emplace_back([] {
            for (int n = 0; n < 4; ++n)
                releaseFreedMemorySoon();
        });
    for (auto &t : askers)
        t.join();
    EXPECT_TRUE(pool->waitForDone(60'000));
}

} // namespace
} // namespace torvel
