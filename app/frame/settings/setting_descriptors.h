#pragma once
// The fixed list of every persistent setting of the application. A setting is
// known only through its descriptor: its key in the settings table, its
// default, the values it admits, whether backups carry it and how a stored
// JSON value turns back into a value.

#include "frame/enum_table.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace torvel {

// Settings enumerations. Each value is written and recognised under its
// text (enumText); for all but DecoderMode it is the value's name. The text
// forms for logs and diagnostics are qualifiedEnumText: "StartScreen.home",
// "DecoderMode.auto".
enum class StartScreen { home, live, movies, series, favorites };
TORVEL_ENUM_TABLE(StartScreen, {home, u"home"}, {live, u"live"}, {movies, u"movies"}, {series, u"series"},
                  {favorites, u"favorites"});
enum class DecoderMode { automatic, performance, software }; // "auto" is a C++ keyword
TORVEL_ENUM_TABLE(DecoderMode, {automatic, u"default", u"auto"}, {performance, u"performance"},
                  {software, u"software"});
enum class SubSize { small, medium, large, xlarge };
TORVEL_ENUM_TABLE(SubSize, {small, u"small"}, {medium, u"medium"}, {large, u"large"}, {xlarge, u"xlarge"});
enum class SubBackground { none, translucent, solid };
TORVEL_ENUM_TABLE(SubBackground, {none, u"none"}, {translucent, u"translucent"}, {solid, u"solid"});
enum class AudioOutput { normal, stereo };
TORVEL_ENUM_TABLE(AudioOutput, {normal, u"normal"}, {stereo, u"stereo"});
enum class ResumeMode { ask, always, never };
TORVEL_ENUM_TABLE(ResumeMode, {ask, u"ask"}, {always, u"always"}, {never, u"never"});
enum class AspectMode { original, fit, fill, stretch };
TORVEL_ENUM_TABLE(AspectMode, {original, u"original"}, {fit, u"fit"}, {fill, u"fill"}, {stretch, u"stretch"});

// Enumeration decoding: a JSON text equal (case-sensitively) to a value's
// stored text gives that value; anything else gives none.
template <TabledEnum E>
std::optional<E> decodeSettingEnum(const nlohmann::ordered_json &stored)
{
    if (!stored.is_string())
        return std::nullopt;
    return parseEnum<E>(QString::fromStdString(stored.get_ref<const std::string &>()));
}

// A setting's value. The alternative held is the setting's value type.
using SettingValue = std::variant<QString, bool, qint64, StartScreen, DecoderMode, SubSize, SubBackground, AudioOutput,
                                  ResumeMode, AspectMode>;

enum class SettingType : std::size_t {
    text = 0,
    boolean,
    integer,
    startScreen,
    decoderMode,
    subSize,
    subBackground,
    audioOutput,
    resumeMode,
    aspectMode,
};
// "text", "boolean", "integer" or the enumeration's name.
TORVEL_ENUM_TABLE(SettingType, {text, u"text"}, {boolean, u"boolean"}, {integer, u"integer"},
                  {startScreen, enumTable<StartScreen>().typeName}, {decoderMode, enumTable<DecoderMode>().typeName},
                  {subSize, enumTable<SubSize>().typeName}, {subBackground, enumTable<SubBackground>().typeName},
                  {audioOutput, enumTable<AudioOutput>().typeName}, {resumeMode, enumTable<ResumeMode>().typeName},
                  {aspectMode, enumTable<AspectMode>().typeName});

template <typename T>
constexpr SettingType settingTypeOf()
{
    if constexpr (std::is_same_v<T, QString>)
        return SettingType::text;
    else if constexpr (std::is_same_v<T, bool>)
        return SettingType::boolean;
    else if constexpr (std::is_same_v<T, qint64>)
        return SettingType::integer;
    else if constexpr (std::is_same_v<T, StartScreen>)
        return SettingType::startScreen;
    else if constexpr (std::is_same_v<T, DecoderMode>)
        return SettingType::decoderMode;
    else if constexpr (std::is_same_v<T, SubSize>)
        return SettingType::subSize;
    else if constexpr (std::is_same_v<T, SubBackground>)
        return SettingType::subBackground;
    else if constexpr (std::is_same_v<T, AudioOutput>)
        return SettingType::audioOutput;
    else if constexpr (std::is_same_v<T, ResumeMode>)
        return SettingType::resumeMode;
    else {
        static_assert(std::is_same_v<T, AspectMode>, "not a setting value type");
        return SettingType::aspectMode;
    }
}

inline SettingType settingTypeOf(const SettingValue &value) { return static_cast<SettingType>(value.index()); }

inline QString settingTypeName(SettingType type) { return enumText(type); }

