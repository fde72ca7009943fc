#pragma once
// An in-memory settings table whose calls can be made to fail, for the cases
// a real database file cannot be driven into on demand.

#include "frame/async/delay.h"
#include "frame/settings/settings_store.h"

#include <stdexcept>

namespace torvel::test {

struct TableFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class MemorySettingsTable : public SettingsTableAccess {
public:
    std::map<QString, QString> rows;
    bool failReads = false;
    bool failWrites = false;
    int upserts = 0;
    int deletes = 0;
    // Writes and deletes complete only after this many turns of the event loop.
    int deferTurns = 0;

    QCoro::Task<std::map<QString, QString>> readAll() override
    {
        if (failReads)
            throw TableFailure("disk I/O error");
        // A copy: QCoro 0.8 moves from a non-const lvalue handed to co_return.
        co_return std::map<QString, QString>(rows);
    }
    QCoro::Task<void> upsertSetting(QString key, QString valueJson) override
    {
        if (failWrites)
            throw TableFailure("disk I/O error");
        co_await turns();
        ++upserts;
        rows[key] = valueJson;
        co_return;
    }
    QCoro::Task<int> deleteKey(QString key) override
    {
        if (failWrites)
            throw TableFailure("disk I/O error");
        co_await turns();
        ++deletes;
        co_return int(rows.erase(key));
    }

private:
    QCoro::Task<void> turns()
    {
        for (int i = 0; i < deferTurns; ++i)
            co_await delayFor(std::chrono::milliseconds(0));
    }
};

} // namespace torvel::test
