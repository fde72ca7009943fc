#pragma once
// A cancel token for long operations and HTTP requests.
//
// Copies share one state: cancelling any copy cancels them all. A token is
// cancelled once; the first reason stays. Callbacks registered with
// onCancel run once, on the thread that cancels (at once, on the caller's
// thread, when the token is already cancelled); they must only post work
// to the objects they touch. Safe to use from any thread.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class CancelRegistration;

class CancelToken {
public:
    using Callback = std::function<void(const QString &reason)>;

    CancelToken();

    // Cancels with the reason; does nothing when already cancelled.
    // Returns true when this call cancelled the token.
    bool cancel(const QString &reason = QStringLiteral("cancelled")) const;
    bool isCancelled() const;
    std::optional<QString> reason() const;

    // The callback runs once when the token is cancelled, unless the
    // returned registration has been released or destroyed first.
    [[nodiscard]] CancelRegistration onCancel(Callback callback) const;

    bool operator==(const CancelToken &other) const { return state_ == other.state_; }

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Cancels `token` with `reason` unless it is already cancelled.
inline bool cancelIfActive(const CancelToken &token, const QString &reason) { return token.cancel(reason); }

// Keeps a callback registered; unregisters it when destroyed or reset.
class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration &&other) noexcept;
    CancelRegistration &operator=(CancelRegistration &&other) noexcept;
    CancelRegistration(const CancelRegistration &) = delete;
    CancelRegistration &operator=(const CancelRegistration &) = delete;
    ~CancelRegistration();

    void reset();

private:
    friend class CancelToken;
    CancelRegistration(std::weak_ptr<CancelToken::State> state, quint64 id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<CancelToken::State> state_;
    quint64 id_ = 0;
};

} // namespace torvel
