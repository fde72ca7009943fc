#pragma once
// A one-shot answer that coroutines wait for, with or without a deadline.
//
// The first complete() sets the value; later ones do nothing. Its waiters are
// resumed from the event loop, after the completing call has returned, so
// that the resumed code may end whatever completed it (the completer's owner
// included). A waiter whose deadline passes first resumes with none; one
// whose coroutine frame is destroyed is never resumed. A completer is made,
// completed and awaited on one thread.

#include <QVariant>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class Completer {
    struct Waiter;

public:
    // co_await on it gives the value, or none when the deadline passed first.
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<Completer> completer, std::optional<std::chrono::milliseconds> deadline);
        Awaiter(Awaiter &&) noexcept = default;
        Awaiter &operator=(Awaiter &&) = delete;
        ~Awaiter();
        bool await_ready() const noexcept { return completer_->isDone(); }
        void await_suspend(std::coroutine_handle<> waiting);
        std::optional<QVariant> await_resume() const;

    private:
        std::shared_ptr<Completer> completer_;
        std::optional<std::chrono::milliseconds> deadline_;
        std::shared_ptr<Waiter> waiter_;
    };

    Completer() = default;
    Completer(const Completer &) = delete;
    Completer &operator=(const Completer &) = delete;

    void complete(const QVariant &value = {});
    bool isDone() const { return done_; }
    QVariant value() const { return value_; }

private:
    static void resumeLater(const std::shared_ptr<Waiter> &waiter);

    bool done_ = false;
    QVariant value_;
    std::vector<std::weak_ptr<Waiter>> waiters_;
};

using CompleterPtr = std::shared_ptr<Completer>;

inline CompleterPtr makeCompleter() { return std::make_shared<Completer>(); }

// co_await awaitCompleter(c, deadline): the completer's value, or none when
// the deadline passed first; without a deadline it waits for ever.
inline Completer::Awaiter awaitCompleter(CompleterPtr completer,
                                         std::optional<std::chrono::milliseconds> deadline = std::nullopt)
{
    return Completer::Awaiter(std::move(completer), deadline);
}

} // namespace torvel
