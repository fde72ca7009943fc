// The three languages' texts: plural categories, form selection, every
// counted message in every language, frames and inserted values, the
// delegate and the lookup from a screen.
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"

#include "frame/support/qt_printers.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

// The build's generated QML registration code defines this function at global scope, so the
// declaration has to stay outside namespace torvel to link. ScreenLookup calls it to make "import
// Torvel" resolve.
void qml_register_types_Torvel();

namespace torvel {
// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// PluralCategory. With it a failed comparison prints the category's name instead of raw bytes.
void PrintTo(PluralCategory category, std::ostream *os) { *os << toString(category).toStdString(); }
} // namespace torvel

using namespace torvel;

namespace {

using test::u16;

// The tests that loop over this array cover only the languages listed here, so a new language has
// to be added to be checked.
constexpr AppLanguage kLanguages[] = {AppLanguage::ar, AppLanguage::en, AppLanguage::fr};

// Zero, one and two match only the exact numbers in Arabic, while few and many go by the remainder
// of 100. So 103 leaves 3 and is few again, but 100 to 102 leave 0, 1 and 2 and are other.
TEST(PluralCategory, ArabicZeroToHundredAndThree)
{
    // Each number from 0 to 103 falls in exactly one of these ranges.
    const struct {
        qint64 from, to;
        PluralCategory category;
    } ranges[] = {
        {0, 0, PluralCategory::zero},    {1, 1, PluralCategory::one},    {2, 2, PluralCategory::two},
        {3, 10, PluralCategory::few},    {11, 99, PluralCategory::many}, {100, 102, PluralCategory::other},
        {103, 103, PluralCategory::few},
    };
    // Holds the first number no range has covered yet. Each range must start exactly there: after
    // {3, 10} it is 11, the start of the next row. A gap or an overlap stops the test, because the
    // table itself would then be wrong.
    qint64 next = 0;
    for (const auto &r : ranges) {
        ASSERT_EQ(r.from, next);
        for (qint64 n = r.from; n <= r.to; ++n)
            EXPECT_EQ(pluralCategory(AppLanguage::ar, n), r.category) << "n = " << n;
        next = r.to + 1;
    }
    // Catches a row missing from the end of the table, which the check inside the loop can't see.
    ASSERT_EQ(next, 104);
}

// English uses one for exactly 1, French for 0 as well. In Arabic 111 leaves 11 (many), 1003
// leaves 3 (few) and the largest qint64 ends in 07 (few). Negative counts are other whatever their
// last digits, and the smallest qint64 is included because its negation does not fit the type.
TEST(PluralCategory, OtherLanguagesAndLargeOrNegativeCounts)
{
    const struct {
        AppLanguage language;
        qint64 n;
        PluralCategory category;
    } cases[] = {
        {AppLanguage::en, 0, PluralCategory::other},
        {AppLanguage::en, 1, PluralCategory::one},
        {AppLanguage::en, 2, PluralCategory::other},
        {AppLanguage::en, -1, PluralCategory::other},
        {AppLanguage::fr, 0, PluralCategory::one},
        {AppLanguage::fr, 1, PluralCategory::one},
        {AppLanguage::fr, 2, PluralCategory::other},
        {AppLanguage::fr, 1000000, PluralCategory::other},
        {AppLanguage::ar, 111, PluralCategory::many},
        {AppLanguage::ar, 200, PluralCategory::other},
        {AppLanguage::ar, 1003, PluralCategory::few},
        {AppLanguage::ar, -3, PluralCategory::other},
        {AppLanguage::ar, std::numeric_limits<qint64>::min(), PluralCategory::other},
        {AppLanguage::ar, std::numeric_limits<qint64>::max(), PluralCategory::few},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pluralCategory(c.language, c.n), c.category) << languageCode(c.language).toStdString() << " " << c.n;
    }
}

