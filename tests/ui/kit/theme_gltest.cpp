// The theme's token sheet in a real window: the brand mark at its size, the
// brand strip from the start edge, shadows from the image cache, and
// screenshots in the three languages and on television.

#include "ui/kit/theme.h"

#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/brand_mark_measure.h"
#include "ui/support/window_checks.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace torvel {
namespace {

using test::pixelAt;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The token sheet laid over the application root, so that it inherits the
// root's mirroring.
std::unique_ptr<QQuickItem> showSheet(UiHarness &ui, const QString &sample)
{
    QQmlComponent component(&ui.engine(),
                            QUrl::fromLocalFile(QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/TokenSheet.qml")));
    auto *root = UiProbe(ui.window()).item(QStringLiteral("app-root"));
    EXPECT_TRUE(root);
    // Creation is split in two so that the parent and the sample text are in place before the
    // component completes.
    std::unique_ptr<QQuickItem> sheet(qobject_cast<QQuickItem *>(component.beginCreate(ui.engine().rootContext())));
    EXPECT_TRUE(sheet) << component.errorString().toStdString();
    // The expectations above record a failure but do not stop, so this return keeps a missing root
    // or sheet from being dereferenced.
    if (!sheet || !root)
        return {};
    // This sets the visual parent only; the returned pointer still owns the sheet. The caller must
    // let it go before the harness, as a local declared after the harness does.
    sheet->setParentItem(root);
    sheet->setProperty("sample", sample);
    sheet->setZ(1000);
    component.completeCreate();
    // The size is copied once and is not bound, so the sheet would not follow a later resize of
    // the root.
    sheet->setSize(root->size());
    ui.settle();
    return sheet;
}

TEST(ThemeSheet, TokensDrawInTheThreeLanguagesAndOnTelevision)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *sample;
        bool mirrored;
    };
    const Case cases[] = {
        {"en", FormFactor::desktop, "The quick brown fox", false},
        {"fr", FormFactor::desktop, "Portez ce vieux whisky au juge", false},
        {"ar", FormFactor::desktop, "نص تجريبي للعرض", true},
        {"en", FormFactor::tv, "The quick brown fox", false},
    };
    QStringList shots;
    for (const Case &c : cases) {
        const bool tv = c.formFactor == FormFactor::tv;
        SCOPED_TRACE(testing::Message() << c.language << (tv ? " tv" : ""));
        // The locale is stored as quoted text, which is why the value for English is "en" with its
        // quotes.
        UiHarness ui({.formFactor = c.formFactor,
                      .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(c.language)}}});
        auto sheet = showSheet(ui, QString::fromUtf8(c.sample));
        ASSERT_TRUE(sheet);
        const QImage frame = ui.window()->grabWindow();
        UiProbe probe(ui.window());

