/*
 * Turns numbers, dates, durations and mixed-direction text into display strings for the three
 * interface languages. Localized dates and 12-hour times go through ICU formatters cached per
 * thread; when ICU yields nothing, the formatting functions fall back to plain numeric forms. The
 * localized results pass through a final digit fold, so Arabic locale data still ends up with
 * ASCII digits. The relative-time functions only choose a phrase and its count, and leave the
 * wording to AppLocalizations. Direction helpers build on one test, whether a letter belongs to a
 * right-to-left block.
 */
#include "frame/l10n/l10n.h"

#include "frame/l10n/app_localizations.h"

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace torvel {

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// The closing mark must match each opener, otherwise the isolate would run on into the text that
// follows. The result holds both marks even when the text is empty.
QString isolate(char16_t opener, QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(opener));
    out.append(text);
    out.append(QChar(kPopDirectionalIsolate));
    return out;
}

// Maps Arabic-Indic (U+0660 to U+0669) and Extended Arabic-Indic (U+06F0 to U+06F9) digits by
// their offset from the block's zero: U+0663 becomes '0' + 3, which is '3'. Other characters pass
// through unchanged.
QString foldToAsciiDigits(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return text;
}

QString fromIcu(const icu::UnicodeString &s)
{
    // The length is passed explicitly because the ICU buffer need not be null-terminated. The code
    // units are copied, so the result outlives the ICU string.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// One formatter per language and pattern skeleton, per thread (ICU
// formatters are not safe to share between threads). It formats in GMT:
// callers pass the wall clock they want written.
icu::SimpleDateFormat *skeletonFormatter(QStringView languageCode, std::u16string_view skeleton)
{
    thread_local std::map<std::pair<QString, std::u16string>, std::unique_ptr<icu::SimpleDateFormat>> cache;
    // The key owns copies of both texts, because the views passed in may not outlive the call.
    auto key = std::make_pair(languageCode.toString(), std::u16string(skeleton));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(key.first.toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::unique_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        // The generator turns the skeleton, which names only the wanted fields, into a pattern
        // with the language's own order and punctuation.
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(key.second.data(), int32_t(key.second.size())), status);
        if (U_SUCCESS(status)) {
            format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status))
                format->setTimeZone(*icu::TimeZone::getGMT());
            else
                format.reset();
        }
    }
    auto *raw = format.get();
    // A failed build is stored as null too, so later calls get null straight from the cache
    // instead of repeating the costly attempt. Callers must therefore check for null.
    cache.emplace(std::move(key), std::move(format));
    return raw;
}

icu::SimpleDateFormat *dateFormatter(QStringView languageCode, DateStyle style)
{
    // The weekday skeleton asks for the day name alone; formatLocalDate adds the day number
    // itself.
    return skeletonFormatter(languageCode, style == DateStyle::medium ? u"yMMMd" : u"E");
}

// The wall clock of `date` as an ICU moment in GMT.
UDate wallClockMoment(const QDateTime &date)
{
    // Relabels the date and time fields as UTC without converting them: 19:05 in any zone becomes
    // 19:05 GMT, which the GMT formatter writes back as 19:05.
    return UDate(QDateTime(date.date(), date.time(), Qt::UTC).toMSecsSinceEpoch());
}

} // namespace

PluralCategory pluralCategory(AppLanguage language, qint64 n)
{
    switch (language) {
    case AppLanguage::en: return n == 1 ? PluralCategory::one : PluralCategory::other;
    case AppLanguage::fr: return (n == 0 || n == 1) ? PluralCategory::one : PluralCategory::other;
    case AppLanguage::ar: {
        if (n == 0)
            return PluralCategory::zero;
        if (n == 1)
            return PluralCategory::one;
        if (n == 2)
            return PluralCategory::two;
        if (n < 0)
            return PluralCategory::other;
        // Negative counts have already returned, so the remainder is 0 to 99. For example, 103
        // leaves 3 and is few, 111 leaves 11 and is many, while 100, 101 and 102 leave 0 to 2 and
        // are other.
        const qint64 rest = n % 100;
        if (rest >= 3 && rest <= 10)
            return PluralCategory::few;
        if (rest >= 11)
            return PluralCategory::many;
        return PluralCategory::other;
    }
    }
    return PluralCategory::other;
}

QString isolateLtr(QStringView text) { return isolate(kLeftToRightIsolate, text); }

QString isolateFirstStrong(QStringView text) { return isolate(kFirstStrongIsolate, text); }

QString formatThousands(qint64 value)
{
    // The magnitude as unsigned, so that the smallest value does not overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    // Grouping works on the digits of the magnitude alone, so the sign never counts towards a
    // group.
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out.append(u'-');
    qsizetype pos = 0;
    qsizetype remaining = digits.size();
    while (remaining > 3) {
        // Only the first group can be shorter than three digits; after it the remainder is a
        // multiple of three. 1234567 has seven digits, so lead is 1, then 3, and the last three
        // are appended after the loop: "1,234,567".
        const qsizetype lead = remaining % 3 == 0 ? 3 : remaining % 3;
        out.append(QStringView(digits).mid(pos, lead));
        out.append(u',');
        pos += lead;
        remaining -= lead;
    }
    out.append(QStringView(digits).mid(pos));
    return foldToAsciiDigits(std::move(out));
}