// The exact forms for 0 and 2 win over the plural category, even in a language whose grammar has
// no such category: English 2 takes "T" although its category is other. A missing form then falls
// back, in the end to the other form.
TEST(FormSelection, ExactFormsThenCategoryWithFallbacks)
{
    // The positional order is zero, one, two, few, many, other; the letters are the initials of
    // the forms, with X for other.
    const CountedForms full{u"Z", u"O", u"T", u"F", u"M", u"X"};
    // Forms left out of the initializer count as missing, which is what the fallback rows rely on.
    const CountedForms otherOnly{.other = u"X"};
    // Only this set lacks two but has few, so it shows that Arabic 2 tries few before other. With
    // oneAndOther the same count goes on to other.
    const CountedForms noTwo{.zero = u"Z", .one = u"O", .few = u"F", .other = u"X"};
    const CountedForms oneAndOther{.one = u"O", .other = u"X"};
    const struct {
        const char *label;
        // Refers to the form sets declared above, so those must be declared before the table and
        // live as long as it does.
        const CountedForms &forms;
        AppLanguage language;
        qint64 n;
        const char16_t *expected;
    } cases[] = {
        {"exact zero before the category", full, AppLanguage::en, 0, u"Z"},
        {"exact two in English", full, AppLanguage::en, 2, u"T"},
        {"English other", full, AppLanguage::en, 3, u"X"},
        {"Arabic few", full, AppLanguage::ar, 3, u"F"},
        {"Arabic many", full, AppLanguage::ar, 11, u"M"},
        {"Arabic other", full, AppLanguage::ar, 100, u"X"},
        {"only other, Arabic zero", otherOnly, AppLanguage::ar, 0, u"X"},
        {"only other, English one", otherOnly, AppLanguage::en, 1, u"X"},
        {"missing two falls back to few", noTwo, AppLanguage::ar, 2, u"F"},
        {"missing two and few fall back to other", oneAndOther, AppLanguage::ar, 2, u"X"},
        {"missing many falls back to other", noTwo, AppLanguage::ar, 50, u"X"},
        {"missing zero in Arabic falls back to other", oneAndOther, AppLanguage::ar, 0, u"X"},
        {"English 0 without zero form", oneAndOther, AppLanguage::en, 0, u"X"},
        {"French 0 without zero form takes other", oneAndOther, AppLanguage::fr, 0, u"X"},
        {"French 1", oneAndOther, AppLanguage::fr, 1, u"O"},
    };
    // The label goes into the trace, as language and count alone do not tell which set of forms a
    // failing row used.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(u16(selectCountedForm(c.forms, c.language, c.n)), u16(c.expected));
    }
}

// Walks the message table once and checks two things: that ids, names and table positions agree,
// and that each text can be produced in each language for counts that reach the different plural
// forms.
TEST(CountedMessages, EveryMessageInEveryLanguage)
{
    // Collects the names seen so far; insert reports false in its second member when a name comes
    // up again.
    std::set<std::string> names;
    // Counts the entries visited. An id's numeric value must equal its position in the table, so
    // ids run from 0 without gaps and a reordered table fails here.
    size_t index = 0;
    for (const auto &info : countedMessages()) {
        SCOPED_TRACE(info.name);
        EXPECT_EQ(static_cast<size_t>(info.id), index++);
        EXPECT_TRUE(names.insert(info.name).second) << "duplicate name";
        // The name QML passes as a string must lead back to the same id.
        EXPECT_EQ(countedMessageByName(QString::fromLatin1(info.name)), info.id);

        for (AppLanguage language : kLanguages) {
            const AppLocalizations &l10n = appLocalizationsFor(language);
            SCOPED_TRACE(l10n.localeName().toStdString());
            const CountedForms &forms = l10n.countedText(info.id).forms;
            // Every fallback ends at the other form, so without it some counts would have no text
            // at all. The assertion stops the test before such a text is requested.
            ASSERT_NE(forms.other, nullptr);
            if (language == AppLanguage::ar) {
                // Arabic gives all six forms of every message.
                for (const char16_t *form : {forms.zero, forms.one, forms.two, forms.few, forms.many})
                    EXPECT_NE(form, nullptr);
            } else {
                // An exact form for two would be chosen for n = 2 ahead of other, and few and many
                // are not categories of English or French. These three therefore stay null outside
                // Arabic.
                EXPECT_EQ(forms.two, nullptr);
                EXPECT_EQ(forms.few, nullptr);
                EXPECT_EQ(forms.many, nullptr);
            }
            // For Arabic the sample reaches all six categories: 0, 1 and 2 exactly, 3 and 7 as
            // few, 11 and 42 as many, and 100, 101 and 1000000 as other.
            for (qint64 n : {0, 1, 2, 3, 7, 11, 42, 100, 101, 1000000}) {
                // The extra value is passed to every message, including those that don't use it.
                // "7,777" is not what any of the counts would produce, so finding it proves that
                // the extra value was inserted.
                const QString text = l10n.counted(info.id, n, QStringLiteral("7,777"));
                SCOPED_TRACE(text.toStdString());
                EXPECT_FALSE(text.isEmpty());
                EXPECT_FALSE(text.contains(u'{')) << "placeholder left in the text";
                // Arabic texts read right to left, English and French never hold Arabic.
                bool anyRtl = false;
                // A single right-to-left letter is enough, so an Arabic text may still hold digits
                // and punctuation.
                for (QChar c : text)
                    anyRtl = anyRtl || isRightToLeftLetter(c.unicode());
                EXPECT_EQ(anyRtl, language == AppLanguage::ar);
                // Messages with a frame must show the extra value whichever form the count
                // selects, even one that writes no number, such as the form for zero.
                if (info.extra == ExtraValue::frame) {
                    EXPECT_TRUE(text.contains(QStringLiteral("7,777")));
                }
            }
        }
        // The languages' texts are their own.
        const QString en = appLocalizationsFor(AppLanguage::en).counted(info.id, 5, QStringLiteral("5"));
        const QString fr = appLocalizationsFor(AppLanguage::fr).counted(info.id, 5, QStringLiteral("5"));
        EXPECT_NE(en, fr);
    }
    // The total is fixed on purpose: adding a message means changing this number and adding its
    // member to NamedMembersGiveTheirMessage, which lists the members by hand.
    EXPECT_EQ(index, 21u);
}

