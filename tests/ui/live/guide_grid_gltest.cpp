// The guide grid in a real window over the harness's database with a seeded
// guide: the forward arrow (Right, Left in Arabic) walks the cells and pages
// at the window's end, a cell stands after the previous one from the start
// edge (right of the next in Arabic), the channel column sits at the start
// side, a tap focuses the grid's cell and activates it, a 500 ms hold or a
// right-click holds it, a channel card opens its programmes, Up on the first
// row leaves the grid, and the backward arrow walks every programme of a row
// in order across the window's edges. Screenshots
// wide and at 599 in English, French and Arabic.

#include "ui/live/guide_grid_model.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/l10n/l10n.h"
#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/focus/key_machines.h"
#include "ui/kit/ui_services.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::guide_grid_test {
namespace {

using namespace std::chrono_literals;
using test::inLanguage;
using test::KeyScript;
using test::must;
using test::UiHarness;
using test::UiProbe;

const QTimeZone kParis("Europe/Paris");

UtcTime parisAt(int h, int mi)
{
    return utcFromMicros(QDateTime(QDate(2026, 3, 20), QTime(h, mi), kParis).toMSecsSinceEpoch() * 1000);
}

constexpr int kGuideRows = 30;
constexpr qint64 kPlaylist = 77;

struct GridLanguage {
    const char *code;
    bool mirrored;
    const char *noInformation;
    const char *earlier;
};
const GridLanguage kGridLanguages[] = {
    {"en", false, "No information", "Earlier"},
    {"fr", false, "Aucune information", "Plus tôt"},
    {"ar", true, "لا توجد معلومات", "أبكر"},
};

const char *const kTitles[] = {"Evening News", "Le Journal",          "عالم الرياضة", "Cooking Live",
                               "Grand Prix",   "Documentaire nature", "فيلم السهرة",  "Kids Club"};

// The grid's playlist and its guide source 77.
void seedPlaylistAndSource(CatalogDatabase &db)
{
    using test::runTask;
    runTask(
        db.execute(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (?, 'grid', 'm3u_url')"), {kPlaylist}));
    runTask(db.execute(QStringLiteral("INSERT INTO epg_sources (id, url, cur_gen, max_gen) "
                                      "VALUES (77, 'http://127.0.0.1:9/guide.xml', 1, 1)")));
}

// Even rows air a short past programme at 14:00 (replayable where the
// channel keeps four rows in one a catch-up archive); odd rows one on air
// from 13:30; row 5 has no guide, row 7's programme on air has a blank title.
void seedGuide(CatalogDatabase &db)
{
    using test::runTask;
    seedPlaylistAndSource(db);
    const int lengths[] = {60, 90, 30, 45};
    for (int c = 0; c < kGuideRows; ++c) {
        const QString xml = QStringLiteral("grid%1").arg(c);
        runTask(db.execute(QStringLiteral("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) "
                                          "VALUES (?, ?, 77, ?, 1)"),
                           {kPlaylist, QStringLiteral("x:%1").arg(c + 1), xml}));
        if (c == 5)
            continue;
        QList<std::tuple<UtcTime, UtcTime, QString>> shows;
        UtcTime at = parisAt(9, 0);
        if (c % 2 == 0) {
            shows.append({at, parisAt(14, 0), QStringLiteral("Morning")});
            shows.append({parisAt(14, 0), parisAt(14, 30), QStringLiteral("Headlines")});
            at = parisAt(14, 30);
        } else {
            shows.append({at, parisAt(13, 30), QStringLiteral("Morning")});
            shows.append(
                {parisAt(13, 30), parisAt(15, 0), c == 7 ? QStringLiteral("  ") : QString::fromUtf8(kTitles[c % 8])});
            at = parisAt(15, 0);
        }
        for (int k = 0; at < parisAt(23, 59); ++k) {
            const UtcTime stop = at + std::chrono::minutes(lengths[(k + c) % 4]);
            shows.append({at, stop, QString::fromUtf8(kTitles[(k + c) % 8])});
            at = stop;
        }
        for (const auto &[start, stop, title] : shows)
            runTask(db.execute(QStringLiteral("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, "
                                              "stop_utc, title) VALUES (77, ?, 1, ?, ?, ?)"),
                               {xml, microsSinceEpoch(start), microsSinceEpoch(stop), title}));
    }
}

QList<Channel> gridChannels()
{
    QList<Channel> out;
    for (int c = 0; c < kGuideRows; ++c) {
        const bool catchup = c % 4 == 0;
        out.append(Channel({.playlistId = kPlaylist,
                            .key = parseItemKey(QStringLiteral("x:%1").arg(c + 1)),
                            .number = c == 3 ? 1001 : c + 1,
                            .name = QStringLiteral("Harbor %1").arg(c + 1),
                            .url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(c + 1),
                            .catchupMode = catchup ? CatchupMode::xc : CatchupMode::none,
                            .catchupDays = catchup ? 7 : 0}));
    }
    return out;
}

QString plain(QString text) { return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]"))); }

QPointF centreOf(UiProbe &probe, const QString &key)
{
    return probe.find(key) ? probe.find(key)->rect.center() : QPointF();
}

// The sample page over `model`, its first rows read and the grid focused;
// null when any of that did not happen.
QPointer<QQuickItem> mountFocusedGrid(UiHarness &ui, GuideGridModel &model)
{
    QPointer<QQuickItem> sample =
        test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/live/GuideGridSample.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}});
    if (!sample || !test::waitUntil([&] { return model.isCached(QStringLiteral("x:1")); }))
        return nullptr;
    QQuickItem *gridItem = UiProbe(ui.window()).item(QStringLiteral("guide-grid"));
    if (!gridItem)
        return nullptr;
    gridItem->forceActiveFocus();
    ui.settle();
    return sample;
}

