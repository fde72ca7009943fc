// Text helpers: direction of mixed texts, isolates, thousands separators,
// dates and times of day with ASCII digits, relative-time phrases.
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"

#include "frame/support/qt_printers.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace torvel;

namespace {

using test::u16;

// QChar::isDigit() accepts the decimal digits of any script, so the second condition leaves those
// outside ASCII, such as the Arabic-Indic ones that locale data may put into dates and times.
bool hasNonAsciiDigit(const QString &text)
{
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() > 0x7F)
            return true;
    }
    return false;
}

// One text with the direction of its first letter and whether it mixes both directions.
struct DirectionCase {
    const char *label;
    const char16_t *text;
    // Also ltr for a text without letters, such as "123" or an empty one.
    TextDir firstStrong;
    // True only if letters of both directions occur. Hebrew with Arabic is not mixed, since both
    // run right to left.
    bool mixed;
};

// Digits, punctuation, emoji, isolates and combining marks do not decide a direction: U+064B
// before "abc" is passed over and the Latin a counts. A letter stored as a surrogate pair has to
// be read as one character, while half a pair is skipped.
const DirectionCase kDirectionCases[] = {
    {"empty", u"", TextDir::ltr, false},
    {"digits only", u"123", TextDir::ltr, false},
    {"punctuation only", u"-- (42) !", TextDir::ltr, false},
    {"Arabic-Indic digits are no letters", u"١٢٣", TextDir::ltr, false},
    {"digits and punctuation, then Arabic", u"12 - (قناة)", TextDir::rtl, false},
    {"Latin", u"Hello World", TextDir::ltr, false},
    {"Arabic title with Latin word", u"قناة BBC عربي", TextDir::rtl, true},
    {"Latin title with Arabic word", u"BBC قناة", TextDir::ltr, true},
    {"Arabic letters and digits", u"قناة 24 ١٢", TextDir::rtl, false},
    {"Hebrew", u"שלום", TextDir::rtl, false},
    {"Hebrew and Arabic are both right-to-left", u"שלום سلام", TextDir::rtl, false},
    {"Arabic presentation form", u"\uFEFB", TextDir::rtl, false},
    {"Arabic Supplement letter", u"\u0750", TextDir::rtl, false},
    {"Arabic mark before a Latin letter is skipped", u"\u064Babc", TextDir::ltr, false},
    {"emoji and isolates before Arabic", u"\u2068🙂 عربي\u2069", TextDir::rtl, false},
    {"letter outside the basic plane, then Arabic", u"𝐀 عربي", TextDir::ltr, true},
    {"unpaired surrogate is no letter", u"\xD800 عربي", TextDir::rtl, false},
    {"French accents", u"Élément à voir", TextDir::ltr, false},
};

TEST(TextDirection, FirstStrongLetterAndMixedTextTable)
{
    for (const auto &c : kDirectionCases) {
        SCOPED_TRACE(c.label);
        const QString text = u16(c.text);
        EXPECT_EQ(firstStrongDir(text), c.firstStrong);
        EXPECT_EQ(hasMixedDirection(text), c.mixed);
        // The direction the text has by itself. It is the expected result of textDirectionFor for
        // unmixed text in either surrounding direction, which the inner loop tries in turn.
        const auto own = c.firstStrong == TextDir::rtl ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_EQ(textDirectionOf(text), own);
        // Mixed text follows the surrounding screen, other text its own letters.
        for (auto ambient : {Qt::LeftToRight, Qt::RightToLeft})
            EXPECT_EQ(textDirectionFor(ambient, text), c.mixed ? ambient : own);
    }
}

// Spells out the same rule with plain titles: the mixed one follows the right-to-left screen, the
// two unmixed ones go against their screens. The start of a line is the right edge on a
// right-to-left screen.
TEST(TextDirection, RightToLeftScreenAndAlignment)
{
    EXPECT_EQ(textDirectionFor(Qt::RightToLeft, u16(u"مسلسل The Office")), Qt::RightToLeft);
    EXPECT_EQ(textDirectionFor(Qt::RightToLeft, u16(u"The Office")), Qt::LeftToRight);
    EXPECT_EQ(textDirectionFor(Qt::LeftToRight, u16(u"مسلسل")), Qt::RightToLeft);
    EXPECT_EQ(startTextAlign(Qt::RightToLeft), Qt::AlignRight);
    EXPECT_EQ(startTextAlign(Qt::LeftToRight), Qt::AlignLeft);
}

