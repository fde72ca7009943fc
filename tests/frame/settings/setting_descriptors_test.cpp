/*
 * Pins the list of settings descriptors and how raw JSON becomes a setting value. Two hand-written
 * tables, one of expected properties and one of typed handles, are walked in step with
 * settingDescriptors(), so position counts as well as content. A third table feeds JSON texts
 * through findSettingDescriptor and decode, the path a stored value takes from its key to a typed
 * value or a refusal. The last tests call accepts and the text helpers directly, on values that
 * are already typed. The tests share only constant tables and can run in any order.
 */
#include "frame/settings/setting_descriptors.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace torvel;
using Json = nlohmann::ordered_json;

// Gives a value as JSON text: enumNameOrSelf turns an enumerator into its stored name and leaves
// other values as they are, then dump() writes it out. Texts therefore keep their quotes, so
// StartScreen::home gives "home" with quotes while true and 10 come out bare, and a number can't
// pass for a text of the same digits.
std::string stored(const SettingValue &value) { return enumNameOrSelf(value).dump(); }

// What one descriptor must look like, written as plain literals so that the expectation doesn't
// depend on the code under test. Values are held in the form stored() returns.
struct DescriptorRow {
    const char *key;
    SettingType type;
    const char *defaultJson;           // stored form of the default
    std::set<std::string> allowedJson; // stored forms of the allowed values; empty: no set
    // Only the presence of a validator is compared here; what it lets through is exercised by the
    // decode cases.
    bool hasValidator;
    bool portable;
};

// Rows stand in the order of settingDescriptors(), and the portable ones come first. A new setting
// needs a row at the same position here and in the table of typed handles below; a new portable
// one also moves the boundary of 25 checked in the loop. No row has both an allowed set and a
// validator: a value is limited by one or the other, or by its type alone, as clock.skewMs is.
const DescriptorRow kTable[] = {
    {"locale", SettingType::text, R"("system")", {R"("system")", R"("en")", R"("ar")", R"("fr")"}, false, true},
    {"startScreen",
     SettingType::startScreen,
     R"("home")",
     {R"("home")", R"("live")", R"("movies")", R"("series")", R"("favorites")"},
     false,
     true},
    {"clock24h", SettingType::boolean, "true", {}, false, true},
    {"reduceMotion", SettingType::boolean, "false", {}, false, true},
    {"decoderMode",
     SettingType::decoderMode,
     R"("default")",
     {R"("default")", R"("performance")", R"("software")"},
     false,
     true},
    {"audioLang", SettingType::text, R"("")", {}, true, true},
    {"subLang", SettingType::text, R"("")", {}, true, true},
    {"subsDefaultOn", SettingType::boolean, "false", {}, false, true},
    {"subSize",
     SettingType::subSize,
     R"("medium")",
     {R"("small")", R"("medium")", R"("large")", R"("xlarge")"},
     false,
     true},
    {"subBackground",
     SettingType::subBackground,
     R"("translucent")",
     {R"("none")", R"("translucent")", R"("solid")"},
     false,
     true},
    {"audioOutput", SettingType::audioOutput, R"("normal")", {R"("normal")", R"("stereo")"}, false, true},
    {"seekStepSec", SettingType::integer, "10", {"5", "10", "15", "30", "60"}, false, true},
    {"autoplayNext", SettingType::boolean, "true", {}, false, true},
    {"resumeMode", SettingType::resumeMode, R"("ask")", {R"("ask")", R"("always")", R"("never")"}, false, true},
    {"aspectLive",
     SettingType::aspectMode,
     R"("fit")",
     {R"("original")", R"("fit")", R"("fill")", R"("stretch")"},
     false,
     true},
    {"aspectVod",
     SettingType::aspectMode,
     R"("fit")",
     {R"("original")", R"("fit")", R"("fill")", R"("stretch")"},
     false,
     true},
    {"continueWatchingOn", SettingType::boolean, "true", {}, false, true},
    {"catalogRefreshHoursDefault", SettingType::integer, "24", {"6", "12", "24", "48"}, false, true},
    {"epgRefreshHours", SettingType::integer, "12", {"6", "12", "24"}, false, true},
    {"epgOverrideAll", SettingType::boolean, "false", {}, false, true},
    {"catchupEndPadMin", SettingType::integer, "0", {"0", "1", "2", "5", "10", "15"}, false, true},
    {"catchupCorrectEpochs", SettingType::boolean, "false", {}, false, true},
    {"parental.enabled", SettingType::boolean, "false", {}, false, true},
    {"parental.pinHash", SettingType::text, R"("")", {}, true, true},
    {"parental.autoLockAdult", SettingType::boolean, "true", {}, false, true},
    {"parental.failedAttempts", SettingType::integer, "0", {}, true, false},
    {"parental.lockoutLevel", SettingType::integer, "0", {}, true, false},
    {"parental.lockoutUntilMs", SettingType::integer, "0", {}, true, false},
    {"clock.skewMs", SettingType::integer, "0", {}, false, false},
    {"crashGuard.armedAtMs", SettingType::integer, "0", {}, true, false},
    {"crashGuard.failedStarts", SettingType::integer, "0", {}, true, false},
    {"crashGuard.mode",
     SettingType::text,
     R"("")",
     {R"("")", R"("default")", R"("performance")", R"("software")"},
     false,
     false},
    {"epg.staleAfterMs", SettingType::integer, "0", {}, true, false},
    {"lan.firewallExplained", SettingType::boolean, "false", {}, false, false},
    {"credentials.fallbackInUse", SettingType::boolean, "false", {}, false, false},
};

