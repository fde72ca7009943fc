/*
 * Takes the subtitle text from a video's output and paints it with shadows and background at the
 * bottom of an item. In the view model, the text follows the chain video, output, subtitle text,
 * while sizes, sample and style feed the look; each emits a signal only when its result differs.
 * SubtitleText answers both signals by measuring the block, which sets its implicit height, line
 * boxes and top. Painting then wraps the same text again with the same measures, so its glyphs
 * land in the boxes stored by the layout.
 */
#include "ui/player/subtitle_view.h"

#include "player/player_providers.h"
#include "ui/kit/shadow_images.h"
#include "ui/kit/ui_services.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace torvel {

SubtitleViewModel::SubtitleViewModel(QObject *parent) : QObject(parent) {}

void SubtitleViewModel::componentComplete()
{
    // A style given before completion wins over the container's.
    if (style_)
        return;
    if (auto *container = UiServices::containerOf(this))
        setStyleState(container->read(subtitleStyleProvider()).get()); // the container outlives the view
}

void SubtitleViewModel::setStyleState(SubtitleStyleState *state)
{
    // The old style is let go before the pointer changes; otherwise it would go on triggering
    // updateLook().
    if (style_)
        disconnect(style_, nullptr, this, nullptr);
    style_ = state;
    if (style_)
        connect(style_, &SubtitleStyleState::changed, this, &SubtitleViewModel::updateLook);
    updateLook();
}

void SubtitleViewModel::setVideo(MpvVideoItem *video)
{
    if (video == video_)
        return;
    disconnect(outputHook_);
    video_ = video;
    if (video_)
        outputHook_ = connect(video_, &MpvVideoItem::outputChanged, this, &SubtitleViewModel::followOutput);
    // Runs for a null video as well, which drops the old output and empties the text unless a
    // sample is set.
    followOutput();
    emit videoChanged();
}

void SubtitleViewModel::followOutput()
{
    disconnect(textHook_);
    output_ = video_ ? video_->output() : nullptr;
    if (output_)
        textHook_ = connect(output_, &MpvVideoOutput::subtitleTextChanged, this, &SubtitleViewModel::readText);
    readText();
}

void SubtitleViewModel::readText()
{
    // A sample outranks the output, and with neither the text is empty, which hides the view.
    const QString text = !sample_.isEmpty() ? sample_ : output_ ? output_->subtitleText().trimmed() : QString();
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
}

void SubtitleViewModel::setAreaWidth(qreal width)
{
    if (width == area_.width())
        return;
    area_.setWidth(width);
    updateLook();
}

void SubtitleViewModel::setAreaHeight(qreal height)
{
    if (height == area_.height())
        return;
    area_.setHeight(height);
    updateLook();
}

void SubtitleViewModel::setSample(const QString &sample)
{
    if (sample == sample_)
        return;
    sample_ = sample;
    // The sample selects the text and also the formula for the look, so both are worked out again.
    readText();
    updateLook();
}

void SubtitleViewModel::setScreenWidth(qreal width)
{
    if (width == screen_.width())
        return;
    screen_.setWidth(width);
    updateLook();
}

void SubtitleViewModel::setScreenHeight(qreal height)
{
    if (height == screen_.height())
        return;
    screen_.setHeight(height);
    updateLook();
}

void SubtitleViewModel::updateLook()
{
    const SubtitleStyle style = style_ ? style_->value() : SubtitleStyle{};
    // Without a sample, the bottom padding is then the larger of the look's own and the controls'
    // reach: a padding of 24 with a reach of 120 gives 120, and with a reach of 0 it stays 24.
    SubtitleLook look = sample_.isEmpty()
                            ? subtitleStyleFor(style.background, style.size, area_)
                            : scaledSubtitleStyle(style.background, screenLandscapeSize(screen_, 1), style.size, area_);
    // Over the full window, the block rises above the player's controls
    // while they show instead of lying under them.
    if (sample_.isEmpty() && style_ && style_->controlsReach() > look.padding.bottom())
        look.padding.setBottom(style_->controlsReach());
    if (look == look_)
        return;
    look_ = std::move(look);
    emit lookChanged();
}

