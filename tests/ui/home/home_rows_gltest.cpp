// The home rows in a real window over the sample page of hand-fed tiles. On
// a television: the arrows reach See all past the last tile, Enter opens a
// tile or runs See all, a hold runs the menu only on the row that has one,
// entering a lower row scrolls the page only when the row's bottom was
// hidden (animated, or at once under reduce motion), and a row re-entered
// focuses its remembered tile. With a mouse: "See all" and the page
// buttons (none below 720), paging in the row's own direction, with reduce
// motion a jump, the wheel that scrolls a row and at its end the page, and
// an offset that survives new data. The loading row stops shimmering when
// reduce motion is switched on; Retry runs once. Screenshots in English,
// French and Arabic.

#include "ui/focus/focus_collection.h"
#include "ui/focus/list_position_memory.h"
#include "ui/home/home_row.h"
#include "ui/home/home_row_rules.h"
#include "ui/kit/kit_items.h"
#include "ui/kit/ui_services.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/kit/skeleton_clocks.h"
#include "ui/support/key_walk.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::home_rows_test {
namespace {

using test::inLanguage;
using test::KeyScript;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiProbe;

struct RowLanguage {
    const char *code;
    bool mirrored;
    const char *seeAll;
    const char *previous;
    const char *next;
    const char *failed;
    const char *retry;
    const char *cw;
    const char *movies;
    const char *film;
};
const RowLanguage kRowLanguages[] = {
    {"en", false, "See all", "Previous page", "Next page", "Couldn't load this row", "Retry", "Continue watching",
     "Latest movies", "Film"},
    {"fr", false, "Tout voir", "Page précédente", "Page suivante", "Impossible de charger cette ligne", "Réessayer",
     "Reprendre la lecture", "Derniers films", "Film"},
    {"ar", true, "عرض الكل", "الصفحة السابقة", "الصفحة التالية", "تعذّر تحميل هذا الصف", "إعادة المحاولة",
     "متابعة المشاهدة", "أحدث الأفلام", "فيلم"},
};

QString plainText(QString text) { return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]"))); }

QString textAt(const UiProbe &probe, const char *key)
{
    const ProbedItem &item = must(probe, key);
    return item.text ? plainText(*item.text) : QString();
}

HomeRowState *stateOf(UiHarness &ui, const char *rowKey)
{
    QQuickItem *row = UiProbe(ui.window()).item(QString::fromLatin1(rowKey));
    return row ? qobject_cast<HomeRowState *>(row->property("rowState").value<QObject *>()) : nullptr;
}

QStringList logOf(QQuickItem *sample) { return sample->property("log").toStringList(); }

void clickAt(QQuickWindow *window, const ProbedItem &item, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window, button, {}, item.rect.center().toPoint());
}

// One notch of a wheel, each stamped later than the one before (a Flickable
// ignores a turn no later than the last one it saw).
void turnWheel(QQuickWindow *window, QPointF at)
{
    static quint64 stamp = 5'000;
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    stamp += 100;
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

QVariantMap sampleTexts(const RowLanguage &language)
{
    return {{QStringLiteral("cwTitle"), QString::fromUtf8(language.cw)},
            {QStringLiteral("moviesTitle"), QString::fromUtf8(language.movies)},
            {QStringLiteral("filmWord"), QString::fromUtf8(language.film)}};
}

QPointer<QQuickItem> mountRows(UiHarness &ui, const QVariantMap &properties)
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/home/RowSample.qml"), properties);
}

// A key, then the event loop until the row's list has scrolled and focused
// what the key asked for (as a user pressing at a human pace sees it).
void pressAndRest(UiHarness &ui, KeyScript &keys, const QString &key)
{
    keys.send(key);
    QQuickItem *list = UiProbe(ui.window()).item(QStringLiteral("home-cw-list"));
    auto *collection = list ? list->property("collection").value<FocusCollection *>() : nullptr;
    ASSERT_TRUE(collection);
    ASSERT_TRUE(test::waitUntil([&] { return !collection->scrolling() && collection->pendingIndex() < 0; }));
    ui.settle();
}

