/*
 * Checks how the current and next programme of a channel are picked, cached and loaded, and where
 * the window of loaded guide rows is placed. pickNowNext and guideWindowStart run through tables
 * of cases, and the cache is filled past its limit. The loader tests share LoaderFixture: select()
 * starts a wait on a hand-driven clock, the end of that wait calls FakeSource, and the result
 * shows up in loader.value(). A held read ends when the test completes its gate and then lets Qt
 * process events.
 */
#include "frame/async/async_completer.h"
#include "ui/live/now_next.h"
#include "ui/support/manual_key_timers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel {
namespace {

// Exactly 10:00 on a whole UTC day; the minute offsets in the cases below count from here.
const UtcTime tenOClock = UtcTime(std::chrono::hours(24 * 20000 + 10));

Programme programme(int startMin, int stopMin, const QString &title)
{
    return Programme({.startUtc = tenOClock + std::chrono::minutes(startMin),
                      .stopUtc = tenOClock + std::chrono::minutes(stopMin),
                      .title = title});
}

// Dereferences twice, first the optional and then the Programme. An empty optional becomes "-", so
// the tables can spell "nothing" as a string.
QString titleOf(const std::optional<Programme> &p) { return p ? (*p)->title : QStringLiteral("-"); }

TEST(PickNowNext, OverlapsGapsAndTheEnd)
{
    // Stored out of order on purpose: the answer must not depend on the list being sorted.
    const QList<Programme> back = {programme(60, 120, "B"), programme(0, 60, "A")};
    const QList<Programme> gap = {programme(0, 60, "A"), programme(90, 120, "C")};
    const QList<Programme> overlap = {programme(0, 60, "A"), programme(20, 40, "Insert"), programme(60, 90, "B")};
    // A start counts as on air and a stop does not: at minute 60 A has ended and B is now. At
    // minute 50 of the overlap list, Insert (20 to 40) is over, so A, which runs until 60, is on
    // air again.
    struct Case {
        const QList<Programme> *list;
        int atMin;
        const char *now;
        const char *next;
    } cases[] = {
        {&back, 30, "A", "B"},
        {&back, 60, "B", "-"},
        {&back, 150, "-", "-"},
        {&back, -10, "-", "A"},
        {&gap, 70, "-", "C"},
        {&gap, 30, "A", "C"},
        {&overlap, 30, "Insert", "B"}, // the latest start on air wins;
                                       // next begins at or after its
                                       // stop
        {&overlap, 50, "A", "B"},
    };
    for (const Case &c : cases) {
        const NowNext got = pickNowNext(*c.list, tenOClock + std::chrono::minutes(c.atMin));
        EXPECT_EQ(titleOf(got.now), c.now) << c.atMin;
        EXPECT_EQ(titleOf(got.next), c.next) << c.atMin;
    }
    EXPECT_EQ(pickNowNext({}, tenOClock), NowNext{});
}

TEST(GuideWindowStart, MovesOnlyWhenTheSelectionLeavesTheMiddleRows)
{
    // The window holds 200 rows and stays while the selection is 50 to 149 rows into it. Otherwise
    // it starts 100 rows before the selection, kept within the list: row 150 gives 50, and row 990
    // gives 890, cut to 1000 - 200 = 800. An empty result means no move.
    struct Case {
        int count;
        int selected;
        std::optional<int> current;
        bool force;
        std::optional<int> expected;
    } cases[] = {
        {1000, 0, std::nullopt, false, 0}, // first placement: rows 0..199
        {1000, 149, 0, false, std::nullopt},
        {1000, 150, 0, false, 50},
        {1000, 990, 50, false, 800},
        {1000, 49, 50, false, 0},
        {1000, 100, 50, false, std::nullopt},
        {1000, 99, 50, false, 0},
        {1000, 120, 50, true, 20}, // a changed list always places the window again
        {1000, -1, 50, false, 0},  // nothing selected counts as row 0
        {150, 140, 0, false, std::nullopt},
        {150, 140, 0, true, 0},
        {0, 0, std::nullopt, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(guideWindowStart(c.count, c.selected, c.current, c.force), c.expected)
            << c.count << " rows, row " << c.selected;
}

TEST(NowNextCache, KeepsTheNewest256)
{
    NowNextCache cache;
    const NowNext a{programme(0, 60, "A"), std::nullopt};
    const NowNext b{programme(0, 60, "B"), std::nullopt};
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(cache.put(QString::number(i), a));
    EXPECT_FALSE(cache.put("0", a)); // an equal value changes nothing, not even the order
    // Entry 257 pushes out "0", still the oldest because the equal put did not renew it. After "1"
    // is renewed below, "2" is the oldest and goes next.
    EXPECT_TRUE(cache.put("256", a));
    EXPECT_EQ(cache.size(), 256);
    EXPECT_FALSE(cache.contains("0"));
    EXPECT_TRUE(cache.put("1", b)); // a new value moves the key to the newest place
    EXPECT_TRUE(cache.put("257", a));
    EXPECT_TRUE(cache.contains("1"));
    EXPECT_FALSE(cache.contains("2"));
    EXPECT_EQ(*cache.find("1"), b);
}

class FakeSource : public NowNextSource {
public:
    QList<QString> reads;
    QList<CompleterPtr> pending;
    bool holdReads = false;

    QCoro::Task<NowNextResult> read(qint64, Channel channel) override
    {
        reads.append(channel->key.text());
        // Built before the wait, so a held read later delivers the answer to its own request.
        // Without holdReads the coroutine never suspends and has its result at once.
        NowNextResult result{FocusedEpgStatus::ready, NowNext{programme(0, 60, channel->name), std::nullopt},
                             EpgOrigin::xmltv};
        if (holdReads) {
            const CompleterPtr gate = makeCompleter();
            pending.append(gate);
            const auto done = co_await awaitCompleter(gate);
            (void)done;
        }
        co_return result;
    }
};

struct LoaderFixture : ::testing::Test {
    // Declared ahead of the loader, which is built from its factory and destroyed before it.
    test::ManualKeyTimers clock;
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    NowNextLoader loader{source, clock.factory()};

    static Channel channel(int i)
    {
        return Channel({.key = parseItemKey(QStringLiteral("x:%1").arg(i)), .name = QStringLiteral("C%1").arg(i)});
    }
};

TEST_F(LoaderFixture, TenQuickMovesReadOnlyWhereTheFocusRests)
{
    // Each select restarts the wait: 290 ms pass in all, yet no single channel rests longer than
    // 29 ms, so nothing is read.
    for (int i = 0; i < 10; ++i) {
        loader.select(1, channel(i));
        EXPECT_EQ(loader.value().status, FocusedEpgStatus::loading);
        clock.advance(29);
    }
    EXPECT_TRUE(source->reads.isEmpty());
    clock.advance(300);
    EXPECT_EQ(source->reads, QList<QString>{"x:9"});
    EXPECT_EQ(loader.value().status, FocusedEpgStatus::ready);
    EXPECT_EQ(loader.value().channelKey, QString("x:9"));
    EXPECT_EQ(titleOf(loader.value().nowNext->now), "C9");

    loader.select(1, channel(9)); // already published: no new read
    clock.advance(1000);
    EXPECT_EQ(source->reads.size(), 1);
    loader.select(2, channel(9)); // another playlist is another request
    clock.advance(300);
    EXPECT_EQ(source->reads.size(), 2);
}

TEST_F(LoaderFixture, AResultOfASupersededRequestIsDropped)
{
    source->holdReads = true;
    loader.select(1, channel(1));
    clock.advance(300);
    loader.select(1, channel(2));
    clock.advance(300);
    ASSERT_EQ(source->pending.size(), 2);
    // The older read finishes first, while x:2 is still awaited; its answer must leave the loading
    // state alone.
    source->pending[0]->complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.value().status, FocusedEpgStatus::loading);
    EXPECT_EQ(loader.value().channelKey, QString("x:2"));
    source->pending[1]->complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.value().status, FocusedEpgStatus::ready);
    EXPECT_EQ(loader.value().channelKey, QString("x:2"));

    loader.select(1, channel(3));
    clock.advance(300);
    loader.reset(); // the live screen closed
    EXPECT_EQ(loader.value(), FocusedEpg{});
    source->pending[2]->complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.value(), FocusedEpg{});

    loader.dispose();
    loader.select(1, channel(4));
    clock.advance(300);
    // The three reads are x:1, x:2 and x:3; a select after dispose() starts none.
    EXPECT_EQ(source->reads.size(), 3);
}

} // namespace
} // namespace torvel
