/*
 * Shares one mutex-guarded state between token copies and lets callbacks be attached and detached
 * from different threads. cancel() records the reason and takes out the callbacks under the lock,
 * then runs them outside it. Registrations refer to the state weakly, so they neither keep it
 * alive nor need the token to outlive them.
 */
#include "frame/async/cancel_token.h"

#include <map>
#include <mutex>
#include <vector>

namespace torvel {

struct CancelToken::State {
    std::mutex mutex;
    std::optional<QString> reason;
    // Ids start at 1 because 0 marks an empty registration; as they grow, the map's order is the
    // order of registration.
    quint64 nextId = 1;
    std::map<quint64, Callback> callbacks;
};

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

bool CancelToken::cancel(const QString &reason) const
{
    std::map<quint64, Callback> toRun;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->reason)
            return false;
        state_->reason = reason;
        toRun.swap(state_->callbacks);
    }
    // Runs unlocked because the mutex is not recursive: a callback that calls isCancelled() would
    // otherwise deadlock.
    for (auto &[id, callback] : toRun)
        callback(reason);
    return true;
}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->reason.has_value();
}

std::optional<QString> CancelToken::reason() const
{
    std::lock_guard lock(state_->mutex);
    return state_->reason;
}

CancelRegistration CancelToken::onCancel(Callback callback) const
{
    std::optional<QString> already;
    {
        std::lock_guard lock(state_->mutex);
        // Testing and inserting under one lock means that a concurrent cancel() either finds this
        // callback or is seen here.
        if (!state_->reason) {
            const quint64 id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return CancelRegistration(state_, id);
        }
        already = state_->reason;
    }
    callback(*already);
    return {};
}

CancelRegistration::CancelRegistration(CancelRegistration &&other) noexcept
    : state_(std::move(other.state_)), id_(other.id_)
{
    other.id_ = 0;
}

CancelRegistration &CancelRegistration::operator=(CancelRegistration &&other) noexcept
{
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

CancelRegistration::~CancelRegistration() { reset(); }

// Can be called repeatedly. After cancel() has taken the callbacks out, the erase finds no such id
// and does nothing.
void CancelRegistration::reset()
{
    if (auto state = state_.lock(); state && id_ != 0) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(id_);
    }
    state_.reset();
    id_ = 0;
}

} // namespace torvel
