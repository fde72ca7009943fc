#pragma once
// The application's texts in each language, as the screen tests compare them.

#include "frame/l10n/app_localizations.h"

namespace torvel::test {

inline const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
inline const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
inline const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);

} // namespace torvel::test
