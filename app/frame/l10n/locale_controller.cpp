/*
 * Decides the interface language from the "locale" setting, with the platform's locale as the
 * substitute for "system" and English as the last resort. LocaleController repeats this decision
 * on every change the setting watch announces, and passes the result to the bridge before telling
 * its own listeners.
 */
#include "frame/l10n/locale_controller.h"

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/settings/settings_store.h"

#include <algorithm>

namespace torvel {

std::span<const AppLanguage> supportedAppLanguages()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr AppLanguage kSupported[] = {AppLanguage::ar, AppLanguage::en, AppLanguage::fr};
    return kSupported;
}

AppLanguage resolveAppLocale(const std::optional<QString> &wantedTag, std::span<const AppLanguage> supported)
{
    if (wantedTag) {
        const QString code = canonicalLanguageCode(*wantedTag);
        const auto match = std::find_if(supported.begin(), supported.end(),
                                        [&code](AppLanguage l) { return languageCode(l) == code; });
        if (match != supported.end())
            return *match;
    }
    return AppLanguage::en;
}

std::optional<QString> localeFromSetting(const QString &value)
{
    if (value == QLatin1String("system"))
        return std::nullopt;
    return value;
}

LocaleController::LocaleController(std::shared_ptr<SettingWatch> stream, L10nBridge *bridge,
                                   std::function<QString()> systemLocaleTag, QObject *parent)
    : QObject(parent), stream_(std::move(stream)), bridge_(bridge), systemLocaleTag_(std::move(systemLocaleTag))
{
    connect(stream_.get(), &SettingWatch::valueChanged, this, &LocaleController::apply);
    // Applies the current setting at once. No listener can be connected to this object yet, so the
    // initial language has to be read through language().
    apply();
}

LocaleController::~LocaleController() = default;

void LocaleController::apply()
{
    const auto wanted = localeFromSetting(std::get<QString>(stream_->value()));
    // The platform is asked anew each time the setting says "system", so its answer is not
    // remembered between changes.
    const AppLanguage language = resolveAppLocale(wanted ? wanted : std::optional<QString>(systemLocaleTag_()));
    // Runs even when the controller's language is unchanged, which brings a bridge set to another
    // language elsewhere back in line.
    if (bridge_)
        bridge_->setLanguage(language);
    if (language == language_)
        return;
    language_ = language;
    emit languageChanged();
}

} // namespace torvel