// ---- painting --------------------------------------------------------------------------

namespace {

// Text is laid out and painted for a 96 dpi image, where a point is 4/3 of
// a pixel: the font takes fractional pixel sizes that way.
const QPaintDevice *referenceDevice()
{
    // Built once on first use; C++ makes that initialisation thread-safe, which matters because
    // both the layout and the painting come here.
    static const QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    return &image;
}

// Move-only, since the layouts are held by unique pointers.
struct Block {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs; // lines placed from the block's top
    QList<QRectF> boxes;                                  // the lines' glyph boxes, from the block's top
    qreal height = 0;
};

// The text's paragraphs wrapped to `width`, one line box of `lineBox` per line.
Block layOut(const QString &text, const QFont &font, qreal width, qreal lineBox)
{
    Block block;
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const QString line = paragraph.trimmed();
        // Blank lines take no height: "a", an empty line and "b" give two line boxes, not three.
        if (line.isEmpty())
            continue;
        // Direction is chosen per paragraph, so one block can mix both.
        option.setTextDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        auto layout = std::make_unique<QTextLayout>(line, font, const_cast<QPaintDevice *>(referenceDevice()));
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
            // The width has to be set first; the line's height and natural width follow from it.
            l.setLineWidth(width);
            l.setPosition(QPointF(0, block.height + (lineBox - l.height()) / 2));
            const qreal natural = l.naturalTextWidth();
            // Mirrors the centred alignment: 200 of text in a width of 600 gives a box from 200 to
            // 400.
            block.boxes << QRectF((width - natural) / 2, block.height, natural, lineBox);
            block.height += lineBox;
        }
        layout->endLayout();
        block.paragraphs.push_back(std::move(layout));
    }
    return block;
}

void drawBlock(QPainter &p, const Block &block, QPointF origin)
{
    for (const auto &layout : block.paragraphs)
        layout->draw(&p, origin);
}

} // namespace

SubtitleText::SubtitleText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    font_ = QGuiApplication::font();
    font_.setWeight(QFont::Weight(kSubtitleFontWeight));
    font_.setStyleStrategy(QFont::PreferAntialias);
}

QFont SubtitleText::fontOf(const SubtitleLook &look) const
{
    QFont font = font_;
    // Pixels to points at 96 dpi: 32 pixels become 24 points.
    font.setPointSizeF(look.fontSize * 0.75);
    return font;
}

void SubtitleText::setModel(SubtitleViewModel *model)
{
    if (model == model_)
        return;
    for (const auto &c : hooks_)
        disconnect(c);
    hooks_.clear();
    model_ = model;
    if (model_)
        hooks_ = {connect(model_, &SubtitleViewModel::textChanged, this, &SubtitleText::relayout),
                  connect(model_, &SubtitleViewModel::lookChanged, this, &SubtitleText::relayout)};
    relayout();
    emit modelChanged();
}

void SubtitleText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new layout, as the boxes are in item coordinates.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

