#pragma once

// Text helpers shared by every screen: directional isolates, direction of
// mixed left-to-right / right-to-left text by its first strong letter, numbers
// with "," thousands separators and dates with ASCII digits, plural categories
// and the relative-time phrases.

#include "frame/enum_table.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <Qt>

#include <chrono>
#include <concepts>
#include <optional>
#include <type_traits>

namespace torvel {

class AppLocalizations;

// The three languages of the user interface, by language code.
enum class AppLanguage { ar, en, fr };
TORVEL_ENUM_TABLE(AppLanguage, {ar, u"ar"}, {en, u"en"}, {fr, u"fr"});

// "ar", "en" or "fr".
inline QString languageCode(AppLanguage language) { return enumText(language); }
// The language of a canonical language code; none for any other code.
inline std::optional<AppLanguage> appLanguageFromCode(QStringView code) { return parseEnum<AppLanguage>(code); }

enum class TextDir { ltr, rtl };
TORVEL_ENUM_TABLE(TextDir, {ltr, u"ltr"}, {rtl, u"rtl"});
// "TextDir.ltr" / "TextDir.rtl".
inline QString toString(TextDir dir) { return qualifiedEnumText(dir); }

enum class DateStyle { medium, weekday };
TORVEL_ENUM_TABLE(DateStyle, {medium, u"medium"}, {weekday, u"weekday"});
// "DateStyle.medium" / "DateStyle.weekday".
inline QString toString(DateStyle style) { return qualifiedEnumText(style); }

// Plural categories of the languages' plural rules.
enum class PluralCategory { zero, one, two, few, many, other };
TORVEL_ENUM_TABLE(PluralCategory, {zero, u"zero"}, {one, u"one"}, {two, u"two"}, {few, u"few"}, {many, u"many"},
                  {other, u"other"});
// "PluralCategory.one" etc.
inline QString toString(PluralCategory category) { return qualifiedEnumText(category); }

// The plural category of a count in a language:
// English: one for 1, else other.
// French: one for 0 and 1, else other (its many category, multiples of a
// million, is never given by a message and so is reported as other).
// Arabic: zero 0, one 1, two 2, few when n % 100 is 3..10, many when it is
// 11..99, else other. Negative counts take other everywhere.
PluralCategory pluralCategory(AppLanguage language, qint64 n);

// U+2066 (left-to-right isolate), the text, U+2069 (pop directional isolate).
QString isolateLtr(QStringView text);
// U+2068 (first-strong isolate), the text, U+2069.
QString isolateFirstStrong(QStringView text);

// The integer with "," between groups of three ASCII digits, "-" in front
// when negative. Works for the whole 64-bit range.
QString formatThousands(qint64 value);

// A byte count for display: whole mebibytes below 1,024 MiB ("1,023 MB",
// thousands grouped), else gibibytes with one truncated decimal ("1.8 GB"),
// the number in a left-to-right isolate followed by the language's unit
// (" MB"/" GB", " Mo"/" Go", " ميغابايت"/" غيغابايت"). A negative count
// reads as 0.
QString formatStorageSize(AppLanguage language, qint64 bytes);

// Calls `visit` with each code point of the text until it returns false. An
// unpaired surrogate is passed as itself (it is no letter).
template <typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (!visit(cp))
            return;
    }
}

// True for a letter of the Hebrew and Arabic blocks (right-to-left letters).
bool isRightToLeftLetter(char32_t codePoint);
// True for a code point of the Unicode letter categories.
bool isLetter(char32_t codePoint);

// The direction of the first letter of the text; ltr without any letter.
TextDir firstStrongDir(QStringView text);
// The toolkit direction of firstStrongDir.
Qt::LayoutDirection textDirectionOf(QStringView text);
// True when the text holds a right-to-left letter and some other letter.
bool hasMixedDirection(QStringView text);
// The ambient direction for mixed text, otherwise the text's own direction.
Qt::LayoutDirection textDirectionFor(Qt::LayoutDirection ambient, QStringView text);
// Right alignment in a right-to-left surrounding, else left.
Qt::Alignment startTextAlign(Qt::LayoutDirection ambient);

// The calendar date of `date` (its own wall clock) in the language's date
// pattern: medium is the skeleton "yMMMd", weekday the abbreviated weekday,
// a space and the day of the month. Digits are always ASCII. An invalid date
// gives an empty text.
QString formatLocalDate(const QDateTime &date, QStringView languageCode, DateStyle style = DateStyle::medium);
// isolateFirstStrong of formatLocalDate of the date in local time, medium style.
QString localDateText(QStringView languageCode, const QDateTime &date);
// The UTC calendar date as YYYY-MM-DD; no (or an invalid) date gives none.
std::optional<QString> formatIsoDate(const std::optional<QDateTime> &date);
// The time of day of the date-time's own wall clock (callers convert to
// local time first): "HH:mm" with the 24-hour clock, else the language's
// hour-and-minute pattern ("7:05 PM" in English). Digits are always ASCII.
QString formatTimeOfDay(const QDateTime &wallClock, bool use24Hour, QStringView languageCode);
// The platform's own clock preference: true unless the system locale's short
// time format shows a morning or afternoon marker.
bool platformUses24HourClock();
// A duration as a clock: "m:ss" below one hour (minutes without a leading
// zero), "h:mm:ss" from one hour on; whole seconds, a negative duration as
// "0:00". ASCII digits; callers isolate it inside sentences.
QString formatClock(std::chrono::microseconds duration);
// Both instants' times of day in the zone, joined by an en dash without
// spaces, the whole in one left-to-right isolate.
QString formatTimeRange(const QDateTime &start, const QDateTime &stop, bool use24Hour, QStringView languageCode,
                        const QTimeZone &zone = QTimeZone::systemTimeZone());

// "just now", "{n} min ago", "{n} h ago" (below 24 hours) or "{n} days ago".
// A moment in the future counts as just now.
QString timeAgoText(const AppLocalizations &l10n, const QDateTime &then, const QDateTime &now);
// "Updated " followed by just now / minutes / hours (up to 47) / days, or
// "Not updated yet" without a last update.
QString lastUpdatedText(const AppLocalizations &l10n, const std::optional<QDateTime> &lastUpdate, const QDateTime &now);
// "Added today", "Added yesterday" or the counted "Added {n} days ago".
QString addedAgoText(const AppLocalizations &l10n, qint64 days);

// The text form of a value, for code that maps values to texts.
template <typename T>
QString stringify(const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_convertible_v<const T &, QString>)
        return QString(value);
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else if constexpr (requires {
                           {
                               value.toString()
                               } -> std::convertible_to<QString>;
                       })
        return value.toString();
    else if constexpr (requires {
                           {
                               toString(value)
                               } -> std::convertible_to<QString>;
                       })
        return toString(value);
    else
        static_assert(sizeof(T) == 0, "stringify: the type has no text form");
}

} // namespace torvel