// The row's bottom relative to the page's viewport bottom (positive: hidden).
qreal bottomBelowView(const UiProbe &probe, const char *rowKey)
{
    return must(probe, rowKey).rect.bottom() - must(probe, "row-sample-page").rect.bottom();
}

TEST(HomeRows, TelevisionSeeAllMenuRevealAndRememberedTiles)
{
    QStringList shots;
    for (const RowLanguage &language : kRowLanguages) {
        SCOPED_TRACE(language.code);
        // The rows' positions are remembered for the process: each language starts at the first tiles.
        for (const char *key : {"home-cw", "home-movies", "home-series"})
            ListPositionMemory::instance().remember(QString::fromLatin1(key), 0);
        // The hold is timed by hand; the timers outlive the cells that the
        // harness's window deletes later.
        static test::ManualKeyTimers timers;
        UiHarness ui(inLanguage(language.code, {.formFactor = FormFactor::tv,
                                                .location = QStringLiteral("/about"),
                                                .overrides = {keyLayerTimersProvider().overrideWithValue(
                                                    std::make_shared<KeyTimerFactory>(timers.factory()))}}));
        KeyScript keys(ui.window());
        auto sample = mountRows(ui, sampleTexts(language));
        ASSERT_TRUE(sample);
        const QString towardsEnd = language.mirrored ? QStringLiteral("Left") : QStringLiteral("Right");
        const QString towardsStart = language.mirrored ? QStringLiteral("Right") : QStringLiteral("Left");
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(ui.window()).focusKey() == QStringLiteral("home-cw-cell-0");
        })) << "the row asked for the first focus has it: "
            << UiProbe(ui.window()).focusKey().toStdString();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(textAt(probe, "home-cw-title"), QString::fromUtf8(language.cw));
            EXPECT_FALSE(test::shown(probe, "home-cw-see-all")) << "no See all button on a television";
            EXPECT_FALSE(test::shown(probe, "home-cw-next"));
            const ProbedItem &first = must(probe, "home-cw-tile-0");
            const ProbedItem &second = must(probe, "home-cw-tile-1");
            EXPECT_EQ(first.rect.center().x() > second.rect.center().x(), language.mirrored)
                << "tiles start at the start side";
            EXPECT_NEAR(std::abs(second.rect.center().x() - first.rect.center().x()), 160 + 16, 0.5);
            EXPECT_TRUE(probe.item(QStringLiteral("home-cw-tile-0"))->property("showFocused").toBool())
                << "the tile draws the list's focus";
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("home-rows-tv-%1").arg(language.code));
        }

        // Past the last tile: See all, drawn focused.
        for (int i = 0; i < 12; ++i)
            pressAndRest(ui, keys, towardsEnd);
        {
            UiProbe probe(ui.window());
            ASSERT_EQ(probe.focusKey(), QStringLiteral("home-cw-see-all-cell"));
            EXPECT_EQ(textAt(probe, "home-cw-see-all-tile-label"), QString::fromUtf8(language.seeAll));
            EXPECT_TRUE(probe.item(QStringLiteral("home-cw-see-all-tile"))->property("showFocused").toBool());
            EXPECT_FALSE(probe.item(QStringLiteral("home-cw-see-all-tile"))->property("inRow").toBool())
                << "a tile 320 high lays its circle over the label";
            const QStringList clipped = test::clippedRing(probe.item(QStringLiteral("home-cw-see-all-tile")));
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("home-rows-tv-see-all-%1").arg(language.code));
        }
        keys.send(towardsEnd);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("home-cw-see-all-cell")) << "See all is the end";
        keys.send(QStringLiteral("Return"));
        keys.send(towardsStart + QStringLiteral(" Return"));
        EXPECT_EQ(logOf(sample), (QStringList{QStringLiteral("all-cw"), QStringLiteral("open-cw-11")}));

        // A hold runs the menu of a row that has one; never See all's.
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        ui.settle();
        EXPECT_EQ(logOf(sample).value(2), QStringLiteral("menu-cw-11"));
        keys.send(towardsEnd);
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        ui.settle();
        EXPECT_EQ(logOf(sample).size(), 3) << "a hold on See all runs nothing";
        keys.send(towardsStart);

        // Down into the lower row, whose bottom is hidden: the page scrolls
        // over 120 ms until it shows.
        auto *page = sample.data();
        EXPECT_DOUBLE_EQ(page->property("contentY").toReal(), 0);
        EXPECT_GT(bottomBelowView(UiProbe(ui.window()), "home-movies"), 0);
        HomeRowState *movies = stateOf(ui, "home-movies");
        ASSERT_TRUE(movies);
        keys.send(QStringLiteral("Down"));
        EXPECT_TRUE(movies->revealing()) << "animated without reduce motion";
        ASSERT_TRUE(test::waitUntil([&] { return !movies->revealing(); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("home-movies-cell-0"));
            EXPECT_GT(page->property("contentY").toReal(), 0);
            EXPECT_LE(bottomBelowView(probe, "home-movies"), 0.5) << "the row's bottom shows";
            EXPECT_GE(bottomBelowView(probe, "home-movies"), -12) << "and no more than that";
        }

        // A hold on a row without a menu does nothing, not even open.
        QTest::keyPress(ui.window(), Qt::Key_Return);
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Return);
        ui.settle();
        EXPECT_EQ(logOf(sample).size(), 3);

        // Leaving and re-entering: each row focuses its remembered tile.
        keys.send(towardsEnd + QLatin1Char(' ') + towardsEnd);
        keys.send(QStringLiteral("Up"));
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("home-cw-cell-11"));
        // With the lower row's bottom in view (and the room the focus ring keeps
        // around its list), entering it leaves the page alone.
        const qreal shown =
            page->property("contentY").toReal() + bottomBelowView(UiProbe(ui.window()), "home-movies") + 40;
        page->setProperty("contentY", shown);
        ui.settle();
        ASSERT_NEAR(bottomBelowView(UiProbe(ui.window()), "home-movies"), -40, 0.5);
        keys.send(QStringLiteral("Down"));
        EXPECT_FALSE(movies->revealing());
        EXPECT_DOUBLE_EQ(page->property("contentY").toReal(), shown);
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("home-movies-cell-2"));
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(logOf(sample).value(3), QStringLiteral("open-movies-2"));

        // With reduce motion the reveal is immediate.
        ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
        keys.send(QStringLiteral("Up"));
        page->setProperty("contentY", 0);
        ui.settle();
        ASSERT_GT(bottomBelowView(UiProbe(ui.window()), "home-movies"), 0);
        keys.send(QStringLiteral("Down"));
        EXPECT_FALSE(movies->revealing());
        EXPECT_LE(bottomBelowView(UiProbe(ui.window()), "home-movies"), 0.5);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("home-rows-tv-sheet"), 2).isEmpty());
}

