#pragma once
// The dependency container: typed providers whose single instances are
// created lazily on first read, keyed providers (families), overrides given at
// construction, invalidation and disposal. Services reach each other only
// through it.

#include "frame/state_error.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace torvel {

class ProviderContainer;
class ProviderRef;

// Untyped identity of a provider; providers live for the whole process
// (usually as function-local statics), so their address identifies them.
class ProviderBase {
public:
    explicit ProviderBase(std::string name) : name_(std::move(name)) {}
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;
    virtual ~ProviderBase() = default;
    const std::string &name() const { return name_; }

private:
    std::string name_;
};

using AnyFactory = std::function<std::shared_ptr<void>(ProviderRef &)>;

// Replaces what a provider yields inside one container.
struct ProviderOverride {
    const ProviderBase *provider;
    AnyFactory factory;
};

template <typename T>
class Provider : public ProviderBase {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderRef &)>;

    Provider(std::string name, Factory factory) : ProviderBase(std::move(name)), factory_(std::move(factory)) {}

    // A provider that has no usable default: reading it without an override
    // fails with a StateError carrying `message`.
    static Factory placeholder(std::string message)
    {
        return [message](ProviderRef &) -> std::shared_ptr<T> { throw StateError(message); };
    }

    ProviderOverride overrideWithValue(std::shared_ptr<T> value) const
    {
        return {this, [value](ProviderRef &) -> std::shared_ptr<void> { return value; }};
    }
    ProviderOverride overrideWith(Factory factory) const
    {
        return {this, [factory](ProviderRef &ref) -> std::shared_ptr<void> { return factory(ref); }};
    }

    const Factory &factory() const { return factory_; }

private:
    Factory factory_;
};

// A family of providers keyed by an argument: family(arg) is the provider of
// that argument, created once and kept for the process.
template <typename T, typename Arg>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderRef &, const Arg &)>;

    ProviderFamily(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}

    const Provider<T> &operator()(const Arg &arg)
    {
        auto it = members_.find(arg);
        if (it == members_.end()) {
            auto factory = factory_;
            auto member =
                std::make_unique<Provider<T>>(name_, [factory, arg](ProviderRef &ref) { return factory(ref, arg); });
            it = members_.emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

private:
    std::string name_;
    Factory factory_;
    std::map<Arg, std::unique_ptr<Provider<T>>> members_;
};

// What a provider's factory sees: reads of other providers (which become its
// dependencies) and disposal callbacks.
class ProviderRef {
public:
    template <typename T>
    std::shared_ptr<T> read(const Provider<T> &provider);
    void onDispose(std::function<void()> callback) { disposers_.push_back(std::move(callback)); }
    ProviderContainer &container() { return container_; }

private:
    friend class ProviderContainer;
    ProviderRef(ProviderContainer &container, const ProviderBase *self) : container_(container), self_(self) {}
    ProviderContainer &container_;
    const ProviderBase *self_;
    std::vector<std::function<void()>> disposers_;
};

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The provider's instance, created on first read. A factory that throws
    // leaves nothing cached: the next read tries again.
    template <typename T>
    std::shared_ptr<T> read(const Provider<T> &provider)
    {
        return std::static_pointer_cast<T>(readAny(provider, [&provider](ProviderRef &ref) {
            return std::static_pointer_cast<void>(provider.factory()(ref));
        }));
    }

    // Drops the instance (running its disposal callbacks) and those of every
    // provider that read it; the next read creates it again.
    void invalidate(const ProviderBase &provider);
    bool exists(const ProviderBase &provider) const { return entries_.count(&provider) != 0; }

    // Disposes every instance, newest first. Reads fail afterwards.
    void dispose();

private:
    friend class ProviderRef;
    struct Entry {
        std::shared_ptr<void> value;
        std::vector<std::function<void()>> disposers;
        std::vector<const ProviderBase *> dependents;
        unsigned long long order = 0;
    };
    std::shared_ptr<void> readAny(const ProviderBase &provider, const AnyFactory &fallback);
    void addDependent(const ProviderBase *dependency, const ProviderBase *dependent);
    void drop(const ProviderBase *provider);

    std::map<const ProviderBase *, AnyFactory> overrides_;
    std::map<const ProviderBase *, Entry> entries_;
    std::vector<const ProviderBase *> creating_;
    unsigned long long nextOrder_ = 0;
    bool disposed_ = false;
};

template <typename T>
std::shared_ptr<T> ProviderRef::read(const Provider<T> &provider)
{
    auto value = container_.read(provider);
    container_.addDependent(&provider, self_);
    return value;
}

} // namespace torvel