TEST(SettingDescriptors, ListHasEveryDescriptorInOrderWithItsDefaultAllowedValuesAndPortability)
{
    const auto &list = settingDescriptors();
    // Fatal on purpose: the loop indexes kTable by the list's positions and would run past its end
    // if the list were longer.
    ASSERT_EQ(list.size(), std::size(kTable));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SettingDescriptor &d = *list[i];
        const DescriptorRow &row = kTable[i];
        // Adds the key to each failure message in this round, as the checks below would otherwise
        // show only bare values.
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.key.toStdString(), row.key);
        EXPECT_EQ(d.type(), row.type);
        EXPECT_EQ(stored(d.defaultValue), row.defaultJson);
        // A default has to pass its own allowed set or validator. This is why the empty text is a
        // valid audioLang and a valid parental.pinHash.
        EXPECT_TRUE(d.accepts(d.defaultValue));
        // Stays empty when the descriptor has no allowed values, which matches the {} of such a
        // row. Being a set, it also makes the order of the allowed values irrelevant.
        std::set<std::string> allowed;
        if (d.allowedValues) {
            for (const auto &v : *d.allowedValues)
                allowed.insert(stored(v));
            // The set drops repeats, so a smaller size means that a value is listed twice or that
            // two values share one stored form.
            EXPECT_EQ(allowed.size(), d.allowedValues->size());
        }
        EXPECT_EQ(allowed, row.allowedJson);
        EXPECT_EQ(d.validator != nullptr, row.hasValidator);
        EXPECT_EQ(d.portable, row.portable);
        // Ties portability to position as well as to the row: indexes 0 to 24, locale to
        // parental.autoLockAdult, are portable and index 25, parental.failedAttempts, is the first
        // that isn't.
        EXPECT_EQ(d.portable, i < 25) << "the first 25 are carried by backups, the rest are not";
        // Enumerations decode through their stored texts; plain types by a type check.
        EXPECT_EQ(d.decoder != nullptr, row.type > SettingType::integer);
        // The key is wrapped in std::string because == on two character pointers would compare
        // addresses, not letters.
        EXPECT_EQ(d.legacyMap != nullptr, std::string(row.key) == "decoderMode");
        // Compares addresses: the lookup has to return the very object in the list, not an equal
        // copy.
        EXPECT_EQ(findSettingDescriptor(d.key), &d);
    }
    // An unknown key gives a null pointer, and keys are matched by exact letter case, so "Locale"
    // doesn't find "locale".
    EXPECT_EQ(findSettingDescriptor(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(findSettingDescriptor(QStringLiteral("Locale")), nullptr);
}

TEST(SettingDescriptors, TypedHandlesNameTheirDescriptorWithTheRightType)
{
    // The reference binds to the descriptor behind a handle, which lets the loop below compare its
    // address with the list's entry.
    struct Row {
        const SettingDescriptor &d;
        // Derived from a C++ type through settingTypeOf, so the comparison with type() also checks
        // that mapping, for example qint64 to the type seekStepSec reports.
        SettingType type;
        const char *key;
    };
    const Row rows[] = {
        {settings::locale, settingTypeOf<QString>(), "locale"},
        {settings::startScreen, settingTypeOf<StartScreen>(), "startScreen"},
        {settings::clock24h, settingTypeOf<bool>(), "clock24h"},
        {settings::reduceMotion, settingTypeOf<bool>(), "reduceMotion"},
        {settings::decoderMode, settingTypeOf<DecoderMode>(), "decoderMode"},
        {settings::audioLang, settingTypeOf<QString>(), "audioLang"},
        {settings::subLang, settingTypeOf<QString>(), "subLang"},
        {settings::subsDefaultOn, settingTypeOf<bool>(), "subsDefaultOn"},
        {settings::subSize, settingTypeOf<SubSize>(), "subSize"},
        {settings::subBackground, settingTypeOf<SubBackground>(), "subBackground"},
        {settings::audioOutput, settingTypeOf<AudioOutput>(), "audioOutput"},
        {settings::seekStepSec, settingTypeOf<qint64>(), "seekStepSec"},
        {settings::autoplayNext, settingTypeOf<bool>(), "autoplayNext"},
        {settings::resumeMode, settingTypeOf<ResumeMode>(), "resumeMode"},
        {settings::aspectLive, settingTypeOf<AspectMode>(), "aspectLive"},
        {settings::aspectVod, settingTypeOf<AspectMode>(), "aspectVod"},
        {settings::continueWatchingOn, settingTypeOf<bool>(), "continueWatchingOn"},
        {settings::catalogRefreshHoursDefault, settingTypeOf<qint64>(), "catalogRefreshHoursDefault"},
        {settings::epgRefreshHours, settingTypeOf<qint64>(), "epgRefreshHours"},
        {settings::epgOverrideAll, settingTypeOf<bool>(), "epgOverrideAll"},
        {settings::catchupEndPadMin, settingTypeOf<qint64>(), "catchupEndPadMin"},
        {settings::catchupCorrectEpochs, settingTypeOf<bool>(), "catchupCorrectEpochs"},
        {settings::parentalEnabled, settingTypeOf<bool>(), "parental.enabled"},
        {settings::parentalPinHash, settingTypeOf<QString>(), "parental.pinHash"},
        {settings::parentalAutoLockAdult, settingTypeOf<bool>(), "parental.autoLockAdult"},
        {settings::parentalFailedAttempts, settingTypeOf<qint64>(), "parental.failedAttempts"},
        {settings::parentalLockoutLevel, settingTypeOf<qint64>(), "parental.lockoutLevel"},
        {settings::parentalLockoutUntilMs, settingTypeOf<qint64>(), "parental.lockoutUntilMs"},
        {settings::clockSkewMs, settingTypeOf<qint64>(), "clock.skewMs"},
        {settings::crashGuardArmedAtMs, settingTypeOf<qint64>(), "crashGuard.armedAtMs"},
        {settings::crashGuardFailedStarts, settingTypeOf<qint64>(), "crashGuard.failedStarts"},
        {settings::crashGuardMode, settingTypeOf<QString>(), "crashGuard.mode"},
        {settings::epgStaleAfterMs, settingTypeOf<qint64>(), "epg.staleAfterMs"},
        {settings::lanFirewallExplained, settingTypeOf<bool>(), "lan.firewallExplained"},
        {settings::credentialsFallbackInUse, settingTypeOf<bool>(), "credentials.fallbackInUse"},
    };
    // Has to hold before the loop, which uses one index for both sequences.
    ASSERT_EQ(std::size(rows), settingDescriptors().size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].key);
        // Same object, not just same key: a handle and a lookup by key must lead to one
        // descriptor.
        EXPECT_EQ(&rows[i].d, settingDescriptors()[i]);
        EXPECT_EQ(rows[i].d.key.toStdString(), rows[i].key);
        EXPECT_EQ(rows[i].d.type(), rows[i].type);
    }
}

