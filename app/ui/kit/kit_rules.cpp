/*
 * Turns names, ratings, widths, animation phases and wheel deltas into the texts, gradients, sizes
 * and offsets that controls draw. Nothing is remembered between calls: the statics are constant
 * patterns and one palette. The functions returning an optional answer none when there is nothing
 * to show or do, which a caller can tell apart from zero or an empty text. Two pairs work in
 * sequence: directedText picks a direction and leaves the mark to textInDirection, and a delta
 * from wheelRowDelta is in the form wheelRowOffset adds to an offset.
 */
#include "ui/kit/kit_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/kit/kit_texts.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvel {

bool ChoiceValue::operator==(const ChoiceValue &other) const
{
    const bool text = value.typeId() == QMetaType::QString;
    // QVariant's own equality converts a text to compare it with a number, so a mixed pair has to
    // be turned away before it is reached.
    if (text != (other.value.typeId() == QMetaType::QString))
        return false;
    return value == other.value;
}

namespace {

QString codePointText(char32_t cp)
{
    const char32_t one[] = {cp};
    return QString::fromUcs4(one, 1);
}

// The direction Qt gives a paragraph by itself: that of its first strong
// character outside isolates, else left to right.
Qt::LayoutDirection qtNaturalDirection(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace

QString nameInitials(QStringView name)
{
    const bool rtl = firstStrongDir(name) == TextDir::rtl;
    const qsizetype wanted = rtl ? 1 : 2;
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = name.trimmed().toString().split(spaces, Qt::SkipEmptyParts);
    QString result;
    // Counts initials, not QChars: a character outside the basic plane takes two QChars in
    // `result`.
    qsizetype count = 0;
    for (QStringView word : words) {
        if (rtl && word.size() >= 4 && word.startsWith(u"ال"))
            word = word.mid(2);
        // Takes the word's first letter or digit and passes over what stands before it. A word
        // without either adds nothing and does not use up an initial: "(anna) - lee" gives "AL".
        forEachCodePoint(word, [&](char32_t cp) {
            if (!QChar::isLetterOrNumber(cp))
                return true;
            result += codePointText(cp);
            ++count;
            return false;
        });
        if (count >= wanted)
            break;
    }
    return result.toUpper();
}

GradientValue nameGradient(QStringView name, const ColorScheme &scheme)
{
    quint64 h = 0;
    forEachCodePoint(name, [&](char32_t cp) {
        // The mask keeps h below 2^31, so h * 31 + cp cannot overflow 64 bits. "AB" gives 65 * 31
        // + 66 = 2081, and 2081 % 4 = 1 picks pink, then violet. An empty name stays at 0, coral
        // to pink.
        h = (h * 31 + cp) & 0x7FFF'FFFFULL;
        return true;
    });
    static const QColor palette[] = {brand::coral, brand::pink, brand::violet, brand::blue};
    const QColor &base = scheme.surfaceContainerLowest;
    return GradientValue{.stops = {{0, over(base, palette[h % 4], 0.18)}, {1, over(base, palette[(h + 1) % 4], 0.38)}},
                         .start = {0, 0},
                         .end = {1, 1}};
}

QString removedCategoriesNoticeText(const AppLocalizations &l10n, const QStringList &names)
{
    const qint64 n = names.size();
    QString joined = names.mid(0, 6).join(QStringLiteral(", "));
    if (n > 6) {
        // No separator is added here, so the catalogue text has to bring its own. With eight names
        // it receives "2", while the sentence below still gets the full count of 8.
        joined += catalogueText(l10n, KitText::andMore, QString::number(n - 6));
    }
    return l10n.removedCategoriesText(n, joined);
}

std::optional<QString> ratingBadgeText(double rating)
{
    // The finite test must come before the clamp, which would turn infinity into 10.0 and let a
    // NaN through.
    if (!std::isfinite(rating) || rating <= 0)
        return std::nullopt;
    return isolateLtr(QString::number(std::clamp(rating, 0.0, 10.0), 'f', 1));
}

std::optional<QString> posterSubtitleText(QStringView subtitle)
{
    const QStringView trimmed = subtitle.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression bareNumber(QStringLiteral("^\\s*[0-9]+\\s*$"));
    // Only ASCII digits count as a bare number: " 1999 " comes back trimmed and isolated, "1999
    // Drama" as it was given.
    if (bareNumber.match(subtitle).hasMatch())
        return isolateLtr(trimmed);
    return subtitle.toString();
}

qreal posterBadgeMaxWidth(qreal width, bool bothBadges)
{
    // At width 160 a lone badge gets 144, and two get (144 - 4) / 2 = 70 each.
    const qreal one = width - 16;
    return std::max<qreal>(0, bothBadges ? (one - 4) / 2 : one);
}

// Growth of 4 % about the centre is 2 % on each side. A height of 210 gives ceil(4.2) + 8 = 13.
qreal tileRowRingRoom(qreal tileHeight) { return std::ceil(std::max<qreal>(0, tileHeight) * 0.02) + 8; }

std::optional<QString> channelNumberText(qint64 number)
{
    if (number <= 0)
        return std::nullopt;
    return isolateLtr(formatThousands(number));
}

// The cap of 96 is reached at width 200; a width of 8 or less gives 0.
qreal numberBadgeMaxWidth(qreal width) { return std::clamp<qreal>((width - 8) / 2, 0, 96); }

std::optional<qreal> progressFraction(std::optional<double> fraction)
{
    if (!fraction || std::isnan(*fraction) || !(*fraction > 0))
        return std::nullopt;
    return std::clamp<qreal>(*fraction, 0, 1);
}

qreal inlineLeadingMaxWidth(qreal width, bool hasTrailing)
{
    // With a trailing part the two limits add up to 0.7 of the width, so at 500 they are 200 and
    // 150 and at least 150 remains. Without one, the leading part may take 300.
    return std::isfinite(width) ? width * (hasTrailing ? 0.4 : 0.6) : qInf();
}

qreal inlineTrailingMaxWidth(qreal width) { return std::isfinite(width) ? width * 0.3 : qInf(); }

std::vector<HintItemText> openHintItems(const AppLocalizations &l10n, const OpenHintConfig &config)
{
    const bool remote = config.mode == HintMode::remote;
    const bool mouse = config.mode == HintMode::mouse;
    // Any mode other than mouse and remote takes the touch text. Remote items have a key cap in
    // place of an icon, hence the empty icon names passed below.
    const auto byMode = [&](QStringView mouseText, QStringView touchText, QStringView remoteText) {
        return (mouse ? mouseText : remote ? remoteText : touchText).toString();
    };
    std::vector<HintItemText> items;
    items.push_back({.key = QStringLiteral("open"),
                     .keyCap = remote ? kitText(l10n, KitText::okKey) : QString(),
                     .icon = byMode(u"mouse", u"pointingHand", u""),
                     .label = config.openLabel.value_or(mouse    ? kitText(l10n, KitText::clickToOpen)
                                                        : remote ? kitText(l10n, KitText::open)
                                                                 : kitText(l10n, KitText::tapToOpen))});
    if (config.showOptions) {
        items.push_back(
            {.key = QStringLiteral("options"),
             .keyCap = remote ? kitText(l10n, KitText::holdOkKey) : QString(),
             .icon = byMode(u"clickBurst", u"raisedHand", u""),
             .label = config.optionsLabel.value_or(mouse    ? kitText(l10n, KitText::rightClickForOptions)
                                                   : remote ? kitText(l10n, KitText::options)
                                                            : kitText(l10n, KitText::longPressForOptions))});
    }
    // Outside remote mode showBack has no effect. A custom backLabel changes the label only; the
    // key cap keeps the catalogue's text.
    if (remote && config.showBack) {
        const QString back = kitText(l10n, KitText::back);
        items.push_back({.key = QStringLiteral("back"), .keyCap = back, .label = config.backLabel.value_or(back)});
    }
    return items;
}

GradientValue shimmerGradient(qreal v, bool rightToLeft, const ColorScheme &scheme)
{
    // Maps v to a centre from -2 to 2, in alignment units where -1 and 1 are the box's edges. Left
    // to right, the line runs in x from -1 to 0 at v = 0, from 0 to 1 at 0.5 and from 1 to 2 at v
    // = 1. Right to left negates the alignments, so the band travels the other way.
    const qreal a = v * 4 - 2;
    const qreal d = rightToLeft ? -1 : 1;
    const auto fraction = [](qreal alignment) { return (alignment + 1) / 2; };
    return GradientValue{.stops = {{0, scheme.surfaceContainerHigh},
                                   {0.5, scheme.surfaceContainerLowest},
                                   {1, scheme.surfaceContainerHigh}},
                         .start = {fraction((a - 1) * d), 0},
                         .end = {fraction((a + 1) * d), 1}};
}

qreal levelBarHeight(int j, qreal t)
{
    // The sine is shifted into 0..1, so heights run from 0.35 * 32 = 11.2 to 32. A whole step of t
    // is one full period, so a phase wrapping from 1 to 0 does not jump; each bar is 0.21 of a
    // period ahead of the one before.
    const qreal s = std::abs(std::sin(2 * std::numbers::pi * (0.21 * j + t)) * 0.5 + 0.5);
    return (s * 0.65 + 0.35) * 32;
}

QString directedText(Qt::LayoutDirection ambient, const QString &text)
{
    return textInDirection(textDirectionFor(ambient, text), text);
}

QString textInDirection(Qt::LayoutDirection wanted, const QString &text)
{
    // An empty text stays empty rather than becoming a lone mark. The mark is itself a strong
    // character, so a second call with the same direction adds nothing.
    if (text.isEmpty() || qtNaturalDirection(text) == wanted)
        return text;
    return QChar(wanted == Qt::RightToLeft ? 0x200F : 0x200E) + text;
}

} // namespace torvel

namespace torvel {

bool pageHeaderSideBySide(qreal width) { return width >= 440; }
bool pageTitleBarWide(qreal width) { return width >= 840; }
qreal pageSidePadding(qreal width) { return pageTitleBarWide(width) ? 32 : 16; }

qreal fitWordScale(qreal widestWord, qreal available)
{
    // The negated comparison also sends a NaN word width to 1.
    if (!std::isfinite(available) || available <= 0 || !(widestWord > available))
        return 1.0;
    // A word 200 wide in 160 gives 0.8. One 300 wide would need 0.53 but stops at 0.7, so it still
    // overflows.
    return std::clamp(available / widestWord, kFitWordMinScale, 1.0);
}

qreal widestWordWidth(const QFont &font, const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QFontMetricsF metrics(font);
    // A blank text has no words and yields 0, which fitWordScale answers with 1.
    qreal widest = 0;
    for (const QString &word : text.split(space, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

int codeDotsFilled(int count) { return std::clamp(count, 0, kCodeDots); }
bool codeEntryWide(qreal width, qreal height) { return width >= 720 && width > height; }

qreal codeShakeOffset(qreal t)
{
    const qreal u = std::clamp(t, 0.0, 1.0);
    // Two full swings that die away, at rest at both ends: 35 at t = 1/8, -25 at t = 3/8.
    return 40 * (1 - u) * std::sin(4 * std::numbers::pi * u);
}

// Generation 0 never shakes, so a reset to it is still.
bool codeDotsShake(int previous, int next, bool reduceMotion) { return !reduceMotion && next != previous && next > 0; }

// From width 96 down the stop is 0.5, so fades from both edges meet in the middle without
// crossing.
qreal edgeFadeStop(qreal width) { return width > 0 ? std::min(0.5, 48 / width) : 0; }
bool edgeFadeShown(qreal beyond) { return beyond > 0.5; }

std::optional<qreal> wheelRowDelta(qreal dx, qreal dy, bool shift)
{
    // A tie between the two deltas counts as not vertical.
    if (shift || dy == 0 || !(std::abs(dy) > std::abs(dx)))
        return std::nullopt;
    return dy;
}

std::optional<qreal> wheelRowOffset(qreal offset, qreal delta, qreal minimum, qreal maximum)
{
    // std::clamp needs its lower bound not above the upper, hence the inner max. From 950 with
    // delta 120 and maximum 1000 the answer is 1000; the same move again gives none.
    const qreal next = std::clamp(offset + delta, minimum, std::max(minimum, maximum));
    if (std::abs(next - offset) < 1e-9)
        return std::nullopt;
    return next;
}

} // namespace torvel
