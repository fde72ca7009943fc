#pragma once
// The application's language: the setting "locale" ("system" follows the
// platform), resolved to one of the supported languages and handed to the
// QML texts, at once on every announced change.

#include "frame/l10n/l10n.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace torvel {

class L10nBridge;
class SettingWatch;

// The supported languages in their order: ar, en, fr.
std::span<const AppLanguage> supportedAppLanguages();

// The first supported language whose code equals the wanted locale's
// language code (old aliases such as "iw" count as their new code; the
// country and encoding are ignored); English when nothing is wanted or
// nothing matches.
AppLanguage resolveAppLocale(const std::optional<QString> &wantedTag,
                             std::span<const AppLanguage> supported = supportedAppLanguages());

// The locale the setting asks for: none for "system" (follow the platform),
// else the setting's language code.
std::optional<QString> localeFromSetting(const QString &value);

class LocaleController : public QObject {
    Q_OBJECT
public:
    // `stream` is the watch of "locale"; `systemLocaleTag` gives the
    // platform's locale when the setting says "system".
    LocaleController(std::shared_ptr<SettingWatch> stream, L10nBridge *bridge, std::function<QString()> systemLocaleTag,
                     QObject *parent = nullptr);
    ~LocaleController() override;

    AppLanguage language() const { return language_; }

signals:
    void languageChanged();

private:
    void apply();

    std::shared_ptr<SettingWatch> stream_;
    L10nBridge *bridge_;
    std::function<QString()> systemLocaleTag_;
    AppLanguage language_ = AppLanguage::en;
};

} // namespace torvel
