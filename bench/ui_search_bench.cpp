// The search page in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames) over the search benchmark's catalog of 1,000,000
// indexed items (TORVEL_BENCH_SCALE divides them): the first paint of
// "/search?q=news" from the navigation, the time from the last key of "the"
// to the strips drawn (the 250 ms debounce, on hand-moved key timers, is
// left out: the clock starts when it fires) and from the answer to them, the frames while 10 letters are
// typed 100 ms apart and while Right is held along the live strip, and the
// resident memory. Artwork comes from a server on 127.0.0.1.

#include "bench_artwork.h"
#include "bench_rss.h"
#include "bench_scale.h"
#include "search_catalog.h"
#include "ui_list_support.h"

#include "data/database_providers.h"
#include "data/search_dao.h"
#include "sources/playlists_dao.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/search/search_screen.h"

#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"

#include "support/run_task.h"
#include "support/test_http_server.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTest>

namespace torvel {
namespace {

struct SearchBenchPage {
    test::TestHttpServer art;
    test::ManualKeyTimers timers;
    test::UiHarness ui{{.location = QStringLiteral("/home"),
                        .overrides = {keyLayerTimersProvider().overrideWithValue(
                            std::make_shared<KeyTimerFactory>(timers.factory()))}}};
    double firstPaintMs = -1;

