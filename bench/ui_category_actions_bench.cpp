// The categories screen in a real window (run under Xvfb with
// QT_QPA_PLATFORM=xcb for rendered frames) on a desktop over a real database
// file of 2,000 live categories (TORVEL_BENCH_SCALE divides them), once as
// the first page opened and once after Live TV was opened (its page stays in
// its branch, covered): a move with a row's Move up, a hide and a lock chosen
// in the row's actions, five times each. Each reports the longest stall of the event loop (the longest the window could
// not draw a frame) from the action until its change is shown and every
// watch has answered, and that time itself. While it measures, the bench
// looks for its items by name only (no walk of the whole window, which
// would cost more with Live TV's page in the tree and be counted as a
// stall); a hide or a lock is measured from the click in the row's open
// actions dialog.

#include "category_bench_seed.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "frame/credential_crypto.h"
#include "parental/parental_providers.h"
#include "ui/live/live_providers.h"
#include "ui/settings/manage_categories_page.h"

#include "support/run_task.h"
#include "support/ui_probe.h"
#include "ui/support/live_fakes.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace torvel {
namespace {

const int kCategoryCount = int(bench::scaled(2000));

// The longest gap between turns of a 2 ms timer: how long the event loop
// (and so every frame) was held up.
class StallProbe {
public:
    StallProbe()
    {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, double(now - last_) / 1e6);
            last_ = now;
        });
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    double longestMs() const { return longest_; }
    double elapsedMs() const { return double(clock_.nsecsElapsed()) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double longest_ = 0;
};

// A PIN prompt that accepts at once: the lock's own cost is measured, not
// the PIN page's.
ProviderOverride acceptingPinPrompt()
{
    return pinPromptProvider().overrideWith([](ProviderRef &) {
        return std::make_shared<ParentalController::PinPrompt>(
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return true; });
    });
}