// Twenty tiles over a row of as many, by keys alone, on a television and with
// a mouse, in both directions of writing: every tile from the first and
// back, the end of the row keeping the focus (never the row below).
TEST(HomeRows, EveryTileOfALongRowIsReachedByKeysAndBack)
{
    static test::ManualKeyTimers timers;
    for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
        for (const RowLanguage &language : {kRowLanguages[0], kRowLanguages[2]}) {
            const bool tv = form == FormFactor::tv;
            SCOPED_TRACE(std::string(language.code) + (tv ? " tv" : " desktop"));
            for (const char *key : {"home-cw", "home-movies", "home-series"})
                ListPositionMemory::instance().remember(QString::fromLatin1(key), 0);
            UiHarness ui(inLanguage(language.code, {.formFactor = form,
                                                    .location = QStringLiteral("/about"),
                                                    .overrides = {keyLayerTimersProvider().overrideWithValue(
                                                        std::make_shared<KeyTimerFactory>(timers.factory()))}}));
            ui.window()->resize(1280, 720);
            QVariantMap properties = sampleTexts(language);
            properties.insert(QStringLiteral("cwCount"), 20);
            properties.insert(QStringLiteral("movieCount"), 20);
            properties.insert(QStringLiteral("focusableTiles"), true);
            auto sample = mountRows(ui, properties);
            ASSERT_TRUE(sample);
            ui.settle();
            KeyScript keys(ui.window());
            static const QRegularExpression cellKey(
                QStringLiteral("^home-cw-(?:tile-([0-9]+)|cell-([0-9]+)|(see-all-cell))$"));
            auto focusedIndex = [&] {
                const auto m = cellKey.match(UiProbe(ui.window()).focusKey());
                if (!m.hasMatch())
                    return -1;
                return m.capturedLength(3) > 0 ? 20 : (m.captured(1) + m.captured(2)).toInt();
            };
            // The television's row takes the first focus; elsewhere Down
            // from the header reaches the row, and the backward arrow its
            // first tile.
            const QString backward = language.mirrored ? QStringLiteral("Right") : QStringLiteral("Left");
            for (int i = 0; i < 30 && focusedIndex() != 0; ++i) {
                keys.send(focusedIndex() < 0 ? QStringLiteral("Down") : backward);
                ui.settle();
            }
            ASSERT_EQ(focusedIndex(), 0) << UiProbe(ui.window()).focusKey().toStdString();
            auto settle = [&] {
                QQuickItem *list = UiProbe(ui.window()).item(QStringLiteral("home-cw-list"));
                auto *collection = list ? list->property("collection").value<FocusCollection *>() : nullptr;
                if (collection) {
                    EXPECT_TRUE(
                        test::waitUntil([&] { return !collection->scrolling() && collection->pendingIndex() < 0; }));
                }
                ui.settle();
            };
            // On a television See all follows the last tile.
            const QStringList failures =
                test::walkEveryItem(keys, {.count = tv ? 21 : 20,
                                           .rightToLeft = language.mirrored,
                                           .focusedIndex = focusedIndex,
                                           .settle = settle,
                                           .focusName = [&] { return UiProbe(ui.window()).focusKey(); }});
            EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
        }
    }
}