    SearchBenchPage()
    {
        bench::serveArtwork(art);
        // The application's artwork provider: logos and posters through the image cache.
        ui.engine().addImageProvider(QStringLiteral("art"),
                                     new ArtImageProvider(ui.container().read(imageCacheManagerProvider())));
        ui.window()->resize(1280, 800);
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        const qint64 live = 300'000 / bench::scale(), movies = 500'000 / bench::scale(),
                     series = 200'000 / bench::scale();
        CategoryIdSet excluded;
        const QString base = QStringLiteral("http://127.0.0.1:%1/a").arg(art.port());
        test::runTask(
            db->run([&](SqlConnection &c) { bench::fillSearchCatalog(c, live, movies, series, excluded, base); }),
            std::chrono::minutes(30));
        SearchDao dao(*db);
        for (const Section s : {Section::live, Section::movie, Section::series})
            test::runTask(dao.rebuild(1, s), std::chrono::minutes(30));
        test::runTask(dao.rebuildFts(), std::chrono::minutes(30));
        test::runTask(PlaylistsDao(*db).setActivePlaylist(1));
        ui.settle();
    }
    // The page's state, found once (a walk of the whole window at every
    // look would be counted in the times it measures).
    SearchResultsPage *screen() const
    {
        if (!screen_) {
            QQuickItem *page = test::UiProbe(ui.window()).item(QStringLiteral("search-page"));
            screen_ = page ? page->property("screen").value<SearchResultsPage *>() : nullptr;
        }
        return screen_;
    }
    mutable QPointer<SearchResultsPage> screen_;
    // Until `done` holds, then the next frame; the time it took from `clock`'s start.
    double untilDrawn(const QElapsedTimer &clock, const std::function<bool()> &done)
    {
        if (!test::waitUntil(done, std::chrono::minutes(2)))
            return -1;
        bench::waitForNextFrame(ui.window());
        return double(clock.nsecsElapsed()) / 1e6;
    }
    bool loaded() const
    {
        const SearchResultsPage *s = screen();
        return s && s->search()->status().kind == SearchStatus::loaded;
    }
    void key(int key, const QString &text = {}, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
        QCoreApplication::sendEvent(ui.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
        QCoreApplication::sendEvent(ui.window(), &release);
    }
};

// Frame intervals while `run` goes on.
std::vector<double> framesDuring(QQuickWindow *window, const std::function<void()> &run)
{
    std::vector<double> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    auto c = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                frames.push_back(double(now - last) / 1e6);
            last = now;
        },
        Qt::QueuedConnection);
    run();
    QObject::disconnect(c);
    return frames;
}

void BM_SearchPage(benchmark::State &state)
{
    const qint64 rss0 = bench::statusKb("VmRSS:");
    SearchBenchPage page;
    state.counters["rss_catalog_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;

    QElapsedTimer clock;
    clock.start();
    page.ui.router().go(QStringLiteral("/search?q=news"));
    page.firstPaintMs =
        page.untilDrawn(clock, [&] { return page.loaded() && page.screen()->contentText() == u"results"; });
    if (page.firstPaintMs < 0) {
        state.SkipWithError("the search page showed no results");
        return;
    }
    state.counters["first_paint_news_ms"] = page.firstPaintMs;
    state.counters["rss_after_first_paint_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;

    std::vector<double> toStrips, answerToStrips, typingFrames, holdFrames;
    for (auto _ : state) {
        // The last key of "the" to the strips drawn, ten times.
        for (int round = 0; round < 10; ++round) {
            page.screen()->clearSearch();
            page.ui.settle();
            for (const char *letter : {"t", "h", "e"})
                page.key(QKeySequence(QString::fromLatin1(letter))[0].key(), QString::fromLatin1(letter));
            const unsigned long long before = page.screen()->search()->generation();
            QElapsedTimer t;
            t.start();
            // When the answer reached the page (its status turned loaded).
            double answeredMs = -1;
            SearchState *search = page.screen()->search();
            auto answered = QObject::connect(search, &SearchState::statusChanged, search, [&] {
                if (answeredMs < 0 && search->generation() > before && page.loaded())
                    answeredMs = double(t.nsecsElapsed()) / 1e6;
            });
            page.timers.advance(SearchState::kDebounceMs);
            const double ms =
                page.untilDrawn(t, [&] { return page.screen()->search()->generation() > before && page.loaded(); });
            QObject::disconnect(answered);
            if (ms >= 0)
                toStrips.push_back(ms);
            if (ms >= 0 && answeredMs >= 0)
                answerToStrips.push_back(ms - answeredMs);
        }
        // Ten letters 100 ms apart, then the search of the last.
        page.screen()->clearSearch();
        page.ui.settle();
        typingFrames = framesDuring(page.ui.window(), [&] {
            for (QChar c : QStringLiteral("worldnewsx")) {
                page.key(QKeySequence(QString(c))[0].key(), QString(c));
                page.timers.advance(100);
                QTest::qWait(100);
            }
            page.timers.advance(SearchState::kDebounceMs);
            test::waitUntil([&] { return page.loaded(); }, std::chrono::minutes(1));
            page.ui.settle();
        });
        // Right held along the live strip.
        page.screen()->submit(QStringLiteral("news"));
        test::waitUntil([&] { return page.loaded(); }, std::chrono::minutes(1));
        page.ui.settle();
        if (QQuickItem *first = test::UiProbe(page.ui.window()).item(QStringLiteral("search-live-0"))) {
            first->forceActiveFocus();
            page.ui.settle();
            holdFrames = framesDuring(page.ui.window(), [&] {
                for (int i = 0; i < 29; ++i) {
                    page.key(Qt::Key_Right, {}, i > 0);
                    page.ui.settle();
                }
            });
            // The tile the focus reached (the tiles are built as the row scrolls).
            const QString reached = test::UiProbe(page.ui.window()).focusKey();
            state.counters["hold_reached_tile"] = reached.section(QLatin1Char('-'), 2, 2).toDouble();
        }
    }
    bench::percentiles(state, toStrips, "the_to_strips");
    if (!toStrips.empty()) {
        std::sort(toStrips.begin(), toStrips.end());
        state.counters["the_to_strips_p95_ms"] =
            toStrips[std::min(toStrips.size() - 1, size_t(0.95 * double(toStrips.size())))];
    }
    // From the answer to the strips drawn (the query's own time left out).
    bench::percentiles(state, answerToStrips, "answer_to_strips");
    bench::percentiles(state, typingFrames, "typing_frame");
    bench::percentiles(state, holdFrames, "hold_frame");
    state.counters["rss_end_mb"] = double(bench::statusKb("VmRSS:") - rss0) / 1024;
    state.counters["items"] = double(300'000 / bench::scale() + 500'000 / bench::scale() + 200'000 / bench::scale());
}
BENCHMARK(BM_SearchPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
