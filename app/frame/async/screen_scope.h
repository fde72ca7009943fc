#pragma once
// What a screen's controller owns for the life of its screen: an alive token
// that late results check, request generations that make earlier answers
// stale, and the subscriptions and timers it started. dispose() (also run by
// the destructor) ends all of them at once, so nothing a screen registered
// outlives it. The services below the screens keep one the same way (an
// object whose dispose() lets its teardown finish keeps a second scope for
// its own life, ended by its destructor). The token is for the scope's own
// thread.

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace torvel {

class ScreenScope {
public:
    // A weak view of the scope's life, for coroutines and callbacks that may
    // finish after the screen went.
    class Token {
    public:
        bool alive() const { return !life_.expired(); }

    private:
        friend class ScreenScope;
        explicit Token(std::weak_ptr<const bool> life) : life_(std::move(life)) {}
        std::weak_ptr<const bool> life_;
    };

    ScreenScope();
    ~ScreenScope();
    ScreenScope(const ScreenScope &) = delete;
    ScreenScope &operator=(const ScreenScope &) = delete;

    Token token() const { return Token(life_); }
    bool disposed() const { return !life_; }

    // Request generations: start() hands out the current generation of
    // `slot` after moving it on, so only the newest request of a slot is
    // current; isCurrent() is false for any request once the scope is
    // disposed.
    unsigned long long start(int slot = 0);
    bool isCurrent(unsigned long long generation, int slot = 0) const;
    // Makes every pending request of `slot` stale.
    void advance(int slot = 0);

    // Awaits `flow`, a task that needs nothing of the screen, and hands its
    // result to `apply` (or calls `apply()` for a task without one) only
    // while the scope lives; with a slot, a request of that slot is started
    // and the result goes to `apply` only while it is still the newest. So
    // `apply` may use the screen's object without a check of its own; `flow`
    // must not hold the object.
    template <typename T, typename Apply>
    void run(QCoro::Task<T> flow, Apply apply)
    {
        awaitThen(this, token(), -1, 0, std::move(flow), std::move(apply));
    }
    template <typename T, typename Apply>
    void run(int slot, QCoro::Task<T> flow, Apply apply)
    {
        const unsigned long long generation = start(slot);
        awaitThen(this, token(), slot, generation, std::move(flow), std::move(apply));
    }

    // Keeps a connection until dispose.
    void own(QMetaObject::Connection connection);
    // Keeps any object (a watch, a subscription) until dispose.
    void own(std::shared_ptr<void> resource);
    // A single-shot timer owned by the scope; stopped at dispose.
    QTimer *singleShot(std::chrono::milliseconds delay, std::function<void()> action);
    // A repeating timer owned by the scope; stopped at dispose.
    QTimer *every(std::chrono::milliseconds interval, std::function<void()> action);

    // Advances every generation, disconnects, stops the timers and releases
    // what it owns. Later calls do nothing.
    void dispose();

private:
    // The scope is read only once the token was found alive.
    template <typename T, typename Apply>
    static QCoro::Task<void> awaitThen(const ScreenScope *scope, Token alive, int slot, unsigned long long generation,
                                       QCoro::Task<T> flow, Apply apply)
    {
        const auto current = [&] { return alive.alive() && (slot < 0 || scope->isCurrent(generation, slot)); };
        if constexpr (std::is_void_v<T>) {
            co_await std::move(flow);
            if (current())
                apply();
        } else {
            T result = co_await std::move(flow);
            if (current())
                apply(std::move(result));
        }
    }

    QTimer *addTimer(std::chrono::milliseconds delay, bool single, std::function<void()> action);

    std::shared_ptr<const bool> life_;
    std::vector<unsigned long long> generations_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<std::shared_ptr<void>> resources_;
    std::vector<std::unique_ptr<QTimer>> timers_;
};

} // namespace torvel
