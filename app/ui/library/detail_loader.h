#pragma once
// Keeps only the newest of several overlapping loads of a text query: its
// owner (the search screen) debounces the query, raises requestId and
// publishes loading (with the last result) before each load, and clears it
// for an empty query; a load's outcome lands only while its request id is
// still the newest and the loader is not disposed. Listeners hear every
// published state.
//
//   DetailLoader<Results> loader;
//   loader.setListener([&] { show(loader.state()); });
//   const auto id = loader.beginLoad();           // loading, carrying the last result
//   co_await loader.load(id, search, "news");      // loaded or failed, if still the newest

#include "frame/async/screen_scope.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace torvel {

enum class DetailLoadKind { idle, loading, loaded, failed };

template <typename R>
struct DetailLoadState {
    DetailLoadKind kind = DetailLoadKind::idle;
    // loading: the previous result (none without one); loaded: the result.
    std::optional<R> value;
    bool operator==(const DetailLoadState &) const = default;
};

template <typename R>
class DetailLoader {
public:
    using LoadFunction = std::function<QCoro::Task<R>(QString query)>;
    static constexpr std::chrono::milliseconds kDebounce{250};

    DetailLoader() = default;
    DetailLoader(const DetailLoader &) = delete;
    DetailLoader &operator=(const DetailLoader &) = delete;
    ~DetailLoader() { dispose(); }

    QString query;
    LoadFunction loadFunction;

    const DetailLoadState<R> &state() const { return state_; }
    const std::optional<R> &lastResult() const { return lastResult_; }
    unsigned long long requestId() const { return requestId_; }
    bool disposed() const { return scope_.disposed(); }
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // Stores the state and tells the listener; nothing once disposed.
    void publish(DetailLoadState<R> state)
    {
        if (scope_.disposed())
            return;
        state_ = std::move(state);
        if (listener_)
            listener_();
    }

    // The owner's start of a load: a new request id, published as loading
    // with the last result.
    unsigned long long beginLoad()
    {
        ++requestId_;
        publish({DetailLoadKind::loading, lastResult_});
        return requestId_;
    }

    // The owner's clearing for an empty query.
    void clear()
    {
        ++requestId_;
        lastResult_.reset();
        publish({DetailLoadKind::idle, std::nullopt});
    }

    // Runs `load` on `query` and publishes its outcome when `id` is still
    // the newest request and the loader was not disposed meanwhile.
    QCoro::Task<void> load(unsigned long long id, LoadFunction load, QString query)
    {
        const ScreenScope::Token alive = scope_.token();
        std::optional<R> value;
        bool failed = false;
        try {
            auto task = load(std::move(query));
            value.emplace(co_await std::move(task));
        } catch (...) {
            failed = true;
        }
        if (!alive.alive() || id != requestId_)
            co_return;
        if (failed) {
            publish({DetailLoadKind::failed, std::nullopt});
            co_return;
        }
        lastResult_ = value;
        publish({DetailLoadKind::loaded, std::move(value)});
    }

    void dispose()
    {
        scope_.dispose();
        listener_ = nullptr;
    }

private:
    unsigned long long requestId_ = 0;
    std::optional<R> lastResult_;
    DetailLoadState<R> state_;
    std::function<void()> listener_;
    ScreenScope scope_;
};

} // namespace torvel