// One row of a text table: the message, count and extra value to format in a language, and the
// exact text that must result.
struct MessageCase {
    AppLanguage language;
    CountedMessage message;
    qint64 n;
    // Null stands for no extra value and is passed on as an empty string.
    const char16_t *extra;
    const char16_t *expected;
};

// Formats each row and compares the whole text. A mismatch does not stop the loop, so one run
// reports all wrong rows, each with its language, message name and count.
void checkMessages(const std::initializer_list<MessageCase> &cases)
{
    for (const auto &c : cases) {
        const AppLocalizations &l10n = appLocalizationsFor(c.language);
        SCOPED_TRACE(testing::Message() << l10n.localeName().toStdString() << " " << countedMessageInfo(c.message).name
                                        << " " << c.n);
        EXPECT_EQ(l10n.counted(c.message, c.n, c.extra ? u16(c.extra) : QString()), u16(c.expected));
    }
}

// The forms for 0, 1 and 2 are words without a digit; from 3 on the number is written, without
// separators. Channels read the same for many and other, so the two movie rows are needed to tell
// those forms apart: 11 takes many, 200 takes other.
TEST(CountedMessages, ArabicChannelCountForms)
{
    using enum AppLanguage;
    using enum CountedMessage;
    checkMessages({
        {ar, channelCount, 0, nullptr, u"لا قنوات"},
        {ar, channelCount, 1, nullptr, u"قناة واحدة"},
        {ar, channelCount, 2, nullptr, u"قناتان"},
        {ar, channelCount, 3, nullptr, u"3 قنوات"},
        {ar, channelCount, 10, nullptr, u"10 قنوات"},
        {ar, channelCount, 103, nullptr, u"103 قنوات"},
        {ar, channelCount, 11, nullptr, u"11 قناة"},
        {ar, channelCount, 99, nullptr, u"99 قناة"},
        {ar, channelCount, 100, nullptr, u"100 قناة"},
        {ar, channelCount, 101, nullptr, u"101 قناة"},
        {ar, channelCount, 102, nullptr, u"102 قناة"},
        {ar, channelCount, 1000000, nullptr, u"1000000 قناة"},
        {ar, movieCount, 11, nullptr, u"11 فيلمًا"},
        {ar, movieCount, 200, nullptr, u"200 فيلم"},
    });
}

