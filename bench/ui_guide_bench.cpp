// The TV guide grid in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames) over the bench guide: 2,000 channels, the clock on
// the guide's second day so that yesterday to day 7 hold programmes. The
// first paint (the window made to its first rows drawn with programmes);
// Right held through 12 hours of guide (the time between frames, and from
// each window move to its cells drawn); Down held through the 2,000 rows
// (frames, queries, keys per query; TORVEL_BENCH_SCALE divides the rows held
// through); the resident memory after each. Then
// the first paint of the whole "/live/guide" page over a catalog file of
// 100,000 channels (the first 2,000 with the bench guide), from the push to
// its first rows drawn with programmes, its rows read in pages
// (TORVEL_BENCH_ROWS overrides the 100,000 channels).

#include "guide_db_seed.h"
#include "live_screen_support.h"
#include "ui_list_support.h"

#include "bench_rss.h"
#include "data/read_providers.h"
#include "data/settings_dao.h"
#include "frame/settings/settings_store.h"
#include "support/run_task.h"
#include "support/ui_probe.h"
#include "ui/kit/ui_services.h"
#include "ui/live/guide_grid_model.h"
#include "ui/live/tv_guide_screen.h"
#include "ui/support/window_checks.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>

namespace torvel {
namespace {

using namespace std::chrono_literals;

// The grid's reader, counting its queries and the keys they ask for.
class CountingGuideReader : public GuideGridReader {
public:
    using GuideGridReader::GuideGridReader;
    QCoro::Task<QHash<QString, QList<Programme>>> programmesInWindow(qint64 playlistId, QStringList keys,
                                                                     GuideWindow window) override
    {
        // Counted before the read is awaited, so a query that fails still counts. The key count
        // has to be taken here too: the list is moved into the base class's call two lines down
        // and must not be read after that.
        ++queries;
        keysAsked += keys.size();
        auto read = GuideGridReader::programmesInWindow(playlistId, std::move(keys), window);
        QHash<QString, QList<Programme>> result = co_await read;
        co_return result;
    }
    int queries = 0;
    qint64 keysAsked = 0;
};

// The constructor does all the work and reports failure only through grid, which stays null when
// the sample was not made or row 0 never loaded; ready() checks it. Members are destroyed in
// reverse order, so the window in ui goes first while the model its items point to is still there.
// Keep model declared above ui.
struct GuideWindowBench {
    bench::SeededGuide &guide = bench::SeededGuide::shared();
    // Made before the window and let go after it.
    std::unique_ptr<GuideGridModel> model;
    std::shared_ptr<CountingGuideReader> reader;
    test::UiHarness ui{{.location = QStringLiteral("/home")}};
    QPointer<QQuickItem> sample;
    QQuickItem *grid = nullptr;
    double firstPaintMs = 0;

    GuideWindowBench()
    {
        // The empty deleter makes this a borrowed pointer: the settings belong to the harness, and
        // letting go of the reader must not delete them. It is good only while ui lives.
        reader = std::make_shared<CountingGuideReader>(
            guide.db, std::shared_ptr<SettingsStore>(&ui.settings(), [](SettingsStore *) {}));
        QQuickWindow *window = ui.window();
        // The clock returns the same instant on each call, so the present does not move along the
        // guide while a run is timed. afterFrame keeps a plain window pointer, which is valid only
        // as long as ui.
        model = std::make_unique<GuideGridModel>(GuideGridServices{
            .reader = reader,
            // The guide's second day at noon.
            .now = [] { return utcFromMicros(bench::SeededGuide::startMicros) + 36h; },
            .afterFrame = [window](std::function<void()> call) { afterWindowFrame(window, std::move(call)); },
            .zone = QTimeZone::utc()});
        // Keys count from 0 and numbers from 1: the first channel is x:0, number 1, "Channel 1".
        // Rows 0, 3, 6 and so on get catch-up with 7 days, the others none, so the grid has both
        // kinds to draw. The list is built before the clock starts and adds nothing to the first
        // paint.
        QList<Channel> channels;
        for (int c = 0; c < bench::SeededGuide::channels; ++c)
            channels.append(Channel({.playlistId = 1,
                                     .key = parseItemKey(QStringLiteral("x:%1").arg(c)),
                                     .number = c + 1,
                                     .name = QStringLiteral("Channel %1").arg(c + 1),
                                     .catchupMode = c % 3 == 0 ? CatchupMode::xc : CatchupMode::none,
                                     .catchupDays = c % 3 == 0 ? 7 : 0}));
        model->setChannels(1, channels);
        QElapsedTimer clock;
        clock.start();
        // The sample gets a bare pointer to the model; the unique_ptr above stays the owner.
        sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/live/GuideGridSample.qml"),
                                      {{QStringLiteral("model"), QVariant::fromValue(model.get())}});
        if (!sample || !test::waitUntil([&] { return model->rowLoaded(0); }, 60s))
            return;
        ui.settle();
        // Read after settle(), so the time covers what settle() waits for and not just the arrival
        // of row 0's programmes.
        firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
        grid = sample->findChild<QQuickItem *>(QStringLiteral("guide-grid"));
        // Key events sent to the window go to the item with active focus, so without this press()
        // would not reach the grid. The settle() that follows keeps the work of taking focus out
        // of the runs measured later.
        if (grid)
            grid->forceActiveFocus();
        ui.settle();
    }
    void press(int key)
    {
        // The last argument marks the event as auto-repeat, and no release is ever sent, so a
        // series of calls looks like one key held down. sendEvent returns after the key was
        // handled, but not yet drawn; callers settle for that.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(ui.window(), &event);
    }
};

// The time between frames while `frames` is alive.
struct FrameLog {
    std::vector<double> ms;
    QElapsedTimer clock;
    // Below zero means no frame was seen yet. The first frame only sets the starting point: frames
    // at 5, 21 and 55 ms give two gaps, 16 and 34.
    qint64 last = -1;
    QMetaObject::Connection c;
    explicit FrameLog(QQuickWindow *window)
    {
        clock.start();
        // frameSwapped may be emitted on the render thread. The queued connection runs the lambda
        // on the window's thread, so ms and last need no lock, and a main thread that is kept busy
        // shows up as a longer gap. The lambda holds this, so a log must not be copied or moved.
        c = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const qint64 now = clock.nsecsElapsed();
                if (last >= 0)
                    ms.push_back(double(now - last) / 1e6);
                last = now;
            },
            Qt::QueuedConnection);
    }
    // The connection's context is the window, which outlives the log, so it would not end by
    // itself when the log goes.
    ~FrameLog() { QObject::disconnect(c); }
    void report(benchmark::State &state, const char *prefix) const
    {
        bench::percentiles(state, ms, prefix);
        // With no gaps there is no largest one to dereference, and the counter is left out.
        if (!ms.empty())
            state.counters[std::string(prefix) + "_max_ms"] = *std::max_element(ms.begin(), ms.end());
    }
};