// One JSON text given to the setting named by key. An empty expected means that decode must refuse
// the text; otherwise it holds the exact typed value, with integers written as qint64 and texts as
// QString.
struct DecodeCase {
    const char *key;
    const char *json;
    std::optional<SettingValue> expected;
};

// A refusal can come from the type ("30" as a text for seekStepSec), from the allowed set (7 is an
// integer but not one of 5, 10, 15, 30, 60) or from the validator (-1 for
// parental.lockoutUntilMs). Mapping belongs to the descriptor, not to the word: "performance"
// becomes automatic for decoderMode but stays as it is for crashGuard.mode.
TEST(SettingDescriptors, DecodeChecksTypeThenAllowedValuesThenValidatorThenMapsLegacyValues)
{
    // Several cases sit on either side of a limit. 18446744073709551615 is 2^64 - 1, beyond
    // qint64, and must be refused rather than wrap to -1. In a PIN hash the count runs from 1000
    // to 1000000, so 999 and 1000001 fail; leading zeros are kept up to seven digits, so 0001000
    // passes and 00001000 fails. The two parts after it take "-" and "_" but not "+", need at
    // least one character before the padding, and the salt passes with two "=" but not three. A
    // trailing line feed is refused even after a valid hash.
    const DecodeCase cases[] = {
        // Integers: a JSON float is not an integer; members of the set only.
        {"seekStepSec", "10.0", std::nullopt},
        {"seekStepSec", "7", std::nullopt},
        {"seekStepSec", "30", qint64(30)},
        {"seekStepSec", "\"30\"", std::nullopt},
        {"seekStepSec", "18446744073709551615", std::nullopt},
        {"catchupEndPadMin", "0", qint64(0)},
        {"catalogRefreshHoursDefault", "48", qint64(48)},
        {"epgRefreshHours", "48", std::nullopt},
        // Language codes: empty, or two or three lower-case ASCII letters.
        {"audioLang", "\"\"", QString()},
        {"audioLang", "\"en\"", QStringLiteral("en")},
        {"audioLang", "\"fra\"", QStringLiteral("fra")},
        {"audioLang", "\"EN\"", std::nullopt},
        {"audioLang", "\"e\"", std::nullopt},
        {"audioLang", "\"engl\"", std::nullopt},
        {"subLang", "\"en\\n\"", std::nullopt},
        {"subLang", "\"\u00e9n\"", std::nullopt},
        {"subLang", "null", std::nullopt},
        // Decoding modes: performance reads as auto, "auto" is no stored text.
        {"decoderMode", "\"performance\"", DecoderMode::automatic},
        {"decoderMode", "\"software\"", DecoderMode::software},
        {"decoderMode", "\"default\"", DecoderMode::automatic},
        {"decoderMode", "\"auto\"", std::nullopt},
        {"decoderMode", "\"Software\"", std::nullopt},
        {"crashGuard.mode", "\"performance\"", QStringLiteral("performance")},
        {"crashGuard.mode", "\"\"", QString()},
        {"crashGuard.mode", "\"auto\"", std::nullopt},
        // Enumerations only from texts; booleans only from JSON booleans.
        {"startScreen", "\"movies\"", StartScreen::movies},
        {"startScreen", "1", std::nullopt},
        {"startScreen", "\"Movies\"", std::nullopt},
        {"aspectVod", "\"stretch\"", AspectMode::stretch},
        {"subBackground", "\"none\"", SubBackground::none},
        {"clock24h", "\"true\"", std::nullopt},
        {"clock24h", "false", false},
        {"clock24h", "0", std::nullopt},
        {"locale", "\"fr\"", QStringLiteral("fr")},
        {"locale", "\"de\"", std::nullopt},
        {"locale", "[\"fr\"]", std::nullopt},
        // PIN hashes.
        {"parental.pinHash", "\"\"", QString()},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2FsdA==$aGFzaA\"",
         QStringLiteral("pbkdf2-sha256$1000$c2FsdA==$aGFzaA")},
        {"parental.pinHash", "\"pbkdf2-sha256$1000000$a-_b$c\"", QStringLiteral("pbkdf2-sha256$1000000$a-_b$c")},
        {"parental.pinHash", "\"pbkdf2-sha256$999$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000001$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$00001000$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2FsdA$aGFzaA$x\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha512$1000$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2F+dA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2FsdA===$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$+1000$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$0001000$c2FsdA$aGFzaA\"",
         QStringLiteral("pbkdf2-sha256$0001000$c2FsdA$aGFzaA")},
        {"parental.pinHash", "\"pbkdf2-sha256$1000\\n$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2FsdA$aGFzaA\\n\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2FsdA$aGFzaA=\\n\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1\u0660\u0660\u0660$c2FsdA$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$==$aGFzaA\"", std::nullopt},
        {"parental.pinHash", "\"pbkdf2-sha256$1000$c2Fs\u00e9A$aGFzaA\"", std::nullopt},
        // Signed and non-negative integers.
        {"clock.skewMs", "-3600000", qint64(-3600000)},
        {"clock.skewMs", "9000000000000000", qint64(9000000000000000)},
        {"parental.lockoutUntilMs", "-1", std::nullopt},
        {"parental.lockoutUntilMs", "1700000000000", qint64(1700000000000)},
        {"epg.staleAfterMs", "-5", std::nullopt},
        {"crashGuard.failedStarts", "2", qint64(2)},
    };
    for (const auto &c : cases) {
        // Names both key and input, since many cases share a key.
        SCOPED_TRACE(std::string(c.key) + " <- " + c.json);
        const SettingDescriptor *d = findSettingDescriptor(QString::fromLatin1(c.key));
        // Stops the test before a mistyped key in the table leads to a null dereference on the
        // next line.
        ASSERT_NE(d, nullptr);
        // Json::parse throws on malformed text, so each case must be valid JSON even when decode
        // is to refuse it. That is why line feeds are written \\n in the table: JSON then sees an
        // escape, where a raw line feed inside a string would be a syntax error. The non-ASCII
        // cases likewise need the literals to be UTF-8.
        const auto decoded = d->decode(Json::parse(c.json));
        // Fatal, so that past this line both sides hold a value or neither does, and *c.expected
        // below is valid whenever decoded is. The first mismatch ends the test and leaves the
        // later cases unrun.
        ASSERT_EQ(decoded.has_value(), c.expected.has_value());
        if (decoded) {
            EXPECT_EQ(*decoded, *c.expected) << settingValueText(*decoded).toStdString();
        }
    }
}