// A message with a zero form replaces the number ("No channels"), one without it shows 0 ("0 min
// left"). French "0 jour" needs a zero form of its own, since French 0 otherwise takes other,
// which reads "jours". A negative count takes other and keeps its sign.
TEST(CountedMessages, EnglishAndFrenchForms)
{
    using enum AppLanguage;
    using enum CountedMessage;
    checkMessages({
        {en, minutesLeft, 0, nullptr, u"0 min left"},
        {en, minutesLeft, 1, nullptr, u"1 min left"},
        {en, minutesLeft, 1234, nullptr, u"1234 min left"},
        {en, channelCount, 0, nullptr, u"No channels"},
        {en, channelCount, -1, nullptr, u"-1 channels"},
        {en, seriesCount, 2, nullptr, u"2 series"},
        {en, checksNeedAttention, 0, nullptr, u"0 checks need attention"},
        {fr, dayCount, 0, nullptr, u"0 jour"},
        {fr, dayCount, 1, nullptr, u"1 jour"},
        {fr, dayCount, 2, nullptr, u"2 jours"},
        {fr, checksNeedAttention, 0, nullptr, u"Aucun test ne demande votre attention"},
        {fr, channelCount, 1000000, nullptr, u"1000000 chaînes"},
        {fr, catchupDays, 7, nullptr, u"Replay : 7 jours"},
    });
}

// French puts 0 in the category one, but a one form may have the digit 1 written into its text.
// Choosing by category alone would show "il y a 1 min" for zero minutes, so 0 takes the zero form
// or else other.
TEST(CountedMessages, FrenchZeroNeverShowsTheOneFormsFixedOne)
{
    using enum AppLanguage;
    using enum CountedMessage;
    checkMessages({
        {fr, minutesAgo, 0, nullptr, u"il y a 0 min"},
        {fr, addedDaysAgo, 0, nullptr, u"Ajouté il y a 0 jours"},
        {fr, wrongPinTries, 0, nullptr, u"Code PIN incorrect. Il reste 0 essais avant une courte attente."},
        {fr, numberMismatch, 0, nullptr, u"Ce numéro ne correspond pas. Encore 0 essais."},
        {fr, minutesLeft, 0, nullptr, u"0 min restantes"},
        {fr, minutesAgo, 1, nullptr, u"il y a 1 min"},
    });
    const AppLocalizations &french = appLocalizationsFor(AppLanguage::fr);
    // Extends the rule to every message. The extra value is a letter, so a 1 found in the text can
    // only come from the form's own wording.
    for (const auto &info : countedMessages()) {
        const QString text = french.counted(info.id, 0, QStringLiteral("x"));
        EXPECT_FALSE(text.contains(u'1')) << info.name << ": " << text.toStdString();
    }
}

// Arabic changes the wording with the count, down to "now" for 0, while English and French keep
// one sentence around the number because their unit is the abbreviation "s".
TEST(CountedMessages, RetryIsCountedInArabicOnly)
{
    using enum AppLanguage;
    using enum CountedMessage;
    checkMessages({
        {ar, retryInSeconds, 0, nullptr, u"أعد المحاولة الآن"},
        {ar, retryInSeconds, 1, nullptr, u"أعد المحاولة بعد ثانية واحدة"},
        {ar, retryInSeconds, 2, nullptr, u"أعد المحاولة بعد ثانيتين"},
        {ar, retryInSeconds, 5, nullptr, u"أعد المحاولة بعد 5 ثوانٍ"},
        {ar, retryInSeconds, 30, nullptr, u"أعد المحاولة بعد 30 ثانية"},
        {en, retryInSeconds, 0, nullptr, u"Try again in 0 s"},
        {en, retryInSeconds, 1, nullptr, u"Try again in 1 s"},
        {en, retryInSeconds, 2, nullptr, u"Try again in 2 s"},
        {fr, retryInSeconds, 0, nullptr, u"Réessayez dans 0 s"},
        {fr, retryInSeconds, 1, nullptr, u"Réessayez dans 1 s"},
    });
}

