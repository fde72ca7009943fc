// The text subtitles as painted in a real window over a plain grey backdrop:
// the background behind the lines, the shadows of the shadowed look, the
// text's size fixed whatever the system text size, in three languages.

#include "ui/player/subtitle_view.h"

#include "support/screenshot.h"
#include "ui/support/window_checks.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

// Pixels of the frame inside `area` (window coordinates) that pass `test`.
template <typename Test>
int countPixels(const QImage &frame, QRectF area, Test test)
{
    // The edges of the area are cut to whole pixels and the far edge is left out: a span from 10.7
    // to 20.7 covers pixels 10 to 19. Adding 0.5 samples each pixel at its centre.
    int n = 0;
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            n += test(pixelAt(frame, {x + 0.5, y + 0.5})) ? 1 : 0;
    return n;
}

// All three channels must pass, so the mid-grey backdrop and the darker shades never count, nor do
// the glyphs' edge pixels that blend too far into what lies behind.
bool nearWhite(const QColor &c) { return c.red() > 235 && c.green() > 235 && c.blue() > 235; }

TEST(SubtitleViewPaintTest, BackgroundsAndShadowsOverAPlainBackdropInTheThreeLanguages)
{
    struct Language {
        const char *code;
        const char *cue;
        FormFactor formFactor = FormFactor::desktop;
        // Defaults to the language code. The television row overrides it, because a second "en"
        // would give the same trace and screenshot names as the first row.
        const char *shot = code;
    };
    const Language languages[] = {
        {"en", "Welcome aboard.\nThe journey starts now."},
        {"fr", "Bienvenue à bord.\nLe voyage commence."},
        {"ar", "مرحبًا بكم على متن الرحلة.\nتبدأ الرحلة الآن."},
        // A television's larger text does not reach the subtitles.
        {"en", "Welcome aboard.\nThe journey starts now.", FormFactor::tv, "en-tv"},
    };
    // 128, midway, so white glyphs stand out above it and shadows below it.
    const int grey = 0x80;
    QStringList shots;
    for (const Language &lang : languages) {
        SCOPED_TRACE(lang.shot);
        // The locale value carries its own double quotes, so French is passed as "fr" with the
        // quotes included.
        UiHarness ui({.formFactor = lang.formFactor,
                      .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(lang.code)}}});
        QPointer<QQuickItem> sample =
            mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/player/SubtitleSample.qml"));
        ASSERT_TRUE(sample);
        auto *model = qobject_cast<SubtitleViewModel *>(sample->property("model").value<QObject *>());
        ASSERT_TRUE(model);
        SubtitleStyleState style;
        MpvVideoOutput output(nullptr, std::nullopt, false);
        MpvVideoItem video; // not in the window: only its output counts here
        video.setOutput(&output);
        model->setStyleState(&style);
        model->setVideo(&video);
        output.setSubtitleText(QString::fromUtf8(lang.cue));

        struct Look {
            SubBackground background;
            const char *name;
        };
        // The three looks run on the same window and model, so each pass after the first also
        // checks that a style change reaches a view already on screen.
        for (const Look look : {Look{SubBackground::solid, "solid"}, Look{SubBackground::translucent, "translucent"},
                                Look{SubBackground::none, "none"}}) {
            SCOPED_TRACE(look.name);
            style.setValue({SubtitleFit::contain, SubSize::large, look.background});
            // The new style has to be settled before the probe and the grab below, which would
            // otherwise see the previous look.
            ui.settle();
            UiProbe probe(ui.window());
            const ProbedItem *item = probe.find(QStringLiteral("sample-subtitle"));
            ASSERT_TRUE(item && item->visible) << dump(probe).toStdString();
            EXPECT_EQ(item->text, std::optional(QString::fromUtf8(lang.cue)));
            EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
            auto *text = qobject_cast<SubtitleText *>(probe.item(QStringLiteral("sample-subtitle")));
            // One box for each line of the cue, so neither line has wrapped. This has to stop the
            // test, since first() and last() below need a list that isn't empty.
            ASSERT_EQ(text->lineBoxes().size(), 2);
            // The screen's text scale does not count: the size is the view's.
            const qreal font = std::max(std::min(sample->width(), sample->height()) * 0.072, 14.0);
            // For the large size, a shorter side of 1080 gives 77.76; below about 194 the floor of
            // 14 takes over.
            EXPECT_NEAR(model->fontSize(), font, 1e-9);
            EXPECT_NEAR(text->lineBoxes().first().height(), font * 1.35, 1e-6);

            const QImage frame = ui.window()->grabWindow();
            const QRectF box = text->mapRectToScene(text->lineBoxes().first());
            const QRectF bottomBox = text->mapRectToScene(text->lineBoxes().last());
            EXPECT_NEAR(bottomBox.bottom(),
                        sample->mapRectToScene(sample->boundingRect()).bottom() - model->bottomMargin(), 1);
            EXPECT_GT(countPixels(frame, box, nearWhite), 50); // the glyphs
            // Just inside the box's corner, to read the background rather than a glyph.
            const QColor corner = pixelAt(frame, box.topLeft() + QPointF(2, 2));
            const QColor beside = pixelAt(frame, {box.left() - 4, box.center().y()});
            const QColor far = pixelAt(frame, {box.left() - 40, box.top() - 40});
            // The control sample: the checks against grey mean something only if the backdrop
            // really is that grey away from the text.
            EXPECT_LT(colorDistance(far, QColor(grey, grey, grey)), 6);
            switch (look.background) {
            case SubBackground::solid:
                EXPECT_LT(colorDistance(corner, Qt::black), 6);
                EXPECT_LT(colorDistance(beside, QColor(grey, grey, grey)), 6); // no shadow spills out
                break;
            case SubBackground::translucent: {
                // Black at 0.55 opacity leaves 0.45 of the backdrop: 128 * 0.45 = 57.6, rounded to
                // 58.
                const int dimmed = int(std::lround(grey * 0.45));
                EXPECT_LT(colorDistance(corner, QColor(dimmed, dimmed, dimmed)), 9);
                EXPECT_LT(colorDistance(beside, QColor(grey, grey, grey)), 6);
                break;
            }
            case SubBackground::none: {
                // No box: the backdrop shows between the glyphs, darkened only
                // near them by the shadows.
                const auto backdrop = [&](const QColor &c) { return colorDistance(c, QColor(grey, grey, grey)) < 6; };
                EXPECT_GT(countPixels(frame, box, backdrop), int(box.width() * box.height() / 8));
                // Red below 98 can only come from a shadow, as white glyphs blended over the grey
                // never get darker than the grey.
                EXPECT_GT(countPixels(frame, box, [&](const QColor &c) { return c.red() < grey - 30; }), 50);
                break;
            }
            }
            shots << saveScreenshot(
                ui.window(),
                QStringLiteral("subtitle_look_%1_%2").arg(QLatin1String(lang.shot), QLatin1String(look.name)));
        }
        // The output and the video item are destroyed at the end of each pass, before the harness
        // declared ahead of them, so the model must let go of the video first.
        model->setVideo(nullptr);
    }
    // Four rows of languages by three looks make twelve shots, in that order.
    saveContactSheet(shots, QStringLiteral("subtitle_look_sheet"), 3);
}

} // namespace