// accepts takes a value that is already typed and converts nothing: the text "10" isn't the
// integer 10, and 1 isn't true. Enumerations are told apart too, so a SubSize is refused where an
// AspectMode belongs.
TEST(SettingDescriptors, AcceptsRejectsValuesOfAnotherType)
{
    EXPECT_FALSE(settings::seekStepSec.descriptor().accepts(QStringLiteral("10")));
    EXPECT_FALSE(settings::clock24h.descriptor().accepts(qint64(1)));
    EXPECT_FALSE(settings::aspectLive.descriptor().accepts(SubSize::small));
    // Accepted as it stands, although decode turns the stored "performance" into automatic: the
    // mapping happens on decoding, not in this check.
    EXPECT_TRUE(settings::decoderMode.descriptor().accepts(DecoderMode::performance));
    EXPECT_TRUE(settings::clockSkewMs.descriptor().accepts(qint64(-1)));
    // The type is right here, unlike in the first three checks; the validator refuses the negative
    // number. clock.skewMs, just above, has no validator and takes the same -1.
    EXPECT_FALSE(settings::parentalLockoutUntilMs.descriptor().accepts(qint64(-1)));
}

// Keeps two spellings apart. The stored form is what decode reads back, while the qualified text
// is the type's name, a dot and the value's own name. They differ for DecoderMode::automatic,
// stored as "default" but shown as DecoderMode.auto, and decode refuses "auto".
TEST(SettingDescriptors, StoredFormsAndTextForms)
{
    EXPECT_EQ(enumNameOrSelf(DecoderMode::automatic).dump(), R"("default")");
    EXPECT_EQ(enumNameOrSelf(StartScreen::home).dump(), R"("home")");
    EXPECT_EQ(enumNameOrSelf(true).dump(), "true");
    EXPECT_EQ(enumNameOrSelf(qint64(-10)).dump(), "-10");
    EXPECT_EQ(enumNameOrSelf(QStringLiteral("système")).dump(), "\"système\"");
    EXPECT_EQ(qualifiedEnumText(DecoderMode::automatic), QStringLiteral("DecoderMode.auto"));
    EXPECT_EQ(qualifiedEnumText(StartScreen::favorites), QStringLiteral("StartScreen.favorites"));
    EXPECT_EQ(qualifiedEnumText(SubSize::xlarge), QStringLiteral("SubSize.xlarge"));
    EXPECT_EQ(qualifiedEnumText(SubBackground::solid), QStringLiteral("SubBackground.solid"));
    EXPECT_EQ(qualifiedEnumText(AudioOutput::stereo), QStringLiteral("AudioOutput.stereo"));
    EXPECT_EQ(qualifiedEnumText(ResumeMode::never), QStringLiteral("ResumeMode.never"));
    EXPECT_EQ(qualifiedEnumText(AspectMode::original), QStringLiteral("AspectMode.original"));
    EXPECT_EQ(enumText(DecoderMode::performance), QStringLiteral("performance"));
    // Values with nothing to map come back unchanged. The text "performance" is one of them: it is
    // a QString, not a DecoderMode, so it keeps both its type and its content.
    EXPECT_EQ(mapLegacyDecoderMode(DecoderMode::software), SettingValue(DecoderMode::software));
    EXPECT_EQ(mapLegacyDecoderMode(QStringLiteral("performance")), SettingValue(QStringLiteral("performance")));
}

} // namespace
