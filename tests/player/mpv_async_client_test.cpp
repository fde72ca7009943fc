/*
 * Tests reading and writing libmpv properties on a worker thread at three levels: the client over
 * fake property functions, the worker fed with raw messages, and the client on a real core. A call
 * starts as a coroutine on the test's thread, travels to the worker as a message with an id, and
 * its reply comes back through a channel served by the event loop. The fake is a single static
 * object, so tests that look at its log reset it first. The worker holds a client handle and gives
 * it back through a release function when it ends, which the tests use as the sign that it is
 * gone.
 */
#include "player/mpv_async_client.h"

#include "support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace torvel;
using torvel::test::runTask;
using torvel::test::waitUntil;

namespace {

// A stand-in for libmpv's property functions: a property table, a call log,
// and a property whose read blocks until the test lets it go.
struct FakeMpv {
    // Taken by the functions below, because get and set run on the worker thread while the test
    // looks at the log from its own.
    std::mutex mutex;
    std::condition_variable cv;
    std::map<std::string, std::string> values;
    std::vector<std::string> calls;
    // While set, a read of the property "block" does not return.
    bool blocking = false;
    // Tells the test that the worker really is inside the blocking read, not merely about to enter
    // it.
    bool blockedNow = false;
    // Set by the release function of the handle from fakeHandle, as the last sign of a worker.
    bool released = false;

    // The property functions are plain function pointers without room for state, so they find the
    // fake through this one instance.
    static FakeMpv &instance()
    {
        static FakeMpv f;
        return f;
    }
    void reset()
    {
        std::lock_guard l(mutex);
        // Replaces the whole table, which also drops values an earlier test has set. The literal
        // of "bad" is split because b is a hex digit and would otherwise become part of the \xfe
        // escape.
        values = {{"title", "T"},
                  {"bad", "a\xff\xfe"
                          "b"}};
        calls.clear();
        blocking = false;
        blockedNow = false;
        released = false;
    }
    void unblock()
    {
        std::lock_guard l(mutex);
        blocking = false;
        cv.notify_all();
    }
    std::vector<std::string> callLog()
    {
        std::lock_guard l(mutex);
        return calls;
    }

