/*
 * Builds the table of settings once and converts between stored JSON and typed setting values.
 * buildDescriptors fills one descriptor per setting through make; settingDescriptors keeps them
 * until the process ends and hands out pointers, which findSettingDescriptor searches by key. A
 * stored value goes through decode: the setting's own decoder or plainValue reads it, accepts
 * checks it, and a legacy map may then replace it. The variant alternative of the default value
 * fixes a setting's type, so a default of another type changes what is accepted. In the other
 * direction, enumNameOrSelf gives the JSON to store and settingValueText a text for people.
 */
#include "frame/settings/setting_descriptors.h"

#include "frame/json.h"
#include "frame/pin_hash_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace torvel {

namespace {

// Wraps the typed result of decodeSettingEnum in a SettingValue, so that each enumeration's
// decoder fits the single function-pointer type a descriptor holds.
template <typename E>
std::optional<SettingValue> decodeEnumValue(const Json &stored)
{
    if (auto value = decodeSettingEnum<E>(stored))
        return SettingValue(*value);
    return std::nullopt;
}

template <typename E>
std::vector<SettingValue> allEnumValues()
{
    std::vector<SettingValue> values;
    for (const auto &entry : enumTable<E>().names)
        values.emplace_back(entry.value);
    return values;
}

// The crash guard keeps the text of the decoder mode that a start is armed with, or nothing.
std::vector<SettingValue> decoderModeTextsOrEmpty()
{
    // The empty text has to be in the set because it is the default of crashGuard.mode. Qt
    // compares the null QString() used there equal to this empty one, so accepts finds it.
    std::vector<SettingValue> values{QStringLiteral("")};
    for (const auto &entry : enumTable<DecoderMode>().names)
        values.emplace_back(enumText(entry.value));
    return values;
}

std::vector<SettingValue> integers(std::initializer_list<qint64> list) { return {list.begin(), list.end()}; }

// The literals are read as Latin-1, so keep them to ASCII; UTF-8 bytes beyond it would turn into
// other characters.
std::vector<SettingValue> texts(std::initializer_list<const char *> list)
{
    std::vector<SettingValue> values;
    for (const char *text : list)
        values.emplace_back(QString::fromLatin1(text));
    return values;
}

// The value of the stored JSON itself when it has the setting's value type.
std::optional<SettingValue> plainValue(SettingType type, const Json &stored)
{
    // The JSON type must match exactly and nothing is converted: the text "true" or the number 1
    // gives no boolean.
    switch (type) {
    case SettingType::text:
        if (stored.is_string())
            return SettingValue(QString::fromStdString(stored.get_ref<const std::string &>()));
        return std::nullopt;
    case SettingType::boolean:
        if (stored.is_boolean())
            return SettingValue(stored.get<bool>());
        return std::nullopt;
    // For example, 9223372036854775807 is accepted, while 9223372036854775808 parses as unsigned
    // and gives none; without the range check the cast would make it negative.
    case SettingType::integer:
        // 10.0 is a floating-point number, not an integer; unsigned values
        // beyond the signed range are not representable.
        if (stored.is_number_integer() &&
            !(stored.is_number_unsigned() && stored.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            return SettingValue(qint64(stored.get<std::int64_t>()));
        return std::nullopt;
    default:
        // Enumerations always come with a decoder.
        return std::nullopt;
    }
}

// The pattern is compiled on first use and then shared. Anchoring makes the whole text count: "en"
// and "fra" match, "EN", "e" and "en-US" do not.
const QRegularExpression &languageCodePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{2,3}")));
    return pattern;
}

// An enumeration default needs a decoder as well, since plainValue gives none for those types and
// every stored value would be dropped.
SettingDescriptor make(const char *key, SettingValue defaultValue, bool portable,
                       std::optional<std::vector<SettingValue>> allowed = std::nullopt,
                       SettingDescriptor::Validator validator = nullptr, SettingDescriptor::Decoder decoder = nullptr,
                       SettingDescriptor::LegacyMap legacyMap = nullptr)
{
    SettingDescriptor d;
    d.key = QString::fromLatin1(key);
    d.defaultValue = std::move(defaultValue);
    d.allowedValues = std::move(allowed);
    d.validator = validator;
    d.portable = portable;
    d.decoder = decoder;
    d.legacyMap = legacyMap;
    return d;
}

// The order is part of the contract: the handles in namespace settings find their descriptor by
// position, for example seekStepSec at index 11. A row inserted in the middle shifts all later
// handles, and the compiler cannot notice, so change both lists together.
std::vector<SettingDescriptor> buildDescriptors()
{
    constexpr bool portable = true;
    constexpr bool internal = false;
    const auto none = std::nullopt;
    std::vector<SettingDescriptor> list;
    list.reserve(35);
    list.push_back(make("locale", QStringLiteral("system"), portable, texts({"system", "en", "ar", "fr"})));
    list.push_back(make("startScreen", StartScreen::home, portable, allEnumValues<StartScreen>(), nullptr,
                        decodeEnumValue<StartScreen>));
    list.push_back(make("clock24h", true, portable));
    list.push_back(make("reduceMotion", false, portable));
    // The allowed set must keep performance although it is mapped away: decode checks the value
    // before it maps it, so a stored "performance" is accepted first and then read as automatic.
    list.push_back(make("decoderMode", DecoderMode::automatic, portable, allEnumValues<DecoderMode>(), nullptr,
                        decodeEnumValue<DecoderMode>, mapLegacyDecoderMode));
    list.push_back(make("audioLang", QString(), portable, none, isLanguageCodeOrEmpty));
    list.push_back(make("subLang", QString(), portable, none, isLanguageCodeOrEmpty));
    list.push_back(make("subsDefaultOn", false, portable));
    list.push_back(
        make("subSize", SubSize::medium, portable, allEnumValues<SubSize>(), nullptr, decodeEnumValue<SubSize>));
    list.push_back(make("subBackground", SubBackground::translucent, portable, allEnumValues<SubBackground>(), nullptr,
                        decodeEnumValue<SubBackground>));
    list.push_back(make("audioOutput", AudioOutput::normal, portable, allEnumValues<AudioOutput>(), nullptr,
                        decodeEnumValue<AudioOutput>));
    list.push_back(make("seekStepSec", qint64(10), portable, integers({5, 10, 15, 30, 60})));
    list.push_back(make("autoplayNext", true, portable));
    list.push_back(make("resumeMode", ResumeMode::ask, portable, allEnumValues<ResumeMode>(), nullptr,
                        decodeEnumValue<ResumeMode>));
    list.push_back(make("aspectLive", AspectMode::fit, portable, allEnumValues<AspectMode>(), nullptr,
                        decodeEnumValue<AspectMode>));
    list.push_back(make("aspectVod", AspectMode::fit, portable, allEnumValues<AspectMode>(), nullptr,
                        decodeEnumValue<AspectMode>));
    list.push_back(make("continueWatchingOn", true, portable));
    list.push_back(make("catalogRefreshHoursDefault", qint64(24), portable, integers({6, 12, 24, 48})));
    list.push_back(make("epgRefreshHours", qint64(12), portable, integers({6, 12, 24})));
    list.push_back(make("epgOverrideAll", false, portable));
    list.push_back(make("catchupEndPadMin", qint64(0), portable, integers({0, 1, 2, 5, 10, 15})));
    list.push_back(make("catchupCorrectEpochs", false, portable));
    list.push_back(make("parental.enabled", false, portable));
    list.push_back(make("parental.pinHash", QString(), portable, none, isPinHashOrEmpty));
    list.push_back(make("parental.autoLockAdult", true, portable));
    list.push_back(make("parental.failedAttempts", qint64(0), internal, none, isNonNegativeInt));
    list.push_back(make("parental.lockoutLevel", qint64(0), internal, none, isNonNegativeInt));
    list.push_back(make("parental.lockoutUntilMs", qint64(0), internal, none, isNonNegativeInt));
    // Has no validator, so negative values are accepted here, unlike the other internal integers.
    list.push_back(make("clock.skewMs", qint64(0), internal));
    list.push_back(make("crashGuard.armedAtMs", qint64(0), internal, none, isNonNegativeInt));
    list.push_back(make("crashGuard.failedStarts", qint64(0), internal, none, isNonNegativeInt));
    // This is a text setting, not an enumeration: it has no legacy map, so "performance" stays as
    // stored.
    list.push_back(make("crashGuard.mode", QString(), internal, decoderModeTextsOrEmpty()));
    list.push_back(make("epg.staleAfterMs", qint64(0), internal, none, isNonNegativeInt));
    list.push_back(make("lan.firewallExplained", false, internal));
    list.push_back(make("credentials.fallbackInUse", false, internal));
    return list;
}

} // namespace

// The branches are chosen at compile time for each alternative, because enumText only has to
// compile for the enumerations that reach the last one.
Json enumNameOrSelf(const SettingValue &value)
{
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v.toStdString();
            else if constexpr (std::is_same_v<T, bool>)
                return v;
            else if constexpr (std::is_same_v<T, qint64>)
                return std::int64_t(v);
            else
                return enumText(v).toStdString();
        },
        value);
}

