/*
 * Ties the settings store to the provider container: reading a setting's stream provider makes its
 * watch, while settingValueFor uses a stream that exists and otherwise asks the store. The store's
 * provider must be overridden before a stream is read, because makeStream fetches the store
 * through the container. A shared boolean flag stands beside them.
 */
#include "frame/settings/settings_providers.h"

#include "frame/settings/settings_store.h"

namespace torvel {

namespace {

// The watch has no listener, so its users follow valueChanged(). The deleter still holds the store
// while it deletes the watch, so the watch goes first.
std::shared_ptr<SettingWatch> makeStream(ProviderRef &ref, const SettingDescriptor &descriptor)
{
    auto store = ref.read(settingsStoreProvider());
    // The watch listens to the store: keep the store as long as the watch.
    return std::shared_ptr<SettingWatch>(store->watch(descriptor).release(), [store](SettingWatch *w) { delete w; });
}

} // namespace

const Provider<SettingsStore> &settingsStoreProvider()
{
    static const Provider<SettingsStore> p(
        "settingsStoreProvider", Provider<SettingsStore>::placeholder("overridden in main with the loaded repo"));
    return p;
}

const Provider<SettingWatch> &settingStreamProvider(const SettingDescriptor &descriptor)
{
    // The key is the descriptor's address, and the watch keeps that pointer too, so a descriptor
    // must outlive its stream; an equal copy at another address is another key.
    static ProviderFamily<SettingWatch, const SettingDescriptor *> family(
        "settingStreamProvider",
        [](ProviderRef &ref, const SettingDescriptor *const &d) { return makeStream(ref, *d); });
    return family(&descriptor);
}

const Provider<SettingWatch> &reduceMotionStreamProvider()
{
    static const Provider<SettingWatch> p("reduceMotionStreamProvider",
                                          [](ProviderRef &ref) { return makeStream(ref, settings::reduceMotion); });
    return p;
}

const Provider<SettingWatch> &continueWatchingEnabled()
{
    static const Provider<SettingWatch> p(
        "continueWatchingEnabled", [](ProviderRef &ref) { return makeStream(ref, settings::continueWatchingOn); });
    return p;
}

SettingValue settingValueFor(ProviderContainer &container, const SettingDescriptor &descriptor,
                             const Provider<SettingWatch> &stream)
{
    if (container.exists(stream))
        return container.read(stream)->value();
    return container.read(settingsStoreProvider())->read(descriptor);
}

SettingValue settingValueFor(ProviderContainer &container, const SettingDescriptor &descriptor)
{
    return settingValueFor(container, descriptor, settingStreamProvider(descriptor));
}

void BoolState::set(bool value)
{
    if (value == value_)
        return;
    // Stored before the signal, so a slot that calls value() sees the new state.
    value_ = value;
    emit changed(value);
}

const Provider<BoolState> &syncHoldFlag()
{
    static const Provider<BoolState> p("syncHoldFlag", [](ProviderRef &) { return std::make_shared<BoolState>(); });
    return p;
}

} // namespace torvel
