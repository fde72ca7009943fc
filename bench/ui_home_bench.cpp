// The home page in a real window (run under Xvfb with QT_QPA_PLATFORM=xcb
// for rendered frames). The hero at 1280 wide with six pages whose artwork
// comes from 127.0.0.1: the time between frames while its autoplay moves to
// the next page and cross-fades the poster and the text block, over 30 page
// changes (the autoplay's 8 s are moved by hand; the move and the fades run
// on the window's own animation clock).

#include "bench_artwork.h"
#include "ui_list_support.h"

#include "data/item_key.h"
#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"
#include "ui/kit/ui_services.h"

#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>

namespace torvel {
namespace {

test::ManualKeyTimers &homeBenchTimers()
{
    static test::ManualKeyTimers timers;
    return timers;
}

QList<HomeHeroItem> homeBenchHeroItems(const test::TestHttpServer &server)
{
    std::vector<Movie> movies;
    std::vector<Series> series;
    for (int i = 0; i < 3; ++i) {
        MovieInfo info;
        info.plot = QStringLiteral("The story of film %1, told over two hours across three continents.").arg(i);
        movies.push_back(Movie({.playlistId = 1,
                                .key = parseItemKey(QStringLiteral("x:m%1").arg(i)),
                                .name = QStringLiteral("Film %1").arg(i),
                                .poster = server.urlText(QStringLiteral("/poster-%1.png").arg(i)),
                                .rating = 7.5,
                                .year = 2020 + i,
                                .info = info}));
        series.push_back(Series({.playlistId = 1,
                                 .key = parseItemKey(QStringLiteral("x:s%1").arg(i)),
                                 .name = QStringLiteral("Series %1").arg(i),
                                 .cover = server.urlText(QStringLiteral("/cover-%1.png").arg(i)),
                                 .backdrop = server.urlText(QStringLiteral("/backdrop-%1.png").arg(i)),
                                 .rating = 8.1,
                                 .year = 2018 + i,
                                 .plot = QStringLiteral("A family saga in %1 seasons.").arg(i + 2)}));
    }
    return heroItemsFrom(movies, series);
}

void BM_HeroAutoplayFrames(benchmark::State &state)
{
    test::TestHttpServer server;
    bench::serveArtwork(server);
    test::UiHarness ui({.location = QStringLiteral("/about"),
                        .overrides = {keyLayerTimersProvider().overrideWithValue(
                            std::make_shared<KeyTimerFactory>(homeBenchTimers().factory()))}});
    ui.window()->resize(1280, 720);
    ui.engine().addImageProvider(QStringLiteral("art"),
                                 new ArtImageProvider(ui.container().read(imageCacheManagerProvider())));
    QPointer<QQuickItem> sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/home/HeroSample.qml"));
    auto *hero = sample ? sample->property("hero").value<QQuickItem *>() : nullptr;
    auto *carousel = hero ? qobject_cast<HeroCarousel *>(hero->property("carousel").value<QObject *>()) : nullptr;
    if (!carousel) {
        state.SkipWithError("the hero sample was not made");
        return;
    }
    sample->setProperty("items", HeroCarousel::itemsValue(homeBenchHeroItems(server)));
    // The pictures load before the frames are counted.
    test::waitUntil([&] { return server.requestCount() >= 9; }, std::chrono::seconds(30));
    ui.settle();

    std::vector<double> gaps;
    int pages = 0;
    for (auto _ : state) {
        bench::FrameGaps frames(ui.window());
        const int before = carousel->currentIndex();
        homeBenchTimers().advance(kHeroAutoplayMs);
        if (carousel->currentIndex() == before) {
            state.SkipWithError("the autoplay did not move");
            return;
        }
        test::waitUntil([&] { return !carousel->moving(); });
        // The cross-fade ends with the move; a frame more shows its end.
        bench::waitForNextFrame(ui.window());
        frames.stop();
        gaps.insert(gaps.end(), frames.gaps().begin(), frames.gaps().end());
        ++pages;
    }
    bench::percentiles(state, gaps, "frame");
    if (!gaps.empty())
        state.counters["frame_max_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["frames"] = double(gaps.size());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_HeroAutoplayFrames)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
