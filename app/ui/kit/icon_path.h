#pragma once
// The path text of an icon in a 24-unit square, read into the painter paths
// that the icon strokes and fills. A text is a list of commands, each a
// letter and its numbers, separated by spaces; every command is one call of
// QPainterPath with the same numbers in the same order:
//
//   M x y                  moveTo
//   L x y                  lineTo
//   Q cx cy x y            quadTo
//   C c1x c1y c2x c2y x y  cubicTo
//   A x y w h start sweep  arcTo (the arc of the ellipse in the rectangle)
//   N x y w h angle        arcMoveTo
//   E cx cy rx ry          addEllipse (centre and radii)
//   R x y w h              addRect
//   U x y w h rx ry        addRoundedRect
//   Z                      closeSubpath
//
// What comes before "F" is stroked, what follows it is filled. "D" cuts the
// commands that follow it (up to the next "D" or "F") out of the shape
// before it (QPainterPath::subtracted).
//
//   "E 12 12 9 9 M 12 7 L 12 12 F E 12 16.5 1.3 1.3"   a ring and a stroke, a dot filled

#include <QPainterPath>
#include <QString>
#include <QStringView>

#include <variant>

namespace torvel {

struct IconPaths {
    QPainterPath stroke;
    QPainterPath fill;
};

// Where a text stops making sense: the offset of the word that is wrong and
// what was expected there.
struct IconPathError {
    qsizetype position = 0;
    QString message;
};

std::variant<IconPaths, IconPathError> readIconPath(QStringView text);

} // namespace torvel
