/*
 * Lets QML call the rules of the shared controls, which are plain functions in the torvel
 * namespace. The static methods turn QML's values into the types a rule takes, call it and turn
 * the answer back: undefined or null becomes an empty optional, and a missing result becomes an
 * empty text or -1. Without an L10nTexts the answer is an empty text, an empty list or based on
 * left-to-right. Kit keeps no state between calls, so they may come in any order.
 */
#include "ui/kit/kit.h"

#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/category_pane.h"
#include "ui/kit/kit_rules.h"
#include "ui/kit/kit_texts.h"
#include "ui/kit/sort_menu.h"
#include "ui/kit/tile_rules.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Keeps a missing value apart from an empty text; toString alone would turn undefined and null
// into an empty string.
std::optional<QString> variantText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// There are three outcomes: no value gives nullopt, a number gives itself, and a value that is not
// a number, such as "abc", gives NaN, so a caller can tell it from a missing one.
std::optional<double> optionalNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional(number) : std::optional(std::nan(""));
}

// A count that cannot be read or is negative counts as none, while 0 stays a count: "abc" and -3
// give nullopt, 0 gives 0.
std::optional<qint64> chipCount(const QVariant &count)
{
    if (!count.isValid() || count.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 value = count.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

Qt::LayoutDirection ambientOf(const L10nTexts *texts) { return texts ? texts->layoutDirection() : Qt::LeftToRight; }

} // namespace

LineStyle lineStyleOf(const TextStyle &style)
{
    LineStyle line;
    // Qt reports -1 for the unit a font was not sized in, so the positive one is used. Without
    // either, line keeps its own default size.
    if (style.font.pixelSize() > 0)
        line.fontSize = style.font.pixelSize();
    else if (style.font.pointSizeF() > 0)
        line.fontSize = style.font.pointSizeF();
    return line;
}

// The torvel:: is needed in methods named like their rule: inside the class the plain name finds
// the member, which here would call itself without end.
QString Kit::nameInitials(const QString &name) { return torvel::nameInitials(name); }

ThemeGradient Kit::nameGradient(const QString &name)
{
    return ThemeGradient(torvel::nameGradient(name, lightScheme()));
}

Qt::LayoutDirection Kit::nameDirection(const QString &name) { return textDirectionOf(name); }

QString Kit::directedText(L10nTexts *texts, const QString &text)
{
    return torvel::directedText(ambientOf(texts), text);
}

QString Kit::textInDirection(const QString &direction, const QString &text)
{
    // Only the exact text "rtl" means right-to-left; anything else counts as left-to-right.
    return torvel::textInDirection(direction == u"rtl" ? Qt::RightToLeft : Qt::LeftToRight, text);
}

Qt::LayoutDirection Kit::textDirection(L10nTexts *texts, const QString &text)
{
    return textDirectionFor(ambientOf(texts), text);
}

QString Kit::removedCategoriesText(L10nTexts *texts, const QStringList &names)
{
    return texts ? removedCategoriesNoticeText(texts->localizations(), names) : QString();
}

QString Kit::ratingText(const QVariant &rating)
{
    const std::optional<double> number = optionalNumber(rating);
    return number ? ratingBadgeText(*number).value_or(QString()) : QString();
}

QString Kit::posterSubtitle(const QVariant &subtitle)
{
    const std::optional<QString> text = variantText(subtitle);
    return text ? posterSubtitleText(*text).value_or(QString()) : QString();
}

qreal Kit::posterBadgeMaxWidth(qreal width, bool bothBadges) { return torvel::posterBadgeMaxWidth(width, bothBadges); }

qreal Kit::tileRowRingRoom(qreal tileHeight) { return torvel::tileRowRingRoom(tileHeight); }

bool Kit::seeAllTileInRow(qreal tileHeight) { return torvel::seeAllTileInRow(tileHeight); }

QString Kit::channelNumberText(const QVariant &number)
{
    const std::optional<double> value = optionalNumber(number);
    // NaN and infinity have no qint64 value, so they must stop before the cast, which drops the
    // fraction: 12.7 becomes 12.
    if (!value || !std::isfinite(*value))
        return {};
    return torvel::channelNumberText(qint64(*value)).value_or(QString());
}

qreal Kit::numberBadgeMaxWidth(qreal width) { return torvel::numberBadgeMaxWidth(width); }

qreal Kit::progressFraction(const QVariant &fraction)
{
    return torvel::progressFraction(optionalNumber(fraction)).value_or(-1);
}

qreal Kit::inlineLeadingMaxWidth(qreal width, bool hasTrailing)
{
    return torvel::inlineLeadingMaxWidth(width, hasTrailing);
}

qreal Kit::inlineTrailingMaxWidth(qreal width) { return torvel::inlineTrailingMaxWidth(width); }

QVariantList Kit::openHintItems(L10nTexts *texts, int effectiveMode, const QVariant &openLabel,
                                const QVariant &optionsLabel, const QVariant &backLabel, bool showOptions,
                                bool showBack)
{
    // The mode comes from QML as a plain int and must lie between 0 and HintMode::mouse before it
    // is cast.
    if (!texts || effectiveMode < 0 || effectiveMode > int(HintMode::mouse))
        return {};
    const OpenHintConfig config{.mode = HintMode(effectiveMode),
                                .openLabel = variantText(openLabel),
                                .optionsLabel = variantText(optionsLabel),
                                .backLabel = variantText(backLabel),
                                .showOptions = showOptions,
                                .showBack = showBack};
    QVariantList list;
    for (const HintItemText &item : torvel::openHintItems(texts->localizations(), config)) {
        list.append(QVariant::fromValue(
            HintItemView{.key = item.key, .keyCap = item.keyCap, .icon = item.icon, .label = item.label}));
    }
    return list;
}

// text() casts a TextId straight to KitText, so an id needs the same number in both enums: Retry
// is 2, Back 7, HidePassword 9. An id inserted before HidePassword in only one of them stops the
// build here.
static_assert(int(Kit::ErrorTitle) == int(KitText::errorTitle) && int(Kit::Retry) == int(KitText::retry) &&
              int(Kit::Back) == int(KitText::back) && int(Kit::HidePassword) == int(KitText::hidePassword));

QString Kit::text(L10nTexts *texts, TextId id)
{
    // KeypadDelete is the last id, so an id added after it must also move this bound. The test
    // comes before the one for texts, so a wrong number is reported even without a language.
    if (id < ErrorTitle || id > KeypadDelete) {
        qWarning("Kit.text: no text %d", int(id));
        return {};
    }
    return texts ? kitText(texts->localizations(), KitText(id)) : QString();
}

QString Kit::sortLabel(L10nTexts *texts, const QString &sort)
{
    const std::optional<CatalogSort> value = parseEnum<CatalogSort>(sort);
    return texts && value ? catalogSortLabel(texts->localizations(), *value) : QString();
}

QString Kit::sortButtonText(L10nTexts *texts, const QString &sort, bool compact)
{
    const std::optional<CatalogSort> value = parseEnum<CatalogSort>(sort);
    return texts && value ? torvel::sortButtonText(texts->localizations(), *value, compact) : QString();
}

bool Kit::pageHeaderSideBySide(qreal width) { return torvel::pageHeaderSideBySide(width); }
bool Kit::pageTitleBarWide(qreal width) { return torvel::pageTitleBarWide(width); }
qreal Kit::pageSidePadding(qreal width) { return torvel::pageSidePadding(width); }

qreal Kit::fitWordScale(const QFont &font, const QString &text, qreal width)
{
    // Without a usable width there is nothing to fit into, so the font keeps its size.
    if (!std::isfinite(width) || width <= 0)
        return 1.0;
    return torvel::fitWordScale(widestWordWidth(font, text), width);
}

QFont Kit::scaledFont(const QFont &font, qreal scale)
{
    QFont out = font;
    // The added 1e-9 saves a product that falls a hair below a whole number: 15.9999999999 gives
    // 16, not 15. 17 px at 0.5 is 8.5 and gives 8; at 0.05 the lower bound makes it 1. Point sizes
    // keep their fraction.
    if (font.pixelSize() > 0)
        // Whole pixels, rounded down: a word that fits at the scale still fits.
        out.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale + 1e-9))));
    else if (font.pointSizeF() > 0)
        out.setPointSizeF(font.pointSizeF() * scale);
    return out;
}

