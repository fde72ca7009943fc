#pragma once
// The QML singleton Kit: the rules of the shared controls (kit_rules.h) for
// QML. Texts take the current language's L10n.texts, so bindings run again
// when the language changes; optional values come as undefined or null.

#include "ui/kit/form_factor_kind.h"
#include "ui/kit/theme.h"
#include "ui/kit/tile_rules.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class L10nTexts;

// An item of the open hint as HintItem draws it.
class HintItemView {
    Q_GADGET
    QML_VALUE_TYPE(hintItem)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString keyCap MEMBER keyCap CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString key;    // "open", "options" or "back"
    QString keyCap; // remote only
    QString icon;   // a KitIcon name, empty for none
    QString label;
    bool operator==(const HintItemView &) const = default;
};

// A theme style as the size rules see it: its font size (pixels, else
// points), the line height left to the rules' default.
LineStyle lineStyleOf(const TextStyle &style);

class Kit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Kit(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString nameInitials(const QString &name);
    Q_INVOKABLE static torvel::ThemeGradient nameGradient(const QString &name);
    // The direction of a name by its first letter (initials follow it).
    Q_INVOKABLE static Qt::LayoutDirection nameDirection(const QString &name);

    // The text with a direction mark when Qt would lay it out otherwise than
    // textDirectionFor the language; and that direction.
    Q_INVOKABLE static QString directedText(torvel::L10nTexts *texts, const QString &text);
    Q_INVOKABLE static Qt::LayoutDirection textDirection(torvel::L10nTexts *texts, const QString &text);
    // The text with a direction mark when Qt would lay it out otherwise than
    // `direction` ("ltr" or "rtl").
    Q_INVOKABLE static QString textInDirection(const QString &direction, const QString &text);

    Q_INVOKABLE static QString removedCategoriesText(torvel::L10nTexts *texts, const QStringList &names);
    // Empty when there is no badge.
    Q_INVOKABLE static QString ratingText(const QVariant &rating);
    Q_INVOKABLE static QString posterSubtitle(const QVariant &subtitle);
    Q_INVOKABLE static qreal posterBadgeMaxWidth(qreal width, bool bothBadges);
    Q_INVOKABLE static qreal tileRowRingRoom(qreal tileHeight);
    Q_INVOKABLE static bool seeAllTileInRow(qreal tileHeight);
    Q_INVOKABLE static QString channelNumberText(const QVariant &number);
    Q_INVOKABLE static qreal numberBadgeMaxWidth(qreal width);
    // -1 when the strip takes no space.
    Q_INVOKABLE static qreal progressFraction(const QVariant &fraction);
    Q_INVOKABLE static qreal inlineLeadingMaxWidth(qreal width, bool hasTrailing);
    Q_INVOKABLE static qreal inlineTrailingMaxWidth(qreal width);
    // The open hint's items (HintItemView values) in the effective mode.
    Q_INVOKABLE static QVariantList openHintItems(torvel::L10nTexts *texts, int effectiveMode,
                                                  const QVariant &openLabel, const QVariant &optionsLabel,
                                                  const QVariant &backLabel, bool showOptions, bool showBack);
    // The kit's texts QML names, by id: Kit.text(L10n.texts, Kit.Retry).
    // The same numbers as the first ids of KitText.
    enum TextId {
        ErrorTitle,
        ErrorMessage,
        Retry,
        Dismiss,
        ProviderDidNotAnswer,
        Favorite,
        Cancel,
        Back,
        ShowPassword,
        HidePassword,
        KeypadDelete,
    };
    Q_ENUM(TextId)
    Q_INVOKABLE static QString text(torvel::L10nTexts *texts, torvel::Kit::TextId id);

    // The label of a catalog order by its stored text ("az"), and the sort
    // button's text.
    Q_INVOKABLE static QString sortLabel(torvel::L10nTexts *texts, const QString &sort);
    Q_INVOKABLE static QString sortButtonText(torvel::L10nTexts *texts, const QString &sort, bool compact);

    Q_INVOKABLE static bool pageHeaderSideBySide(qreal width);
    Q_INVOKABLE static bool pageTitleBarWide(qreal width);
    Q_INVOKABLE static qreal pageSidePadding(qreal width);
    // The font scale that keeps the widest word of `text` within `width`.
    Q_INVOKABLE static qreal fitWordScale(const QFont &font, const QString &text, qreal width);
    // `font` with its size multiplied by `scale` (a pixel size rounded down
    // to whole pixels).
    Q_INVOKABLE static QFont scaledFont(const QFont &font, qreal scale);
    Q_INVOKABLE static int codeDotsFilled(int count);
    Q_INVOKABLE static bool codeEntryWide(qreal width, qreal height);
    Q_INVOKABLE static qreal edgeFadeStop(qreal width);
    Q_INVOKABLE static bool edgeFadeShown(qreal beyond);

    // The tile sizes of rows and grids (tile_rules.h). The theme's styles are
    // already scaled by the text scale, so the heights read their sizes as
    // they are; scaledLineHeight scales a style by `textScale` itself.
    Q_INVOKABLE static qreal scaledLineHeight(const torvel::TextStyle &style, qreal textScale);
    Q_INVOKABLE static qreal tileWidthForColumns(qreal width, qreal count);
    Q_INVOKABLE static int gridColumnsFor(int maxColumns, qreal width, qreal targetTileWidth);
    Q_INVOKABLE static qreal visibleTileCount(torvel::FormFactorKind::Kind formFactor, qreal width, qreal base,
                                              qreal phoneCount, qreal tvCount);
    Q_INVOKABLE static qreal continueRowHeight(const torvel::TextStyle &caption, const torvel::TextStyle &title,
                                               qreal tileWidth);
    Q_INVOKABLE static qreal searchStripBaseHeight(const torvel::TextStyle &caption, const torvel::TextStyle &title);
    Q_INVOKABLE static qreal searchPosterStripHeight(const torvel::TextStyle &caption, const torvel::TextStyle &title,
                                                     qreal tileWidth);
    // A count chip's badge: formatResultCount in a left-to-right isolate,
    // empty for none (undefined, null or negative); its accessible name is
    // the label, a space and the same isolated count.
    Q_INVOKABLE static QString countChipText(const QVariant &count);
    Q_INVOKABLE static QString countChipAccessibleName(const QString &label, const QVariant &count);
};

} // namespace torvel
