// The help page in a real window at 1280 over the diagnostics report's large
// installation (30 playlists, 100,000 live channels in 3,000 categories,
// written to the harness's database file through the real stores): the
// time from pushing "/help" to the diagnostics text on screen (the report
// collected from the real stores, rendered, redacted and drawn), a fresh
// report on every visit. Run under Xvfb with QT_QPA_PLATFORM=xcb.

#include "bench_scale.h"
#include "report_catalog.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "ui/help/diagnostics_report.h"
#include "ui/routes/app_router.h"

#include "support/ui_probe.h"

#include <QQuickItem>

namespace torvel {
namespace {

struct HelpBenchPage {
    test::UiHarness ui{{.location = QStringLiteral("/home")}};
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());

    HelpBenchPage()
    {
        ui.window()->resize(1280, 720);
        seedReportCatalog(*db);
        ui.settle();
    }

    QQuickItem *item(const char *key) const { return test::UiProbe(ui.window()).item(QString::fromLatin1(key)); }

    // The milliseconds from the push until the report job had its text.
    double jobMs = 0;

    // True when the text was shown, false when the report failed or never came.
    bool openUntilTextShown()
    {
        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/help"));
        test::waitUntil(
            [&] {
                if (!ui.container().exists(diagnosticsTextProvider()))
                    return false;
                return ui.container().read(diagnosticsTextProvider())->state() != DiagnosticsTextJob::State::loading;
            },
            std::chrono::minutes(1));
        jobMs = double(clock.nsecsElapsed()) / 1e6;
        bool failed = false;
        test::waitUntil(
            [&] {
                QQuickItem *text = item("help-report-text");
                QQuickItem *error = item("help-report-error");
                failed = error && error->isVisible();
                return failed || (text && text->isVisible() && !text->property("text").toString().isEmpty());
            },
            std::chrono::minutes(1));
        bench::waitForNextFrame(ui.window());
        return !failed && item("help-report-text") && item("help-report-text")->isVisible();
    }

    void leave()
    {
        ui.router().pop();
        test::waitUntil([&] { return ui.router().location() == QStringLiteral("/home"); });
        ui.settle();
    }
};

void BM_OpenHelpUntilTheReportShows(benchmark::State &state)
{
    HelpBenchPage page;
    std::vector<double> ms;
    std::vector<double> jobs;
    QElapsedTimer clock;
    int shown = 0;
    for (auto _ : state) {
        clock.start();
        shown += page.openUntilTextShown() ? 1 : 0;
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        jobs.push_back(page.jobMs);
        state.PauseTiming();
        page.leave();
        state.ResumeTiming();
    }
    bench::percentiles(state, ms, "open_to_text");
    bench::percentiles(state, jobs, "open_to_report");
    state.counters["shown"] = shown;
}
BENCHMARK(BM_OpenHelpUntilTheReportShows)
    ->Iterations(torvel::bench::iterations(10))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace torvel