// The stored form before JSON encoding: an enumeration gives its stored text,
// any other value is returned unchanged.
nlohmann::ordered_json enumNameOrSelf(const SettingValue &value);

// A readable text of a value for error messages and logs ("10", "true",
// "\"fr\"", "DecoderMode.auto").
QString settingValueText(const SettingValue &value);

// DecoderMode::performance reads as DecoderMode::automatic; everything else unchanged.
SettingValue mapLegacyDecoderMode(const SettingValue &value);

// Validators.
bool isNonNegativeInt(const SettingValue &value);
bool isLanguageCodeOrEmpty(const SettingValue &value);
bool isPinHashOrEmpty(const SettingValue &value);

class SettingDescriptor {
public:
    using Validator = bool (*)(const SettingValue &);
    using Decoder = std::optional<SettingValue> (*)(const nlohmann::ordered_json &);
    using LegacyMap = SettingValue (*)(const SettingValue &);

    QString key;
    SettingValue defaultValue;
    std::optional<std::vector<SettingValue>> allowedValues;
    Validator validator = nullptr;
    bool portable = false;
    Decoder decoder = nullptr;
    LegacyMap legacyMap = nullptr;

    SettingType type() const { return settingTypeOf(defaultValue); }

    // True when the value is of the value type, is one of the allowed values
    // (when there is such a set) and passes the validator (when there is one).
    bool accepts(const SettingValue &value) const;

    // A stored value as it came out of JSON decoding, turned into the
    // setting's value; none when it is of the wrong type or not accepted.
    std::optional<SettingValue> decode(const nlohmann::ordered_json &stored) const;

    // Descriptors are constants compared by identity.
    bool operator==(const SettingDescriptor &other) const { return this == &other; }
};

// The fixed, ordered list of all 35 descriptors: the first 25 are the user's
// preferences that backups carry, the last 10 internal state.
const std::vector<const SettingDescriptor *> &settingDescriptors();

// Looks a descriptor up by key; nullptr when no setting has that key.
const SettingDescriptor *findSettingDescriptor(const QString &key);

// A typed handle on one descriptor of the list, so that reads and writes of a
// known setting are checked at compile time.
template <typename T>
struct Setting {
    std::size_t index;
    const SettingDescriptor &descriptor() const { return *settingDescriptors()[index]; }
    operator const SettingDescriptor &() const { return descriptor(); }
    const QString &key() const { return descriptor().key; }
};

namespace settings {
inline constexpr Setting<QString> locale{0};
inline constexpr Setting<StartScreen> startScreen{1};
inline constexpr Setting<bool> clock24h{2};
inline constexpr Setting<bool> reduceMotion{3};
inline constexpr Setting<DecoderMode> decoderMode{4};
inline constexpr Setting<QString> audioLang{5};
inline constexpr Setting<QString> subLang{6};
inline constexpr Setting<bool> subsDefaultOn{7};
inline constexpr Setting<SubSize> subSize{8};
inline constexpr Setting<SubBackground> subBackground{9};
inline constexpr Setting<AudioOutput> audioOutput{10};
inline constexpr Setting<qint64> seekStepSec{11};
inline constexpr Setting<bool> autoplayNext{12};
inline constexpr Setting<ResumeMode> resumeMode{13};
inline constexpr Setting<AspectMode> aspectLive{14};
inline constexpr Setting<AspectMode> aspectVod{15};
inline constexpr Setting<bool> continueWatchingOn{16};
inline constexpr Setting<qint64> catalogRefreshHoursDefault{17};
inline constexpr Setting<qint64> epgRefreshHours{18};
inline constexpr Setting<bool> epgOverrideAll{19};
inline constexpr Setting<qint64> catchupEndPadMin{20};
inline constexpr Setting<bool> catchupCorrectEpochs{21};
inline constexpr Setting<bool> parentalEnabled{22};
inline constexpr Setting<QString> parentalPinHash{23};
inline constexpr Setting<bool> parentalAutoLockAdult{24};
inline constexpr Setting<qint64> parentalFailedAttempts{25};
inline constexpr Setting<qint64> parentalLockoutLevel{26};
inline constexpr Setting<qint64> parentalLockoutUntilMs{27};
inline constexpr Setting<qint64> clockSkewMs{28};
inline constexpr Setting<qint64> crashGuardArmedAtMs{29};
inline constexpr Setting<qint64> crashGuardFailedStarts{30};
inline constexpr Setting<QString> crashGuardMode{31};
inline constexpr Setting<qint64> epgStaleAfterMs{32};
inline constexpr Setting<bool> lanFirewallExplained{33};
inline constexpr Setting<bool> credentialsFallbackInUse{34};
} // namespace settings

} // namespace torvel