    static char *get(void *, const char *name)
    {
        auto &f = instance();
        std::unique_lock l(f.mutex);
        // Logged before any blocking, so a read that is stuck already shows in the log.
        f.calls.push_back(std::string("get ") + name);
        if (std::string(name) == "block") {
            f.blockedNow = true;
            // Waiting gives up the mutex, which lets the test look at blockedNow and call unblock
            // in the meantime.
            f.cv.wait(l, [&] { return !f.blocking; });
            f.blockedNow = false;
        }
        auto it = f.values.find(name);
        if (it == f.values.end())
            return nullptr;
        // The caller owns the copy and returns it through freeText. An unknown name gives null
        // instead, as libmpv's string getter does on failure.
        return strdup(it->second.c_str());
    }
    static int set(void *, const char *name, const char *value)
    {
        auto &f = instance();
        std::lock_guard l(f.mutex);
        f.calls.push_back(std::string("set ") + name + "=" + value);
        // Refused with a negative code, as libmpv reports errors, after the call was logged and
        // without storing the value.
        if (std::string(name) == "readonly")
            return -1;
        f.values[name] = value;
        return 0;
    }
    // Has to be free(), the counterpart of the strdup in get.
    static void freeText(void *p) { free(p); }
};

// Binds for every library name it is given. A binder that returns no functions stands for a
// library that could not be bound.
PropertyBinder fakeBinder()
{
    return [](const QString &) -> std::optional<MpvPropertyFunctions> {
        MpvPropertyFunctions f;
        f.getProperty = &FakeMpv::get;
        f.setProperty = &FakeMpv::set;
        f.freeText = &FakeMpv::freeText;
        return f;
    };
}

QCoro::Task<PropertyHandle> fakeHandle()
{
    // The fakes ignore the handle, so its number is arbitrary, but it must not look like the empty
    // handle, which means that no worker is started.
    co_return PropertyHandle{0x1234, [](quintptr) {
                                 auto &f = FakeMpv::instance();
                                 std::lock_guard l(f.mutex);
                                 f.released = true;
                             }};
}

bool workerReleased()
{
    auto &f = FakeMpv::instance();
    std::lock_guard l(f.mutex);
    return f.released;
}

class PropertyClientTest : public ::testing::Test {
protected:
    void SetUp() override { FakeMpv::instance().reset(); }
    void TearDown() override
    {
        // A worker stuck in the blocking read could not end, so it is let go before closing.
        // Waiting for the release matters as well: a late worker would still write into the shared
        // fake during the next test.
        FakeMpv::instance().unblock();
        if (access) {
            runTask(access->close());
            EXPECT_TRUE(waitUntil(workerReleased)) << "the worker did not end";
        }
    }
    PropertyAccess &makeAccess(PropertyBinder binder = fakeBinder())
    {
        // Kept in the fixture so that TearDown can close it even when an assertion ends the test
        // early.
        access = std::make_unique<PropertyAccess>(
            std::make_unique<AsyncPropertyClient>([] { return fakeHandle(); }, QStringLiteral("fake"), binder));
        return *access;
    }
    std::unique_ptr<PropertyAccess> access;
};

TEST_F(PropertyClientTest, GetsAndSetsThroughTheWorker)
{
    auto &a = makeAccess();
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), QStringLiteral("T"));
    EXPECT_EQ(runTask(a.get(QStringLiteral("missing"))), std::nullopt);
    EXPECT_TRUE(runTask(
        a.set({{QStringLiteral("volume"), QStringLiteral("40")}, {QStringLiteral("mute"), QStringLiteral("yes")}})));
    // One refused value makes the whole answer false but does not stop the rest: the log below
    // still has "set aid=2" after "set readonly=1".
    EXPECT_FALSE(runTask(
        a.set({{QStringLiteral("readonly"), QStringLiteral("1")}, {QStringLiteral("aid"), QStringLiteral("2")}})));
    // Invalid UTF-8 comes back with replacement characters.
    EXPECT_EQ(runTask(a.get(QStringLiteral("bad"))), QStringLiteral("a\uFFFD\uFFFDb"));
    const auto log = FakeMpv::instance().callLog();
    const std::vector<std::string> expected{"get title",      "get missing", "set volume=40", "set mute=yes",
                                            "set readonly=1", "set aid=2",   "get bad"};
    EXPECT_EQ(log, expected);
}

TEST_F(PropertyClientTest, EmptySetAnswersTrueWithoutAWorker)
{
    int handles = 0;
    PropertyAccess a(std::make_unique<AsyncPropertyClient>(
        [&handles] {
            // Counts the requests for a handle, which come before any worker exists. Zero shows
            // that the empty set was answered without one.
            ++handles;
            return fakeHandle();
        },
        QStringLiteral("fake"), fakeBinder()));
    EXPECT_TRUE(runTask(a.set({})));
    EXPECT_EQ(handles, 0);
    runTask(a.close());
    // After closing, requests are still answered, with false for a set and no value for a get.
    EXPECT_FALSE(runTask(a.set({{QStringLiteral("a"), QStringLiteral("b")}})));
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), std::nullopt);
}

