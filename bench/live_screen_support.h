/*
 * Brings up the "/live" screen in a test harness and feeds it by hand. The constructor stores and
 * activates a playlist, waits for the screen to start its watches, then pushes rows into the fake
 * data source. Callers check ready() before they send keys with down() or read the counts kept by
 * the shared fakes.
 */
#pragma once
// The live benchmarks' window: "/live" of an active playlist in a real
// catalog file, its channels fed by hand, its player and guide the tests'
// fakes (reads and window moves are counted).

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/live/live_providers.h"

#include "support/run_task.h"
#include "support/ui_harness.h"
#include "ui/support/live_fakes.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace torvel::bench {

// Keys, names and URLs count from 0 but numbers from 1: the first channel has key "x:0" and number
// 1.
inline QList<Channel> benchChannels(int count)
{
    QList<Channel> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(Channel({.playlistId = 1,
                            .key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                            .number = i + 1,
                            .name = QStringLiteral("Channel %1").arg(i),
                            .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i)}));
    return out;
}

struct LiveScreen {
    std::shared_ptr<test::FakeLiveData> data = std::make_shared<test::FakeLiveData>();
    std::shared_ptr<test::FakeLivePlayer> player = std::make_shared<test::FakeLivePlayer>();
    std::shared_ptr<test::FakeWindowSource> guide = std::make_shared<test::FakeWindowSource>();
    std::shared_ptr<test::FakeNowNextSource> epg = std::make_shared<test::FakeNowNextSource>();
    // Declared after the fakes because its overrides use them; it is also destroyed before them.
    test::UiHarness ui{
        {.location = QStringLiteral("/live"),
         .overrides = {liveTvDataProvider().overrideWithValue(data), livePlayerProvider().overrideWithValue(player),
                       nowNextWindowSourceProvider().overrideWithValue(guide),
                       nowNextSourceProvider().overrideWithValue(epg)}}};

    explicit LiveScreen(int channels)
    {
        ui.window()->resize(1280, 720);
        PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
        Playlist p;
        p.uid = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11");
        p.kind = PlaylistKind::m3uUrl;
        p.name = QStringLiteral("Bench");
        p.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
        // The insert runs first, since its result tells which playlist to activate.
        test::runTask(playlists.setActivePlaylist(test::runTask(playlists.insertPlaylist(p))));
        // Tests the condition before each of up to 200 turns and once more at the end, so a
        // timeout returns false instead of hanging.
        const auto waitFor = [this](const auto &ready) {
            for (int i = 0; i < 200 && !ready(); ++i) {
                test::settle();
                ui.settle();
            }
            return ready();
        };
        // last() needs a watch to exist, so nothing is pushed until these have started; on a
        // timeout the constructor returns early and ready() stays false.
        if (!waitFor([this] { return data->excluded.count() > 0 && data->favorites.count() > 0; }))
            return;
        data->excluded.last().push({});
        data->categories.last().push({});
        data->favorites.last().push({});
        if (!waitFor([this] { return data->allChannels.count() > 0; }))
            return;
        data->allChannels.last().push(test::rowsOf(benchChannels(channels)));
        test::settle();
        ui.settle();
    }
    bool ready() const { return data->allChannels.count() > 0; }
    void down(bool repeat)
    {
        // A held key is one down(false) followed by down(true) calls; no release is sent.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &press);
    }
};

} // namespace torvel::bench
