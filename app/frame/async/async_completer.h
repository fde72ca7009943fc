#pragma once
// A one-shot answer that coroutines on the UI thread wait for, with or without
// a time limit.

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

namespace torvel {

class Completer : public QObject {
    Q_OBJECT
public:
    void complete(const QVariant &value = {})
    {
        if (done_)
            return;
        done_ = true;
        value_ = value;
        emit completed(value);
    }
    bool isDone() const { return done_; }
    QVariant value() const { return value_; }

signals:
    void completed(const QVariant &value);

private:
    bool done_ = false;
    QVariant value_;
};

using CompleterPtr = std::shared_ptr<Completer>;

inline CompleterPtr makeCompleter() { return std::make_shared<Completer>(); }

// The completer's value, or none when the time limit passed first
// (a negative limit waits for ever).
inline QCoro::Task<std::optional<QVariant>> awaitCompleter(CompleterPtr c, std::chrono::milliseconds limit)
{
    if (c->isDone())
        co_return c->value();
    auto r = co_await qCoro(c.get(), &Completer::completed, limit);
    if (c->isDone())
        co_return c->value();
    if (r)
        co_return *r;
    co_return std::nullopt;
}

} // namespace torvel
