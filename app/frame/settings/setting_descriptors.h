#pragma once
// The fixed list of every persistent setting of the application. A setting is
// known only through its descriptor: its key in the settings table, its
// default, the values it admits, whether backups carry it and how a stored
// JSON value turns back into a value.

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace torvel {

// Settings enumerations. Each value has a stored text under which it is
// written and recognised; for all but DecoderMode it is the value's name.
enum class StartScreen { home, live, movies, series, favorites };
enum class DecoderMode { automatic, performance, software }; // "auto" is a C++ keyword
enum class SubSize { small, medium, large, xlarge };
enum class SubBackground { none, translucent, solid };
enum class AudioOutput { normal, stereo };
enum class ResumeMode { ask, always, never };
enum class AspectMode { original, fit, fill, stretch };

template <typename E>
struct SettingEnumTraits;

namespace detail {
struct EnumEntry {
    std::string_view name;
    std::string_view storedText;
};
} // namespace detail

#define TORVEL_SETTING_ENUM_TRAITS(Enum, ...)                                            \
    template <>                                                                          \
    struct SettingEnumTraits<Enum> {                                                     \
        static constexpr std::string_view typeName = #Enum;                              \
        static constexpr auto entries = std::to_array<detail::EnumEntry>({__VA_ARGS__}); \
    };

TORVEL_SETTING_ENUM_TRAITS(StartScreen, {"home", "home"}, {"live", "live"}, {"movies", "movies"}, {"series", "series"},
                           {"favorites", "favorites"})
TORVEL_SETTING_ENUM_TRAITS(DecoderMode, {"auto", "default"}, {"performance", "performance"}, {"software", "software"})
TORVEL_SETTING_ENUM_TRAITS(SubSize, {"small", "small"}, {"medium", "medium"}, {"large", "large"}, {"xlarge", "xlarge"})
TORVEL_SETTING_ENUM_TRAITS(SubBackground, {"none", "none"}, {"translucent", "translucent"}, {"solid", "solid"})
TORVEL_SETTING_ENUM_TRAITS(AudioOutput, {"normal", "normal"}, {"stereo", "stereo"})
TORVEL_SETTING_ENUM_TRAITS(ResumeMode, {"ask", "ask"}, {"always", "always"}, {"never", "never"})
TORVEL_SETTING_ENUM_TRAITS(AspectMode, {"original", "original"}, {"fit", "fit"}, {"fill", "fill"},
                           {"stretch", "stretch"})
#undef TORVEL_SETTING_ENUM_TRAITS

template <typename E>
constexpr std::size_t settingEnumCount = SettingEnumTraits<E>::entries.size();

// The text under which the value is stored ("default" for DecoderMode::automatic).
template <typename E>
QString storedText(E value)
{
    const auto &entry = SettingEnumTraits<E>::entries[static_cast<std::size_t>(value)];
    return QString::fromLatin1(entry.storedText.data(), qsizetype(entry.storedText.size()));
}

// The text form for logs and diagnostics: "StartScreen.home", "DecoderMode.auto".
template <typename E>
QString enumText(E value)
{
    const auto &entry = SettingEnumTraits<E>::entries[static_cast<std::size_t>(value)];
    return QString::fromLatin1(SettingEnumTraits<E>::typeName.data(),
                               qsizetype(SettingEnumTraits<E>::typeName.size())) +
           QLatin1Char('.') + QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
}

// Enumeration decoding: a JSON text equal (case-sensitively) to a value's
// stored text gives the first such value in declaration order; anything else
// gives none.
template <typename E>
std::optional<E> decodeSettingEnum(const nlohmann::ordered_json &stored)
{
    if (!stored.is_string())
        return std::nullopt;
    const auto &text = stored.get_ref<const std::string &>();
    const auto &entries = SettingEnumTraits<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].storedText == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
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

// "text", "boolean", "integer" or the enumeration's name.
QString settingTypeName(SettingType type);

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