// stringify accepts several types: enums give the text of toString, strings come back unchanged,
// and a date gives Qt's default text form with English names.
TEST(TextDirection, TextForms)
{
    EXPECT_EQ(toString(TextDir::ltr), QStringLiteral("TextDir.ltr"));
    EXPECT_EQ(toString(TextDir::rtl), QStringLiteral("TextDir.rtl"));
    EXPECT_EQ(toString(DateStyle::medium), QStringLiteral("DateStyle.medium"));
    EXPECT_EQ(stringify(DateStyle::weekday), QStringLiteral("DateStyle.weekday"));
    EXPECT_EQ(stringify(TextDir::rtl), QStringLiteral("TextDir.rtl"));
    EXPECT_EQ(stringify(42), QStringLiteral("42"));
    EXPECT_EQ(stringify(true), QStringLiteral("true"));
    EXPECT_EQ(stringify(QStringLiteral("as is")), QStringLiteral("as is"));
    EXPECT_EQ(stringify(QDate(2024, 3, 9)), QStringLiteral("Sat Mar 9 2024"));
}

// U+2066 opens a left-to-right isolate, U+2068 one that follows its first strong letter, and
// U+2069 closes either. An empty text still gets both marks, so the pair stays balanced.
TEST(Isolates, WrapTheTextInTheirMarks)
{
    EXPECT_EQ(isolateLtr(u"1,234"), u16(u"\u20661,234\u2069"));
    EXPECT_EQ(isolateFirstStrong(u"قناة"), u16(u"\u2068قناة\u2069"));
    EXPECT_EQ(isolateLtr(u""), u16(u"\u2066\u2069"));
}

