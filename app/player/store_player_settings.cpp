/*
 * Adapts the application's settings store to the interface the engine uses. Reads and writes are
 * passed straight to the store under the matching descriptor, and a watch turns the store's
 * announcements of the decoder mode into the signal decoderModeChanged.
 */
#include "player/store_player_settings.h"

#include "frame/settings/settings_store.h"

namespace torvel {

StorePlayerSettings::StorePlayerSettings(std::shared_ptr<SettingsStore> store, QObject *parent)
    : PlayerSettings(parent), store_(std::move(store))
{
    // The watch gives the current value at once (nobody listens yet), then
    // every announced value.
    watch_ = store_->watch(settings::decoderMode.descriptor(), [this](const SettingValue &value) {
        // A value of another type in the variant is passed over without a signal.
        if (const auto *mode = std::get_if<DecoderMode>(&value))
            emit decoderModeChanged(*mode);
    });
}

// Defined here because the header only declares SettingWatch, and the unique_ptr needs the full
// type to delete it.
StorePlayerSettings::~StorePlayerSettings() = default;

// The stored mode as it is; readDecoderMode does the normalising for the platform.
DecoderMode StorePlayerSettings::decoderMode() { return store_->read(settings::decoderMode); }

qint64 StorePlayerSettings::crashGuardArmedAtMs() { return store_->read(settings::crashGuardArmedAtMs); }

qint64 StorePlayerSettings::crashGuardFailedStarts() { return store_->read(settings::crashGuardFailedStarts); }

QString StorePlayerSettings::crashGuardMode() { return store_->read(settings::crashGuardMode); }

// The store is held by each write, so a write outlives this object safely.
QCoro::Task<void> StorePlayerSettings::writeDecoderMode(DecoderMode mode)
{
    // The coroutine's frame holds `this` as a bare pointer, so after a wait `store_` may be gone;
    // the local copy lives in the frame itself.
    auto store = store_;
    co_await store->write(settings::decoderMode, mode);
}

QCoro::Task<void> StorePlayerSettings::writeCrashGuardArmedAtMs(qint64 value)
{
    auto store = store_;
    co_await store->write(settings::crashGuardArmedAtMs, value);
}

QCoro::Task<void> StorePlayerSettings::writeCrashGuardFailedStarts(qint64 value)
{
    auto store = store_;
    co_await store->write(settings::crashGuardFailedStarts, value);
}

// Taken by value, so the text belongs to the frame and does not depend on the caller's string.
QCoro::Task<void> StorePlayerSettings::writeCrashGuardMode(QString value)
{
    auto store = store_;
    co_await store->write(settings::crashGuardMode, std::move(value));
}

} // namespace torvel
