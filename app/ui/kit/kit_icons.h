#pragma once
// The kit's line icons: each a path text (ui/kit/icon_path.h) in a 24-unit
// square, stroked 2 units wide and filled, and whether it mirrors in a
// right-to-left layout (the arrows and chevrons that point along the text).

#include <QPainterPath>
#include <QStringList>
#include <QStringView>

namespace torvel {

struct KitIconShape {
    QPainterPath stroke;
    QPainterPath fill;
    bool mirrored = false;
};

// The shape of the icon `name`, null for a name that is no icon.
const KitIconShape *kitIconShape(QStringView name);
// Every icon's name, in the order of the table.
QStringList kitIconNames();
// The path text of the icon `name`, empty for a name that is no icon.
QStringView kitIconPathText(QStringView name);

} // namespace torvel