// The extra value plays different parts. For categoryCount it is a second number, for
// removedCategories a list of names, and for guideSourceCount the count already formatted: 1500
// only selects the form while "1,500" is shown. Forms that write no number, such as Arabic 2 or
// English 0, leave that formatted count out.
TEST(CountedMessages, FramesAndInsertedValues)
{
    using enum AppLanguage;
    using enum CountedMessage;
    checkMessages({
        {en, categoryCount, 3, u"2", u"3 categories · 2 hidden"},
        {en, categoryCount, 0, u"0", u"No categories · 0 hidden"},
        {fr, categoryCount, 1, u"4", u"1 catégorie · masquées : 4"},
        {ar, categoryCount, 3, u"2", u"3 فئات · المخفية: 2"},
        {en, wrongPinTries, 1, nullptr, u"Wrong PIN. 1 try left before a short wait."},
        {ar, wrongPinTries, 2, nullptr, u"الرمز غير صحيح. تبقّى محاولتان قبل فترة الانتظار."},
        {ar, wrongPinTries, 4, nullptr, u"الرمز غير صحيح. تبقّى 4 محاولات قبل فترة الانتظار."},
        {en, numberMismatch, 2, nullptr, u"That number does not match. 2 tries left."},
        {ar, numberMismatch, 5, nullptr, u"الرقم غير مطابق. بقيت 5 محاولات."},
        {ar, numberMismatch, 0, nullptr, u"الرقم غير مطابق. لم تبقَ محاولات."},
        {en, removedCategories, 2, u"News, Sport", u"2 categories are no longer offered by your provider: News, Sport"},
        {fr, removedCategories, 1, u"Sport", u"1 catégorie n'est plus proposée par votre fournisseur : Sport"},
        {ar, removedCategories, 2, u"أخبار", u"فئتان لم يعد مزوّد الخدمة يقدّمهما: أخبار"},
        // The caller's value is inserted as it is, never read for placeholders.
        {en, removedCategories, 3, u"{n} and {count}",
         u"3 categories are no longer offered by your provider: {n} and {count}"},
        {en, guideSourceCount, 0, u"0", u"No guide sources"},
        {en, guideSourceCount, 1, u"1", u"1 guide source"},
        {en, guideSourceCount, 1500, u"1,500", u"1,500 guide sources"},
        {fr, guideSourceCount, 1500, u"1,500", u"1,500 sources de guide"},
        {ar, guideSourceCount, 2, u"2", u"مصدرا دليل"},
        {ar, guideSourceCount, 3, u"3", u"3 مصادر دليل"},
        {ar, guideSourceCount, 1500, u"1,500", u"1,500 مصدر دليل"},
    });
}

// Each named member must give the same text as counted() with the matching message, so a member
// tied to the wrong message shows up as a different text.
TEST(CountedMessages, NamedMembersGiveTheirMessage)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    // The default empty extra value matches the members that take only a count. The message name
    // is printed on failure because the rows share one lambda.
    const auto check = [&](const QString &member, CountedMessage message, const QString &extra = {}) {
        EXPECT_EQ(member, en.counted(message, 3, extra)) << countedMessageInfo(message).name;
    };
    check(en.categoryCountText(3, QStringLiteral("1")), CountedMessage::categoryCount, QStringLiteral("1"));
    check(en.wrongPinTriesText(3), CountedMessage::wrongPinTries);
    check(en.hiddenCategoriesText(3), CountedMessage::hiddenCategories);
    check(en.removedCategoriesText(3, QStringLiteral("a")), CountedMessage::removedCategories, QStringLiteral("a"));
    check(en.checksNeedAttentionText(3), CountedMessage::checksNeedAttention);
    check(en.catchupDaysText(3), CountedMessage::catchupDays);
    check(en.addedDaysAgoText(3), CountedMessage::addedDaysAgo);
    check(en.numberMismatchText(3), CountedMessage::numberMismatch);
    check(en.minutesLeftText(3), CountedMessage::minutesLeft);
    check(en.seasonCountText(3), CountedMessage::seasonCount);
    check(en.retryInSecondsText(3), CountedMessage::retryInSeconds);
    check(en.episodeCountText(3), CountedMessage::episodeCount);
    check(en.itemCountText(3), CountedMessage::itemCount);
    check(en.dayCountText(3), CountedMessage::dayCount);
    check(en.channelCountText(3), CountedMessage::channelCount);
    check(en.minutesAgoText(3), CountedMessage::minutesAgo);
    check(en.daysAgoText(3), CountedMessage::daysAgo);
    check(en.hoursAgoText(3), CountedMessage::hoursAgo);
    check(en.movieCountText(3), CountedMessage::movieCount);
    check(en.seriesCountText(3), CountedMessage::seriesCount);
    check(en.guideSourceCountText(3, QStringLiteral("3")), CountedMessage::guideSourceCount, QStringLiteral("3"));
    // These compare with literal texts, since the checks above would also pass if both ways of
    // asking returned the same wrong text.
    EXPECT_EQ(en.channelCountText(3), QStringLiteral("3 channels"));
    EXPECT_EQ(en.seasonCountText(1), QStringLiteral("1 season"));
}