// Groups of three are counted from the right, and the sign does not count as a digit: -999 gets no
// comma, -1000 becomes "-1,000". The smallest qint64 is the hard case, because its magnitude does
// not fit the type and simply negating it would overflow.
TEST(FormatThousands, EdgeValues)
{
    const struct {
        qint64 value;
        const char *expected;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {100, "100"},
        {999, "999"},
        {-999, "-999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {12345, "12,345"},
        {123456, "123,456"},
        {1000000, "1,000,000"},
        {1234567, "1,234,567"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<qint64>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatThousands(c.value), QString::fromLatin1(c.expected));
    }
}

// Whole mebibytes below 1,024 MiB, else gibibytes with one decimal that is
// cut, never rounded; the number isolated, the unit of each language after it.
TEST(FormatStorageSize, MebibytesThenTruncatedGibibytesInEachLanguage)
{
    // The rows sit on either side of each switch: one byte below 1 MiB shows 0, one byte below 1
    // GiB still shows 1,023 MB. 2,040,109,465 bytes are just under 1.9 GiB and must show 1.8,
    // where rounding would give 1.9. Negative sizes show 0, and gibibytes carry no thousands
    // separator (1024.0).
    const struct {
        qint64 bytes;
        const char *number;
        bool gigabytes;
    } cases[] = {
        {0, "0", false},
        {-5, "0", false},
        {1'048'575, "0", false},
        {1'048'576, "1", false},
        {1'073'741'823, "1,023", false},
        {1'073'636'966, "1,023", false}, // 1,023.9 MiB
        {1'073'741'824, "1.0", true},
        {1'610'612'736, "1.5", true},
        {2'040'109'465, "1.8", true}, // 1,945.6 MiB
        {1'181'116'006, "1.0", true}, // 1.09999 GiB: the decimal is cut
        {1'099'511'627'776, "1024.0", true},
    };
    const struct {
        AppLanguage language;
        const char16_t *mb;
        const char16_t *gb;
    } languages[] = {
        {AppLanguage::en, u" MB", u" GB"},
        {AppLanguage::fr, u" Mo", u" Go"},
        {AppLanguage::ar, u" ميغابايت", u" غيغابايت"},
    };
    // The same numbers are expected in all three languages; only the unit text changes, and it
    // stands outside the isolate.
    for (const auto &l : languages) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << languageCode(l.language).toStdString() << " " << c.bytes);
            const QString expected = QStringLiteral("\u2066") + QString::fromLatin1(c.number) +
                                     QStringLiteral("\u2069") + QString::fromUtf16(c.gigabytes ? l.gb : l.mb);
            EXPECT_EQ(formatStorageSize(l.language, c.bytes), expected);
        }
    }
}

// Noon is the default so that a date given without a time keeps well away from midnight on both
// sides.
QDateTime utc(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// English and French texts are compared in full. For Arabic, whose wording depends on the locale
// data, the test checks properties instead: ASCII digits, the day number, and a first letter that
// reads right to left.
TEST(Dates, LocalDatePerLanguageHasAsciiDigits)
{
    const QDateTime day = utc(2024, 3, 9);
    EXPECT_EQ(formatLocalDate(day, u"en"), QStringLiteral("Mar 9, 2024"));
    EXPECT_EQ(formatLocalDate(day, u"fr"), QStringLiteral("9 mars 2024"));
    EXPECT_EQ(formatLocalDate(day, u"en", DateStyle::weekday), QStringLiteral("Sat 9"));

    // The dates cover one-digit and two-digit days, and years on both sides of 2000.
    for (const QDateTime &d : {utc(2024, 3, 9), utc(2031, 12, 28), utc(1999, 7, 1)}) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        for (auto style : {DateStyle::medium, DateStyle::weekday}) {
            const QString ar = formatLocalDate(d, u"ar", style);
            EXPECT_FALSE(hasNonAsciiDigit(ar)) << ar.toStdString();
            EXPECT_TRUE(ar.contains(QString::number(d.date().day()))) << ar.toStdString();
            EXPECT_EQ(firstStrongDir(ar), TextDir::rtl) << ar.toStdString();
            // The medium style must hold the year; the weekday style must end with a space and the
            // day number, after the name of the day.
            if (style == DateStyle::medium)
                EXPECT_TRUE(ar.contains(QString::number(d.date().year()))) << ar.toStdString();
            else
                EXPECT_TRUE(ar.endsWith(u' ' + QString::number(d.date().day()))) << ar.toStdString();
        }
    }
}

TEST(Dates, LocalDateUsesTheDatesOwnCalendarDay)
{
    // 00:30 on the 10th at UTC+14 is the 9th in UTC; the text keeps the 10th.
    const QDateTime east(QDate(2024, 3, 10), QTime(0, 30), Qt::OffsetFromUTC, 14 * 3600);
    EXPECT_EQ(formatLocalDate(east, u"en"), QStringLiteral("Mar 10, 2024"));
    // An invalid date gives an empty text, not an error.
    EXPECT_EQ(formatLocalDate(QDateTime(), u"en"), QString());
    const QString local = localDateText(u"en", utc(2024, 3, 9).toLocalTime());
    EXPECT_TRUE(local.startsWith(QChar(0x2068)));
    EXPECT_TRUE(local.endsWith(QChar(0x2069)));
    // Cutting one character from each end removes the isolate marks, and what remains must equal
    // the unwrapped date.
    EXPECT_EQ(local.mid(1, local.size() - 2), formatLocalDate(utc(2024, 3, 9).toLocalTime(), u"en"));
}

// Unlike the local date, the ISO date is converted to UTC first: 00:30 on the 10th at UTC+1 is
// 23:30 on the 9th.
TEST(Dates, IsoDateIsTheUtcDay)
{
    const QDateTime afterMidnightEast(QDate(2024, 3, 10), QTime(0, 30), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(formatIsoDate(afterMidnightEast), QStringLiteral("2024-03-09"));
    const QTimeZone paris("Europe/Paris");
    // The named zone needs a time zone database, so the check is left out where there is none.
    // Paris is two hours ahead of UTC in July, so 01:00 on 1 July is 23:00 on 30 June.
    if (paris.isValid()) {
        const QDateTime inParis(QDate(2024, 7, 1), QTime(1, 0), paris);
        EXPECT_EQ(formatIsoDate(inParis), QStringLiteral("2024-06-30"));
    }
    EXPECT_EQ(formatIsoDate(utc(2024, 12, 31, 23, 59)), QStringLiteral("2024-12-31"));
    // The year is padded to four digits.
    EXPECT_EQ(formatIsoDate(utc(5, 1, 2)), QStringLiteral("0005-01-02"));
    // A missing date and an invalid one both give no value, so callers have one case to handle.
    EXPECT_EQ(formatIsoDate(std::nullopt), std::nullopt);
    EXPECT_EQ(formatIsoDate(QDateTime()), std::nullopt);
}

using test::plainSpaces;

// With use24Hour the pattern is the same for every language in the table, with two-digit hours.
// Without it the language decides, so French still shows 19:05. plainSpaces lets the table use an
// ordinary space before PM whichever space the locale data has.
TEST(TimesOfDay, TwentyFourHourAndLanguagePatterns)
{
    const struct {
        int hour, minute;
        bool use24Hour;
        const char16_t *language;
        const char16_t *expected;
    } cases[] = {
        {7, 5, true, u"en", u"07:05"},     {19, 50, true, u"en", u"19:50"},   {0, 0, true, u"ar", u"00:00"},
        {19, 5, false, u"en", u"7:05 PM"}, {0, 0, false, u"en", u"12:00 AM"}, {19, 5, false, u"fr", u"19:05"},
    };
    for (const auto &c : cases) {
        const QDateTime at(QDate(2024, 3, 9), QTime(c.hour, c.minute), Qt::UTC);
        EXPECT_EQ(plainSpaces(formatTimeOfDay(at, c.use24Hour, c.language)), u16(c.expected))
            << c.hour << ":" << c.minute << " " << QString::fromUtf16(c.language).toStdString();
    }
    // Arabic keeps its own pattern with ASCII digits.
    const QString ar = formatTimeOfDay(QDateTime(QDate(2024, 3, 9), QTime(19, 5), Qt::UTC), false, u"ar");
    EXPECT_FALSE(hasNonAsciiDigit(ar)) << ar.toStdString();
    EXPECT_TRUE(ar.contains(QStringLiteral("7:05"))) << ar.toStdString();
    EXPECT_EQ(formatTimeOfDay(QDateTime(), true, u"en"), QString());

    // The range: both ends in the zone, an en dash, one left-to-right isolate.
    const QTimeZone plusTwo(2 * 3600);
    // 21:05 UTC is 23:05 at UTC+2. Adding 5400 seconds, or 90 minutes, gives 00:35 on the next
    // day, so the range passes midnight and shows no date. The left-to-right isolate keeps the
    // start before the end in Arabic text too.
    const QDateTime start(QDate(2024, 3, 9), QTime(21, 5), Qt::UTC);
    EXPECT_EQ(formatTimeRange(start, start.addSecs(5400), true, u"ar", plusTwo), u16(u"\u206623:05\u201300:35\u2069"));
    EXPECT_EQ(plainSpaces(formatTimeRange(start, start.addSecs(5400), false, u"en", QTimeZone::utc())),
              u16(u"\u20669:05 PM\u201310:35 PM\u2069"));
}

// All elapsed times in the tables below are in seconds.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

// One elapsed time and the phrase it must give in a language.
struct PhraseCase {
    AppLanguage language;
    // How far the moment lies before now; a negative value puts it in the future.
    qint64 elapsedSeconds;
    const char16_t *expected;
};

// The unit changes at 60 seconds, one hour and 24 hours, and the count is cut, not rounded: one
// second short of three days is "2 days ago". A moment in the future reads "just now", so a clock
// that runs ahead gives no negative count.
TEST(RelativeTime, TimeAgoTable)
{
    const PhraseCase cases[] = {
        {AppLanguage::en, 0, u"just now"},
        {AppLanguage::en, -5 * kMinute, u"just now"},
        {AppLanguage::en, 59, u"just now"},
        {AppLanguage::en, kMinute, u"1 min ago"},
        {AppLanguage::en, 59 * kMinute + 59, u"59 min ago"},
        {AppLanguage::en, kHour, u"1 h ago"},
        {AppLanguage::en, 23 * kHour + 59 * kMinute, u"23 h ago"},
        {AppLanguage::en, kDay, u"1 day ago"},
        {AppLanguage::en, 3 * kDay - 1, u"2 days ago"},
        {AppLanguage::fr, 30, u"à l’instant"},
        {AppLanguage::fr, 59 * kMinute + 59, u"il y a 59 min"},
        {AppLanguage::fr, kHour, u"il y a 1 h"},
        {AppLanguage::fr, 2 * kDay, u"il y a 2 jours"},
        {AppLanguage::ar, 0, u"الآن"},
        {AppLanguage::ar, 2 * kMinute, u"قبل دقيقتين"},
        {AppLanguage::ar, 11 * kHour, u"قبل 11 ساعة"},
        {AppLanguage::ar, 3 * kDay, u"قبل 3 أيام"},
    };
    // The current time is passed in, so the results do not depend on when the test runs.
    const QDateTime now = utc(2024, 3, 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << languageCode(c.language).toStdString() << " " << c.elapsedSeconds);
        EXPECT_EQ(timeAgoText(appLocalizationsFor(c.language), now.addSecs(-c.elapsedSeconds), now), u16(c.expected));
    }
}

// Hours go on up to 47 here, whereas timeAgoText turns to days at 24. 47 h 59 min is still "47 h
// ago" and 48 h becomes "2 days ago", so this phrase does not reach a count of one day.
TEST(RelativeTime, LastUpdatedTable)
{
    const PhraseCase cases[] = {
        {AppLanguage::en, 0, u"Updated just now"},
        {AppLanguage::en, 59, u"Updated just now"},
        {AppLanguage::en, -kHour, u"Updated just now"},
        {AppLanguage::en, kMinute, u"Updated 1 min ago"},
        {AppLanguage::en, 59 * kMinute, u"Updated 59 min ago"},
        {AppLanguage::en, kHour, u"Updated 1 h ago"},
        {AppLanguage::en, 24 * kHour, u"Updated 24 h ago"},
        {AppLanguage::en, 47 * kHour, u"Updated 47 h ago"},
        {AppLanguage::en, 47 * kHour + 59 * kMinute, u"Updated 47 h ago"},
        {AppLanguage::en, 48 * kHour, u"Updated 2 days ago"},
        {AppLanguage::fr, 48 * kHour, u"Mis à jour il y a 2 jours"},
        {AppLanguage::fr, 0, u"Mis à jour à l’instant"},
        {AppLanguage::ar, 0, u"آخر تحديث الآن"},
        {AppLanguage::ar, 47 * kHour, u"آخر تحديث قبل 47 ساعة"},
    };
    const QDateTime now = utc(2024, 3, 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << languageCode(c.language).toStdString() << " " << c.elapsedSeconds);
        EXPECT_EQ(lastUpdatedText(appLocalizationsFor(c.language), now.addSecs(-c.elapsedSeconds), now),
                  u16(c.expected));
    }
    // No time at all means there was no update yet, which has its own sentence in each language.
    EXPECT_EQ(lastUpdatedText(appLocalizationsFor(AppLanguage::en), std::nullopt, now),
              QStringLiteral("Not updated yet"));
    EXPECT_EQ(lastUpdatedText(appLocalizationsFor(AppLanguage::fr), std::nullopt, now),
              QStringLiteral("Pas encore mis à jour"));
    EXPECT_EQ(lastUpdatedText(appLocalizationsFor(AppLanguage::ar), std::nullopt, now), u16(u"لم يُحدَّث بعد"));
}

// Takes a number of days instead of two moments. Zero and negative values read "today" and 1 reads
// "yesterday". From 2 on the text is counted, so Arabic uses its dual for 2 and the many form for
// 15.
TEST(RelativeTime, AddedAgoTable)
{
    const struct {
        AppLanguage language;
        qint64 days;
        const char16_t *expected;
    } cases[] = {
        {AppLanguage::en, -3, u"Added today"},
        {AppLanguage::en, 0, u"Added today"},
        {AppLanguage::en, 1, u"Added yesterday"},
        {AppLanguage::en, 2, u"Added 2 days ago"},
        {AppLanguage::fr, 0, u"Ajouté aujourd’hui"},
        {AppLanguage::fr, 1, u"Ajouté hier"},
        {AppLanguage::fr, 5, u"Ajouté il y a 5 jours"},
        {AppLanguage::ar, 0, u"أُضيف اليوم"},
        {AppLanguage::ar, 1, u"أُضيف أمس"},
        {AppLanguage::ar, 2, u"أُضيف قبل يومين"},
        {AppLanguage::ar, 15, u"أُضيف قبل 15 يومًا"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << languageCode(c.language).toStdString() << " " << c.days);
        EXPECT_EQ(addedAgoText(appLocalizationsFor(c.language), c.days), u16(c.expected));
    }
}

} // namespace
