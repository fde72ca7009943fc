#pragma once
// The text subtitles of the one video view. `SubtitleViewModel` decides what
// shows and how: the output's current subtitle text, and its look for the
// view's size under the container's subtitle style (subtitleStyleFor).
// `SubtitleText` paints that text block at the bottom of the view: white,
// centred, wrapped between the side margins, the background behind each
// line's glyphs, the shadows blurred beneath; a fixed text scale of 1.0.

#include "player/mpv_video_item.h"
#include "player/player_presence.h"
#include "player/subtitle_look.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class SubtitleViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The video view whose output's subtitles show.
    Q_PROPERTY(torvel::MpvVideoItem *video READ video WRITE setVideo NOTIFY videoChanged)
    // The space the view has.
    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal areaHeight READ areaHeight WRITE setAreaHeight NOTIFY lookChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY textChanged)
    Q_PROPERTY(qreal fontSize READ fontSize NOTIFY lookChanged)
    Q_PROPERTY(QColor background READ background NOTIFY lookChanged)
    Q_PROPERTY(int shadowCount READ shadowCount NOTIFY lookChanged)
    Q_PROPERTY(qreal leftMargin READ leftMargin NOTIFY lookChanged)
    Q_PROPERTY(qreal rightMargin READ rightMargin NOTIFY lookChanged)
    Q_PROPERTY(qreal bottomMargin READ bottomMargin NOTIFY lookChanged)
    // A preview: this text instead of the output's, with the look of the
    // screen (its logical size, `screenWidth` by `screenHeight`) shrunk to
    // the area (scaledSubtitleStyle).
    Q_PROPERTY(QString sample READ sample WRITE setSample NOTIFY textChanged)
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY lookChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY lookChanged)
public:
    explicit SubtitleViewModel(QObject *parent = nullptr);

    MpvVideoItem *video() const { return video_; }
    void setVideo(MpvVideoItem *video);
    qreal areaWidth() const { return area_.width(); }
    qreal areaHeight() const { return area_.height(); }
    void setAreaWidth(qreal width);
    void setAreaHeight(qreal height);
    // The container's style unless set first (tests).
    void setStyleState(SubtitleStyleState *state);

    const QString &text() const { return text_; }
    bool showing() const { return !text_.isEmpty(); }
    const SubtitleLook &look() const { return look_; }
    qreal fontSize() const { return look_.fontSize; }
    QColor background() const { return look_.background; }
    int shadowCount() const { return int(look_.shadows.size()); }
    qreal leftMargin() const { return look_.padding.left(); }
    qreal rightMargin() const { return look_.padding.right(); }
    qreal bottomMargin() const { return look_.padding.bottom(); }
    const QString &sample() const { return sample_; }
    void setSample(const QString &sample);
    qreal screenWidth() const { return screen_.width(); }
    qreal screenHeight() const { return screen_.height(); }
    void setScreenWidth(qreal width);
    void setScreenHeight(qreal height);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void videoChanged();
    void textChanged();
    void lookChanged();

private:
    void followOutput();
    void readText();
    void updateLook();

    QPointer<MpvVideoItem> video_;
    QPointer<MpvVideoOutput> output_;
    QPointer<SubtitleStyleState> style_;
    QMetaObject::Connection outputHook_;
    QMetaObject::Connection textHook_;
    QSizeF area_{0, 0};
    QSizeF screen_{0, 0};
    QString sample_;
    QString text_;
    SubtitleLook look_ = subtitleStyleFor(SubBackground::translucent, SubSize::medium, {});
};

class SubtitleText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SubtitleViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The text painted (for readers of the item tree).
    Q_PROPERTY(QString text READ text NOTIFY layoutChanged)
    // Where the first line's box starts, in item coordinates.
    Q_PROPERTY(qreal blockTop READ blockTop NOTIFY layoutChanged)
public:
    explicit SubtitleText(QQuickItem *parent = nullptr);

    SubtitleViewModel *model() const { return model_; }
    void setModel(SubtitleViewModel *model);
    QString text() const { return model_ ? model_->text() : QString(); }
    qreal blockTop() const { return blockTop_; }
    // The line boxes of the laid-out block, in item coordinates.
    const QList<QRectF> &lineBoxes() const { return boxes_; }

    void paint(QPainter *painter) override;

signals:
    void modelChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();
    QFont fontOf(const SubtitleLook &look) const;

    QPointer<SubtitleViewModel> model_;
    std::vector<QMetaObject::Connection> hooks_;
    QFont font_;
    QString laidOut_; // the text of `boxes_`, for the paint
    QList<QRectF> boxes_;
    qreal blockTop_ = 0;
    bool laying_ = false;
};

} // namespace torvel