// The resident size of the whole process, converted from kB, so the shared guide and the window
// are part of it.
void rssCounter(benchmark::State &state) { state.counters["rss_mb"] = double(bench::statusKb("VmRSS:")) / 1024.0; }

bool ready(benchmark::State &state, const GuideWindowBench &b)
{
    if (b.grid)
        return true;
    // SkipWithError does not leave the benchmark function, so each caller has to return when this
    // gives false.
    state.SkipWithError("the guide grid did not draw its first rows");
    return false;
}

void BM_GuideGridFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        GuideWindowBench b;
        if (!ready(state, b))
            return;
        // Counters are assigned, not added up, so they describe a single pass; the benchmarks here
        // are registered with one iteration. The iteration's own time also holds making and
        // tearing down the window, which this counter leaves out.
        state.counters["first_paint_ms"] = b.firstPaintMs;
        state.counters["queries"] = b.reader->queries;
        rssCounter(state);
    }
}
BENCHMARK(BM_GuideGridFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GuideGridRightHeld(benchmark::State &state)
{
    for (auto _ : state) {
        GuideWindowBench b;
        if (!ready(state, b))
            return;
        const UtcTime stop = b.model->window()->start + 12h;
        std::vector<double> toCells;
        int presses = 0;
        FrameLog frames(b.ui.window());
        QElapsedTimer clock;
        clock.start();
        // The limit on presses ends the loop should the window stop moving before it has gone 12
        // hours.
        while (b.model->window()->start < stop && presses < 10'000) {
            const GuideWindow before = *b.model->window();
            const qint64 at = clock.nsecsElapsed();
            b.press(Qt::Key_Right);
            ++presses;
            b.ui.settle();
            // A press that only moves the focus within the same window loads no new cells to time.
            // It still counts as a press, and its frames stay in the log.
            if (*b.model->window() == before)
                continue;
            // The window moved: until its focused row is drawn with programmes.
            test::waitUntil([&] { return b.model->rowLoaded(b.model->focusRow()); }, 30s);
            b.ui.settle();
            // Measured from just before the key event, so it includes handling the key, the query
            // and both settles.
            toCells.push_back(double(clock.nsecsElapsed() - at) / 1e6);
        }
        frames.report(state, "frame");
        bench::percentiles(state, toCells, "move_to_cells");
        state.counters["presses"] = presses;
        state.counters["window_moves"] = double(toCells.size());
        // Counted from the making of the reader, first paint included; the Down run below
        // subtracts those first queries.
        state.counters["queries"] = b.reader->queries;
        rssCounter(state);
    }
}
BENCHMARK(BM_GuideGridRightHeld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GuideGridDownHeld(benchmark::State &state)
{
    for (auto _ : state) {
        GuideWindowBench b;
        if (!ready(state, b))
            return;
        const int queriesBefore = b.reader->queries;
        const qint64 keysBefore = b.reader->keysAsked;
        FrameLog frames(b.ui.window());
        int presses = 0;
        // Row numbers start at 0, so the hold ends on row rows - 1. A scale of 10 leaves 200 of
        // the 2,000 rows and ends on row 199.
        const int rows = int(bench::scaled(bench::SeededGuide::channels));
        while (b.model->focusRow() < rows - 1 && presses < 5'000) {
            b.press(Qt::Key_Down);
            ++presses;
            b.ui.settle();
        }
        // The hold can run ahead of the queries, so the last focused row may still be without
        // programmes. Waiting here brings its query into the counts below.
        test::waitUntil([&] { return b.model->rowLoaded(b.model->focusRow()); }, 30s);
        b.ui.settle();
        frames.report(state, "frame");
        const int queries = b.reader->queries - queriesBefore;
        state.counters["presses"] = presses;
        state.counters["queries"] = queries;
        // The cast keeps the fraction: 50 keys in 4 queries give 12.5, not 12. With no query at
        // all the counter is 0 instead of a division by zero.
        state.counters["keys_per_query"] = queries > 0 ? double(b.reader->keysAsked - keysBefore) / queries : 0.0;
        // Less than rows - 1 when the limit on presses ended the hold early.
        state.counters["last_row"] = b.model->focusRow();
        rssCounter(state);
    }
}
BENCHMARK(BM_GuideGridDownHeld)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TvGuidePageFirstPaint(benchmark::State &state)
{
    // Also the bound of the insert below, which counts from 0 while i < count - 1: 100,000
    // channels get the keys x:0 to x:99999.
    const qint64 kPageChannels = bench::benchRows(100'000);
    for (auto _ : state) {
        bench::SeededGuide &guide = bench::SeededGuide::shared();
        auto data = std::make_shared<test::FakeLiveData>();
        auto player = std::make_shared<test::FakeLivePlayer>();
        // The page's programmes come from the bench guide (playlist 1).
        auto guideSettings = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*guide.db));
        test::runTask(guideSettings->load());
        auto reader = std::make_shared<CountingGuideReader>(guide.db, guideSettings);
        test::UiHarness ui{
            {.now = utcFromMicros(bench::SeededGuide::startMicros) + 36h,
             .location = QStringLiteral("/home"),
             .overrides = {liveTvDataProvider().overrideWithValue(data), livePlayerProvider().overrideWithValue(player),
                           guideGridReaderProvider().overrideWithValue(reader)}}};
        ui.window()->resize(1280, 720);
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        Playlist p;
        p.uid = QStringLiteral("0b7c9d1e-2f3a-4b5c-8d6e-7f8091a2b3c4");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/tv.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        const std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        auto exec = [&](const QString &sql, SqlArgs args = {}) {
            test::runTask(db->execute(sql, std::move(args)), std::chrono::minutes(2));
        };
        // The generation here has to match the gen of the channels inserted next, both 1. OR
        // REPLACE takes the place of a row that is already there for the section.
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
            {id});
        // The keys of the bench guide: x:0, x:1, ...
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
             "INSERT INTO channels (playlist_id, key, number, name, name_norm, url, gen) SELECT ?, 'x:' || i, i + 1, "
             "'Channel ' || i, 'channel ' || i, 'http://127.0.0.1:9/live/' || i || '.ts', 1 FROM n",
             {kPageChannels, id});
        const std::shared_ptr<CatalogDatabase> catalog = ui.container().read(catalogReaderProvider());
        // Each channel query gets its own pager. The pager is given a plain reference, and the
        // shared_ptr captured in the lambda keeps the database open for as long as data holds the
        // lambda.
        data->pages = [catalog](const ChannelListQuery &q) { return std::make_unique<ChannelPages>(*catalog, q); };
        // The playlist becomes active after its rows are written, and the watches settle before
        // memory and clock are read, so neither the seeding nor its reruns count towards the page.
        test::runTask(playlists.setActivePlaylist(id));
        ui.settle();
        ui.settleWatches();
        const qint64 rssBefore = bench::statusKb("VmRSS:");

        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/live/guide"));
        // Every page that watches (the live page stays beneath) gets its answers.
        size_t fed = 0;
        TvGuidePage *page = nullptr;
        const bool drawn = test::waitUntil(
            [&] {
                // fed lives outside the lambda, so each opened watch is answered once however
                // often the condition is polled. The three lists are walked with one index, which
                // relies on a page opening all three watches together: the first page's are at 0,
                // the next page's at 1.
                for (; fed < data->excluded.opened.size(); ++fed) {
                    data->excluded.opened[fed]->push({});
                    data->categories.opened.at(fed)->push({});
                    data->favorites.opened.at(fed)->push({});
                }
                QQuickItem *item = test::UiProbe(ui.window()).item(QStringLiteral("tv-guide-page"));
                page = item ? item->property("state").value<TvGuidePage *>() : nullptr;
                return page && page->grid() && page->grid()->rowLoaded(0);
            },
            120s);
        if (!drawn) {
            state.SkipWithError("the guide page did not draw its first rows");
            return;
        }
        ui.settle();
        state.counters["first_paint_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["rows"] = page->grid()->rowCount();
        state.counters["queries"] = reader->queries;
        state.counters["rss_growth_mb"] = double(bench::statusKb("VmRSS:") - rssBefore) / 1024.0;
        rssCounter(state);
    }
}
BENCHMARK(BM_TvGuidePageFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