TEST_F(PropertyClientTest, GetsPastTheirDeadlineAreDroppedOnBothSides)
{
    auto &a = makeAccess();
    // Connecting first keeps the start of the worker out of the time the following reads are
    // allowed.
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), QStringLiteral("T")); // connected
    FakeMpv::instance().blocking = true;
    // The worker is stuck on the first read; the two behind it wait past their deadline.
    std::optional<QString> r1 = QStringLiteral("unset"), r2 = QStringLiteral("unset"), r3 = QStringLiteral("unset");
    // All three reads are started before the first is awaited, so their deadlines run side by
    // side. Awaiting each before making the next would send the later ones only after the first
    // had given up.
    auto both = [&]() -> QCoro::Task<void> {
        auto t1 = a.get(QStringLiteral("block"));
        auto t2 = a.get(QStringLiteral("title"));
        auto t3 = a.get(QStringLiteral("missing"));
        r1 = co_await std::move(t1);
        r2 = co_await std::move(t2);
        r3 = co_await std::move(t3);
    };
    // Taken before the reads are sent. The wait below lasts 600000 microseconds from here, 100 ms
    // more than the 500 ms after which a read gives up.
    const qint64 sentAt = nowMicrosSinceEpoch();
    runTask(both());
    // Main-side timers may fire a little early; let go of the worker only
    // once the deadlines of the two waiting reads have surely passed.
    ASSERT_TRUE(waitUntil([&] { return nowMicrosSinceEpoch() > sentAt + 600000; }));
    EXPECT_EQ(r1, std::nullopt);
    EXPECT_EQ(r2, std::nullopt);
    EXPECT_EQ(r3, std::nullopt);
    FakeMpv::instance().unblock();
    // A set has no deadline: once it is answered the worker has handled everything before it.
    EXPECT_TRUE(runTask(a.set({{QStringLiteral("x"), QStringLiteral("1")}}, std::chrono::seconds(20))));
    const auto log = FakeMpv::instance().callLog();
    // "get title" appears once, from connecting. The second title read and the one for "missing"
    // had expired and never reached the property functions, while "get block" had already begun.
    const std::vector<std::string> expected{"get title", "get block", "set x=1"};
    EXPECT_EQ(log, expected);
}

TEST_F(PropertyClientTest, ClosingWithRequestsPendingAnswersThemAll)
{
    auto &a = makeAccess();
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), QStringLiteral("T"));
    FakeMpv::instance().blocking = true;
    // This and getResult start with values that closing does not produce, so the checks at the end
    // prove that an answer was stored.
    bool setResult = true;
    std::optional<QString> getResult = QStringLiteral("unset");
    bool setDone = false, getDone = false;
    [](PropertyAccess &a, std::optional<QString> &out, bool &done) -> QCoro::Task<void> {
        out = co_await a.get(QStringLiteral("block"));
        done = true;
    }(a, getResult, getDone);
    [](PropertyAccess &a, bool &out, bool &done) -> QCoro::Task<void> {
        QList<std::pair<QString, QString>> values;
        values.append({QStringLiteral("late"), QStringLiteral("1")});
        // The long limit rules out a timeout as the source of the answer: within this test only
        // closing can end the set.
        out = co_await a.set(std::move(values), std::chrono::seconds(60));
        done = true;
    }(a, setResult, setDone);
    // Closing is meant to meet a worker that is stuck, so the test goes on only once the read has
    // been entered.
    ASSERT_TRUE(waitUntil([] {
        auto &f = FakeMpv::instance();
        std::lock_guard l(f.mutex);
        return f.blockedNow;
    }));
    EXPECT_EQ(access->client()->pendingCount(), 2);
    // The worker cannot answer the shutdown while it is stuck: close gives up
    // after its grace period and answers what is pending.
    runTask(a.close(), std::chrono::seconds(30));
    EXPECT_TRUE(waitUntil([&] { return setDone && getDone; }));
    EXPECT_FALSE(setResult);
    EXPECT_EQ(getResult, std::nullopt);
    EXPECT_EQ(access->client()->pendingCount(), 0);
    FakeMpv::instance().unblock();
    // Closing gave up on the worker but did not end it. Once unblocked it finishes by itself and
    // still releases its handle.
    EXPECT_TRUE(waitUntil(workerReleased));
}

TEST_F(PropertyClientTest, UnboundWorkerRefusesEverythingAndEnds)
{
    // A worker whose functions cannot be bound still runs and answers each request with a refusal,
    // which the client turns into no value or false.
    auto &a = makeAccess([](const QString &) { return std::optional<MpvPropertyFunctions>(); });
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), std::nullopt);
    EXPECT_FALSE(runTask(a.set({{QStringLiteral("a"), QStringLiteral("b")}})));
    EXPECT_TRUE(FakeMpv::instance().callLog().empty());
}

TEST_F(PropertyClientTest, NoHandleMeansNoWorker)
{
    // The empty handle means there is nothing to work on, so the requests are answered by the
    // client itself and the property functions stay untouched.
    PropertyAccess a(std::make_unique<AsyncPropertyClient>(
        [] { return []() -> QCoro::Task<PropertyHandle> { co_return PropertyHandle{}; }(); }, QStringLiteral("fake"),
        fakeBinder()));
    EXPECT_EQ(runTask(a.get(QStringLiteral("title"))), std::nullopt);
    EXPECT_FALSE(runTask(a.set({{QStringLiteral("a"), QStringLiteral("b")}})));
    runTask(a.close());
    EXPECT_TRUE(FakeMpv::instance().callLog().empty());
}