// Plain values are printed as JSON, which puts quotes round a text and tells "10" from 10.
// Enumerations get their type name in front instead, so this text is not the stored form.
QString settingValueText(const SettingValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, qint64>)
                return QString::fromStdString(enumNameOrSelf(SettingValue(v)).dump());
            else
                return qualifiedEnumText(v);
        },
        value);
}

SettingValue mapLegacyDecoderMode(const SettingValue &value)
{
    if (const auto *mode = std::get_if<DecoderMode>(&value); mode && *mode == DecoderMode::performance)
        return DecoderMode::automatic;
    return value;
}

bool isNonNegativeInt(const SettingValue &value)
{
    const auto *number = std::get_if<qint64>(&value);
    return number && *number >= 0;
}

// Any alternative other than a text is refused; empty is accepted, which the defaults of audioLang
// and subLang rely on.
bool isLanguageCodeOrEmpty(const SettingValue &value)
{
    const auto *text = std::get_if<QString>(&value);
    if (!text)
        return false;
    return text->isEmpty() || languageCodePattern().match(*text).hasMatch();
}

// The empty text has no case of its own here: isValidPinHashText decides on it too.
bool isPinHashOrEmpty(const SettingValue &value)
{
    const auto *text = std::get_if<QString>(&value);
    return text && isValidPinHashText(*text);
}