TEST(GuideGrid, KeysTapsHoldsAndTheTimeAxisInEveryLanguage)
{
    QStringList shots;
    for (const GridLanguage &language : kGridLanguages) {
        SCOPED_TRACE(language.code);
        test::ManualKeyTimers timers;
        UiHarness ui(inLanguage(language.code, {.overrides = {keyLayerTimersProvider().overrideWithValue(
                                                    std::make_shared<KeyTimerFactory>(timers.factory()))}}));
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        seedGuide(*db);
        int activated = 0;
        int held = 0;
        QString lastTitle;
        std::optional<UtcTime> openedAt;
        GuideGridModel model(
            {.reader = ui.container().read(guideGridReaderProvider()),
             .now = [] { return parisAt(14, 47); },
             .afterFrame = [&ui](std::function<void()> call) { afterWindowFrame(ui.window(), std::move(call)); },
             .zone = kParis},
            {.activate =
                 [&](const Channel &, const GuideCell &cell) {
                     ++activated;
                     lastTitle = cell.programme ? (*cell.programme)->title : QString();
                 },
             .hold = [&](const Channel &, UtcTime) { ++held; },
             .openChannel = [&](const Channel &, UtcTime at) { openedAt = at; }});
        model.setChannels(kPlaylist, gridChannels());
        KeyScript keys(ui.window());
        auto sample = mountFocusedGrid(ui, model);
        ASSERT_TRUE(sample);
        const GuideWindow first = *model.window();
        EXPECT_EQ(first.start, parisAt(14, 0));
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("guide-grid"));
            // On air at 14:47, focused; the programme's own times.
            EXPECT_TRUE(probe.item(QStringLiteral("guide-cell-0-1-surface"))->property("showFocused").toBool());
            EXPECT_EQ(must(probe, "guide-cell-1-0-times").text, QStringLiteral("\u206613:30–15:00\u2069"));
            EXPECT_EQ(plain(*must(probe, "guide-cell-5-0-title").text), QString::fromUtf8(language.noInformation));
            EXPECT_EQ(plain(*must(probe, "guide-cell-7-0-title").text), QString::fromUtf8(language.noInformation))
                << "a blank title";
            EXPECT_TRUE(test::shown(probe, "guide-cell-0-0-replay")) << "past, with catch-up";
            EXPECT_FALSE(test::shown(probe, "guide-cell-2-0-replay"));
            EXPECT_NEAR(probe.item(QStringLiteral("guide-cell-2-0"))->opacity(), 0.72, 1e-6) << "past, no catch-up";
            EXPECT_TRUE(test::shown(probe, "guide-cell-1-0-live"));
            EXPECT_TRUE(test::shown(probe, "guide-cell-1-0-progress"));
            EXPECT_EQ(must(probe, "guide-ruler-label-0").text, QStringLiteral("\u206614:00\u2069"));
            EXPECT_EQ(probe.item(QStringLiteral("guide-earlier"))->property("label").toString(),
                      QString::fromUtf8(language.earlier));
            EXPECT_TRUE(test::shown(probe, "guide-now-dot"));
            // The time axis from the start edge: in Arabic a cell stands right
            // of the next, the channel column right of the timeline, the
            // ruler's first label right of the second.
            const QRectF a = must(probe, "guide-cell-0-1").rect;
            const QRectF b = must(probe, "guide-cell-0-2").rect;
            EXPECT_EQ(a.center().x() > b.center().x(), language.mirrored);
            const QRectF card = must(probe, "guide-channel-0").rect;
            const QRectF timeline = must(probe, "guide-timeline-0").rect;
            EXPECT_EQ(card.center().x() > timeline.center().x(), language.mirrored);
            EXPECT_NEAR(must(probe, "guide-ruler-buttons").rect.center().x(), card.center().x(), 3)
                << "Earlier and Later over the channel column";
            const QRectF tick0 = must(probe, "guide-ruler-tick-0").rect;
            const QRectF tick1 = must(probe, "guide-ruler-tick-1").rect;
            EXPECT_EQ(tick0.x() > tick1.x(), language.mirrored);
            // The first cell begins at the timeline's start edge.
            const QRectF cell0 = must(probe, "guide-cell-0-0").rect;
            EXPECT_NEAR(language.mirrored ? timeline.right() - cell0.right() : cell0.left() - timeline.left(), 0, 1);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("guide-grid-wide-%1").arg(language.code));
        {
            // A cell's opaque inside is drawn in the colour its rim shows (the
            // live tint over the card colour on air), and never under a
            // faded cell, where it would show through.
            UiProbe probe(ui.window());
            const QImage frame = ui.window()->grabWindow();
            for (const char *name : {"guide-cell-1-0", "guide-cell-0-2", "guide-cell-5-0"}) {
                SCOPED_TRACE(name);
                EXPECT_TRUE(test::shown(probe, (std::string(name) + "-core").c_str()));
                const QRectF cell = must(probe, name).rect;
                const int y = int(cell.center().y());
                const QColor rim = frame.pixelColor(int(cell.left()) + 2, y);
                const QColor core = frame.pixelColor(int(cell.left()) + 6, y);
                EXPECT_LE(std::abs(rim.red() - core.red()) + std::abs(rim.green() - core.green()) +
                              std::abs(rim.blue() - core.blue()),
                          3)
                    << rim.name().toStdString() << " " << core.name().toStdString();
            }
            EXPECT_FALSE(test::shown(probe, "guide-cell-2-0-core")) << "past, no catch-up: 72 %";
        }

        // The forward arrow walks the row's cells, then pages.
        const QString forward = language.mirrored ? QStringLiteral("Left") : QStringLiteral("Right");
        const int cells = int(model.cellsForRow(0, first).size());
        for (int i = model.focus()->index; i < cells - 1; ++i) {
            keys.send(forward);
            EXPECT_EQ(model.window(), first);
        }
        EXPECT_EQ(model.focus()->index, cells - 1);
        keys.send(forward);
        EXPECT_EQ(model.window()->start, first.end) << "paged one span later";
        EXPECT_EQ(model.focus()->index, 0);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("guide-grid")) << "the key stays in the grid";
        keys.send(language.mirrored ? QStringLiteral("Right") : QStringLiteral("Left"));
        EXPECT_EQ(model.window(), first) << "and back";
        ASSERT_TRUE(test::waitUntil([&] { return model.isCached(QStringLiteral("x:1")); }));
        ui.settle();

        // A tap focuses the cell, then activates it; a hold and a right-click hold.
        {
            UiProbe probe(ui.window());
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                              centreOf(probe, QStringLiteral("guide-cell-3-1")).toPoint());
        }
        ui.settle();
        EXPECT_EQ(model.focus()->row, 3);
        EXPECT_EQ(model.focus()->index, 1);
        EXPECT_EQ(activated, 1);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("guide-grid"));
        EXPECT_TRUE(
            UiProbe(ui.window()).item(QStringLiteral("guide-cell-3-1-surface"))->property("showFocused").toBool());
        QTest::keyPress(ui.window(), Qt::Key_Select);
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Select);
        ui.settle();
        EXPECT_EQ(held, 1);
        EXPECT_EQ(activated, 1) << "a hold does not activate";
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(activated, 2);
        {
            UiProbe probe(ui.window());
            QTest::mouseClick(ui.window(), Qt::RightButton, Qt::NoModifier,
                              centreOf(probe, QStringLiteral("guide-cell-2-0")).toPoint());
        }
        ui.settle();
        EXPECT_EQ(held, 2);
        EXPECT_EQ(model.focus()->row, 2);

        // A tap on a channel card opens its programmes at the window's middle.
        {
            UiProbe probe(ui.window());
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                              centreOf(probe, QStringLiteral("guide-channel-1")).toPoint());
        }
        ui.settle();
        ASSERT_TRUE(openedAt.has_value());
        EXPECT_EQ(*openedAt, first.start + first.length() / 2);

        // Up on the first row leaves the grid for the control above it.
        keys.send(QStringLiteral("Up Up"));
        EXPECT_EQ(model.focus()->row, 0);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("guide-grid"));
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("guide-sample-above"));

        // Narrow: the 96 column, 3 per minute.
        sample->setProperty("gridWidth", 599);
        sample->setProperty("narrow", true);
        ui.settle();
        ASSERT_TRUE(test::waitUntil([&] { return model.isCached(QStringLiteral("x:1")); }));
        ui.settle();
        EXPECT_EQ(model.columnWidth(), 96);
        EXPECT_EQ(*model.span(), std::chrono::minutes(30 * int((599 - 96) / 3 / 30)));
        shots << test::saveScreenshot(ui.window(), QStringLiteral("guide-grid-599-%1").arg(language.code));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("guide-grid-sheet"), 2).isEmpty());
}

