#pragma once
// An in-memory credential fallback table. With `deferred` set, every call
// completes only after a turn of the event loop, as a database worker's reply
// would, so that overlapping operations can interleave.

#include "frame/async/delay.h"
#include "frame/credential_store.h"

#include <functional>
#include <map>
#include <utility>

namespace torvel::test {

class MemoryFallbackTable : public CredentialFallbackTableAccess {
public:
    std::map<QString, QString> rows;
    bool deferred = false;
    // Called once, as the next count starts.
    std::function<void()> beforeCount;

    QCoro::Task<std::optional<QString>> read(QString ref) override
    {
        co_await turn();
        const auto it = rows.find(ref);
        if (it == rows.end())
            co_return std::nullopt;
        co_return QString(it->second);
    }
    QCoro::Task<void> write(QString ref, QString value) override
    {
        co_await turn();
        rows[ref] = value;
    }
    QCoro::Task<void> remove(QString ref) override
    {
        co_await turn();
        rows.erase(ref);
    }
    QCoro::Task<qint64> count() override
    {
        if (auto hook = std::exchange(beforeCount, nullptr))
            hook();
        co_await turn();
        co_return qint64(rows.size());
    }

private:
    QCoro::Task<void> turn()
    {
        if (!deferred)
            co_return;
        co_await delayFor(std::chrono::milliseconds(0));
    }
};

} // namespace torvel::test