// The worker's message rules, driven directly.
TEST(PropertyWorkerTest, MalformedRequestsGetNoReplyOthersGetTheirAnswer)
{
    FakeMpv::instance().reset();
    // Lives on this thread, so replies are delivered by its event loop and not on the worker
    // thread.
    QObject receiver;
    auto channel = std::make_shared<PropertyReplyChannel>(&receiver);
    std::shared_ptr<PropertyWorkerQueue> queue;
    QList<QVariantList> replies;
    // The worker's first message carries the queue it reads from; until it arrives the test has
    // nowhere to send requests.
    channel->onHello = [&](std::shared_ptr<PropertyWorkerQueue> q) { queue = std::move(q); };
    channel->onReply = [&](QVariantList m) { replies.append(m); };
    bool released = false;
    std::thread worker(mpvWorkerMain, PropertyWorkerStart{channel, QStringLiteral("fake"), 0x99, fakeBinder(),
                                                          [&released](quintptr) { released = true; }});
    ASSERT_TRUE(waitUntil([&] { return queue != nullptr; }));
    // A message holds an id, an operation, a deadline and then texts. The operations used are 0
    // for get, 1 for set and 9 for shutdown, and a deadline of -1 means none.
    queue->send({qint64(1)});                                                   // too short
    queue->send({QStringLiteral("x"), 0, qint64(-1), QStringLiteral("title")}); // id is text
    queue->send({qint64(2), 0});                                                // two elements
    queue->send({qint64(3), 0, qint64(-1), QStringLiteral("title")});
    queue->send({qint64(4), 5, qint64(-1)}); // unknown op
    queue->send({qint64(5), 0, qint64(-1)}); // get without a name
    // The pair a and b is set and the leftover name without a value is ignored, so the answer is
    // true.
    queue->send({qint64(6), 1, qint64(-1), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("odd")});
    queue->send({qint64(7), 1, qint64(-1), QStringLiteral("a"), 1});              // value is not text
    queue->send({qint64(8), 0, qint64(1), QStringLiteral("title")});              // deadline long gone
    queue->send({qint64(9), 0, QStringLiteral("soon"), QStringLiteral("title")}); // unreadable deadline: none
    // Its deadline is as long gone as that of request 8, yet it is answered with null and not with
    // a refusal: a shutdown does not expire.
    queue->send({qint64(10), 9, qint64(1)});                                      // shutdown before the deadline test
    // The worker returns after the shutdown, so released can be read below without a lock.
    worker.join();
    EXPECT_TRUE(released);
    // Eleven messages were sent and the first three get no reply, which leaves eight. They were
    // posted by the worker and still need the event loop here to arrive, even though the thread
    // has ended.
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 8; }));
    const QString refusal = propertyRefusal();
    const QList<QVariantList> expected{{qint64(3), QStringLiteral("T")},
                                       {qint64(4), refusal},
                                       {qint64(5), refusal},
                                       {qint64(6), true},
                                       {qint64(7), refusal},
                                       {qint64(8), refusal},
                                       {qint64(9), QStringLiteral("T")},
                                       {qint64(10), QVariant::fromValue(nullptr)}};
    ASSERT_EQ(replies.size(), expected.size());
    // The ids are compared as numbers and the answers as variants, so text, true, null and the
    // refusal stay distinct.
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(replies[i][0].toLongLong(), expected[i][0].toLongLong()) << i;
        EXPECT_EQ(replies[i][1], expected[i][1]) << i;
    }
    // The callbacks refer to locals of this test, so the channel is closed before those go.
    channel->close();
}

