// The change notice: one waiter woken from the event loop after changes.

#include "frame/async/change_notice.h"

#include "frame/support/owned_coroutine.h"
#include "support/run_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace torvel;
using namespace torvel::test;

namespace {

// Counts its wakes until it has seen `until` changes.
QCoro::Task<void> watch(ChangeNotice &notice, const int &changes, int until, int &wakes)
{
    // The count is checked again after each wake, since one wake may stand for several changes.
    // `changes` is a reference, so the loop sees what the test adds while it is suspended.
    while (changes < until) {
        co_await notice.next();
        ++wakes;
    }
}

OwnedCoroutine ownedWatch(ChangeNotice &notice, bool &woken)
{
    co_await notice.next();
    woken = true;
}

TEST(ChangeNotice, WakesTheWaiterFromTheEventLoopOnceForChangesThatCameTogether)
{
    ChangeNotice notice;
    int changes = 0, wakes = 0;
    // The task runs up to its first wait before the call returns, so a waiter is in place for the
    // first notification.
    auto watching = watch(notice, changes, 3, wakes);
    ++changes;
    notice.notify();
    ++changes;
    notice.notify();
    EXPECT_EQ(wakes, 0); // not inside the notifying code
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes, 1);
    // The first wake saw 2 changes, and 2 < 3 made the loop wait again. This third change ends it,
    // so three changes cost two wakes.
    ++changes;
    notice.notify();
    ASSERT_TRUE(waitUntil([&] { return watching.isReady(); }));
    EXPECT_EQ(wakes, 2);
}

TEST(ChangeNotice, NeitherADestroyedWaiterNorADestroyedNoticeIsWoken)
{
    struct Case {
        const char *name;
        bool destroyNotice; // else the waiting frame
    };
    for (const Case &c : {Case{"waiting frame destroyed", false}, Case{"notice destroyed", true}}) {
        SCOPED_TRACE(c.name);
        auto notice = std::make_unique<ChangeNotice>();
        bool woken = false;
        auto frame = ownedWatch(*notice, woken);
        // Notified before either side is destroyed, so the wake is already due when its target
        // goes away.
        notice->notify();
        if (c.destroyNotice)
            notice.reset();
        else
            frame.destroy();
        QCoreApplication::processEvents();
        EXPECT_FALSE(woken);
    }
}

} // namespace