QString formatStorageSize(AppLanguage language, qint64 bytes)
{
    constexpr qint64 kMebibyte = 1024 * 1024;
    // Clamping comes before the division, and the division drops any partial mebibyte, so
    // 1,048,575 bytes show as 0.
    const qint64 mebibytes = std::max<qint64>(bytes, 0) / kMebibyte;
    const bool arabic = language == AppLanguage::ar;
    const bool french = language == AppLanguage::fr;
    if (mebibytes < 1024) {
        const char16_t *unit = arabic ? u" ميغابايت" : french ? u" Mo" : u" MB";
        return isolateLtr(formatThousands(mebibytes)) + QString::fromUtf16(unit);
    }
    // Works in whole tenths to avoid floating-point rounding: 1,843 MiB gives 18430 / 1024 = 17,
    // shown as "1.7", and 1,844 MiB gives 18, shown as "1.8".
    const qint64 tenths = mebibytes * 10 / 1024;
    const char16_t *unit = arabic ? u" غيغابايت" : french ? u" Go" : u" GB";
    return isolateLtr(QString::number(tenths / 10) + u'.' + QString::number(tenths % 10)) + QString::fromUtf16(unit);
}

bool isRightToLeftLetter(char32_t cp)
{
    // The blocks also contain digits and marks, such as the Arabic-Indic digits, so callers test
    // isLetter first.
    return (cp >= 0x0590 && cp <= 0x05FF)     // Hebrew
           || (cp >= 0x0600 && cp <= 0x06FF)  // Arabic
           || (cp >= 0x0750 && cp <= 0x077F)  // Arabic Supplement
           || (cp >= 0x08A0 && cp <= 0x08FF)  // Arabic Extended-A
           || (cp >= 0xFB1D && cp <= 0xFB4F)  // Hebrew presentation forms
           || (cp >= 0xFB50 && cp <= 0xFDFF)  // Arabic Presentation Forms-A
           || (cp >= 0xFE70 && cp <= 0xFEFF); // Arabic Presentation Forms-B
}

// The bound is checked first, so the Unicode lookup only sees values up to U+10FFFF.
bool isLetter(char32_t cp) { return cp <= QChar::LastValidCodePoint && QChar::isLetter(cp); }

TextDir firstStrongDir(QStringView text)
{
    TextDir dir = TextDir::ltr;
    forEachCodePoint(text, [&](char32_t cp) {
        // Digits, spaces and punctuation do not decide the direction: "12 " followed by a Hebrew
        // word is right-to-left. Returning true continues the walk, and false ends it at the first
        // letter.
        if (!isLetter(cp))
            return true;
        dir = isRightToLeftLetter(cp) ? TextDir::rtl : TextDir::ltr;
        return false;
    });
    return dir;
}

Qt::LayoutDirection textDirectionOf(QStringView text)
{
    return firstStrongDir(text) == TextDir::rtl ? Qt::RightToLeft : Qt::LeftToRight;
}

bool hasMixedDirection(QStringView text)
{
    bool rtl = false;
    bool ltr = false;
    forEachCodePoint(text, [&](char32_t cp) {
        if (isLetter(cp)) {
            if (isRightToLeftLetter(cp))
                rtl = true;
            else
                ltr = true;
        }
        // Stops as soon as both kinds have been seen, since further letters cannot change the
        // answer.
        return !(rtl && ltr);
    });
    return rtl && ltr;
}

Qt::LayoutDirection textDirectionFor(Qt::LayoutDirection ambient, QStringView text)
{
    // A text without letters is not mixed, so it takes left-to-right from textDirectionOf even in
    // a right-to-left surrounding.
    if (hasMixedDirection(text))
        return ambient;
    return textDirectionOf(text);
}

Qt::Alignment startTextAlign(Qt::LayoutDirection ambient)
{
    return ambient == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
}

QString formatLocalDate(const QDateTime &date, QStringView languageCode, DateStyle style)
{
    if (!date.isValid())
        return {};
    const QDate day = date.date();
    // Noon UTC of the calendar day, formatted in UTC: the day never shifts.
    const UDate moment = UDate(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());

    QString text;
    // A null formatter leaves the text empty, which leads to the fallback below.
    if (icu::SimpleDateFormat *format = dateFormatter(languageCode, style)) {
        icu::UnicodeString out;
        format->format(moment, out);
        text = fromIcu(out);
    }
    if (text.isEmpty()) {
        // Without locale data: the ISO date, or the day number for weekday style.
        text = style == DateStyle::medium ? day.toString(Qt::ISODate) : QString();
    }
    // The day number follows the name in every language, as in "Mon 5". If the name is missing,
    // the number stands alone without a leading space.
    if (style == DateStyle::weekday) {
        if (!text.isEmpty())
            text.append(u' ');
        text.append(QString::number(day.day()));
    }
    return foldToAsciiDigits(std::move(text));
}

