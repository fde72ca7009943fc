/*
 * Writes one setting and turns every failure into a log line and, where possible, a snackbar. The
 * store and the snackbar service are looked up first, each failing on its own; then the write is
 * awaited, and its outcome decides whether a message is due.
 */
#include "ui/settings/save_setting.h"

#include "frame/log.h"
#include "frame/provider_container.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "ui/kit/dialog_service.h"
#include "ui/settings/settings_texts.h"

#include <exception>
#include <memory>

namespace torvel {

namespace {

// The store's write; false when it failed in any way.
QCoro::Task<bool> writeSettingOrFalse(std::shared_ptr<SettingsStore> store, const SettingDescriptor &descriptor,
                                      SettingValue value)
{
    try {
        auto write = store->write(descriptor, std::move(value));
        co_await write;
        // Any exception, whether thrown by the call itself or by the awaited write, ends in the
        // handler below and so becomes false.
        co_return true;
    } catch (...) {
        logLine(QStringLiteral("settings: saving %1 failed: %2")
                    .arg(descriptor.key, failureText(std::current_exception())));
    }
    co_return false;
}

} // namespace

QCoro::Task<void> saveSetting(ProviderContainer &container, const SettingDescriptor &descriptor, SettingValue value,
                              ScreenScope::Token scope, const AppLocalizations &l10n)
{
    std::shared_ptr<SettingsStore> store;
    std::shared_ptr<SnackbarService> snackbar;
    // Without a store the write fails below; without a snackbar a failure
    // is only logged.
    try {
        store = container.read(settingsStoreProvider());
    } catch (...) {
        logLine(QStringLiteral("settings: no store to save %1: %2")
                    .arg(descriptor.key, failureText(std::current_exception())));
    }
    try {
        snackbar = container.read(snackbarServiceProvider());
    } catch (...) {}
    bool saved = false;
    if (store) {
        auto write = writeSettingOrFalse(store, descriptor, std::move(value));
        saved = co_await write;
    }
    // The scope is checked after the wait, since the screen may have closed meanwhile. It also
    // comes before the use of l10n, which is held only by reference.
    if (saved || !scope.alive() || !snackbar)
        co_return;
    snackbar->replace(settingsText(l10n, SettingsText::couldNotSave));
}

} // namespace torvel
