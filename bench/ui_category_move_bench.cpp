// The categories screen in a real window (run under Xvfb with
// QT_QPA_PLATFORM=xcb for rendered frames) on a television over a real
// database file of 2,000 live categories (TORVEL_BENCH_SCALE divides them):
// the first paint of "/categories", then the first category held in move
// mode and Down held through the whole list (the time between frames), and
// the order writes that placing it makes (one write: each row whose place
// changed is written once).

#include "category_bench_seed.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "ui/settings/manage_categories_page.h"

#include "support/run_task.h"
#include "support/ui_probe.h"

#include <QElapsedTimer>

namespace torvel {
namespace {

const int kCategoryCount = int(bench::scaled(2000));

struct CategoryMovePage {
    test::UiHarness ui{{.formFactor = FormFactor::tv, .location = QStringLiteral("/settings")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    double firstPaintMs = -1;
    ManageCategoriesPage *state = nullptr;

    void exec(const QString &sql, SqlArgs args = {}) { test::runTask(db->execute(sql, std::move(args))); }
    qint64 scalar(const QString &sql)
    {
        const SqlResult r = test::runTask(db->execute(sql));
        return r.rows.empty() ? -1 : r.rows.front().at(0).toInt();
    }

    CategoryMovePage()
    {
        bench::seedBenchCategories(*db, QStringLiteral("2b1c0d9e-8f7a-4b6c-9d5e-4f3a2b1c0d9e"), kCategoryCount);
        exec(QStringLiteral("CREATE TABLE order_writes (id INTEGER)"));
        exec(QStringLiteral("CREATE TRIGGER order_written AFTER UPDATE OF user_order ON categories BEGIN INSERT INTO "
                            "order_writes VALUES (NEW.id); END"));
        ui.settle();
        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/categories"));
        test::waitUntil([&] {
            const test::UiProbe probe(ui.window());
            const test::ProbedItem *row = probe.find(QStringLiteral("categories-row-1"));
            return row && row->visible;
        });
        bench::waitForNextFrame(ui.window());
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        QQuickItem *page = test::UiProbe(ui.window()).item(QStringLiteral("categories"));
        state = page && page->parent() ? page->parent()->findChild<ManageCategoriesPage *>() : nullptr;
    }

    void key(int code, bool repeat, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, code, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &event);
    }
};

void BM_CategoryMoveThroughTheList(benchmark::State &state)
{
    for (auto _ : state) {
        CategoryMovePage page;
        if (!page.state) {
            state.SkipWithError("the categories screen was not shown");
            return;
        }
        state.counters["first_paint_ms"] = page.firstPaintMs;
        // The remote's hold on the first row.
        page.key(Qt::Key_Return, false);
        page.key(Qt::Key_Return, true);
        page.key(Qt::Key_Return, false, QEvent::KeyRelease);
        page.ui.settle();
        if (!page.state->moving()) {
            state.SkipWithError("move mode did not start");
            return;
        }
        std::vector<double> steps;
        bench::FrameGaps gaps(page.ui.window());
        QElapsedTimer clock;
        for (int i = 0; i < kCategoryCount - 1; ++i) {
            clock.start();
            page.key(Qt::Key_Down, i > 0);
            bench::waitForNextFrame(page.ui.window());
            steps.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        page.key(Qt::Key_Down, false, QEvent::KeyRelease);
        gaps.stop();
        gaps.report(state);
        bench::percentiles(state, steps, "step");
        state.counters["position_after"] = page.state->rows()->indexOf(1);
        state.counters["order_rows_while_moving"] =
            double(page.scalar(QStringLiteral("SELECT COUNT(*) FROM order_writes")));
        page.key(Qt::Key_Return, false);
        page.key(Qt::Key_Return, false, QEvent::KeyRelease);
        test::waitUntil([&] { return page.scalar(QStringLiteral("SELECT COUNT(*) FROM order_writes")) > 0; });
        page.ui.settleWatches();
        const qint64 rows = page.scalar(QStringLiteral("SELECT COUNT(*) FROM order_writes"));
        const qint64 distinct = page.scalar(QStringLiteral("SELECT COUNT(DISTINCT id) FROM order_writes"));
        state.counters["order_rows_written"] = double(rows);
        // One order write: no row written twice.
        state.counters["order_writes"] = rows > 0 && rows == distinct ? 1 : double(rows);
    }
}
BENCHMARK(BM_CategoryMoveThroughTheList)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvel
