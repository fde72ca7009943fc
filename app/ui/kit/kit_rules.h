#pragma once
// The rules of the shared controls as plain functions: a name's initials and
// gradient, the removed-categories sentence, the poster and tile badges, the
// progress strip, the inline title row's widths, the open hint's items, the
// skeleton shimmer, the level bars and the direction mark of the kit's text.

#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "ui/kit/theme_rules.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <vector>

namespace torvel {

// The index of the first option whose value equals `value`; none when no
// option matches. A settings choice tile shows that option's label, and the choice
// dialog checks and focuses that option.
template <typename T>
std::optional<int> currentChoiceIndex(const std::vector<T> &optionValues, const T &value)
{
    for (size_t i = 0; i < optionValues.size(); ++i) {
        if (optionValues[i] == value)
            return int(i);
    }
    return std::nullopt;
}

// A choice's value as QML and the dialogs carry it: a text equals only a
// text of the same content, a number only a number of the same value (a
// text "30" is not the number 30), anything else by QVariant's equality.
struct ChoiceValue {
    QVariant value;
    bool operator==(const ChoiceValue &other) const;
};

// Up to two initials (one for a right-to-left name, whose Arabic article is
// dropped from words of four characters or more), upper-cased; empty for a
// blank name or one of punctuation only.
QString nameInitials(QStringView name);
// One of four gradients picked by a 31-bit hash of the name's code points,
// from the top-left to the bottom-right corner; never mirrored.
GradientValue nameGradient(QStringView name, const ColorScheme &scheme);

// The notice of categories the provider no longer offers: the first six
// names joined, "and N more" past six, in the plural form of the count.
QString removedCategoriesNoticeText(const AppLocalizations &l10n, const QStringList &names);

// The rating badge: the rating clamped to 0..10 with one decimal in a
// left-to-right isolate; none for 0, negative or non-finite ratings.
std::optional<QString> ratingBadgeText(double rating);
// The poster subtitle: a bare number (a year) trimmed and isolated left to
// right; other texts unchanged; none when blank.
std::optional<QString> posterSubtitleText(QStringView subtitle);
// The widest a poster badge may be on artwork `width` wide: width − 16, or
// (width − 16 − 4) / 2 each when both badges show; never below 0.
qreal posterBadgeMaxWidth(qreal width, bool bothBadges);
// The room above and below a row of tiles `tileHeight` high for the focused
// tile, grown by 4 % with its ring and glow: ceil(2 % of the height) + 8.
qreal tileRowRingRoom(qreal tileHeight);

// A channel number as "12,345" in a left-to-right isolate; none at 0 or below.
std::optional<QString> channelNumberText(qint64 number);
// The widest the number badge may be in a column `width` wide.
qreal numberBadgeMaxWidth(qreal width);

// The filled fraction of a progress strip (clamped to 0..1), or none when the
// strip takes no space (absent, not a number, not above 0).
std::optional<qreal> progressFraction(std::optional<double> fraction);

// The widest the leading and trailing parts of an inline title row may be in
// `width` (unbounded when the width is not finite).
qreal inlineLeadingMaxWidth(qreal width, bool hasTrailing);
qreal inlineTrailingMaxWidth(qreal width);

// One item of the open hint.
struct HintItemText {
    QString key;    // "open", "options" or "back"
    QString keyCap; // remote only
    QString icon;   // a KitIcon name, empty for none
    QString label;
    bool operator==(const HintItemText &) const = default;
};
struct OpenHintConfig {
    HintMode mode = HintMode::remote; // already the effective mode
    std::optional<QString> openLabel;
    std::optional<QString> optionsLabel;
    std::optional<QString> backLabel;
    bool showOptions = false;
    bool showBack = false;
};
std::vector<HintItemText> openHintItems(const AppLocalizations &l10n, const OpenHintConfig &config);

// The shimmer's gradient line for animation value `v` (0..1), in fractions
// of the box; the band runs from the start edge.
GradientValue shimmerGradient(qreal v, bool rightToLeft, const ColorScheme &scheme);

// The height of level bar `j` (0..4) at phase `t`, in a box 32 high.
qreal levelBarHeight(int j, qreal t);
inline constexpr qreal kLevelBarsStillPhase = 0.1;

// The page kit's breakpoints: a page header puts its badge beside the text
// from 440 wide; a title bar (and its page's side padding of 32, else 16) is
// wide from 840.
bool pageHeaderSideBySide(qreal width);
bool pageTitleBarWide(qreal width);
qreal pageSidePadding(qreal width);

// The scale that keeps the widest word (`widestWord` wide) of a title within
// `available`: available / widestWord bounded to kFitWordMinScale..1; 1 when
// the word fits or the width is not a positive finite number.
inline constexpr qreal kFitWordMinScale = 0.7;
qreal fitWordScale(qreal widestWord, qreal available);
// The width of the widest word of `text` (split at runs of white space), each
// laid out alone on one line in `font`.
qreal widestWordWidth(const QFont &font, const QString &text);

// The code dots: how many of the four are filled, the sideways offset of
// the 300 ms shake at t (0..1), and whether a rebuild from generation
// `previous` to `next` shakes.
inline constexpr int kCodeDots = 4;
inline constexpr int kCodeShakeMs = 300;
int codeDotsFilled(int count);
// A code prompt stands side by side from 720 wide when wider than high.
bool codeEntryWide(qreal width, qreal height);
qreal codeShakeOffset(qreal t);
bool codeDotsShake(int previous, int next, bool reduceMotion);

// The edge fade's inner stops: s = min(0.5, 48 / width), 0 when the width is
// not positive; a fade shows where more than half a pixel lies beyond.
qreal edgeFadeStop(qreal width);
bool edgeFadeShown(qreal beyond);

// A mouse wheel over a horizontal row: the row moves by the vertical delta
// when it is the larger one and no Shift key is held; none otherwise.
std::optional<qreal> wheelRowDelta(qreal dx, qreal dy, bool shift);
// The offset after a move, none when it would not change (at the row's end).
std::optional<qreal> wheelRowOffset(qreal offset, qreal delta, qreal minimum, qreal maximum);

// `text` with a direction mark in front when Qt's own choice (the first
// strong character, else left to right) would differ from
// textDirectionFor(ambient, text).
QString directedText(Qt::LayoutDirection ambient, const QString &text);
// `text` with a direction mark in front when Qt's own choice would differ
// from `wanted`.
QString textInDirection(Qt::LayoutDirection wanted, const QString &text);

} // namespace torvel
