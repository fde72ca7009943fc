#pragma once
// The container's entries for the settings store, one watched stream per
// setting, and the sync hold flag.

#include "frame/provider_container.h"
#include "frame/settings/setting_descriptors.h"

#include <QObject>

namespace torvel {

class SettingsStore;
class SettingWatch;

// The settings store; fails "overridden in main with the loaded repo" unless
// start-up overrides it with the loaded store.
const Provider<SettingsStore> &settingsStoreProvider();

// The watched stream of one setting: a SettingWatch of the store, made on
// first read and kept, holding the latest announced value (an enumeration
// already read through its legacy map: decoderMode "performance" is auto).
const Provider<SettingWatch> &settingStreamProvider(const SettingDescriptor &descriptor);

// Second streams of two settings, kept apart from the ones above: the
// application root's reduce-motion stream and the continue-watching switch.
const Provider<SettingWatch> &reduceMotionStreamProvider();
const Provider<SettingWatch> &continueWatchingEnabled();

// For a screen that shows a setting: the value its stream already holds when
// the stream has been made, otherwise the store's read. Reading it never
// makes the stream.
SettingValue settingValueFor(ProviderContainer &container, const SettingDescriptor &descriptor,
                             const Provider<SettingWatch> &stream);
SettingValue settingValueFor(ProviderContainer &container, const SettingDescriptor &descriptor);

// A boolean that others set and listen to.
class BoolState : public QObject {
    Q_OBJECT
public:
    explicit BoolState(bool value = false, QObject *parent = nullptr) : QObject(parent), value_(value) {}
    bool value() const { return value_; }
    // Emits changed() only when the value differs.
    void set(bool value);

signals:
    void changed(bool value);

private:
    bool value_;
};

// Handed to the sync scheduler, which re-runs its queue when it turns false;
// false when made.
const Provider<BoolState> &syncHoldFlag();

} // namespace torvel
