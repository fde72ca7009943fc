#include "ui/kit/kit_items.h"

#include "ui/kit/brand_mark.h"
#include "ui/kit/kit_rules.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace torvel {

namespace {

// An icon in a 24-unit square: strokes of width 2 and filled shapes.
struct IconShape {
    QPainterPath stroke;
    QPainterPath fill;
    bool directional = false;
};

QPainterPath cloud()
{
    QPainterPath p;
    p.moveTo(7, 18);
    p.arcTo(2, 10, 8, 8, 270, -180);
    p.arcTo(6, 5, 11, 11, 160, -140);
    p.arcTo(14, 9, 8, 9, 90, -180);
    p.closeSubpath();
    return p;
}

QPainterPath withSlash(QPainterPath shape)
{
    shape.moveTo(3, 3);
    shape.lineTo(21, 21);
    return shape;
}

// A loudspeaker facing right, filled.
QPainterPath speaker()
{
    QPainterPath p;
    p.moveTo(3, 9);
    p.lineTo(7, 9);
    p.lineTo(12, 4.5);
    p.lineTo(12, 19.5);
    p.lineTo(7, 15);
    p.lineTo(3, 15);
    p.closeSubpath();
    return p;
}

// A caption frame with two lines of text.
QPainterPath captionFrame()
{
    QPainterPath p;
    p.addRoundedRect(3, 5, 18, 14, 2.5, 2.5);
    p.moveTo(6.5, 11);
    p.lineTo(11, 11);
    p.moveTo(13, 11);
    p.lineTo(17.5, 11);
    p.moveTo(6.5, 15);
    p.lineTo(14, 15);
    return p;
}

QPainterPath folder()
{
    QPainterPath p;
    p.moveTo(3, 6);
    p.lineTo(9, 6);
    p.lineTo(11, 8);
    p.lineTo(21, 8);
    p.lineTo(21, 19);
    p.lineTo(3, 19);
    p.closeSubpath();
    return p;
}

const QHash<QString, std::function<IconShape()>> &iconMakers()
{
    static const QHash<QString, std::function<IconShape()>> makers{
        {QStringLiteral("cloudOff"),
         [] {
             return IconShape{withSlash(cloud()), {}};
         }},
        {QStringLiteral("folder"),
         [] {
             return IconShape{folder(), {}};
         }},
        // An open folder: the back and its flap tilted forward.
        {QStringLiteral("folderOpen"),
         [] {
             QPainterPath s;
             s.moveTo(3, 19);
             s.lineTo(3, 6);
             s.lineTo(9, 6);
             s.lineTo(11, 8);
             s.lineTo(19, 8);
             s.lineTo(19, 11);
             s.moveTo(3, 19);
             s.lineTo(6.5, 11);
             s.lineTo(22, 11);
             s.lineTo(18.5, 19);
             s.closeSubpath();
             return IconShape{s, {}};
         }},
        // Four tiles in a square.
        {QStringLiteral("apps"),
         [] {
             QPainterPath f;
             for (qreal x : {4.0, 13.5})
                 for (qreal y : {4.0, 13.5})
                     f.addRoundedRect(x, y, 6.5, 6.5, 1.5, 1.5);
             return IconShape{{}, f};
         }},
        // A padlock: the body filled, the shackle drawn.
        {QStringLiteral("lock"),
         [] {
             QPainterPath s;
             s.moveTo(8, 11);
             s.lineTo(8, 7.5);
             s.arcTo(8, 3.5, 8, 8, 180, -180);
             s.lineTo(16, 11);
             QPainterPath f;
             f.addRoundedRect(5, 11, 14, 10, 2, 2);
             return IconShape{s, f};
         }},
        {QStringLiteral("searchOff"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(10.5, 10.5), 6, 6);
             s.moveTo(15, 15);
             s.lineTo(20.5, 20.5);
             return IconShape{withSlash(s), {}};
         }},
        {QStringLiteral("folderOff"),
         [] {
             return IconShape{withSlash(folder()), {}};
         }},
        {QStringLiteral("refresh"),
         [] {
             QPainterPath s;
             s.arcMoveTo(4, 4, 16, 16, 45);
             s.arcTo(4, 4, 16, 16, 45, 290);
             QPainterPath f;
             f.moveTo(21, 3);
             f.lineTo(21, 10);
             f.lineTo(14, 10);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        {QStringLiteral("mouse"),
         [] {
             QPainterPath s;
             s.addRoundedRect(6, 3, 12, 18, 6, 6);
             s.moveTo(12, 6);
             s.lineTo(12, 10);
             return IconShape{s, {}};
         }},
        {QStringLiteral("pointingHand"),
         [] {
             QPainterPath s;
             s.moveTo(9, 13);
             s.lineTo(9, 4);
             s.arcTo(9, 2.5, 3, 3, 180, -180);
             s.lineTo(12, 10);
             s.lineTo(18, 11);
             s.quadTo(20, 11.5, 19.5, 14);
             s.lineTo(18, 21);
             s.lineTo(10, 21);
             s.lineTo(5, 15);
             s.quadTo(6.5, 12.5, 9, 14);
             return IconShape{s, {}};
         }},
        {QStringLiteral("clickBurst"),
         [] {
             QPainterPath s;
             s.moveTo(10, 10);
             s.lineTo(20, 14);
             s.lineTo(15.5, 15.5);
             s.lineTo(14, 20);
             s.closeSubpath();
             s.moveTo(7, 2);
             s.lineTo(7, 5);
             s.moveTo(2, 7);
             s.lineTo(5, 7);
             s.moveTo(3.5, 3.5);
             s.lineTo(5.5, 5.5);
             s.moveTo(11, 3.5);
             s.lineTo(9.5, 5.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("raisedHand"),
         [] {
             QPainterPath s;
             s.moveTo(7, 13);
             s.lineTo(7, 6);
             s.moveTo(10, 11);
             s.lineTo(10, 3.5);
             s.moveTo(13, 11);
             s.lineTo(13, 4.5);
             s.moveTo(16, 12);
             s.lineTo(16, 7);
             s.moveTo(7, 13);
             s.quadTo(7, 21, 12, 21);
             s.quadTo(16, 21, 16, 16);
             s.lineTo(16, 12);
             return IconShape{s, {}};
         }},
        {QStringLiteral("close"),
         [] {
             QPainterPath s;
             s.moveTo(6, 6);
             s.lineTo(18, 18);
             s.moveTo(18, 6);
             s.lineTo(6, 18);
             return IconShape{s, {}};
         }},
        {QStringLiteral("forward"),
         [] {
             QPainterPath s;
             s.moveTo(4, 12);
             s.lineTo(19, 12);
             s.moveTo(13, 6);
             s.lineTo(19, 12);
             s.lineTo(13, 18);
             return IconShape{s, {}, true};
         }},
        {QStringLiteral("add"),
         [] {
             QPainterPath s;
             s.moveTo(12, 5);
             s.lineTo(12, 19);
             s.moveTo(5, 12);
             s.lineTo(19, 12);
             return IconShape{s, {}};
         }},
        {QStringLiteral("playlistAdd"),
         [] {
             QPainterPath s;
             s.moveTo(3, 6);
             s.lineTo(15, 6);
             s.moveTo(3, 11);
             s.lineTo(15, 11);
             s.moveTo(3, 16);
             s.lineTo(10, 16);
             s.moveTo(17, 13);
             s.lineTo(17, 21);
             s.moveTo(13, 17);
             s.lineTo(21, 17);
             return IconShape{s, {}};
         }},
        {QStringLiteral("star"),
         [] {
             QPainterPath f;
             const QPointF c(12, 12.5);
             for (int i = 0; i < 10; ++i) {
                 const qreal r = i % 2 ? 4.2 : 10;
                 const qreal a = (-90 + i * 36) * 3.14159265358979 / 180;
                 const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                 i ? f.lineTo(p) : f.moveTo(p);
             }
             f.closeSubpath();
             return IconShape{{}, f};
         }},
        {QStringLiteral("heart"),
         [] {
             QPainterPath f;
             f.moveTo(12, 21);
             f.cubicTo(4, 15, 1.5, 11, 3, 7);
             f.cubicTo(4.5, 3, 10, 3, 12, 7.5);
             f.cubicTo(14, 3, 19.5, 3, 21, 7);
             f.cubicTo(22.5, 11, 20, 15, 12, 21);
             f.closeSubpath();
             return IconShape{{}, f};
         }},
        {QStringLiteral("heartOutline"),
         [] {
             QPainterPath s;
             s.moveTo(12, 20);
             s.cubicTo(4.6, 14.6, 2.4, 11, 3.8, 7.3);
             s.cubicTo(5.2, 3.8, 10.2, 3.9, 12, 8);
             s.cubicTo(13.8, 3.9, 18.8, 3.8, 20.2, 7.3);
             s.cubicTo(21.6, 11, 19.4, 14.6, 12, 20);
             s.closeSubpath();
             return IconShape{s, {}};
         }},
        {QStringLiteral("movie"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 5, 18, 14, 2, 2);
             s.moveTo(3, 9);
             s.lineTo(21, 9);
             s.moveTo(8, 5);
             s.lineTo(10, 9);
             s.moveTo(14, 5);
             s.lineTo(16, 9);
             return IconShape{s, {}};
         }},
        {QStringLiteral("back"),
         [] {
             QPainterPath s;
             s.moveTo(20, 12);
             s.lineTo(5, 12);
             s.moveTo(11, 6);
             s.lineTo(5, 12);
             s.lineTo(11, 18);
             return IconShape{s, {}, true};
         }},
        {QStringLiteral("chevron"),
         [] {
             QPainterPath s;
             s.moveTo(9, 5);
             s.lineTo(16, 12);
             s.lineTo(9, 19);
             return IconShape{s, {}, true};
         }},
        {QStringLiteral("sort"),
         [] {
             QPainterPath s;
             s.moveTo(4, 7);
             s.lineTo(20, 7);
             s.moveTo(4, 12);
             s.lineTo(15, 12);
             s.moveTo(4, 17);
             s.lineTo(10, 17);
             return IconShape{s, {}};
         }},
        {QStringLiteral("radioOff"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 8.5, 8.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("radioOn"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 8.5, 8.5);
             QPainterPath f;
             f.addEllipse(QPointF(12, 12), 4.5, 4.5);
             return IconShape{s, f};
         }},
        {QStringLiteral("eye"),
         [] {
             QPainterPath s;
             s.moveTo(2, 12);
             s.quadTo(12, 3, 22, 12);
             s.quadTo(12, 21, 2, 12);
             s.addEllipse(QPointF(12, 12), 3, 3);
             return IconShape{s, {}};
         }},
        {QStringLiteral("eyeOff"),
         [] {
             QPainterPath s;
             s.moveTo(2, 12);
             s.quadTo(12, 3, 22, 12);
             s.quadTo(12, 21, 2, 12);
             s.addEllipse(QPointF(12, 12), 3, 3);
             return IconShape{withSlash(s), {}};
         }},
        {QStringLiteral("key"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(7.5, 12), 4, 4);
             s.moveTo(11.5, 12);
             s.lineTo(21, 12);
             s.moveTo(18, 12);
             s.lineTo(18, 16);
             s.moveTo(15, 12);
             s.lineTo(15, 15);
             return IconShape{s, {}};
         }},
        {QStringLiteral("settings"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 3, 3);
             for (int i = 0; i < 8; ++i) {
                 const qreal a = i * 3.14159265358979 / 4;
                 s.moveTo(12 + 6 * std::cos(a), 12 + 6 * std::sin(a));
                 s.lineTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
             }
             return IconShape{s, {}};
         }},
        {QStringLiteral("search"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(10.5, 10.5), 6, 6);
             s.moveTo(15, 15);
             s.lineTo(20.5, 20.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("server"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 4, 18, 7, 2, 2);
             s.addRoundedRect(3, 13, 18, 7, 2, 2);
             QPainterPath f;
             f.addEllipse(QPointF(7, 7.5), 1.2, 1.2);
             f.addEllipse(QPointF(7, 16.5), 1.2, 1.2);
             return IconShape{s, f};
         }},
        {QStringLiteral("link"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2.5, 8, 10, 8, 4, 4);
             s.addRoundedRect(11.5, 8, 10, 8, 4, 4);
             return IconShape{s, {}};
         }},
        {QStringLiteral("addLink"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2, 8, 9, 8, 4, 4);
             s.moveTo(8, 12);
             s.lineTo(14, 12);
             s.moveTo(19, 8);
             s.lineTo(19, 16);
             s.moveTo(15, 12);
             s.lineTo(23, 12);
             return IconShape{s, {}};
         }},
        {QStringLiteral("file"),
         [] {
             QPainterPath s;
             s.moveTo(6, 2.5);
             s.lineTo(14, 2.5);
             s.lineTo(19, 7.5);
             s.lineTo(19, 21.5);
             s.lineTo(6, 21.5);
             s.closeSubpath();
             s.moveTo(14, 2.5);
             s.lineTo(14, 7.5);
             s.lineTo(19, 7.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("uploadFile"),
         [] {
             QPainterPath s;
             s.moveTo(6, 2.5);
             s.lineTo(14, 2.5);
             s.lineTo(19, 7.5);
             s.lineTo(19, 21.5);
             s.lineTo(6, 21.5);
             s.closeSubpath();
             s.moveTo(12.5, 18);
             s.lineTo(12.5, 11);
             s.moveTo(9.5, 14);
             s.lineTo(12.5, 11);
             s.lineTo(15.5, 14);
             return IconShape{s, {}};
         }},
        {QStringLiteral("upload"),
         [] {
             QPainterPath s;
             s.moveTo(12, 16);
             s.lineTo(12, 4);
             s.moveTo(7, 9);
             s.lineTo(12, 4);
             s.lineTo(17, 9);
             s.moveTo(4, 16);
             s.lineTo(4, 20);
             s.lineTo(20, 20);
             s.lineTo(20, 16);
             return IconShape{s, {}};
         }},
        {QStringLiteral("phoneLink"),
         [] {
             QPainterPath s;
             s.addRoundedRect(4, 2.5, 10, 19, 2, 2);
             s.moveTo(17, 9);
             s.quadTo(19.5, 12, 17, 15);
             s.moveTo(19.5, 6.5);
             s.quadTo(23.5, 12, 19.5, 17.5);
             QPainterPath f;
             f.addEllipse(QPointF(9, 18.5), 1, 1);
             return IconShape{s, f};
         }},
        {QStringLiteral("sync"),
         [] {
             QPainterPath s;
             s.moveTo(19, 9);
             s.arcTo(4, 4, 16, 16, 30, 150);
             s.moveTo(5, 15);
             s.arcTo(4, 4, 16, 16, 210, 150);
             s.moveTo(15, 9);
             s.lineTo(19, 9);
             s.lineTo(19, 5);
             s.moveTo(9, 15);
             s.lineTo(5, 15);
             s.lineTo(5, 19);
             return IconShape{s, {}};
         }},
        {QStringLiteral("hourglass"),
         [] {
             QPainterPath s;
             s.moveTo(6, 2.5);
             s.lineTo(18, 2.5);
             s.moveTo(6, 21.5);
             s.lineTo(18, 21.5);
             s.moveTo(7, 2.5);
             s.lineTo(7, 6);
             s.lineTo(12, 12);
             s.lineTo(17, 6);
             s.lineTo(17, 2.5);
             s.moveTo(7, 21.5);
             s.lineTo(7, 18);
             s.lineTo(12, 12);
             s.lineTo(17, 18);
             s.lineTo(17, 21.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("checklist"),
         [] {
             QPainterPath s;
             s.moveTo(3, 7);
             s.lineTo(5, 9);
             s.lineTo(8.5, 5);
             s.moveTo(3, 16);
             s.lineTo(5, 18);
             s.lineTo(8.5, 14);
             s.moveTo(11.5, 7);
             s.lineTo(21, 7);
             s.moveTo(11.5, 16);
             s.lineTo(21, 16);
             return IconShape{s, {}};
         }},
        {QStringLiteral("timer"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 13.5), 8, 8);
             s.moveTo(9, 2.5);
             s.lineTo(15, 2.5);
             s.moveTo(12, 13.5);
             s.lineTo(12, 9);
             return IconShape{s, {}};
         }},
        {QStringLiteral("block"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(5.6, 5.6);
             s.lineTo(18.4, 18.4);
             return IconShape{s, {}};
         }},
        {QStringLiteral("remove"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(8, 12);
             s.lineTo(16, 12);
             return IconShape{s, {}};
         }},
        {QStringLiteral("remote"),
         [] {
             QPainterPath s;
             s.addRoundedRect(7, 2.5, 10, 19, 3, 3);
             QPainterPath f;
             f.addEllipse(QPointF(12, 8), 2, 2);
             f.addEllipse(QPointF(10, 14), 1, 1);
             f.addEllipse(QPointF(14, 14), 1, 1);
             f.addEllipse(QPointF(12, 17.5), 1, 1);
             return IconShape{s, f};
         }},
        {QStringLiteral("liveTv"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2, 7, 20, 13, 2, 2);
             s.moveTo(8, 2.5);
             s.lineTo(12, 7);
             s.lineTo(16, 2.5);
             QPainterPath f;
             f.moveTo(10, 10.5);
             f.lineTo(15, 13.5);
             f.lineTo(10, 16.5);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        // The player's controls.
        {QStringLiteral("play"),
         [] {
             QPainterPath f;
             f.moveTo(7, 4.5);
             f.lineTo(19.5, 12);
             f.lineTo(7, 19.5);
             f.closeSubpath();
             return IconShape{{}, f};
         }},
        {QStringLiteral("pause"),
         [] {
             QPainterPath f;
             f.addRoundedRect(6, 5, 4, 14, 1, 1);
             f.addRoundedRect(14, 5, 4, 14, 1, 1);
             return IconShape{{}, f};
         }},
        {QStringLiteral("skipNext"),
         [] {
             QPainterPath f;
             f.moveTo(5, 5.5);
             f.lineTo(15, 12);
             f.lineTo(5, 18.5);
             f.closeSubpath();
             f.addRect(16, 5.5, 3, 13);
             return IconShape{{}, f};
         }},
        {QStringLiteral("skipPrevious"),
         [] {
             QPainterPath f;
             f.moveTo(19, 5.5);
             f.lineTo(9, 12);
             f.lineTo(19, 18.5);
             f.closeSubpath();
             f.addRect(5, 5.5, 3, 13);
             return IconShape{{}, f};
         }},
        {QStringLiteral("tune"),
         [] {
             QPainterPath s;
             s.moveTo(3, 7);
             s.lineTo(21, 7);
             s.moveTo(3, 17);
             s.lineTo(21, 17);
             QPainterPath f;
             f.addEllipse(QPointF(9, 7), 2.5, 2.5);
             f.addEllipse(QPointF(15, 17), 2.5, 2.5);
             return IconShape{s, f};
         }},
        {QStringLiteral("swap"),
         [] {
             QPainterPath s;
             s.moveTo(4, 8);
             s.lineTo(19, 8);
             s.moveTo(15, 4);
             s.lineTo(19, 8);
             s.lineTo(15, 12);
             s.moveTo(20, 16);
             s.lineTo(5, 16);
             s.moveTo(9, 12);
             s.lineTo(5, 16);
             s.lineTo(9, 20);
             return IconShape{s, {}};
         }},
        {QStringLiteral("volumeOff"),
         [] {
             QPainterPath s;
             s.moveTo(15.5, 9.5);
             s.lineTo(20.5, 14.5);
             s.moveTo(20.5, 9.5);
             s.lineTo(15.5, 14.5);
             return IconShape{s, speaker()};
         }},
        {QStringLiteral("volumeDown"),
         [] {
             QPainterPath s;
             s.moveTo(15, 9);
             s.quadTo(17.5, 12, 15, 15);
             return IconShape{s, speaker()};
         }},
        {QStringLiteral("volumeUp"),
         [] {
             QPainterPath s;
             s.moveTo(15, 9);
             s.quadTo(17.5, 12, 15, 15);
             s.moveTo(17.5, 5.5);
             s.quadTo(22.5, 12, 17.5, 18.5);
             return IconShape{s, speaker()};
         }},
        {QStringLiteral("subtitles"),
         [] {
             return IconShape{captionFrame(), {}};
         }},
        {QStringLiteral("subtitlesOff"),
         [] {
             return IconShape{withSlash(captionFrame()), {}};
         }},
        {QStringLiteral("audioTrack"),
         [] {
             // Equaliser bars.
             QPainterPath f;
             f.addRoundedRect(4, 10, 3, 9, 1, 1);
             f.addRoundedRect(10.5, 5, 3, 14, 1, 1);
             f.addRoundedRect(17, 8, 3, 11, 1, 1);
             return IconShape{{}, f};
         }},
        {QStringLiteral("radio"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 8, 18, 12, 2, 2);
             s.moveTo(6, 8);
             s.lineTo(17, 3.5);
             QPainterPath f;
             f.addEllipse(QPointF(15.5, 14), 2.5, 2.5);
             f.addRect(6, 12, 5, 1.6);
             f.addRect(6, 15, 5, 1.6);
             return IconShape{s, f};
         }},
        // Replays: a clock turning back, and a list.
        {QStringLiteral("history"),
         [] {
             QPainterPath s;
             s.arcMoveTo(4, 4, 16, 16, 180);
             s.arcTo(4, 4, 16, 16, 180, -300);
             s.moveTo(12, 8);
             s.lineTo(12, 12);
             s.lineTo(15, 14);
             QPainterPath f;
             f.moveTo(1, 11);
             f.lineTo(7, 11);
             f.lineTo(4, 15);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        // The shell's destinations, its profile menu and its alerts.
        {QStringLiteral("home"),
         [] {
             QPainterPath s;
             s.moveTo(3, 11);
             s.lineTo(12, 3.5);
             s.lineTo(21, 11);
             s.moveTo(5.5, 9.5);
             s.lineTo(5.5, 20);
             s.lineTo(18.5, 20);
             s.lineTo(18.5, 9.5);
             s.moveTo(10, 20);
             s.lineTo(10, 14);
             s.lineTo(14, 14);
             s.lineTo(14, 20);
             return IconShape{s, {}};
         }},
        {QStringLiteral("series"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 8, 15, 12, 2, 2);
             s.moveTo(6, 5.5);
             s.lineTo(20.5, 5.5);
             s.lineTo(20.5, 16);
             QPainterPath f;
             f.moveTo(8.5, 11);
             f.lineTo(13.5, 14);
             f.lineTo(8.5, 17);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        {QStringLiteral("playlistPlay"),
         [] {
             QPainterPath s;
             s.moveTo(3, 6);
             s.lineTo(17, 6);
             s.moveTo(3, 11);
             s.lineTo(17, 11);
             s.moveTo(3, 16);
             s.lineTo(10, 16);
             QPainterPath f;
             f.moveTo(14, 13.5);
             f.lineTo(20.5, 17.25);
             f.lineTo(14, 21);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        {QStringLiteral("account"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.addEllipse(QPointF(12, 10), 3, 3);
             s.moveTo(6.5, 18.5);
             s.quadTo(12, 12.5, 17.5, 18.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("person"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 8.5), 3.5, 3.5);
             s.moveTo(5, 20);
             s.quadTo(5, 14, 12, 14);
             s.quadTo(19, 14, 19, 20);
             return IconShape{s, {}};
         }},
        {QStringLiteral("help"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(9.5, 9.5);
             s.quadTo(9.5, 7, 12, 7);
             s.quadTo(14.5, 7, 14.5, 9.5);
             s.quadTo(14.5, 11, 12, 12.5);
             s.lineTo(12, 14);
             QPainterPath f;
             f.addEllipse(QPointF(12, 17), 1.2, 1.2);
             return IconShape{s, f};
         }},
        {QStringLiteral("info"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(12, 11);
             s.lineTo(12, 17);
             QPainterPath f;
             f.addEllipse(QPointF(12, 7.5), 1.2, 1.2);
             return IconShape{s, f};
         }},
        {QStringLiteral("moreHoriz"),
         [] {
             QPainterPath f;
             for (const qreal x : {6.0, 12.0, 18.0})
                 f.addEllipse(QPointF(x, 12), 1.8, 1.8);
             return IconShape{{}, f};
         }},
        {QStringLiteral("grid"),
         [] {
             QPainterPath s;
             for (const qreal x : {4.0, 13.5})
                 for (const qreal y : {4.0, 13.5})
                     s.addRoundedRect(x, y, 6.5, 6.5, 1.5, 1.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("logout"),
         [] {
             QPainterPath s;
             s.moveTo(13, 4);
             s.lineTo(5, 4);
             s.lineTo(5, 20);
             s.lineTo(13, 20);
             s.moveTo(10, 12);
             s.lineTo(20, 12);
             s.moveTo(16.5, 8.5);
             s.lineTo(20, 12);
             s.lineTo(16.5, 15.5);
             return IconShape{s, {}, true};
         }},
        {QStringLiteral("linkOff"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2.5, 9, 9, 6, 3, 3);
             s.addRoundedRect(12.5, 9, 9, 6, 3, 3);
             return IconShape{withSlash(s), {}};
         }},
        {QStringLiteral("list"),
         [] {
             QPainterPath s;
             for (const qreal y : {6.5, 12.0, 17.5}) {
                 s.moveTo(9, y);
                 s.lineTo(20, y);
             }
             QPainterPath f;
             for (const qreal y : {6.5, 12.0, 17.5})
                 f.addEllipse(QPointF(5, y), 1.6, 1.6);
             return IconShape{s, f};
         }},
        // The player's prompts, notices and options.
        {QStringLiteral("replay"),
         [] {
             QPainterPath s;
             s.arcMoveTo(4, 5, 16, 16, 100);
             s.arcTo(4, 5, 16, 16, 100, 300);
             QPainterPath f;
             f.moveTo(13, 1.5);
             f.lineTo(13, 8.5);
             f.lineTo(8.5, 5);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        {QStringLiteral("bedtime"),
         [] {
             QPainterPath outer;
             outer.addEllipse(QPointF(12, 12), 8.5, 8.5);
             QPainterPath bite;
             bite.addEllipse(QPointF(17, 8), 7, 7);
             return IconShape{outer.subtracted(bite), {}};
         }},
        {QStringLiteral("stop"),
         [] {
             QPainterPath f;
             f.addRoundedRect(6, 6, 12, 12, 1.5, 1.5);
             return IconShape{{}, f};
         }},
        {QStringLiteral("wifiOff"),
         [] {
             QPainterPath s;
             s.arcMoveTo(2, 5, 20, 20, 45);
             s.arcTo(2, 5, 20, 20, 45, 90);
             s.arcMoveTo(6, 9, 12, 12, 45);
             s.arcTo(6, 9, 12, 12, 45, 90);
             QPainterPath f;
             f.addEllipse(QPointF(12, 18), 1.6, 1.6);
             return IconShape{withSlash(s), f};
         }},
        {QStringLiteral("devicesOther"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2.5, 5, 12, 10, 1.5, 1.5);
             s.moveTo(5, 19);
             s.lineTo(12, 19);
             s.addRoundedRect(16.5, 8, 5, 11, 1.5, 1.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("tvOff"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 6, 18, 12, 2, 2);
             s.moveTo(8, 21);
             s.lineTo(16, 21);
             return IconShape{withSlash(s), {}};
         }},
        {QStringLiteral("memory"),
         [] {
             QPainterPath s;
             s.addRoundedRect(6, 6, 12, 12, 1.5, 1.5);
             for (const qreal v : {9.0, 12.0, 15.0}) {
                 s.moveTo(v, 3);
                 s.lineTo(v, 6);
                 s.moveTo(v, 18);
                 s.lineTo(v, 21);
                 s.moveTo(3, v);
                 s.lineTo(6, v);
                 s.moveTo(18, v);
                 s.lineTo(21, v);
             }
             QPainterPath f;
             f.addRect(9.5, 9.5, 5, 5);
             return IconShape{s, f};
         }},
        {QStringLiteral("errorOutline"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(12, 7);
             s.lineTo(12, 13);
             QPainterPath f;
             f.addEllipse(QPointF(12, 16.5), 1.3, 1.3);
             return IconShape{s, f};
         }},
        {QStringLiteral("autoFix"),
         [] {
             QPainterPath s;
             s.moveTo(4, 20);
             s.lineTo(15, 9);
             QPainterPath f;
             for (const QPointF c : {QPointF(18, 5), QPointF(9, 5), QPointF(19, 14)}) {
                 f.moveTo(c.x(), c.y() - 2.5);
                 f.lineTo(c.x() + 0.8, c.y() - 0.8);
                 f.lineTo(c.x() + 2.5, c.y());
                 f.lineTo(c.x() + 0.8, c.y() + 0.8);
                 f.lineTo(c.x(), c.y() + 2.5);
                 f.lineTo(c.x() - 0.8, c.y() + 0.8);
                 f.lineTo(c.x() - 2.5, c.y());
                 f.lineTo(c.x() - 0.8, c.y() - 0.8);
                 f.closeSubpath();
             }
             return IconShape{s, f};
         }},
        {QStringLiteral("speed"),
         [] {
             QPainterPath s;
             s.arcMoveTo(3, 5, 18, 18, 0);
             s.arcTo(3, 5, 18, 18, 0, 180);
             s.moveTo(12, 14);
             s.lineTo(16.5, 9);
             QPainterPath f;
             f.addEllipse(QPointF(12, 14), 1.6, 1.6);
             return IconShape{s, f};
         }},
        {QStringLiteral("aspectRatio"),
         [] {
             QPainterPath s;
             s.addRoundedRect(3, 5, 18, 14, 2, 2);
             s.moveTo(6.5, 11);
             s.lineTo(6.5, 8.5);
             s.lineTo(9, 8.5);
             s.moveTo(17.5, 13);
             s.lineTo(17.5, 15.5);
             s.lineTo(15, 15.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("speaker"),
         [] {
             QPainterPath s;
             s.addRoundedRect(6, 2.5, 12, 19, 2, 2);
             s.addEllipse(QPointF(12, 14.5), 3.5, 3.5);
             QPainterPath f;
             f.addEllipse(QPointF(12, 6.5), 1.3, 1.3);
             return IconShape{s, f};
         }},
        {QStringLiteral("equalizer"),
         [] {
             QPainterPath f;
             f.addRoundedRect(4, 10, 3, 9, 1, 1);
             f.addRoundedRect(10.5, 5, 3, 14, 1, 1);
             f.addRoundedRect(17, 8, 3, 11, 1, 1);
             return IconShape{{}, f};
         }},
        {QStringLiteral("checkCircle"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(7.5, 12.5);
             s.lineTo(10.5, 15.5);
             s.lineTo(16.5, 9);
             return IconShape{s, {}};
         }},
        {QStringLiteral("slowMotion"),
         [] {
             QPainterPath s;
             s.arcMoveTo(3, 3, 18, 18, 90);
             s.arcTo(3, 3, 18, 18, 90, -300);
             QPainterPath f;
             f.moveTo(10, 8);
             f.lineTo(16, 12);
             f.lineTo(10, 16);
             f.closeSubpath();
             return IconShape{s, f};
         }},
        {QStringLiteral("surroundSound"),
         [] {
             QPainterPath s;
             s.addRoundedRect(2.5, 4, 19, 16, 2, 2);
             s.addEllipse(QPointF(12, 12), 4, 4);
             QPainterPath f;
             f.addEllipse(QPointF(12, 12), 1.5, 1.5);
             return IconShape{s, f};
         }},
        {QStringLiteral("network"),
         [] {
             QPainterPath s;
             s.moveTo(4, 20);
             s.lineTo(4, 16);
             s.moveTo(9, 20);
             s.lineTo(9, 12);
             s.moveTo(14, 20);
             s.lineTo(14, 8);
             s.moveTo(19, 20);
             s.lineTo(19, 4);
             return IconShape{s, {}};
         }},
        // A circle with an exclamation mark.
        {QStringLiteral("error"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(12, 7);
             s.lineTo(12, 13);
             QPainterPath f;
             f.addEllipse(QPointF(12, 16.5), 1.3, 1.3);
             return IconShape{s, f};
         }},
        {QStringLiteral("check"),
         [] {
             QPainterPath s;
             s.moveTo(4.5, 12.5);
             s.lineTo(9.5, 17.5);
             s.lineTo(19.5, 7);
             return IconShape{s, {}};
         }},
        {QStringLiteral("clock"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(12, 12), 9, 9);
             s.moveTo(12, 7);
             s.lineTo(12, 12);
             s.lineTo(15.5, 14);
             return IconShape{s, {}};
         }},
        {QStringLiteral("calendar"),
         [] {
             QPainterPath s;
             s.addRoundedRect(4, 5.5, 16, 14.5, 2, 2);
             s.moveTo(4, 10);
             s.lineTo(20, 10);
             s.moveTo(8.5, 3.5);
             s.lineTo(8.5, 7);
             s.moveTo(15.5, 3.5);
             s.lineTo(15.5, 7);
             QPainterPath f;
             for (const qreal x : {8.0, 12.0, 16.0})
                 f.addEllipse(QPointF(x, 14.5), 1.1, 1.1);
             return IconShape{s, f};
         }},
        {QStringLiteral("eventBusy"),
         [] {
             QPainterPath s;
             s.addRoundedRect(4, 5.5, 16, 14.5, 2, 2);
             s.moveTo(4, 10);
             s.lineTo(20, 10);
             s.moveTo(8.5, 3.5);
             s.lineTo(8.5, 7);
             s.moveTo(15.5, 3.5);
             s.lineTo(15.5, 7);
             s.moveTo(9.5, 12.5);
             s.lineTo(14.5, 17.5);
             s.moveTo(14.5, 12.5);
             s.lineTo(9.5, 17.5);
             return IconShape{s, {}};
         }},
        {QStringLiteral("hash"),
         [] {
             QPainterPath s;
             s.moveTo(10, 4);
             s.lineTo(8, 20);
             s.moveTo(16, 4);
             s.lineTo(14, 20);
             s.moveTo(5, 9);
             s.lineTo(20, 9);
             s.moveTo(4, 15);
             s.lineTo(19, 15);
             return IconShape{s, {}};
         }},
        {QStringLiteral("fullscreen"),
         [] {
             QPainterPath s;
             s.moveTo(4, 9);
             s.lineTo(4, 4);
             s.lineTo(9, 4);
             s.moveTo(15, 4);
             s.lineTo(20, 4);
             s.lineTo(20, 9);
             s.moveTo(20, 15);
             s.lineTo(20, 20);
             s.lineTo(15, 20);
             s.moveTo(9, 20);
             s.lineTo(4, 20);
             s.lineTo(4, 15);
             return IconShape{s, {}};
         }},
        {QStringLiteral("download"),
         [] {
             QPainterPath s;
             s.moveTo(12, 3.5);
             s.lineTo(12, 15);
             s.moveTo(7, 10.5);
             s.lineTo(12, 15.5);
             s.lineTo(17, 10.5);
             s.moveTo(4.5, 20);
             s.lineTo(19.5, 20);
             return IconShape{s, {}};
         }},
        {QStringLiteral("edit"),
         [] {
             QPainterPath s;
             s.moveTo(4, 20);
             s.lineTo(4.8, 16);
             s.lineTo(15.5, 5.3);
             s.lineTo(18.7, 8.5);
             s.lineTo(8, 19.2);
             s.closeSubpath();
             s.moveTo(13.5, 7.3);
             s.lineTo(16.7, 10.5);
             return IconShape{s, {}};
         }},
        // The key, struck through.
        {QStringLiteral("keyOff"),
         [] {
             QPainterPath s;
             s.addEllipse(QPointF(7.5, 12), 4, 4);
             s.moveTo(11.5, 12);
             s.lineTo(21, 12);
             s.moveTo(18, 12);
             s.lineTo(18, 16);
             s.moveTo(15, 12);
             s.lineTo(15, 15);
             return IconShape{withSlash(s), {}};
         }},
    };
    return makers;
}

const IconShape *iconShape(const QString &name)
{
    static QHash<QString, IconShape> shapes;
    if (auto it = shapes.constFind(name); it != shapes.constEnd())
        return &*it;
    const auto maker = iconMakers().constFind(name);
    if (maker == iconMakers().constEnd())
        return nullptr;
    return &*shapes.insert(name, (*maker)());
}

std::unique_ptr<QVariantAnimation> makeLoop(int periodMs, QObject *receiver, const std::function<void()> &onTick)
{
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(periodMs);
    animation->setLoopCount(-1);
    QObject::connect(animation.get(), &QVariantAnimation::valueChanged, receiver, onTick);
    animation->start();
    return animation;
}

} // namespace

KitIcon::KitIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void KitIcon::setName(const QString &name) { assignAndRepaint(this, name_, name); }

void KitIcon::setColor(const QColor &color) { assignAndRepaint(this, color_, color); }

void KitIcon::setMirrored(bool mirrored) { assignAndRepaint(this, mirrored_, mirrored); }

bool KitIcon::known() const { return isKnown(name_); }

bool KitIcon::isKnown(const QString &name) { return iconMakers().contains(name); }

void KitIcon::paint(QPainter *painter)
{
    const IconShape *shape = iconShape(name_);
    if (!shape || width() <= 0 || height() <= 0)
        return;
    const qreal side = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24, side / 24);
    if (shape->directional && mirrored_) {
        painter->translate(24, 0);
        painter->scale(-1, 1);
    }
    if (!shape->stroke.isEmpty()) {
        painter->setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(shape->stroke);
    }
    if (!shape->fill.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color_);
        painter->drawPath(shape->fill);
    }
}

SkeletonClock::SkeletonClock(QQuickItem *parent) : QQuickItem(parent) {}

SkeletonClock::~SkeletonClock() = default;

void SkeletonClock::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    refresh();
}

qreal SkeletonClock::phase() const
{
    if (outer_)
        return outer_->phase();
    return animation_ ? animation_->currentValue().toReal() : 0;
}

bool SkeletonClock::animated() const { return outer_ ? outer_->animated() : animation_ != nullptr; }

void SkeletonClock::componentComplete()
{
    QQuickItem::componentComplete();
    refresh();
}

void SkeletonClock::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged && isComponentComplete())
        refresh();
}

void SkeletonClock::refresh()
{
    SkeletonClock *outer = nullptr;
    for (QQuickItem *item = parentItem(); item && !outer; item = item->parentItem())
        outer = qobject_cast<SkeletonClock *>(item);
    if (outer != outer_) {
        disconnect(outerPhase_);
        disconnect(outerState_);
        outer_ = outer;
        if (outer) {
            outerPhase_ = connect(outer, &SkeletonClock::phaseChanged, this, &SkeletonClock::phaseChanged);
            outerState_ = connect(outer, &SkeletonClock::stateChanged, this, &SkeletonClock::stateChanged);
        }
    }
    const bool wanted = !outer_ && !reduceMotion_ && isComponentComplete();
    if (wanted == (animation_ != nullptr)) {
        emit stateChanged();
        return;
    }
    if (wanted)
        animation_ = makeLoop(kPeriodMs, this, [this] { emit phaseChanged(); });
    else
        animation_.reset();
    emit stateChanged();
    emit phaseChanged();
}

ShimmerFill::ShimmerFill(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ShimmerFill::setPhase(qreal phase) { assignAndRepaint(this, phase_, phase); }

void ShimmerFill::setAnimated(bool animated) { assignAndRepaint(this, animated_, animated); }

void ShimmerFill::setRadius(qreal radius) { assignAndRepaint(this, radius_, radius); }

void ShimmerFill::setMirrored(bool mirrored) { assignAndRepaint(this, mirrored_, mirrored); }

void ShimmerFill::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    const ColorScheme &scheme = lightScheme();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal r = std::min({radius_, box.width() / 2, box.height() / 2});
    if (!animated_) {
        painter->setBrush(scheme.surfaceContainerHigh);
        painter->drawRoundedRect(box, r, r);
        return;
    }
    const GradientValue value = shimmerGradient(phase_, mirrored_, scheme);
    QLinearGradient gradient(QPointF(value.start.x() * box.width(), value.start.y() * box.height()),
                             QPointF(value.end.x() * box.width(), value.end.y() * box.height()));
    for (const GradientStopValue &stop : value.stops)
        gradient.setColorAt(stop.position, stop.color);
    gradient.setSpread(QGradient::PadSpread);
    painter->setBrush(gradient);
    painter->drawRoundedRect(box, r, r);
}

LevelBarsPainter::LevelBarsPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(5 * 6 + 4 * 2, 32);
}

LevelBarsPainter::~LevelBarsPainter() = default;

void LevelBarsPainter::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    refresh();
}

void LevelBarsPainter::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion_ == reduceMotion)
        return;
    reduceMotion_ = reduceMotion;
    refresh();
}

void LevelBarsPainter::setMirrored(bool mirrored)
{
    if (mirrored_ == mirrored)
        return;
    mirrored_ = mirrored;
    update();
    emit stateChanged();
}

qreal LevelBarsPainter::phase() const
{
    return animation_ ? animation_->currentValue().toReal() : kLevelBarsStillPhase;
}

void LevelBarsPainter::refresh()
{
    const bool wanted = active_ && !reduceMotion_;
    if (wanted == (animation_ != nullptr))
        return;
    if (wanted) {
        animation_ = makeLoop(kPeriodMs, this, [this] {
            update();
            emit phaseChanged();
        });
    } else {
        animation_.reset();
    }
    update();
    emit stateChanged();
    emit phaseChanged();
}

void LevelBarsPainter::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brand::accent);
    const qreal t = phase();
    const qreal bottom = std::min<qreal>(height(), 32);
    for (int j = 0; j < 5; ++j) {
        const qreal h = levelBarHeight(j, t);
        const qreal x = mirrored_ ? width() - j * 8 - 6 : j * 8;
        const QRectF bar(x, bottom - h, 6, h);
        painter->drawRoundedRect(bar, 3, 3);
    }
}

} // namespace torvel