int Kit::codeDotsFilled(int count) { return torvel::codeDotsFilled(count); }
bool Kit::codeEntryWide(qreal width, qreal height) { return torvel::codeEntryWide(width, height); }
qreal Kit::edgeFadeStop(qreal width) { return torvel::edgeFadeStop(width); }
bool Kit::edgeFadeShown(qreal beyond) { return torvel::edgeFadeShown(beyond); }

qreal Kit::scaledLineHeight(const TextStyle &style, qreal textScale)
{
    return torvel::scaledLineHeight(lineStyleOf(style), textScale);
}

qreal Kit::tileWidthForColumns(qreal width, qreal count) { return torvel::tileWidthForColumns(width, count); }

int Kit::gridColumnsFor(int maxColumns, qreal width, qreal targetTileWidth)
{
    return torvel::gridColumnsFor(maxColumns, width, targetTileWidth);
}

qreal Kit::visibleTileCount(FormFactorKind::Kind formFactor, qreal width, qreal base, qreal phoneCount, qreal tvCount)
{
    return torvel::visibleTileCount(FormFactorKind::formFactorOf(formFactor), width, base, phoneCount, tvCount);
}

qreal Kit::continueRowHeight(const TextStyle &caption, const TextStyle &title, qreal tileWidth)
{
    // The 1.0 avoids scaling twice: a 14 px style at text scale 1.5 already arrives as 21 px, and
    // scaling it again would give 31.5. The two search heights below do the same.
    return torvel::continueRowHeight(lineStyleOf(caption), 1.0, lineStyleOf(title), tileWidth);
}

qreal Kit::searchStripBaseHeight(const TextStyle &caption, const TextStyle &title)
{
    return torvel::searchStripBaseHeight(lineStyleOf(caption), 1.0, lineStyleOf(title));
}

qreal Kit::searchPosterStripHeight(const TextStyle &caption, const TextStyle &title, qreal tileWidth)
{
    return torvel::searchPosterStripHeight(lineStyleOf(caption), 1.0, lineStyleOf(title), tileWidth);
}

QString Kit::countChipText(const QVariant &count)
{
    const std::optional<qint64> value = chipCount(count);
    return value ? categoryCountText(*value) : QString();
}

QString Kit::countChipAccessibleName(const QString &label, const QVariant &count)
{
    // Without a count the name is the label alone, with no space after it.
    const std::optional<qint64> value = chipCount(count);
    // The count in its isolate, as on the badge: "999+" stays in that order
    // after an Arabic label.
    return value ? label + u' ' + categoryCountText(*value) : label;
}

} // namespace torvel
