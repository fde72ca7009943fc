// The shared controls in a real window: the kit gallery in the three
// languages and on television, keys sent in, the item tree read back
// (focus, texts, geometry, mirroring), the skeleton clocks and the lints.

#include "ui/kit/kit_items.h"

#include "frame/l10n/l10n.h"
#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/kit/skeleton_clocks.h"
#include "ui/kit/theme_rules.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace torvel {
namespace {

using test::KeyScript;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiProbe;

// The gallery laid into the top page, so that the key layer moves the focus
// through it and it inherits the root's mirroring.
QPointer<QQuickItem> showGallery(UiHarness &ui)
{
    // The path is joined from literals at compile time, so TORVEL_TESTS_DIR must itself be a
    // string literal. The returned pointer turns null if the gallery is destroyed, so a test can
    // check it before use.
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/KitGallery.qml"));
}

// The quotes belong to the value: en is stored with quotes around it, while a flag such as
// reduceMotion is written bare, as true.
QString settingFor(const char *language) { return QStringLiteral("\"%1\"").arg(QLatin1String(language)); }

TEST(KitGallery, EveryControlInTheThreeLanguagesAndOnTelevision)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        bool mirrored;
        const char *retry;
        const char *errorTitle;
    };
    // Arabic is the one mirrored case. The television runs in English, so it can be compared with
    // the English desktop case, where the hints differ.
    const Case cases[] = {
        {"en", FormFactor::desktop, false, "Retry", "Something went wrong"},
        {"fr", FormFactor::desktop, false, "Réessayer", "Une erreur s’est produite"},
        {"ar", FormFactor::desktop, true, "إعادة المحاولة", "حدث خطأ ما"},
        {"en", FormFactor::tv, false, "Retry", "Something went wrong"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        const bool tv = c.formFactor == FormFactor::tv;
        SCOPED_TRACE(testing::Message() << c.language << (tv ? " tv" : ""));
        // Each case starts its own application window, so the focus, the counters of the gallery
        // and the warnings begin afresh.
        UiHarness ui({.formFactor = c.formFactor, .settings = {{QStringLiteral("locale"), settingFor(c.language)}}});
        auto gallery = showGallery(ui);
        ASSERT_TRUE(gallery);

        // Controls page.
        {
            // The probe is kept to this block. Later steps build a new one after keys or a page
            // change, so their checks read the state as it is then.
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("gallery-primary")) << "a disabled button never autofocuses";
            EXPECT_FALSE(must(probe, "gallery-primary-off").activeFocus);
            // A disabled control is drawn at 0.38 of its opacity and an enabled one at full. The
            // error action on the states page follows the same rule.
            EXPECT_NEAR(probe.item(QStringLiteral("gallery-primary-off"))->opacity(), 0.38, 1e-6);
            EXPECT_NEAR(probe.item(QStringLiteral("gallery-primary"))->opacity(), 1.0, 1e-6);
            EXPECT_EQ(must(probe, "gallery-primary").mirrored, c.mirrored);

            // The strip fills from the start edge.
            const ProbedItem &strip = must(probe, "gallery-progress");
            const ProbedItem &fill = must(probe, "gallery-progress-fill");
            EXPECT_NEAR(fill.rect.width(), 120, 0.5);
            // Mirroring moves the start edge to the right, so the fill has to touch the strip's
            // right side in Arabic and its left side elsewhere. The half pixel allows for
            // rounding.
            if (c.mirrored)
                EXPECT_NEAR(fill.rect.right(), strip.rect.right(), 0.5);
            else
                EXPECT_NEAR(fill.rect.left(), strip.rect.left(), 0.5);
            EXPECT_NEAR(must(probe, "gallery-progress-full-fill").rect.width(), 300, 0.5);
            EXPECT_FALSE(must(probe, "gallery-progress-none").visible);
            const QImage frame = ui.window()->grabWindow();
            // The pixel is taken 3 inside the start edge of the fill, at half its height, so that
            // it shows the fill and not the border beside it.
            const QPointF startPixel(c.mirrored ? fill.rect.right() - 3 : fill.rect.left() + 3, fill.rect.center().y());
            EXPECT_LE(test::colorDistance(test::pixelAt(frame, startPixel), brand::coral), 40)
                << test::pixelAt(frame, startPixel).name().toStdString();

            // The primary pill's brand strip runs coral to pink from the start edge.
            const ProbedItem &primary = must(probe, "gallery-primary");
            const qreal midY = primary.rect.center().y();
            const QColor leftEnd = test::pixelAt(frame, QPointF(primary.rect.left() + 10, midY));
            const QColor rightEnd = test::pixelAt(frame, QPointF(primary.rect.right() - 10, midY));
            // In the mirrored layout the right end is the start. Each end is then judged by which
            // of the two brand colours it is nearer to, because 10 pixels in, the gradient has
            // already begun to mix them.
            const QColor &startEnd = c.mirrored ? rightEnd : leftEnd;
            const QColor &finishEnd = c.mirrored ? leftEnd : rightEnd;
            EXPECT_LT(test::colorDistance(startEnd, brand::coral), test::colorDistance(startEnd, brand::pink))
                << startEnd.name().toStdString();
            EXPECT_LT(test::colorDistance(finishEnd, brand::pink), test::colorDistance(finishEnd, brand::coral))
                << finishEnd.name().toStdString();

            // Poster cards of one row keep equal text bands.
            const qreal band = must(probe, "gallery-poster-0-band").rect.height();
            EXPECT_GT(band, 40);
            for (const char *key : {"gallery-poster-1-band", "gallery-poster-2-band", "gallery-poster-3-band"})
                EXPECT_DOUBLE_EQ(must(probe, key).rect.height(), band) << key;
            EXPECT_EQ(
                must(probe, "gallery-poster-0-art-rating-label").text.value_or(QString()).contains(isolateLtr(u"10.0")),
                true);
            EXPECT_EQ(must(probe, "gallery-poster-0-subtitle").text.value_or(QString()).contains(isolateLtr(u"2019")),
                      true);
            EXPECT_EQ(must(probe, "gallery-poster-1-subtitle").text.value_or(QString()).contains(u"2019–2021"_qs),
                      true);
            EXPECT_FALSE(must(probe, "gallery-poster-2-art-rating").visible) << "rating 0";
            EXPECT_FALSE(must(probe, "gallery-poster-3-art-rating").visible) << "negative rating";
            EXPECT_TRUE(must(probe, "gallery-poster-1-art-badge").visible);
            // Both badges on a narrow card share the width.
            const ProbedItem &narrow = must(probe, "gallery-poster-glow-art");
            const ProbedItem &quality = must(probe, "gallery-poster-glow-art-badge");
            // Half of what is left after 20 for the gaps: art 120 wide would leave each badge (120
            // - 20) / 2 = 50. Past that, the quality badge would push into the other one.
            EXPECT_LE(quality.rect.width(), (narrow.rect.width() - 20) / 2 + 0.5);

            // Initials, or only the kind icon for a blank name.
            EXPECT_TRUE(must(probe, "gallery-initials-initials").visible);
            EXPECT_FALSE(must(probe, "gallery-initials-blank-initials").visible);
            EXPECT_TRUE(must(probe, "gallery-initials-compact-initials").visible);

            // Media tiles: the number badge and its absence.
            EXPECT_EQ(must(probe, "gallery-tile-number-number-label")
                          .text.value_or(QString())
                          .contains(isolateLtr(u"12,345")),
                      true);
            EXPECT_FALSE(must(probe, "gallery-tile-zero-number").visible);
            EXPECT_TRUE(must(probe, "gallery-tile-number-favorite").visible);
            EXPECT_FALSE(must(probe, "gallery-tile-zero-favorite").visible);
            const ProbedItem &column = must(probe, "gallery-tile-number-title");
            // The long number 12,345 may take at most 96, so that it does not squeeze the title,
            // which must keep more than 100.
            EXPECT_LE(must(probe, "gallery-tile-number-number").rect.width(), 96);
            EXPECT_GT(column.rect.width(), 100);

            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            // The "-tv" ending keeps the television's picture from overwriting the English desktop
            // one, since both cases have the same language.
            const QString name = QStringLiteral("kit-controls-%1%2").arg(c.language, tv ? "-tv" : "");
            shots << test::saveScreenshot(ui.window(), name);
        }

        // Keys reach the focused controls.
        KeyScript keys(ui.window());
        // The key goes to whatever has the focus. No click or focus call comes before it, so this
        // also shows that the gallery opens with its primary button ready.
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(gallery->property("lastAction").toString(), QStringLiteral("primary"));
        EXPECT_EQ(gallery->property("activations").toInt(), 1);
        // The arrow toward the end edge passes over the disabled button.
        keys.send(c.mirrored ? QStringLiteral("Left") : QStringLiteral("Right"));
        // The disabled button lies between the two, so the focus has to land beyond it and not
        // stop on a control that would ignore the next key.
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("gallery-secondary"));
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(gallery->property("lastAction").toString(), QStringLiteral("secondary"));
        EXPECT_EQ(gallery->property("activations").toInt(), 2);

        // States page.
        test::showGalleryPage(ui, gallery, "states");
        // The pointer leads: a click on the hints, which do nothing.
        QTest::mouseClick(ui.window(), Qt::LeftButton, {},
                          must(UiProbe(ui.window()), "gallery-hint-touch").rect.center().toPoint());
        // The click changes which input leads, and the hints are rewritten from that. They are
        // read only after the window has settled.
        ui.settle();
        {
            UiProbe probe(ui.window());
            const ProbedItem &retry = must(probe, "gallery-error-action");
            EXPECT_TRUE(retry.visible);
            // The retry button stays visible while disabled, faded like the other disabled
            // controls.
            EXPECT_NEAR(probe.item(QStringLiteral("gallery-error-action"))->opacity(), 0.38, 1e-6);
            EXPECT_EQ(
                must(probe, "gallery-error-action-label").text.value_or(QString()).contains(QString::fromUtf8(c.retry)),
                true);
            EXPECT_EQ(
                must(probe, "gallery-error-title").text.value_or(QString()).contains(QString::fromUtf8(c.errorTitle)),
                true);
            // Both outcomes are accepted: the button may be absent from the tree or present but
            // hidden. The first lookup guards the second against a null pointer.
            EXPECT_FALSE(probe.find(QStringLiteral("gallery-sync-ok-retry")) &&
                         probe.find(QStringLiteral("gallery-sync-ok-retry"))->visible)
                << "without a failure the banner is only the pill";
            EXPECT_TRUE(must(probe, "gallery-sync-ok-updated").visible);
            EXPECT_TRUE(must(probe, "gallery-sync-failed-retry").visible);
            EXPECT_TRUE(must(probe, "gallery-sync-failed-message").visible);
            // Exact English wording is checked in the English cases alone; the other languages are
            // covered by the retry label and the error title in the table.
            if (std::string(c.language) == "en") {
                EXPECT_EQ(must(probe, "gallery-sync-ok-updated").text, QStringLiteral("Not updated yet"));
                EXPECT_TRUE(
                    must(probe, "removed-categories-text").text.value_or(QString()).contains(u" and 1 more"_qs));
                EXPECT_EQ(must(probe, "gallery-hint-touch-open-label").text,
                          tv ? QStringLiteral("Tap to open") : QStringLiteral("Click to open"))
                    << "touch reads as mouse only on a desktop";
            }
            EXPECT_EQ(probe.find(QStringLiteral("gallery-hint-remote-back")) != nullptr, true);
            // While the pointer leads, the touch hint names no Back. On a desktop that changes
            // once a key is pressed, as the next block checks.
            EXPECT_EQ(probe.find(QStringLiteral("gallery-hint-touch-back")), nullptr);
            EXPECT_EQ(must(probe, "gallery-hint-mouse-open-label").text, QStringLiteral("Play"));
            EXPECT_EQ(must(probe, "removed-categories-dismiss").mirrored, c.mirrored);

            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            const QString name = QStringLiteral("kit-states-%1%2").arg(c.language, tv ? "-tv" : "");
            shots << test::saveScreenshot(ui.window(), name);
        }
        // Once the user works with keys, a desktop's mouse hint names OK and
        // Back; touch stays touch on a television.
        {
            // Shift alone triggers no control, but it counts as work with the keyboard, so the
            // hints change without moving the focus or raising a counter.
            keys.press(Qt::Key_Shift);
            ui.settle();
            UiProbe probe(ui.window());
            if (std::string(c.language) == "en") {
                EXPECT_EQ(must(probe, "gallery-hint-touch-open-label").text,
                          tv ? QStringLiteral("Tap to open") : QStringLiteral("Open"));
            }
            // The Back hint must appear on the desktop and stay away on the television, where the
            // touch hint does not turn into one for keys.
            EXPECT_EQ(probe.find(QStringLiteral("gallery-hint-touch-back")) != nullptr, !tv);
        }

        // The dismiss button takes the focus and the key.
        UiProbe(ui.window()).item(QStringLiteral("removed-categories-dismiss"))->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        // The gallery counts dismissals apart from activations, so this key does not disturb the
        // count checked next.
        EXPECT_EQ(gallery->property("dismissals").toInt(), 1);
        // A disabled retry ignores the key.
        UiProbe(ui.window()).item(QStringLiteral("gallery-error-action"))->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        // The count is still 2, from the primary and the secondary button. Even with the focus
        // forced onto it, the disabled retry adds nothing.
        EXPECT_EQ(gallery->property("activations").toInt(), 2);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Runs after the loop, when the four cases have each added a controls page and a states page,
    // eight pictures in all.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("kit-gallery-sheet"), 4).isEmpty());
}

