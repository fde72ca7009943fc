#pragma once
// The one way a settings-style screen writes a setting: the store's write,
// awaited, with a failure reported to the user as one snackbar while the
// screen is still shown.

#include "frame/async/screen_scope.h"
#include "frame/l10n/app_localizations.h"
#include "frame/settings/setting_descriptors.h"

#include <QCoroTask>

namespace torvel {

class ProviderContainer;

// Writes `value` through the container's settings store and finishes when the
// write has finished or failed; it never throws. When the write fails (the
// setting rejects the value, the database write fails or there is no store)
// and `scope` is still alive, the container's snackbar shows "Could not save
// the change." in the language of `l10n`, replacing what it showed; once the
// screen is gone a failure shows nothing. The store leaves its cache and its
// announcements untouched on failure, so the screen keeps the shown value.
// `descriptor` must outlive the write (descriptors are static).
QCoro::Task<void> saveSetting(ProviderContainer &container, const SettingDescriptor &descriptor, SettingValue value,
                              ScreenScope::Token scope, const AppLocalizations &l10n);

} // namespace torvel