// pick() takes its texts in the order French, English, Arabic, unlike kLanguages. Passing each
// language's own code as its text makes a swapped argument visible.
TEST(Localizations, PickInPlaceAndLocaleNames)
{
    for (AppLanguage language : kLanguages) {
        const AppLocalizations &l10n = appLocalizationsFor(language);
        EXPECT_EQ(l10n.language(), language);
        EXPECT_EQ(l10n.localeName(), languageCode(language));
        EXPECT_EQ(l10n.pick(u"fr", u"en", u"ar"), languageCode(language));
    }
}

// A tag is reduced to its lower-case language part before the support check: "AR_eg" becomes "ar"
// and "fr_FR.UTF-8" becomes "fr". The old codes "iw" and "in" become "he" and "id". The reduction
// also applies to unsupported languages, for which only load() throws.
TEST(Delegate, SupportedLanguagesAndCanonicalCodes)
{
    const struct {
        const char *tag;
        const char *canonical;
        bool supported;
    } cases[] = {
        {"ar", "ar", true},     {"en", "en", true},    {"fr", "fr", true},          {"fr_CA", "fr", true},
        {"en-US", "en", true},  {"AR_eg", "ar", true}, {"fr_FR.UTF-8", "fr", true}, {"de", "de", false},
        {"de_DE", "de", false}, {"iw", "he", false},   {"in_ID", "id", false},      {"", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        const QString tag = QString::fromLatin1(c.tag);
        EXPECT_EQ(canonicalLanguageCode(tag), QString::fromLatin1(c.canonical));
        EXPECT_EQ(AppLocalizationsDelegate::isSupported(tag), c.supported);
        if (c.supported)
            EXPECT_EQ(AppLocalizationsDelegate::load(tag).localeName(), QString::fromLatin1(c.canonical));
        else
            EXPECT_THROW(AppLocalizationsDelegate::load(tag), UnsupportedLocaleError);
    }
    // The QLocale overloads go by language alone, so Canada, Morocco and Egypt need no entries of
    // their own.
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::French, QLocale::Canada)));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::Arabic, QLocale::Morocco)));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::German)));
    EXPECT_EQ(AppLocalizationsDelegate::load(QLocale(QLocale::Arabic, QLocale::Egypt)).language(), AppLanguage::ar);
    // The comparison includes the order of the codes, not just which ones are present.
    EXPECT_EQ(AppLocalizationsDelegate::supportedLanguageCodes(),
              (QStringList{QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("fr")}));
}

// Uses try and catch rather than EXPECT_THROW because the locale and the message inside the error
// are checked too.
TEST(Delegate, UnsupportedLanguageFailsWithTypedError)
{
    try {
        lookupAppLocalizations(u"de");
        // Reached only if the lookup returned, in which case the catch block would be skipped and
        // the test would pass without checking anything.
        FAIL() << "no error";
    } catch (const UnsupportedLocaleError &e) {
        EXPECT_EQ(e.locale(), QStringLiteral("de"));
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\".")))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("localisation generator"))) << e.what();
    }
    // Lookup takes canonical codes only.
    EXPECT_THROW(lookupAppLocalizations(u"fr_CA"), UnsupportedLocaleError);
    EXPECT_EQ(lookupAppLocalizations(u"fr").language(), AppLanguage::fr);
}

// Shares the QML type registration among the tests that look up texts from a screen object.
class ScreenLookup : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the Torvel module is registered before any
    // engine imports it.
    static void SetUpTestSuite() { qml_register_types_Torvel(); }
};

// Builds a small QML screen whose properties are bound to L10n, then reads them from C++. The
// language is switched through QML and must reach both sides: the bound properties, and the C++
// helpers that are given only the screen object.
TEST_F(ScreenLookup, ScreensFindTheCurrentLanguageAndQmlReachesTheTexts)
{
    // The engine is declared first so that it is destroyed last, after the component and the
    // screen that depend on it.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The bindings are evaluated when the object is created and again when the language changes.
    // The "recent" time lies one minute beyond three hours, so the result does not hang on an
    // exact boundary. Both functions catch the script error and return its message, which lets C++
    // compare it; switchTo returns an empty string on success.
    component.setData(R"(
        import QtQml
        import Torvel
        QtObject {
            property string channels: L10n.texts.counted("channelCountText", 3)
            property string hidden: L10n.texts.counted("categoryCountText", 4, "2")
            property string picked: L10n.texts.pick("fr", "en", "ar")
            property int direction: L10n.layoutDirection
            property string number: L10n.texts.formatThousands(1234567)
            property string size: L10n.texts.formatStorageSize(1610612736)
            property string never: L10n.texts.lastUpdatedText(null)
            property string yesterday: L10n.texts.addedAgoText(1)
            property string recent: L10n.texts.timeAgoText(new Date(Date.now() - 3 * 3600 * 1000 - 60000))
            function switchTo(tag) {
                try { L10n.localeName = tag; return "" } catch (e) { return e.message }
            }
            function unknown() {
                try { return L10n.texts.counted("noSuchText", 1) } catch (e) { return e.message }
            }
        })",
                      QUrl(QStringLiteral("qrc:/test/screen.qml")));
    // create() hands the object to the caller, so the test has to own and delete it.
    std::unique_ptr<QObject> screen(component.create());
    ASSERT_TRUE(screen) << component.errorString().toStdString();
    // Untyped QML functions take and return QVariant. An invalid argument means the function has
    // no parameter, as with unknown(), and selects the call without one, because the number of
    // arguments must match.
    const auto call = [&](const char *function, const QVariant &arg = {}) {
        QVariant result;
        if (arg.isValid())
            QMetaObject::invokeMethod(screen.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
        else
            QMetaObject::invokeMethod(screen.get(), function, Q_RETURN_ARG(QVariant, result));
        return result.toString();
    };

    EXPECT_EQ(AppLocalizations::of(screen.get()).language(), AppLanguage::en);
    EXPECT_EQ(screen->property("channels").toString(), QStringLiteral("3 channels"));
    EXPECT_EQ(screen->property("hidden").toString(), QStringLiteral("4 categories · 2 hidden"));
    EXPECT_EQ(screen->property("number").toString(), QStringLiteral("1,234,567"));
    // 1610612736 bytes are 1.5 times 1024 cubed. Only the number stands inside the left-to-right
    // isolate (U+2066 to U+2069); the unit follows it.
    EXPECT_EQ(screen->property("size").toString(), u16(u"\u20661.5\u2069 GB"));
    EXPECT_EQ(screen->property("direction").toInt(), int(Qt::LeftToRight));
    EXPECT_EQ(screen->property("never").toString(), QStringLiteral("Not updated yet"));
    EXPECT_EQ(screen->property("yesterday").toString(), QStringLiteral("Added yesterday"));
    EXPECT_EQ(screen->property("recent").toString(), QStringLiteral("3 h ago"));
    const QString mixed = u16(u"مسلسل The Office");
    // The text starts with an Arabic letter but also holds Latin ones, so it takes the direction
    // of the screen: left-to-right here, right-to-left after the switch below.
    EXPECT_EQ(textDirectionFor(screen.get(), mixed), Qt::LeftToRight);
    EXPECT_EQ(startTextAlign(screen.get()), Qt::AlignLeft);

    // Bindings follow a change of language.
    EXPECT_EQ(call("switchTo", QStringLiteral("ar_EG")), QString());
    EXPECT_EQ(AppLocalizations::of(screen.get()).language(), AppLanguage::ar);
    EXPECT_EQ(screen->property("channels").toString(), u16(u"3 قنوات"));
    EXPECT_EQ(screen->property("picked").toString(), QStringLiteral("ar"));
    EXPECT_EQ(screen->property("direction").toInt(), int(Qt::RightToLeft));
    EXPECT_EQ(screen->property("yesterday").toString(), u16(u"أُضيف أمس"));
    EXPECT_EQ(screen->property("size").toString(), u16(u"\u20661.5\u2069 غيغابايت"));
    EXPECT_EQ(textDirectionFor(screen.get(), mixed), Qt::RightToLeft);
    // Text with letters of one direction only keeps that direction, even on a right-to-left
    // screen.
    EXPECT_EQ(textDirectionFor(screen.get(), u"The Office"), Qt::LeftToRight);
    EXPECT_EQ(startTextAlign(screen.get()), Qt::AlignRight);
    // The wording of an Arabic date depends on the locale data, so only the enclosing first-strong
    // isolate (U+2068 to U+2069) and the year in ASCII digits are checked.
    const QString date = localDateText(screen.get(), QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC));
    EXPECT_TRUE(date.startsWith(QChar(0x2068)) && date.endsWith(QChar(0x2069))) << date.toStdString();
    EXPECT_TRUE(date.contains(QStringLiteral("2024"))) << date.toStdString();

    // An unsupported locale keeps the language and raises a script error.
    EXPECT_TRUE(call("switchTo", QStringLiteral("de"))
                    .startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\"")));
    EXPECT_EQ(AppLocalizations::of(screen.get()).language(), AppLanguage::ar);
    // Called from QML, an unknown name raises a script error. Called directly from C++, as in
    // LanguageChangesAreAnnounced, it gives an empty string.
    EXPECT_EQ(call("unknown"), QStringLiteral("L10n: no counted message named \"noSuchText\""));
}

// A plain QObject was not created by a QML engine, so no language can be found from it. That case
// and a null pointer throw the same error, and helpers such as startTextAlign let it through
// instead of assuming a direction.
TEST_F(ScreenLookup, ContextWithoutLocalisationsIsAnError)
{
    QObject plain;
    EXPECT_THROW(AppLocalizations::of(&plain), MissingLocalizationsError);
    EXPECT_THROW(AppLocalizations::of(nullptr), MissingLocalizationsError);
    EXPECT_THROW(startTextAlign(&plain), MissingLocalizationsError);
}

// Uses the bridge without a QML engine. Only a real change of language is announced: "fr_BE"
// switches to French and counts once, "fr" is the same language again, and "xx" is unsupported and
// leaves French in place. That gives one signal for three calls.
TEST(Bridge, LanguageChangesAreAnnounced)
{
    L10nBridge bridge;
    int changes = 0;
    QObject::connect(&bridge, &L10nBridge::languageChanged, [&] { ++changes; });
    bridge.setLocaleName(QStringLiteral("fr_BE"));
    EXPECT_EQ(bridge.language(), AppLanguage::fr);
    bridge.setLocaleName(QStringLiteral("fr"));
    bridge.setLocaleName(QStringLiteral("xx"));
    EXPECT_EQ(bridge.language(), AppLanguage::fr);
    EXPECT_EQ(changes, 1);
    // Kept to compare with the object returned after the next change of language.
    L10nTexts *french = bridge.texts();
    EXPECT_EQ(french->counted(QStringLiteral("seasonCountText"), 0), QStringLiteral("Aucune saison"));
    EXPECT_EQ(french->counted(QStringLiteral("noSuchText"), 0), QString());
    EXPECT_EQ(french->textDirectionFor(QStringLiteral("Bonjour")), Qt::LeftToRight);
    bridge.setLanguage(AppLanguage::ar);
    // A change of language gives a different texts object, so code that holds on to the earlier
    // pointer has to call texts() again.
    EXPECT_NE(bridge.texts(), french);
    EXPECT_EQ(bridge.texts()->textDirectionFor(u16(u"قناة BBC")), Qt::RightToLeft);
    EXPECT_EQ(bridge.texts()->textDirectionFor(QStringLiteral("BBC")), Qt::LeftToRight);
    EXPECT_EQ(bridge.texts()->startTextAlign(), int(Qt::AlignRight));
    EXPECT_EQ(bridge.layoutDirection(), Qt::RightToLeft);
}

} // namespace