        const test::ProbedItem *strip = probe.find(QStringLiteral("brand-strip"));
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->mirrored, c.mirrored);
        // The samples lie 18 units in from either end at mid height, close enough to the ends for
        // the colour to be within 12 of the pure stop.
        const QPointF left(strip->rect.left() + 18, strip->rect.center().y());
        const QPointF right(strip->rect.right() - 18, strip->rect.center().y());
        // The strip starts at the reading edge: coral is on the left in English and French and on
        // the right in Arabic.
        const QPointF coralEnd = c.mirrored ? right : left;
        const QPointF pinkEnd = c.mirrored ? left : right;
        EXPECT_LE(test::colorDistance(pixelAt(frame, coralEnd), brand::coral), 12)
            << pixelAt(frame, coralEnd).name().toStdString();
        EXPECT_LE(test::colorDistance(pixelAt(frame, pinkEnd), brand::pink), 12)
            << pixelAt(frame, pinkEnd).name().toStdString();

        const test::ProbedItem *mark = probe.find(QStringLiteral("mark-44"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->rect.size(), QSizeF(44, 44));
        // The grabbed frame is in device pixels while the probe's rectangles are in logical units.
        // At a ratio of 2 the 44-unit mark is cut out as 88 pixels, and the measured span is
        // divided by 2 again.
        const qreal ratio = frame.devicePixelRatio();
        const QRect markPixels(QPointF(mark->rect.topLeft() * ratio).toPoint(),
                               QSizeF(mark->rect.size() * ratio).toSize());
        // The glyph covers 82 % of the tile: 44 × 0.82 = 36.08, with one unit allowed for soft
        // edges.
        EXPECT_NEAR(test::brandGlyphSpan(frame.copy(markPixels)) / ratio, 36.08, 1.0);
        // The sheet prints its own scale: 14 × 1.25 = 17.5 on television, and 14 unchanged
        // elsewhere.
        EXPECT_EQ(probe.find(QStringLiteral("sheet-facts"))->text->contains(tv ? "sp(14) = 17.5" : "sp(14) = 14"), true)
            << probe.find(QStringLiteral("sheet-facts"))->text->toStdString();
        EXPECT_TRUE(probe.imageSources().isEmpty()) << probe.imageSources().join('\n').toStdString();
        EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();

        // English runs on two form factors, so the suffix keeps theme-tokens-en-tv from
        // overwriting theme-tokens-en.
        const QString name = QStringLiteral("theme-tokens-%1%2").arg(c.language, tv ? "-tv" : "");
        const QString path = test::saveScreenshot(ui.window(), name);
        EXPECT_FALSE(path.isEmpty());
        shots << path;
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("theme-tokens-sheet"), 2).isEmpty());
}

// The engine owns the singleton, so the pointer is good only as long as the harness. It can be
// null when the type is not found, hence the assertion in the callers.
Theme *themeOf(UiHarness &ui) { return ui.engine().singletonInstance<Theme *>(qmlTypeId("Torvel", 1, 0, "Theme")); }

TEST(ThemeSheet, MotionAndDeviceAnswersFollowTheEngine)
{
    {
        // The inner block ends this harness before the television one is built, so the two never
        // exist side by side.
        UiHarness ui;
        Theme *theme = themeOf(ui);
        ASSERT_TRUE(theme);
        EXPECT_EQ(theme->motion(200), 200);
        int changes = 0;
        QObject::connect(theme, &Theme::reduceMotionChanged, [&] { ++changes; });
        ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
        // Reduced motion turns a duration into 0, so an animation asked for with 200 finishes at
        // once.
        EXPECT_EQ(theme->motion(200), 0);
        // Counted right after the first write; the later changes in this test are checked by value
        // only.
        EXPECT_EQ(changes, 1);
        ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
        EXPECT_EQ(theme->motion(200), 200);
        ui.platform().noAnimations = true;
        EXPECT_TRUE(theme->reduceMotion()) << "the platform's request with the setting off";
        EXPECT_EQ(theme->formFactorName(), QStringLiteral("desktop"));
        EXPECT_TRUE(theme->canPickFiles());
        // A touch hint makes no sense on the desktop and becomes a mouse hint, while television
        // below keeps it as it is.
        EXPECT_EQ(theme->effectiveHintMode(Theme::Touch), Theme::Mouse);
        EXPECT_DOUBLE_EQ(theme->sp(14), 14);
    }
    UiHarness tv({.formFactor = FormFactor::tv});
    Theme *theme = themeOf(tv);
    ASSERT_TRUE(theme);
    EXPECT_TRUE(theme->isTv());
    EXPECT_EQ(theme->effectiveHintMode(Theme::Touch), Theme::Touch);
    EXPECT_DOUBLE_EQ(theme->sp(14), 17.5);
    // The scale of 1.25 already lies between 0 and 1.5, so the clamp leaves it alone.
    EXPECT_DOUBLE_EQ(theme->clampedScale(0, 1.5), 1.25);
    // With no insets given, the safe area is the television's least margin, the same 48 and 27
    // that the page padding uses.
    EXPECT_DOUBLE_EQ(theme->safeLeft(), 48);
    EXPECT_DOUBLE_EQ(theme->safeTop(), 27);
}

} // namespace
} // namespace torvel