// Channel "x:1" airs a 25-minute programme from every 00:00 + 25 k; the
// other channels have no guide.
void seedShortShows(CatalogDatabase &db)
{
    using test::runTask;
    seedPlaylistAndSource(db);
    runTask(db.execute(QStringLiteral("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) "
                                      "VALUES (?, 'x:1', 77, 'short', 1)"),
                       {kPlaylist}));
    for (UtcTime at = parisAt(0, 0); at < parisAt(23, 30); at += 25min)
        runTask(db.execute(QStringLiteral("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, "
                                          "title) VALUES (77, 'short', 1, ?, ?, 'Short')"),
                           {microsSinceEpoch(at), microsSinceEpoch(at + 25min)}));
}

TEST(GuideGrid, TheBackwardArrowWalksEveryProgrammeInOrderAcrossTheWindowsEdge)
{
    for (const GridLanguage &language : {kGridLanguages[0], kGridLanguages[2]}) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        seedShortShows(*db);
        GuideGridModel model(
            {.reader = ui.container().read(guideGridReaderProvider()),
             .now = [] { return parisAt(14, 47); },
             .afterFrame = [&ui](std::function<void()> call) { afterWindowFrame(ui.window(), std::move(call)); },
             .zone = kParis},
            {});
        model.setChannels(kPlaylist, gridChannels());
        KeyScript keys(ui.window());
        auto sample = mountFocusedGrid(ui, model);
        ASSERT_TRUE(sample);
        const GuideWindow first = *model.window();
        auto focusedStart = [&]() -> std::optional<UtcTime> {
            const QList<GuideCell> cells = model.cellsForRow(0, *model.window());
            const int index = model.focus()->index;
            if (index < 0 || index >= cells.size() || !cells[index].programme)
                return std::nullopt;
            return (*cells[index].programme)->startUtc;
        };
        // On air at 14:47: the programme from 14:35. Back to the one from
        // 10:00, across at least one edge of the window: every programme in
        // turn (a programme cut by the window's edge is focused on each
        // side of it).
        ASSERT_EQ(focusedStart(), parisAt(14, 35));
        const QString backward = language.mirrored ? QStringLiteral("Right") : QStringLiteral("Left");
        QList<UtcTime> visited{parisAt(14, 35)};
        for (int step = 0; step < 40 && visited.back() > parisAt(10, 0); ++step) {
            keys.send(backward);
            ASSERT_TRUE(test::waitUntil([&] { return model.isCached(QStringLiteral("x:1")); }));
            ui.settle();
            const std::optional<UtcTime> start = focusedStart();
            ASSERT_TRUE(start.has_value()) << "step " << step;
            if (*start != visited.back())
                visited.append(*start);
        }
        EXPECT_LT(model.window()->start, first.start) << "the walk crossed the window's edge";
        QList<UtcTime> expected;
        for (UtcTime at = parisAt(14, 35); at >= parisAt(10, 0); at -= 25min)
            expected.append(at);
        EXPECT_EQ(visited, expected);
    }
}

} // namespace
} // namespace torvel::guide_grid_test