TEST(HomeRows, PointerLayoutSeeAllPagingWheelAndKeptOffset)
{
    QStringList shots;
    for (const RowLanguage &language : kRowLanguages) {
        SCOPED_TRACE(language.code);
        for (const int width : {719, 1280}) {
            SCOPED_TRACE(width);
            UiHarness ui(inLanguage(language.code));
            ui.window()->resize(width, 720);
            ui.settle();
            auto sample = mountRows(ui, sampleTexts(language));
            ASSERT_TRUE(sample);
            ui.settle();
            HomeRowState *cw = stateOf(ui, "home-cw");
            ASSERT_TRUE(cw);
            UiProbe probe(ui.window());
            const ProbedItem &row = must(probe, "home-cw");
            const ProbedItem &seeAll = must(probe, "home-cw-see-all");
            EXPECT_TRUE(seeAll.visible) << "See all stays at every width";
            EXPECT_LE(seeAll.rect.width(), std::min(0.45 * row.rect.width(), 240.0) + 0.5);
            EXPECT_EQ(textAt(probe, "home-cw-see-all-label"), QString::fromUtf8(language.seeAll));
            EXPECT_EQ(probe.item(QStringLiteral("home-cw-see-all-icon"))->property("mirrored").toBool(),
                      language.mirrored)
                << "the arrow points to the end";
            EXPECT_EQ(textAt(probe, "home-cw-title"), QString::fromUtf8(language.cw));
            const ProbedItem &title = must(probe, "home-cw-title");
            EXPECT_EQ(seeAll.rect.center().x() < title.rect.center().x(), language.mirrored)
                << "See all at the end side";
            // Tiles start 24 in from the start side.
            const ProbedItem &first = must(probe, "home-cw-tile-0");
            const qreal startGap =
                language.mirrored ? row.rect.right() - first.rect.right() : first.rect.left() - row.rect.left();
            EXPECT_NEAR(startGap, 24, 0.5);
            EXPECT_FALSE(probe.item(QStringLiteral("home-cw-tile-0"))->property("showFocused").toBool());
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            const bool wide = row.rect.width() >= kHomePageButtonsMinWidth;
            // The lower row's three tiles fit: both its page buttons are off.
            for (const char *key : {"home-series-previous", "home-series-next"})
                EXPECT_FALSE(probe.item(QString::fromLatin1(key))->isEnabled()) << key;
            EXPECT_EQ(test::shown(probe, "home-cw-previous"), wide);
            EXPECT_EQ(test::shown(probe, "home-cw-next"), wide);
            shots << test::saveScreenshot(ui.window(), QStringLiteral("home-rows-%1-%2").arg(width).arg(language.code));

            // "See all" runs See all; a poster tile of this layout runs nothing.
            clickAt(ui.window(), seeAll);
            clickAt(ui.window(), first);
            ui.settle();
            EXPECT_EQ(logOf(sample), QStringList{QStringLiteral("all-cw")});

            if (wide) {
                const ProbedItem &previous = must(probe, "home-cw-previous");
                const ProbedItem &next = must(probe, "home-cw-next");
                EXPECT_EQ(previous.rect.center().x() < next.rect.center().x(), !language.mirrored)
                    << "Previous towards the start";
                EXPECT_FALSE(probe.item(QStringLiteral("home-cw-previous"))->isEnabled()) << "at the start";
                EXPECT_TRUE(probe.item(QStringLiteral("home-cw-next"))->isEnabled());
                const int step = homePageStep(cw->rowWidth(), cw->itemExtent());
                // Animated: it moves, then lands on the page's first tile.
                clickAt(ui.window(), next);
                EXPECT_TRUE(cw->scrolling());
                ASSERT_TRUE(test::waitUntil([&] { return !cw->scrolling(); }));
                ui.settle();
                EXPECT_NEAR(cw->offset(), std::min(step * cw->itemExtent(), cw->maximumOffset()), 0.5);
                // Every tile moved by the offset towards the end (left, right in Arabic).
                {
                    UiProbe moved(ui.window());
                    const ProbedItem *tile6 = moved.find(QStringLiteral("home-cw-tile-6"));
                    ASSERT_TRUE(tile6);
                    const qreal shift = language.mirrored ? cw->offset() : -cw->offset();
                    EXPECT_NEAR(tile6->rect.center().x(),
                                first.rect.center().x() + 6 * cw->itemExtent() * (language.mirrored ? -1 : 1) + shift,
                                0.5);
                }
                EXPECT_TRUE(UiProbe(ui.window()).item(QStringLiteral("home-cw-previous"))->isEnabled());
                // With reduce motion, a jump; up to the end, and Next stops there.
                ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
                ui.settle();
                clickAt(ui.window(), next);
                EXPECT_FALSE(cw->scrolling());
                EXPECT_NEAR(cw->offset(), std::min(2 * step * cw->itemExtent(), cw->maximumOffset()), 0.5);
                for (int i = 0; i < 3; ++i) {
                    clickAt(ui.window(), next);
                    ui.settle();
                }
                EXPECT_NEAR(cw->offset(), cw->maximumOffset(), 0.5);
                EXPECT_FALSE(UiProbe(ui.window()).item(QStringLiteral("home-cw-next"))->isEnabled());
                shots << test::saveScreenshot(ui.window(),
                                              QStringLiteral("home-rows-%1-end-%2").arg(width).arg(language.code));
                clickAt(ui.window(), previous);
                ui.settle();
                const qreal kept = cw->offset();
                EXPECT_LT(kept, cw->maximumOffset());

                // New data keeps the offset: new titles, more tiles, fewer.
                sample->setProperty("suffix", QStringLiteral("+"));
                ui.settle();
                EXPECT_NEAR(cw->offset(), kept, 0.5);
                sample->setProperty("cwCount", 16);
                ui.settle();
                EXPECT_NEAR(cw->offset(), kept, 0.5) << "a new model starts where the old one was";
                EXPECT_EQ(
                    textAt(UiProbe(ui.window()), QStringLiteral("home-cw-tile-%1").arg(step).toLatin1() + "-title"),
                    QStringLiteral("%1 %2+").arg(QString::fromUtf8(language.film)).arg(step + 1));
                sample->setProperty("cwCount", 8);
                ui.settle();
                EXPECT_NEAR(cw->offset(), std::min(kept, cw->maximumOffset()), 0.5) << "clamped to the new end";
                EXPECT_GE(cw->offset(), 0);
            }

            // The wheel moves the row under it, and at its end the page.
            HomeRowState *movies = stateOf(ui, "home-movies");
            ASSERT_TRUE(movies);
            QQuickItem *moviesView = UiProbe(ui.window()).item(QStringLiteral("home-movies-view"));
            ASSERT_TRUE(moviesView);
            const QPointF overMovies = must(UiProbe(ui.window()), "home-movies-view").rect.center();
            turnWheel(ui.window(), overMovies);
            ui.settle();
            EXPECT_NEAR(movies->offset(), 120, 0.5);
            EXPECT_DOUBLE_EQ(sample->property("contentY").toReal(), 0);
            QMetaObject::invokeMethod(moviesView, "positionViewAtEnd");
            ui.settle();
            const qreal moviesEnd = movies->maximumOffset();
            // The turns that reach the end margin stay with the row; then the page scrolls.
            for (int turn = 0; turn < 6 && sample->property("contentY").toReal() == 0; ++turn) {
                turnWheel(ui.window(), overMovies);
                ui.settle();
            }
            EXPECT_TRUE(
                test::waitUntil([&] { return sample->property("contentY").toReal() > 0; }, std::chrono::seconds(20)))
                << "at the row's end the page scrolls";
            EXPECT_NEAR(movies->offset(), moviesEnd, 0.5);
            EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("home-rows-pointer-sheet"), 4).isEmpty());
}

