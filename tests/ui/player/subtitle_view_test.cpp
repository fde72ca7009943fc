// The text subtitles' view: what it shows for the video output's text, its
// look for the view's size and the subtitle style, and where the painted
// block lies.

#include "ui/player/subtitle_view.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

struct Fixture {
    SubtitleStyleState style;
    MpvVideoOutput output{nullptr, std::nullopt, false};
    MpvVideoItem video;
    SubtitleViewModel model;
    Fixture()
    {
        video.setOutput(&output);
        model.setStyleState(&style);
        model.setVideo(&video);
    }
    void area(qreal w, qreal h)
    {
        model.setAreaWidth(w);
        model.setAreaHeight(h);
    }
};

TEST(SubtitleViewTest, TheLookFollowsTheViewsSizeAndTheStyle)
{
    struct Case {
        QSizeF view;
        SubSize size;
        SubBackground background;
        qreal font, side, bottom;
        int shadows;
        QColor colour;
    };
    const Case cases[] = {
        {{1920, 1080}, SubSize::xlarge, SubBackground::solid, 95.04, 95.04, 86.4, 0, QColor(0, 0, 0)},
        {{356, 200}, SubSize::small, SubBackground::none, 14, 14, 16, 2, QColor(0, 0, 0, 0)}, // 9 raised to 14
        {{1920, 1080},
         SubSize::medium,
         SubBackground::translucent,
         62.64,
         62.64,
         86.4,
         0,
         QColor::fromRgbF(0, 0, 0, 0.55f)},
        {{1080, 1920},
         SubSize::large,
         SubBackground::translucent,
         77.76,
         77.76,
         153.6,
         0,
         QColor::fromRgbF(0, 0, 0, 0.55f)}, // the shorter side, the full height
        {{0, 0}, SubSize::medium, SubBackground::solid, 31.32, 31.32, 43.2, 0, QColor(0, 0, 0)}, // not laid out: 540
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width() << "x" << c.view.height());
        Fixture f;
        f.style.setValue({SubtitleFit::contain, c.size, c.background});
        f.area(c.view.width(), c.view.height());
        EXPECT_NEAR(f.model.fontSize(), c.font, 1e-9);
        EXPECT_NEAR(f.model.leftMargin(), c.side, 1e-9);
        EXPECT_NEAR(f.model.rightMargin(), c.side, 1e-9);
        EXPECT_NEAR(f.model.bottomMargin(), c.bottom, 1e-9);
        EXPECT_EQ(f.model.shadowCount(), c.shadows);
        EXPECT_EQ(f.model.background(), c.colour);
    }

    // A style change re-looks the view once; the same style again does nothing.
    Fixture f;
    f.area(1920, 1080);
    QSignalSpy looks(&f.model, &SubtitleViewModel::lookChanged);
    f.style.setValue({SubtitleFit::cover, SubSize::small, SubBackground::none});
    EXPECT_EQ(looks.count(), 1);
    EXPECT_NEAR(f.model.fontSize(), 48.6, 1e-9);
    f.style.setValue({SubtitleFit::cover, SubSize::small, SubBackground::none});
    f.area(1920, 1080);
    EXPECT_EQ(looks.count(), 1);
}

TEST(SubtitleViewTest, TheTextIsTheCurrentOutputsSubtitle)
{
    Fixture f;
    QSignalSpy texts(&f.model, &SubtitleViewModel::textChanged);
    EXPECT_FALSE(f.model.showing());
    f.output.setSubtitleText(QStringLiteral("  Hello there\nsecond line\n"));
    EXPECT_EQ(f.model.text(), QStringLiteral("Hello there\nsecond line"));
    EXPECT_TRUE(f.model.showing());
    f.output.setSubtitleText(QString()); // between cues
    EXPECT_FALSE(f.model.showing());

    // Another output (a new player) brings its own text; none brings none.
    MpvVideoOutput other(nullptr, std::nullopt, false);
    other.setSubtitleText(QStringLiteral("Bye"));
    f.video.setOutput(&other);
    EXPECT_EQ(f.model.text(), QStringLiteral("Bye"));
    f.output.setSubtitleText(QStringLiteral("from the old one"));
    EXPECT_EQ(f.model.text(), QStringLiteral("Bye"));
    f.video.setOutput(nullptr);
    EXPECT_FALSE(f.model.showing());
    EXPECT_EQ(texts.count(), 4);
}

TEST(SubtitleViewTest, TheBlockSitsOnTheBottomMarginCentredAndWrappedBetweenTheSideMargins)
{
    Fixture f;
    f.area(1920, 1080);
    SubtitleText text;
    text.setModel(&f.model);
    text.setWidth(1920);
    f.output.setSubtitleText(QStringLiteral("Short\nA much longer second line"));
    text.setHeight(text.implicitHeight());
    const qreal lineBox = 62.64 * 1.35;
    ASSERT_EQ(text.lineBoxes().size(), 2);
    const QRectF first = text.lineBoxes().at(0), second = text.lineBoxes().at(1);
    EXPECT_NEAR(second.bottom(), text.height() - 86.4, 1e-6);
    EXPECT_NEAR(first.height(), lineBox, 1e-6);
    EXPECT_NEAR(second.top(), first.bottom(), 1e-6);
    EXPECT_NEAR(first.center().x(), 960, 1);
    EXPECT_NEAR(second.center().x(), 960, 1);
    EXPECT_LT(first.width(), second.width());
    EXPECT_EQ(text.text(), QStringLiteral("Short\nA much longer second line"));
    // Room for the block and the bottom margin; no shadows, no more.
    EXPECT_NEAR(text.implicitHeight(), 2 * lineBox + 86.4, 1e-6);

    // A narrow view wraps a long line inside the side margins.
    f.area(400, 300); // 17.4 px, margins 17.4
    text.setWidth(400);
    f.output.setSubtitleText(QStringLiteral("This line is far too long to fit on one line of a narrow view"));
    text.setHeight(text.implicitHeight());
    ASSERT_GE(text.lineBoxes().size(), 2);
    for (const QRectF &box : text.lineBoxes()) {
        EXPECT_GE(box.left(), 17.4 - 1e-6);
        EXPECT_LE(box.right(), 400 - 17.4 + 1e-6);
    }
    EXPECT_NEAR(text.lineBoxes().last().bottom(), text.height() - 24, 1e-6);

    // Shadows ask for room above the block for their blur; a taller item
    // keeps the block on the bottom margin.
    f.style.setValue({SubtitleFit::contain, SubSize::medium, SubBackground::none});
    const qreal withShadows = text.implicitHeight();
    EXPECT_GT(withShadows, text.lineBoxes().size() * 17.4 * 1.35 + 24);
    text.setHeight(withShadows + 100);
    EXPECT_NEAR(text.lineBoxes().last().bottom(), text.height() - 24, 1e-6);

    // Nothing to show: no lines, no height.
    f.output.setSubtitleText(QString());
    EXPECT_TRUE(text.lineBoxes().isEmpty());
    EXPECT_EQ(text.implicitHeight(), 0);
}

} // namespace
} // namespace torvel