struct CategoriesPage {
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    test::UiHarness ui{
        {.location = QStringLiteral("/home"),
         .overrides = {livePlayerProvider().overrideWithValue(player),
                       pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)),
                       acceptingPinPrompt()}}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    ManageCategoriesPage *state = nullptr;
    QQuickItem *page = nullptr;
    bool liveShown = false;

    void exec(const QString &sql, SqlArgs args = {}) { test::runTask(db->execute(sql, std::move(args))); }

    bool visible(const QString &key) const
    {
        const test::ProbedItem *item = test::UiProbe(ui.window()).find(key);
        return item && item->visible;
    }

    // The first visible item named `key` under `root`, found without
    // reading any other property.
    static QQuickItem *shownItem(QQuickItem *root, const QString &key)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == key)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = shownItem(child, key))
                return found;
        }
        return nullptr;
    }
    QQuickItem *shownAnywhere(const QString &key) const { return shownItem(ui.window()->contentItem(), key); }
    bool shownOnPage(const QString &key) const { return shownItem(page, key) != nullptr; }

    explicit CategoriesPage(bool openLiveFirst)
    {
        ui.window()->resize(1280, 720);
        const qint64 id =
            bench::seedBenchCategories(*db, QStringLiteral("3c2d1e0f-9a8b-4c7d-8e6f-5a4b3c2d1e0f"), kCategoryCount);
        // One channel per category.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) INSERT INTO "
                            "channels (id, playlist_id, key, url, gen, name) SELECT i, ?, 'x:' || i, "
                            "'http://127.0.0.1:9/live/' || i || '.ts', 1, 'Channel ' || i FROM n")
                 .arg(kCategoryCount),
             {id});
        exec(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, position) SELECT id, id, 1, "
                            "1 FROM channels"));
        std::shared_ptr<ParentalController> parental = ui.container().read(parentalControllerProvider());
        test::waitUntil([&] { return parental->isLoaded(); });
        test::runTask(parental->setPin(QStringLiteral("1234")));
        ui.settle();
        if (openLiveFirst) {
            ui.router().go(QStringLiteral("/live"));
            liveShown = test::waitUntil([&] {
                return visible(QStringLiteral("live-category-pane")) || visible(QStringLiteral("category-pane"));
            });
            ui.settleWatches();
            ui.settle();
        }
        ui.router().go(QStringLiteral("/settings"));
        ui.settle();
        ui.router().pushLocation(QStringLiteral("/categories"));
        test::waitUntil([&] { return visible(QStringLiteral("categories-row-2")); });
        ui.settleWatches();
        ui.settle();
        bench::waitForNextFrame(ui.window());
        page = test::UiProbe(ui.window()).item(QStringLiteral("categories"));
        state = page && page->parent() ? page->parent()->findChild<ManageCategoriesPage *>() : nullptr;
    }

    void click(QQuickItem *item)
    {
        if (item)
            QTest::mouseClick(ui.window(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Runs the action, waits until `done` holds and the watches have
    // answered; the longest stall and the time taken.
    std::pair<double, double> measure(const std::function<void()> &action, const std::function<bool()> &done)
    {
        StallProbe probe;
        action();
        test::waitUntil(done);
        ui.settleWatches();
        bench::waitForNextFrame(ui.window());
        return {probe.longestMs(), probe.elapsedMs()};
    }

    // Opens the row's actions dialog and hands back its choice `action`,
    // settled and ready for a click.
    QQuickItem *openChoice(qint64 id, const char *action)
    {
        const QString key = QStringLiteral("category-actions-%1").arg(QLatin1String(action));
        state->openActions(state->rows()->indexOf(id));
        test::waitUntil([&] { return shownAnywhere(key) != nullptr; });
        ui.settlePopups();
        bench::waitForNextFrame(ui.window());
        return shownAnywhere(key);
    }
};

// The median and the largest of a few figures.
struct Spread {
    std::vector<double> values;
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Each action runs kRounds times (other rows each time): the counters give
// the median and the largest of their longest stalls, and the median time.
constexpr int kRounds = 5;

void BM_CategoryActions(benchmark::State &state)
{
    const bool live = state.range(0) != 0;
    for (auto _ : state) {
        CategoriesPage page(live);
        if (!page.state || !page.page || (live && !page.liveShown)) {
            state.SkipWithError("the pages were not shown");
            return;
        }
        // The stalls and times of one action, by the name of its counters.
        std::map<std::string, std::pair<Spread, Spread>> figures;
        const auto record = [&](const std::string &name, std::pair<double, double> measured) {
            figures[name].first.values.push_back(measured.first);
            figures[name].second.values.push_back(measured.second);
        };
        for (int round = 0; round < kRounds; ++round) {
            // Move up: the second row becomes the first (the rows 1 and 2
            // change places each round).
            const qint64 second = round % 2 == 0 ? 2 : 1;
            record("move", page.measure([&] { page.state->moveRow(1, true); },
                                        [&] { return page.state->rows()->indexOf(second) == 0; }));
        }
        // A choice of the row's actions dialog, shown by the row's chip.
        const auto choose = [&](qint64 id, const char *action, const char *chip) {
            QQuickItem *choice = page.openChoice(id, action);
            const QString key = QStringLiteral("categories-row-%1-chip-%2").arg(id).arg(QLatin1String(chip));
            record(action, page.measure([&] { page.click(choice); }, [&] { return page.shownOnPage(key); }));
        };
        for (int round = 0; round < kRounds; ++round)
            choose(3 + round, "hide", "hidden");
        for (int round = 0; round < kRounds; ++round)
            choose(3 + kRounds + round, "lock", "locked");
        for (const auto &[name, spread] : figures) {
            state.counters[name + "_stall_ms"] = spread.first.median();
            state.counters[name + "_stall_max_ms"] = spread.first.max();
            state.counters[name + "_ms"] = spread.second.median();
        }
    }
}
BENCHMARK(BM_CategoryActions)
    ->ArgName("live_opened_first")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvel
