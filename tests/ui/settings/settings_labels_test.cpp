// The labels of stored settings: language names in every interface language,
// "Device language", start screens, seek steps and guide-source counts with
// their plural forms and isolated numbers.

#include "frame/l10n/app_localizations.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/settings_texts.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Compares the texts shown for stored settings with fixed expected strings, character by
// character. One helper picks the texts of an interface language; the other builds a number inside
// its invisible direction marks, so the tests see marks that no reader would notice on the screen.
// The label functions get a set of texts and a value and return a string, so no window is opened
// and no setting is stored here.
const AppLocalizations &labelsIn(AppLanguage language) { return appLocalizationsFor(language); }

// U+2066 opens a left-to-right isolate and U+2069 closes it. The number stands between them and
// the rest follows outside, so "10" and " s" give a closed isolate and then the unit. With an
// empty rest only the isolated number is left, which the clock test looks for inside a longer
// sentence.
QString isolatedLabel(const char *number, const char *rest)
{
    return QChar(0x2066) + QString::fromUtf8(number) + QChar(0x2069) + QString::fromUtf8(rest);
}

TEST(SettingsLabels, LanguagesAreNamedInTheirOwnWordsAndSystemIsTheDeviceLanguage)
{
    EXPECT_EQ(namedLanguageCodes(),
              (QStringList{"en", "ar", "fr", "es", "de", "it", "pt", "tr", "ru", "hi", "ur", "fa"}));
    for (AppLanguage language : {AppLanguage::en, AppLanguage::fr, AppLanguage::ar}) {
        SCOPED_TRACE(int(language));
        EXPECT_EQ(languageChoiceLabel(labelsIn(language), "fr"), QStringLiteral("Français"));
        EXPECT_EQ(languageChoiceLabel(labelsIn(language), "ar"), QStringLiteral("العربية"));
        // A code without a name comes back as it is, so a stored "xx" still shows something in
        // each of the three languages.
        EXPECT_EQ(languageChoiceLabel(labelsIn(language), "xx"), QStringLiteral("xx"));
    }
    EXPECT_EQ(languageDisplayName("fa"), QStringLiteral("فارسی"));
    EXPECT_EQ(languageChoiceLabel(labelsIn(AppLanguage::en), "system"), QStringLiteral("Device language"));
    EXPECT_EQ(languageChoiceLabel(labelsIn(AppLanguage::fr), "system"), QStringLiteral("Langue de l’appareil"));
    EXPECT_EQ(languageChoiceLabel(labelsIn(AppLanguage::ar), "system"), QStringLiteral("لغة الجهاز"));
    EXPECT_EQ(startScreenLabel(labelsIn(AppLanguage::en), StartScreen::live), QStringLiteral("Live TV"));
    EXPECT_EQ(startScreenLabel(labelsIn(AppLanguage::en), StartScreen::favorites), QStringLiteral("Favorites"));
}

// In Arabic the clock's example times stand in left-to-right isolates, so
// that "8:05 PM" does not read "PM 8:05".
TEST(SettingsLabels, TheClockExampleKeepsItsTimesLeftToRightInArabic)
{
    const QString example = settingsText(labelsIn(AppLanguage::ar), SettingsText::clock24hSubtitle);
    EXPECT_TRUE(example.contains(isolatedLabel("8:05 PM", ""))) << example.toStdString();
    EXPECT_TRUE(example.startsWith(isolatedLabel("20:05", ""))) << example.toStdString();
}

TEST(SettingsLabels, CountsAndSecondsStandInALeftToRightIsolate)
{
    const AppLocalizations &en = labelsIn(AppLanguage::en);
    const AppLocalizations &fr = labelsIn(AppLanguage::fr);
    const AppLocalizations &ar = labelsIn(AppLanguage::ar);
    EXPECT_EQ(seekStepLabel(en, 10), isolatedLabel("10", " s"));
    EXPECT_EQ(seekStepLabel(ar, 60), isolatedLabel("60", " ث"));
    // Grouping belongs to the number: the comma of 1,234 stands inside the isolate.
    EXPECT_EQ(seekStepLabel(en, 1234), isolatedLabel("1,234", " s"));

    struct Case {
        const AppLocalizations &l10n;
        qint64 count;
        QString expected;
    };
    // Arabic needs the most rows because its plural form depends on the count and its last two
    // digits: 0, 1 and 2 have their own, 5 falls in 3 to 10, 1234 ends in 34 and so in 11 to 99,
    // and 100 ends in 00 and takes the remaining form.
    const Case cases[] = {
        {en, 0, QStringLiteral("No guide sources")},
        {en, 1, isolatedLabel("1", " guide source")},
        {en, 1234, isolatedLabel("1,234", " guide sources")},
        // The zero form wins over French, whose one form covers 0.
        {fr, 0, QStringLiteral("Aucune source de guide")},
        {fr, 1, isolatedLabel("1", " source de guide")},
        {fr, 1234, isolatedLabel("1,234", " sources de guide")},
        {ar, 0, QStringLiteral("لا توجد مصادر للدليل")},
        {ar, 1, isolatedLabel("1", " مصدر للدليل")},
        {ar, 2, isolatedLabel("2", " مصدران للدليل")},
        {ar, 5, isolatedLabel("5", " مصادر للدليل")},
        {ar, 1234, isolatedLabel("1,234", " مصدرًا للدليل")},
        {ar, 100, isolatedLabel("100", " مصدر للدليل")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(guideSourcesLabel(c.l10n, c.count), c.expected);
    }
}

} // namespace
} // namespace torvel
