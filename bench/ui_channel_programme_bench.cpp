// A channel's programmes page ("/live/guide/channel") in a real window (run
// under Xvfb with QT_QPA_PLATFORM=xcb for rendered frames) over a database
// file of 100,000 live channels, the one shown with a stored guide of 300
// programmes on today's date (and 30, to tell the cards' share): from the
// push to the cards drawn with the one on air focused. The page watches its one channel by key, so the size of
// the catalog should not show in the figure.

#include "bench_rss.h"
#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "support/run_task.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/live/channel_programme_screen.h"
#include "ui/live/live_providers.h"
#include "ui/routes/app_router.h"
#include "ui/support/live_fakes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;

void BM_ChannelProgrammePageFirstPaint(benchmark::State &state)
{
    constexpr int kChannels = 100'000;
    const int kProgrammes = int(state.range(0));
    // Today at noon UTC; 300 programmes of 4 minutes 48 s fill the day.
    const QDate today(2026, 3, 20);
    const UtcTime dayStart = utcFromMicros(QDateTime(today, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch() * 1000);
    for (auto _ : state) {
        auto player = std::make_shared<test::FakeLivePlayer>();
        test::UiHarness ui{{.now = dayStart + 12h,
                            .location = QStringLiteral("/home"),
                            .overrides = {livePlayerProvider().overrideWithValue(player)}}};
        ui.window()->resize(1280, 720);
        const std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        PlaylistsDao playlists(*db);
        Playlist p;
        p.uid = QStringLiteral("6e2d0f1b-8c3a-4d4e-9f0a-1b2c3d4e5f60");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/tv.m3u");
        const qint64 id = test::runTask(playlists.insertPlaylist(p));
        auto exec = [&](const QString &sql, SqlArgs args = {}) { test::runTask(db->execute(sql, std::move(args))); };
        exec(
            "INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (?, 'live', 1, 1)",
            {id});
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
             "INSERT INTO channels (playlist_id, key, number, name, name_norm, url, catchup_mode, catchup_days, "
             "catchup_source, gen) SELECT ?, 'x:' || i, i, 'Channel ' || i, 'channel ' || i, "
             "'http://127.0.0.1:9/live/' || i || '.ts', 'default', 7, 'http://127.0.0.1:9/replay/' || i || "
             "'?utc={utc}', 1 FROM n",
             {kChannels, id});
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://127.0.0.1:9/g.xml', 1, 1)");
        exec("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (?, 'x:50000', 1, 'g', 1)",
             {id});
        const qint64 slot = 86'400'000'000LL / kProgrammes;
        exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
             "INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title, descr) "
             "SELECT 1, 'g', 1, ? + i * ?, ? + (i + 1) * ?, 'Programme ' || i, 'About programme ' || i FROM n",
             {kProgrammes, microsSinceEpoch(dayStart), slot, microsSinceEpoch(dayStart), slot});
        test::runTask(playlists.setActivePlaylist(id));
        ui.settle();
        ui.settleWatches();
        const qint64 rssBefore = bench::statusKb("VmRSS:");

        QElapsedTimer clock;
        clock.start();
        ui.router().pushLocation(QStringLiteral("/live/guide/channel?key=x%3A50000"));
        ChannelProgrammePage *page = nullptr;
        const bool drawn = test::waitUntil(
            [&] {
                const test::UiProbe probe(ui.window());
                QQuickItem *item = probe.item(QStringLiteral("channel-guide-page"));
                page = item ? item->property("state").value<ChannelProgrammePage *>() : nullptr;
                return page && page->listName() == QStringLiteral("cards") &&
                       probe.focusKey().startsWith(u"channel-guide-card-");
            },
            120s);
        if (!drawn) {
            state.SkipWithError("the page did not draw its cards");
            return;
        }
        ui.settle();
        state.counters["first_paint_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["cards"] = page->programmes()->rowCount();
        state.counters["rss_growth_mb"] = double(bench::statusKb("VmRSS:") - rssBefore) / 1024.0;
    }
}
BENCHMARK(BM_ChannelProgrammePageFirstPaint)
    ->Arg(300)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace torvel