TEST(HomeRows, LoadingRowsStopShimmeringUnderReduceMotionAndRetryRunsOnce)
{
    QStringList shots;
    for (const RowLanguage &language : kRowLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        auto sample = mountRows(ui, sampleTexts(language));
        ASSERT_TRUE(sample);
        QQuickItem *loading = UiProbe(ui.window()).item(QStringLiteral("home-loading"));
        ASSERT_TRUE(loading);
        // Scrolled to the loading and error rows.
        sample->setProperty("contentY", loading->y());
        ui.settle();
        {
            UiProbe probe(ui.window());
            auto *scope = qobject_cast<SkeletonClock *>(loading);
            ASSERT_TRUE(scope);
            EXPECT_TRUE(scope->ownsAnimation()) << "one shimmer for the whole row";
            EXPECT_TRUE(scope->animated());
            for (SkeletonClock *inner : test::skeletonClocksUnder(loading))
                EXPECT_FALSE(inner->ownsAnimation());
            EXPECT_TRUE(test::shown(probe, "home-loading-tile-5"));
            EXPECT_FALSE(probe.find(QStringLiteral("home-loading-tile-6")));
            const ProbedItem &tile = must(probe, "home-loading-tile-0");
            EXPECT_NEAR(tile.rect.width(), 160, 0.5);
            EXPECT_NEAR(tile.rect.height(), 320, 0.5);
            EXPECT_EQ(textAt(probe, "home-error-title"), QStringLiteral("More movies"));
            EXPECT_EQ(textAt(probe, "home-error-message"), QString::fromUtf8(language.failed));
            EXPECT_EQ(textAt(probe, "home-error-retry-label"), QString::fromUtf8(language.retry));
            const ProbedItem &card = must(probe, "home-error-card");
            const ProbedItem &icon = must(probe, "home-error-icon");
            const ProbedItem &retry = must(probe, "home-error-retry");
            EXPECT_EQ(icon.rect.center().x() > retry.rect.center().x(), language.mirrored)
                << "the icon at the start, Retry at the end";
            EXPECT_TRUE(card.rect.contains(retry.rect));
            EXPECT_EQ(card.mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("home-rows-states-%1").arg(language.code));
            clickAt(ui.window(), retry);
        }
        ui.settle();
        EXPECT_EQ(sample->property("retries").toInt(), 1) << "Retry runs its action once";

        // Reduce motion switched on while shown: every placeholder stills.
        ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
        ui.settle();
        EXPECT_FALSE(qobject_cast<SkeletonClock *>(loading)->animated());
        for (SkeletonClock *clock : test::skeletonClocksUnder(loading))
            EXPECT_FALSE(clock->animated());
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("home-rows-states-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel::home_rows_test
