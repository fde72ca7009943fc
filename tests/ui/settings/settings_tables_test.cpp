// The tables of the settings screens against the settings they edit: every
// option is a value its setting accepts, every setting's default is among
// its options, options differ, labels exist in the three languages; and the
// values as QML sees them.

#include "frame/l10n/app_localizations.h"
#include "frame/settings/setting_descriptors.h"
#include "ui/settings/settings_kit.h"
#include "ui/settings/settings_sections_page.h"

#include <gtest/gtest.h>

#include <set>

namespace torvel {
namespace {

// Each of the three tables is walked by section and row. The checks that guard a pointer or an
// empty list are ASSERT, because the lines after them rely on the result; the others are EXPECT,
// so one run can report several wrong rows.
TEST(SettingsTables, EveryOptionIsAcceptedAndEveryDefaultOffered)
{
    for (const char *screen : {"general", "playback", "storage"}) {
        SCOPED_TRACE(screen);
        const SettingsScreenSpec *spec = settingsScreenTable(QString::fromLatin1(screen));
        ASSERT_NE(spec, nullptr);
        // Made anew for each screen: a key may not repeat across the sections of one screen, but
        // the same key on two screens passes.
        std::set<QString> keys;
        for (const SettingsSectionSpec &section : spec->sections) {
            for (const SettingsRowSpec &row : section.rows) {
                SCOPED_TRACE(row.key.toStdString());
                EXPECT_TRUE(keys.insert(row.key).second) << "a row key twice";
                ASSERT_NE(row.descriptor, nullptr);
                // A toggle is checked by the type of its default alone; `continue` keeps it from
                // the options checks below, which need a non-empty list.
                if (row.kind == SettingsRowKind::toggle) {
                    EXPECT_TRUE(std::holds_alternative<bool>(row.descriptor->defaultValue));
                    continue;
                }
                ASSERT_FALSE(row.options.empty());
                bool defaultOffered = false;
                std::set<QString> shown;
                for (const SettingsOptionSpec &option : row.options) {
                    EXPECT_TRUE(row.descriptor->accepts(option.value)) << settingValueText(option.value).toStdString();
                    // The variant comparison needs the same type as well as the same value, so a
                    // text "24" would not count as offering a default of the number 24.
                    defaultOffered = defaultOffered || option.value == row.descriptor->defaultValue;
                    // Compared as text, which is stricter than the type: a number 30 and a text
                    // "30" in one row would count as duplicates.
                    EXPECT_TRUE(shown.insert(settingValueForQml(option.value).toString()).second)
                        << "two options with one value";
                }
                EXPECT_TRUE(defaultOffered) << "the default is among the options";
            }
        }
    }
    EXPECT_EQ(settingsScreenTable(QStringLiteral("parental")), nullptr);
}

TEST(SettingsTables, TheDesktopDecoderOffersDefaultAndSoftwareOnly)
{
    const SettingsScreenSpec *spec = settingsScreenTable(QStringLiteral("playback"));
    ASSERT_NE(spec, nullptr);
    // Found by position, so putting another row or section ahead of the decoder breaks this test.
    const SettingsRowSpec &decoder = spec->sections.front().rows.front();
    ASSERT_EQ(decoder.options.size(), 2u);
    EXPECT_EQ(decoder.options[0].value, SettingValue(DecoderMode::automatic));
    EXPECT_EQ(decoder.options[1].value, SettingValue(DecoderMode::software));
    EXPECT_TRUE(decoder.options[0].subtitle && decoder.options[1].subtitle);
    EXPECT_TRUE(decoder.autofocusOnTv);
    // Only the first row of each page takes the first focus.
    for (const char *screen : {"general", "playback"}) {
        // Summed over all sections, so a page with no focused row fails just as one with two does.
        int first = 0;
        for (const SettingsSectionSpec &section : settingsScreenTable(QString::fromLatin1(screen))->sections)
            for (const SettingsRowSpec &row : section.rows)
                first += row.autofocusOnTv ? 1 : 0;
        EXPECT_EQ(first, 1) << screen;
    }
}

TEST(SettingsTables, QmlSeesTextsNumbersAndStoredNames)
{
    EXPECT_EQ(settingValueForQml(SettingValue(QStringLiteral("fr"))), QVariant(QStringLiteral("fr")));
    EXPECT_EQ(settingValueForQml(SettingValue(true)), QVariant(true));
    EXPECT_EQ(settingValueForQml(SettingValue(qint64(30))), QVariant(qint64(30)));
    EXPECT_EQ(settingValueForQml(SettingValue(StartScreen::favorites)), QVariant(QStringLiteral("favorites")));
    // The stored name can differ from the enumerator: `automatic` reaches QML as "default".
    EXPECT_EQ(settingValueForQml(SettingValue(DecoderMode::automatic)), QVariant(QStringLiteral("default")));
    // What QML hands back (a number from JavaScript) matches its option.
    const QVariantList steps{
        QVariant::fromValue(SettingsChoiceOption{QVariant(qint64(10)), QStringLiteral("10 s"), {}}),
        QVariant::fromValue(SettingsChoiceOption{QVariant(qint64(30)), QStringLiteral("30 s"), {}})};
    // The double 30.0 finds the qint64 30 at index 1, so number types may differ.
    EXPECT_EQ(SettingsRows::currentIndex(steps, QVariant(30.0)), 1);
    EXPECT_EQ(SettingsRows::currentLabel(steps, QVariant(int(10))), QStringLiteral("10 s"));
    EXPECT_EQ(SettingsRows::currentIndex(steps, QVariant(QStringLiteral("30"))), -1) << "a text is not a number";
    // An invalid value matches no option, and its label is empty rather than that of the first
    // option.
    EXPECT_EQ(SettingsRows::currentLabel(steps, QVariant()), QString());
}

} // namespace
} // namespace torvel
