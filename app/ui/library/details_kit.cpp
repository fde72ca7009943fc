/*
 * Exposes the details rules to QML as static calls on a singleton: rating and text go in, icon
 * names, formatted numbers and a layout direction come out, with no state kept.
 */
#include "ui/library/details_kit.h"

#include "frame/l10n/l10n.h"
#include "ui/library/details_rules.h"

namespace torvel {

QStringList DetailsKit::starIcons(double rating)
{
    // Keeps the order of starKindsFor(), so 7.3 gives three "star", one "starHalf" and one
    // "starOutline".
    QStringList icons;
    for (MovieStarKind kind : starKindsFor(rating)) {
        switch (kind) {
        case MovieStarKind::full: icons.append(QStringLiteral("star")); break;
        case MovieStarKind::half: icons.append(QStringLiteral("starHalf")); break;
        case MovieStarKind::empty: icons.append(QStringLiteral("starOutline")); break;
        }
    }
    return icons;
}

QString DetailsKit::ratingText(double rating) { return ratingChipText(rating); }

QString DetailsKit::ratingLabel(double rating) { return ratingAccessibleText(rating); }

Qt::LayoutDirection DetailsKit::textDirection(const QString &text) { return textDirectionOf(text); }

} // namespace torvel
