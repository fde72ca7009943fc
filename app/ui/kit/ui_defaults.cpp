/*
 * Picks the Qt Quick Controls style, which must be set before QML importing them loads, and the
 * application font.
 */
#include "ui/kit/ui_defaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>

namespace torvel {

void applyUiDefaults()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFont font(QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic")});
    QGuiApplication::setFont(font);
}

} // namespace torvel