TEST(KitGallery, SkeletonsShareOneClockPerScopeAndAreFlatUnderReduceMotion)
{
    UiHarness ui;
    auto gallery = showGallery(ui);
    ASSERT_TRUE(gallery);
    test::showGalleryPage(ui, gallery, "states");
    UiProbe probe(ui.window());
    // Four outermost scopes of different shapes. Each has to run its own animation, and the clocks
    // nested inside it have to follow.
    const struct {
        const char *key;
    } scopes[] = {
        {"gallery-poster-skeleton"}, {"gallery-row-skeleton"}, {"gallery-pane-skeleton"}, {"gallery-lone-box"}};
    for (const auto &s : scopes) {
        SCOPED_TRACE(s.key);
        QQuickItem *scope = probe.item(QString::fromLatin1(s.key));
        ASSERT_TRUE(scope);
        // The scope item is itself a clock. The cast gives null for another type, which stops the
        // test before the pointer is used.
        auto *clock = qobject_cast<SkeletonClock *>(scope);
        ASSERT_TRUE(clock);
        EXPECT_TRUE(clock->ownsAnimation());
        for (SkeletonClock *inner : test::skeletonClocksUnder(scope)) {
            EXPECT_FALSE(inner->ownsAnimation()) << "nested scopes follow the outer one";
            EXPECT_EQ(inner->outer() != nullptr, true);
            EXPECT_TRUE(inner->animated());
            // The phases must be equal and not merely close, because a nested clock that ran by
            // itself would drift and the shimmer would break up inside one card.
            EXPECT_DOUBLE_EQ(inner->phase(), clock->phase());
        }
    }
    // The phase moves.
    auto *lone = qobject_cast<SkeletonClock *>(probe.item(QStringLiteral("gallery-lone-box")));
    const qreal before = lone->phase();
    // However slowly the frames come, one of them moves it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lone->phase() != before; }, 20000));
    // Hidden, itself or by a parent, it holds its phase; shown, it moves on.
    EXPECT_TRUE(lone->ticking());
    // The box is hidden first by itself and then through its parent. Both stop the ticking, yet
    // the clock still owns its animation: hiding is a pause and does not hand the animation to
    // another scope.
    for (QQuickItem *hidden : {static_cast<QQuickItem *>(lone), lone->parentItem()}) {
        hidden->setVisible(false);
        EXPECT_FALSE(lone->ticking());
        EXPECT_TRUE(lone->ownsAnimation());
        hidden->setVisible(true);
        EXPECT_TRUE(lone->ticking());
    }

    // The setting changes while the window is open, so clocks that are already running have to
    // stop without the gallery being built again.
    ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    ui.settle();
    // The search starts at the gallery here, so the outer clocks are covered as well as the nested
    // ones. None of them may run or count as animated.
    for (SkeletonClock *clock : test::skeletonClocksUnder(gallery)) {
        EXPECT_FALSE(clock->ownsAnimation());
        EXPECT_FALSE(clock->animated());
    }
    auto *bars = qobject_cast<LevelBarsPainter *>(UiProbe(ui.window()).item(QStringLiteral("gallery-bars")));
    ASSERT_TRUE(bars);
    EXPECT_FALSE(bars->running());
    // The bars rest at a fixed phase, so the still picture does not depend on the moment at which
    // the motion was turned off.
    EXPECT_DOUBLE_EQ(bars->phase(), 0.1);
    // A flat box: the same colour across its width.
    ui.settle();
    const QImage frame = ui.window()->grabWindow();
    const ProbedItem &box = *UiProbe(ui.window()).find(QStringLiteral("gallery-lone-box"));
    // Two points 16 inside the left and right edges, at the same height. A shimmer left standing
    // would colour them differently, so exact equality proves the box flat.
    const QColor left = test::pixelAt(frame, QPointF(box.rect.left() + 16, box.rect.center().y()));
    const QColor right = test::pixelAt(frame, QPointF(box.rect.right() - 16, box.rect.center().y()));
    EXPECT_EQ(left, right);
    // The flat colour must come from the light scheme's surface and not from a frozen stage of the
    // shimmer. The distance of 2 leaves room for rounding in the grabbed picture.
    EXPECT_LE(test::colorDistance(left, lightScheme().surfaceContainerHigh), 2) << left.name().toStdString();

    ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
    ui.settle();
    // The same clock and the same bars start again, so turning the motion off is reversible for
    // items that are already on show.
    EXPECT_TRUE(lone->ownsAnimation());
    EXPECT_TRUE(bars->running());
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

} // namespace
} // namespace torvel
