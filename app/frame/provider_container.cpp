/*
 * Builds provider instances on demand, caches them by provider address and tears them down along
 * the recorded dependencies. A read runs the override or else the fallback factory; nested reads
 * through its ProviderRef re-enter readAny and then record the reader as a dependent. Dropping an
 * entry follows those records, so readers go before what they read.
 */
#include "frame/provider_container.h"

#include <algorithm>

namespace torvel {

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
{
    // When a provider is listed twice, the later override wins.
    for (auto &o : overrides)
        overrides_[o.provider] = std::move(o.factory);
}

ProviderContainer::~ProviderContainer() { dispose(); }

std::shared_ptr<void> ProviderContainer::readAny(const ProviderBase &provider, const AnyFactory &fallback)
{
    if (disposed_)
        throw StateError("Provider " + provider.name() + " read after the container was disposed");
    if (auto it = entries_.find(&provider); it != entries_.end())
        return it->second.value;
    // Holds the providers whose factories are still running: A reading B reading A finds A here
    // and throws instead of recursing without end.
    if (std::find(creating_.begin(), creating_.end(), &provider) != creating_.end())
        throw StateError("Provider " + provider.name() + " depends on itself");

    creating_.push_back(&provider);
    ProviderRef ref(*this, &provider);
    std::shared_ptr<void> value;
    try {
        auto o = overrides_.find(&provider);
        value = o != overrides_.end() ? o->second(ref) : fallback(ref);
    } catch (...) {
        creating_.pop_back();
        for (auto &d : ref.disposers_)
            d();
        throw;
    }
    creating_.pop_back();
    Entry &entry = entries_[&provider];
    entry.value = value;
    entry.disposers = std::move(ref.disposers_);
    // Numbered only once the factory has returned, so a dependency ranks below its reader: if A
    // reads B, B gets 0 and A gets 1.
    entry.order = nextOrder_++;
    return value;
}

void ProviderContainer::addDependent(const ProviderBase *dependency, const ProviderBase *dependent)
{
    auto it = entries_.find(dependency);
    if (it == entries_.end() || !dependent)
        return;
    auto &deps = it->second.dependents;
    if (std::find(deps.begin(), deps.end(), dependent) == deps.end())
        deps.push_back(dependent);
}

void ProviderContainer::drop(const ProviderBase *provider)
{
    auto it = entries_.find(provider);
    if (it == entries_.end())
        return;
    // Moved out and erased before recursing, so a provider reached again by another route is
    // already gone and its callbacks run once. The local entry keeps the value alive until they
    // have run.
    Entry entry = std::move(it->second);
    entries_.erase(it);
    for (const ProviderBase *dependent : entry.dependents)
        drop(dependent);
    for (auto d = entry.disposers.rbegin(); d != entry.disposers.rend(); ++d)
        (*d)();
}

void ProviderContainer::invalidate(const ProviderBase &provider) { drop(&provider); }

void ProviderContainer::dispose()
{
    if (disposed_)
        return;
    // Set before the loop, so a callback that reads an uncached provider throws rather than
    // refilling the map.
    disposed_ = true;
    while (!entries_.empty()) {
        // Searched afresh each round, since one drop can erase several entries.
        auto newest = std::max_element(entries_.begin(), entries_.end(),
                                       [](const auto &a, const auto &b) { return a.second.order < b.second.order; });
        drop(newest->first);
    }
}

} // namespace torvel