TEST(PropertyWorkerTest, UnboundWorkerAnswersShutdownWithRefusal)
{
    QObject receiver;
    auto channel = std::make_shared<PropertyReplyChannel>(&receiver);
    std::shared_ptr<PropertyWorkerQueue> queue;
    QList<QVariantList> replies;
    channel->onHello = [&](std::shared_ptr<PropertyWorkerQueue> q) { queue = std::move(q); };
    channel->onReply = [&](QVariantList m) { replies.append(m); };
    // The worker gets a handle but neither property functions nor a release function, and still
    // has to answer and end.
    std::thread worker(mpvWorkerMain,
                       PropertyWorkerStart{channel,
                                           QStringLiteral("none"),
                                           0x99,
                                           [](const QString &) { return std::optional<MpvPropertyFunctions>(); },
                                           {}});
    ASSERT_TRUE(waitUntil([&] { return queue != nullptr; }));
    queue->send({qint64(1), 0, qint64(-1), QStringLiteral("title")});
    // An unbound worker obeys the shutdown but answers it with the refusal, where a bound one
    // answers null.
    queue->send({qint64(2), 9, qint64(-1)});
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0][1], QVariant(propertyRefusal()));
    EXPECT_EQ(replies[1][1], QVariant(propertyRefusal()));
    channel->close();
}

// The real library: a libmpv core, the worker on a client handle of its own.
TEST(PropertyClientLibmpvTest, RoundTripsTextsAndEndsBeforeTheCore)
{
    // The worker binds its property functions from this library, while the test itself calls
    // libmpv directly to make the core.
    const auto library = findMpvLibrary();
    ASSERT_TRUE(library.has_value());
    mpv_handle *core = mpv_create();
    ASSERT_NE(core, nullptr);
    // Set before mpv_initialize, so the core starts with neither a window nor a sound device.
    mpv_set_option_string(core, "vo", "null");
    mpv_set_option_string(core, "ao", "null");
    ASSERT_GE(mpv_initialize(core), 0);
    bool released = false;
    auto access = std::make_unique<PropertyAccess>(std::make_unique<AsyncPropertyClient>(
        [core, &released] {
            return [](mpv_handle *core, bool *released) -> QCoro::Task<PropertyHandle> {
                // The worker gets a client of its own on the core. Destroying that handle only
                // detaches the client; the core stays alive until the test ends it.
                co_return PropertyHandle{reinterpret_cast<quintptr>(mpv_create_client(core, "test-props")),
                                         [released](quintptr h) {
                                             mpv_destroy(reinterpret_cast<mpv_handle *>(h));
                                             *released = true;
                                         }};
            }(core, &released);
        },
        *library));
    // A read gives up after 500 ms; on a busy machine the core may answer
    // later than that, so a read that came back empty is asked again.
    auto getEventually = [&](const QString &name) {
        std::optional<QString> v;
        // Stops at the first value. At 500 ms a try, 40 tries allow about 20 seconds.
        for (int i = 0; i < 40 && !v; ++i)
            v = runTask(access->get(name));
        return v;
    };
    // Accents, a symbol and right-to-left letters take several bytes each in UTF-8, so a wrong
    // conversion in either direction would change the text.
    const QString title = QStringLiteral("Télé ✓ عربي");
    EXPECT_TRUE(runTask(access->set({{QStringLiteral("title"), title}}, std::chrono::seconds(20))));
    EXPECT_EQ(getEventually(QStringLiteral("title")), title);
    EXPECT_EQ(getEventually(QStringLiteral("idle-active")), QStringLiteral("yes"));
    EXPECT_EQ(runTask(access->get(QStringLiteral("no-such-property"))), std::nullopt);
    EXPECT_FALSE(
        runTask(access->set({{QStringLiteral("no-such-property"), QStringLiteral("1")}}, std::chrono::seconds(20))));
    // Requests still waiting while it closes are answered, not lost.
    bool lateDone = false;
    // Started but not awaited here, so the read can still be open when closing begins. Only the
    // fact that it ends is checked, not its value.
    [](PropertyAccess &a, bool &done) -> QCoro::Task<void> {
        co_await a.get(QStringLiteral("idle-active"));
        done = true;
    }(*access, lateDone);
    runTask(access->close());
    EXPECT_TRUE(waitUntil([&] { return lateDone; }));
    // Read without waiting: when close has finished, the worker has already given its handle back.
    EXPECT_TRUE(released);
    access.reset();
    // Comes last because it ends the core for every client. The worker's handle must be gone by
    // then.
    mpv_terminate_destroy(core);
}

} // namespace