// The type is compared first, so a validator is called only with a value of the setting's own
// type. An allowed set and a validator must both agree when both are present.
bool SettingDescriptor::accepts(const SettingValue &value) const
{
    if (settingTypeOf(value) != type())
        return false;
    if (allowedValues && std::find(allowedValues->begin(), allowedValues->end(), value) == allowedValues->end())
        return false;
    if (validator && !validator(value))
        return false;
    return true;
}

std::optional<SettingValue> SettingDescriptor::decode(const Json &stored) const
{
    std::optional<SettingValue> value = decoder ? decoder(stored) : plainValue(type(), stored);
    if (!value || !accepts(*value))
        return std::nullopt;
    // The mapped value is returned without a second check, so a legacy map must itself give an
    // acceptable value.
    if (legacyMap)
        return legacyMap(*value);
    return value;
}

const std::vector<const SettingDescriptor *> &settingDescriptors()
{
    // The pointers below refer to the elements of this vector, so it must be built first and never
    // change. Returning the same objects on each call also keeps comparison by identity
    // meaningful; a copied descriptor is not equal to its source.
    static const std::vector<SettingDescriptor> descriptors = buildDescriptors();
    static const std::vector<const SettingDescriptor *> list = [] {
        std::vector<const SettingDescriptor *> pointers;
        for (const auto &d : descriptors)
            pointers.push_back(&d);
        return pointers;
    }();
    return list;
}

// A linear search with an exact, case-sensitive comparison; the pointer found stays valid as long
// as the list and is not the caller's to delete.
const SettingDescriptor *findSettingDescriptor(const QString &key)
{
    for (const SettingDescriptor *d : settingDescriptors()) {
        if (d->key == key)
            return d;
    }
    return nullptr;
}

} // namespace torvel
