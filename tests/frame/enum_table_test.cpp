/*
 * Checks the tables that tie enum values to their stored texts, first on a small enum of its own
 * and then on those of the program. A value can have two spellings: the text that is stored and
 * parsed, and the name used in the qualified form. The cases make sure the two are not mixed up
 * and that values read back from their texts.
 */
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/enum_table.h"
#include "frame/http/http_errors.h"
#include "frame/http/xtream_error.h"
#include "frame/l10n/l10n.h"
#include "frame/settings/setting_descriptors.h"

#include "support/enum_table_checks.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace torvel {

// A table of the tests' own: one value stored under a text that is not its name.
enum class Shade { light, dark, pitchBlack };
// A row gives the value and its text, and a third entry where the name differs from the text. So
// pitchBlack is stored as "black" but shown as "Shade.pitchBlack".
TORVEL_ENUM_TABLE(Shade, {light, u"light"}, {dark, u"dark"}, {pitchBlack, u"black", u"pitchBlack"});

namespace {

using test::expectCompleteEnumTable;

TEST(EnumTable, ReadsBackOnlyTheExactText)
{
    EXPECT_EQ(parseEnum<Shade>(u"dark"), Shade::dark);
    EXPECT_EQ(parseEnum<Shade>(u"black"), Shade::pitchBlack);
    // Near misses in case, blanks and length, the empty text, and last the name of a value whose
    // text is "black". Parsing accepts the text, not the name.
    const char16_t *const near[] = {u"Dark", u"DARK", u" dark", u"dark ", u"dar", u"darker", u"", u"pitchBlack"};
    for (const char16_t *text : near)
        EXPECT_EQ(parseEnum<Shade>(text), std::nullopt) << QString::fromUtf16(text).toStdString();
}

TEST(EnumTable, TextsAndQualifiedForms)
{
    EXPECT_EQ(enumText(Shade::pitchBlack), QStringLiteral("black"));
    EXPECT_EQ(qualifiedEnumText(Shade::pitchBlack), QStringLiteral("Shade.pitchBlack"));
    EXPECT_EQ(qualifiedEnumText(Shade::light), QStringLiteral("Shade.light"));
    // A number outside the enumeration has no text.
    EXPECT_EQ(enumText(static_cast<Shade>(3)), QString());
    // The values of Shade run from 0 to 2, so 3 is one past the end and -1 one before the start.
    EXPECT_EQ(enumText(static_cast<Shade>(-1)), QString());
    expectCompleteEnumTable(Shade::pitchBlack, "Shade", {{Shade::pitchBlack, "pitchBlack"}});
}

TEST(FrameEnumTables, EveryValueReadsBackFromItsText)
{
    expectCompleteEnumTable(DevicePlatform::linux_, "DevicePlatform");
    expectCompleteEnumTable(FormFactor::desktop, "FormFactor");
    expectCompleteEnumTable(LoginStorage::unknown, "LoginStorage");
    expectCompleteEnumTable(TransportErrorKind::unknown, "TransportErrorKind");
    expectCompleteEnumTable(XtreamErrorKind::cancelled, "XtreamErrorKind");
    expectCompleteEnumTable(XtreamHint::allowInvalidCertificate, "XtreamHint");
    expectCompleteEnumTable(StartScreen::favorites, "StartScreen");
    // This value has three spellings: automatic in C++, "auto" in the qualified form and "default"
    // as the stored text.
    expectCompleteEnumTable(DecoderMode::software, "DecoderMode", {{DecoderMode::automatic, "auto"}});
    expectCompleteEnumTable(SubSize::xlarge, "SubSize");
    expectCompleteEnumTable(SubBackground::solid, "SubBackground");
    expectCompleteEnumTable(AudioOutput::stereo, "AudioOutput");
    expectCompleteEnumTable(ResumeMode::never, "ResumeMode");
    expectCompleteEnumTable(AspectMode::stretch, "AspectMode");
    expectCompleteEnumTable(SettingType::aspectMode, "SettingType");
    expectCompleteEnumTable(AppLanguage::fr, "AppLanguage");
    expectCompleteEnumTable(TextDir::rtl, "TextDir");
    expectCompleteEnumTable(DateStyle::weekday, "DateStyle");
    expectCompleteEnumTable(PluralCategory::other, "PluralCategory");
}

TEST(FrameEnumTables, TextsThatDifferFromTheValueNames)
{
    // The underscore stays out of the text. The C++ name needs it because some compilers predefine
    // linux as a macro.
    EXPECT_EQ(enumText(DevicePlatform::linux_), QStringLiteral("linux"));
    EXPECT_EQ(toString(DevicePlatform::linux_), QStringLiteral("DevicePlatform.linux"));
    EXPECT_EQ(enumText(DecoderMode::automatic), QStringLiteral("default"));
    // "auto" is the name and not the stored text, so it does not parse.
    EXPECT_EQ(parseEnum<DecoderMode>(u"auto"), std::nullopt);
    EXPECT_EQ(settingTypeName(SettingType::decoderMode), QStringLiteral("DecoderMode"));
    EXPECT_EQ(settingTypeName(SettingType::boolean), QStringLiteral("boolean"));
}

} // namespace
} // namespace torvel
