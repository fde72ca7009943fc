// The licences page in a real window at 1280: the time from Select on the
// Qt entry to its first paragraph on screen (the text read from the
// resources on the pool, split, listed and drawn), and the time between
// frames while Down walks Qt's whole text, paragraph by paragraph (held:
// auto-repeats; TORVEL_BENCH_SCALE divides the walk). Run under Xvfb with
// QT_QPA_PLATFORM=xcb.

#include "bench_scale.h"
#include "ui_list_support.h"

#include "ui/focus/focus_collection.h"

#include "support/ui_probe.h"

#include <QQuickItem>

namespace torvel {
namespace {

struct LicensesWindow {
    test::UiHarness ui{{.location = QStringLiteral("/home")}};
    QQuickItem *entries = nullptr;
    QQuickItem *text = nullptr;

    LicensesWindow()
    {
        ui.window()->resize(1280, 720);
        ui.router().pushLocation(QStringLiteral("/about/licenses"));
        test::waitUntil([&] { return test::UiProbe(ui.window()).item(QStringLiteral("licenses-entry-0")) != nullptr; });
        const test::UiProbe probe(ui.window());
        entries = probe.item(QStringLiteral("licenses-list"));
        text = probe.item(QStringLiteral("licenses-text"));
        ui.settle();
    }
    FocusCollection *collectionOf(QQuickItem *list) const
    {
        return list ? list->property("collection").value<FocusCollection *>() : nullptr;
    }
    bool textShown() const
    {
        FocusCollection *c = collectionOf(text);
        return text && text->isVisible() && c && c->builtCount() > 0;
    }
    void press(int key, bool repeat = false)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(ui.window(), &up);
    }
    // Qt's row focused, Select pressed, until its first paragraph is drawn.
    void openQt()
    {
        entries->forceActiveFocus();
        collectionOf(entries)->focusListItem(0);
        ui.settle();
        press(Qt::Key_Return);
        test::waitUntil([&] { return textShown(); });
        bench::waitForNextFrame(ui.window());
    }
};

void BM_SelectToQtsFirstParagraph(benchmark::State &state)
{
    LicensesWindow w;
    if (!w.entries || !w.text) {
        state.SkipWithError("the licences page was not shown");
        return;
    }
    std::vector<double> ms;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        w.openQt();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    bench::percentiles(state, ms, "select_to_paragraph");
}
BENCHMARK(BM_SelectToQtsFirstParagraph)
    ->Iterations(torvel::bench::iterations(20))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ScrollThroughQtsText(benchmark::State &state)
{
    LicensesWindow w;
    if (!w.entries || !w.text) {
        state.SkipWithError("the licences page was not shown");
        return;
    }
    w.openQt();
    FocusCollection *text = w.collectionOf(w.text);
    w.text->forceActiveFocus();
    text->focusListItem(0);
    w.ui.settle();
    const int paragraphs = text->itemCount();
    // Down to the last paragraph; TORVEL_BENCH_SCALE divides the presses.
    const int presses = int(bench::scaled(paragraphs - 1));
    bench::FrameGaps gaps(w.ui.window());
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            w.press(Qt::Key_Down, true);
            bench::waitForNextFrame(w.ui.window());
        }
    }
    gaps.stop();
    gaps.report(state);
    state.counters["paragraphs"] = paragraphs;
    state.counters["focused_last"] =
        test::UiProbe(w.ui.window()).focusKey() == QStringLiteral("licenses-paragraph-%1").arg(paragraphs - 1);
}
BENCHMARK(BM_ScrollThroughQtsText)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace torvel