QString localDateText(QStringView languageCode, const QDateTime &date)
{
    // Conversion to local time must come first, because formatLocalDate reads the date's own wall
    // clock and the local day may differ from it.
    return isolateFirstStrong(formatLocalDate(date.toLocalTime(), languageCode, DateStyle::medium));
}

std::optional<QString> formatIsoDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    // Unlike formatLocalDate, the day can shift here: 00:30 on 1 March at UTC+2 is written as the
    // last day of February.
    const QDate d = date->toUTC().date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString formatClock(std::chrono::microseconds duration)
{
    // Fractions of a second are dropped, so 59.9 seconds reads "0:59".
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    // For 3,725 seconds: 3725 / 3600 is 1, 3725 / 60 % 60 is 2 and 3725 % 60 is 5, giving
    // "1:02:05".
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

bool platformUses24HourClock()
{
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    // Qt time formats write the day-half marker with the letter a in either case, so one
    // case-insensitive search covers "AP", "ap" and the single-letter forms.
    return !format.contains(u'a', Qt::CaseInsensitive);
}

QString formatTimeOfDay(const QDateTime &wallClock, bool use24Hour, QStringView languageCode)
{
    if (!wallClock.isValid())
        return {};
    const QTime time = wallClock.time();
    if (use24Hour)
        return QString::asprintf("%02d:%02d", time.hour(), time.minute());
    QString text;
    // In an ICU skeleton "j" stands for the hour cycle the locale prefers, so a language that
    // customarily uses 24 hours keeps them here even when use24Hour is false.
    if (icu::SimpleDateFormat *format = skeletonFormatter(languageCode, u"jm")) {
        icu::UnicodeString out;
        format->format(wallClockMoment(wallClock), out);
        text = fromIcu(out);
    }
    if (text.isEmpty())
        text = QString::asprintf("%02d:%02d", time.hour(), time.minute());
    return foldToAsciiDigits(std::move(text));
}

QString formatTimeRange(const QDateTime &start, const QDateTime &stop, bool use24Hour, QStringView languageCode,
                        const QTimeZone &zone)
{
    // Both ends are converted first because formatTimeOfDay reads the wall clock as it stands. The
    // isolate keeps the start to the left of the stop inside a right-to-left sentence.
    return isolateLtr(formatTimeOfDay(start.toTimeZone(zone), use24Hour, languageCode) + u'\u2013' +
                      formatTimeOfDay(stop.toTimeZone(zone), use24Hour, languageCode));
}

QString timeAgoText(const AppLocalizations &l10n, const QDateTime &then, const QDateTime &now)
{
    const qint64 elapsedMs = then.msecsTo(now);
    const qint64 minutes = elapsedMs / 60000;
    // Also catches negative elapsed time, so a future moment never reaches the counted phrases.
    if (minutes < 1)
        return l10n.justNowText();
    if (minutes < 60)
        return l10n.minutesAgoText(minutes);
    const qint64 hours = elapsedMs / 3600000;
    if (hours < 24)
        return l10n.hoursAgoText(hours);
    // Whole days are counted by elapsed time, not by calendar date: 36 hours gives 1.
    return l10n.daysAgoText(elapsedMs / 86400000);
}

QString lastUpdatedText(const AppLocalizations &l10n, const std::optional<QDateTime> &lastUpdate, const QDateTime &now)
{
    if (!lastUpdate || !lastUpdate->isValid())
        return l10n.notUpdatedYetText();
    const qint64 elapsedMs = lastUpdate->msecsTo(now);
    const qint64 minutes = elapsedMs / 60000;
    QString phrase;
    if (minutes <= 0) {
        phrase = l10n.justNowText();
    } else if (minutes < 60) {
        phrase = l10n.minutesAgoText(minutes);
    } else {
        const qint64 hours = elapsedMs / 3600000;
        // Hours run on to 47, so the days phrase starts at 2: 36 hours reads as 36 hours here,
        // where timeAgoText would say 1 day.
        phrase = hours <= 47 ? l10n.hoursAgoText(hours) : l10n.daysAgoText(elapsedMs / 86400000);
    }
    return l10n.updatedPrefixText() + phrase;
}

QString addedAgoText(const AppLocalizations &l10n, qint64 days)
{
    // Negative day counts are treated as today, so the counted phrase at the end only receives 2
    // or more.
    if (days < 1)
        return l10n.addedTodayText();
    if (days == 1)
        return l10n.addedYesterdayText();
    return l10n.addedDaysAgoText(days);
}

} // namespace torvel
