// The detail loader keeps only the newest load: overlapping loads completing
// in either order, a late error, a failure keeping the last result for the
// next loading state, clearing, and completions after disposal.

#include "ui/library/detail_loader.h"

#include "support/run_task.h"

#include "frame/async/async_completer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace torvel;

namespace {

// A load that completes when the test says so, with a value or an error
// (the value -1).
class Gate {
public:
    void open(int value) { completer_->complete(value); }
    void fail() { completer_->complete(-1); }
    QCoro::Task<int> wait()
    {
        // The pointer is copied into the coroutine's frame, so after the wait is resumed nothing
        // here reads the gate's member again.
        auto completer = completer_;
        const std::optional<QVariant> value = co_await Completer::Awaiter(completer, std::nullopt);
        // A wait that yields no value ends as -1, just like fail(), so both throw below. Values
        // given to open() must therefore be zero or more to count as results.
        const int v = value ? value->toInt() : -1;
        if (v < 0)
            throw std::runtime_error("load failed");
        co_return v;
    }

private:
    CompleterPtr completer_ = makeCompleter();
};

using Loader = DetailLoader<int>;

// The listener set in the constructor captures this, so a harness has to stay where it was built.
// A copied or moved one would still write into the first one's list.
struct Harness {
    Loader loader;
    std::vector<DetailLoadState<int>> heard;
    Gate first, second;
    Harness()
    {
        loader.setListener([this] { heard.push_back(loader.state()); });
    }
    QCoro::Task<void> start(Gate &gate)
    {
        // The id ties the load to its request. A second start() takes a newer id before the first
        // gate opens, which is how the loads come to overlap.
        const auto id = loader.beginLoad();
        // The gate is captured by reference and has to outlive the load that waits on it.
        return loader.load(
            id, [&gate](QString) { return gate.wait(); }, QStringLiteral("q"));
    }
};

// The task is moved out although it comes in by plain reference, so each task can be drained once.
// Its gate has to be opened first, as nothing else completes the load.
void drain(QCoro::Task<void> &task) { test::runTask(std::move(task)); }

TEST(DetailLoader, TheNewestLoadWinsInEitherOrder)
{
    for (bool firstLast : {true, false}) {
        Harness h;
        auto a = h.start(h.first);
        auto b = h.start(h.second);
        EXPECT_EQ(h.loader.state().kind, DetailLoadKind::loading);
        if (firstLast) {
            h.second.open(2), drain(b);
            h.first.open(1), drain(a);
        } else {
            h.first.open(1), drain(a);
            h.second.open(2), drain(b);
        }
        EXPECT_EQ(h.loader.state(), (DetailLoadState<int>{DetailLoadKind::loaded, 2})) << firstLast;
        EXPECT_EQ(h.loader.lastResult(), 2);
        // The overtaken load must stay silent in both orders; a fourth entry would mean that its
        // result had been published.
        EXPECT_EQ(h.heard.size(), 3u) << "two loading states and one loaded";
    }
}

TEST(DetailLoader, AnOlderErrorChangesNothingAndAFailureKeepsTheLastResult)
{
    Harness h;
    auto a = h.start(h.first);
    h.first.open(5), drain(a);
    auto b = h.start(h.second);
    Gate late;
    // An error of a load that is no longer the newest.
    auto stale = h.loader.load(
        h.loader.requestId() - 1, [&late](QString) { return late.wait(); }, QString());
    // Two loads have begun, so requestId() - 1 is the id of the first one. If its error counted,
    // the state would turn to failed while the second load is still running.
    late.fail(), drain(stale);
    EXPECT_EQ(h.loader.state(), (DetailLoadState<int>{DetailLoadKind::loading, 5}));
    h.second.fail(), drain(b);
    EXPECT_EQ(h.loader.state().kind, DetailLoadKind::failed);
    EXPECT_EQ(h.loader.lastResult(), 5);
    Gate third;
    auto c = h.start(third);
    EXPECT_EQ(h.loader.state(), (DetailLoadState<int>{DetailLoadKind::loading, 5}))
        << "loading carries the last result";
    third.open(6), drain(c);
    h.loader.clear();
    EXPECT_EQ(h.loader.state(), DetailLoadState<int>{});
    EXPECT_EQ(h.loader.lastResult(), std::nullopt);
}

TEST(DetailLoader, NothingIsHeardAfterDisposal)
{
    Gate gate;
    std::vector<DetailLoadState<int>> heard;
    QCoro::Task<void> pending;
    {
        // The loader is destroyed at the end of this block while the load is still suspended on
        // the gate, so its later completion must get by without the loader.
        auto loader = std::make_unique<Loader>();
        loader->setListener([&] { heard.push_back(loader->state()); });
        const auto id = loader->beginLoad();
        pending = loader->load(
            id, [&gate](QString) { return gate.wait(); }, QString());
        loader->dispose();
        // A direct publish must be dropped after disposal as well, not just the end of a load.
        loader->publish({DetailLoadKind::idle, std::nullopt});
        EXPECT_TRUE(loader->disposed());
    }
    gate.open(1), drain(pending);
    EXPECT_EQ(heard.size(), 1u) << "only the loading state before disposal";
}

} // namespace