// The block's line boxes, and the height the item asks for: the block, the
// bottom margin, and room above for the shadows' blur. The block sits on the
// bottom margin whatever height the item is given.
void SubtitleText::relayout()
{
    // Setting the implicit height can resize the item and re-enter through geometryChange(); the
    // flag ends that recursion.
    if (laying_)
        return;
    laying_ = true;
    const QString text = model_ ? model_->text() : QString();
    QList<QRectF> boxes;
    qreal implicit = 0, blockHeight = 0, bottom = 0, left = 0;
    if (model_ && !text.isEmpty()) {
        const SubtitleLook &look = model_->look();
        const qreal available = width() - look.padding.left() - look.padding.right();
        // When the margins use up the width there are no boxes, and paint() draws nothing.
        if (available > 0) {
            const Block block = layOut(text, fontOf(look), available, look.fontSize * kSubtitleLineHeight);
            qreal spill = 0;
            // Room for the widest blur, three sigmas rounded up: a sigma of 2.5 needs 8.
            for (const SubtitleShadow &s : look.shadows)
                spill = std::max(spill, std::ceil(blurSigma(s.blur) * 3));
            blockHeight = block.height;
            bottom = look.padding.bottom();
            left = look.padding.left();
            implicit = spill + blockHeight + bottom;
            boxes = block.boxes;
        }
    }
    setImplicitHeight(implicit); // a new height comes back here and is ignored
    laying_ = false;
    // Read after the implicit height is set, so a resize it caused is counted. With a height of
    // 200, a margin of 24 and a block of 84, the top is at 92.
    blockTop_ = height() - bottom - blockHeight;
    for (QRectF &b : boxes)
        b.translate(left, blockTop_);
    // The text is compared too, because different words can fill equal boxes. The repaint below is
    // unconditional: a new colour moves no box.
    if (boxes != boxes_ || laidOut_ != text) {
        boxes_ = boxes;
        laidOut_ = text;
        emit layoutChanged();
    }
    update();
}

void SubtitleText::paint(QPainter *painter)
{
    if (!model_ || boxes_.isEmpty())
        return;
    const SubtitleLook &look = model_->look();
    // Must match the width and line height used in relayout(), or the glyphs would drift from
    // their boxes.
    const qreal available = width() - look.padding.left() - look.padding.right();
    // Laid out again here, on the thread that paints.
    const Block block = layOut(laidOut_, fontOf(look), available, look.fontSize * kSubtitleLineHeight);
    const QPointF origin(look.padding.left(), blockTop_);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;

    // Sized in device pixels, rounded up: a width of 101 at a ratio of 1.5 gives 152. Setting the
    // ratio on the image lets the drawing below keep to logical units.
    QImage image(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    // The shadows, each the glyphs' coverage blurred, in black.
    QRectF bounds;
    for (const QRectF &box : boxes_)
        bounds |= box;
    for (const SubtitleShadow &s : look.shadows) {
        const qreal reach = std::ceil(blurSigma(s.blur) * 3);
        // Grown by the blur on each side and further down by the shadow's offset, then snapped to
        // whole units so that the mask has an exact corner to be placed at.
        const QRect area = bounds.adjusted(-reach, -reach, reach, reach + s.offsetY).toAlignedRect();
        QImage mask(area.size() * ratio, QImage::Format_Alpha8);
        mask.setDevicePixelRatio(ratio);
        mask.fill(0);
        {
            // The inner scope ends this painter before the mask is read for blurring.
            QPainter m(&mask);
            m.setRenderHint(QPainter::TextAntialiasing);
            m.setPen(Qt::black);
            // Subtracting the area's corner turns item coordinates into mask coordinates.
            drawBlock(m, block, origin - area.topLeft() + QPointF(0, s.offsetY));
        }
        // The blur counts mask pixels, so sigma grows with the ratio: 2 becomes 3 at 1.5.
        QImage shadow = tintedCoverage(blurredCoverage(mask, blurSigma(s.blur) * ratio), mask.size(), Qt::black);
        shadow.setDevicePixelRatio(ratio);
        QPainter p(&image);
        p.drawImage(area.topLeft(), shadow);
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    // All backgrounds go down over the shadows before any glyph, so no line's box covers a
    // neighbour's strokes.
    if (look.background.alpha() > 0)
        for (const QRectF &box : boxes_)
            p.fillRect(box, look.background);
    p.setPen(Qt::white);
    drawBlock(p, block, origin);
    // Painting on the image has to end before the image itself is drawn.
    p.end();
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

} // namespace torvel
