#pragma once
// Secure storage held in memory, which can be told to fail like a missing
// secret service, a platform error, or an unexpected fault.

#include "frame/credential_store.h"

#include <map>

namespace torvel::test {

struct UnexpectedFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FakeSecureStorage : public SecureStorage {
public:
    enum class Mode { working, missing, platformError, unexpectedFault };
    Mode mode = Mode::working;
    std::map<QString, QString> entries;
    int calls = 0;
    // When positive, the write of that number (counting from 1) fails once
    // with an unexpected fault, whatever the mode.
    int faultOnWrite = 0;
    int writes = 0;
    // Reads of keys that begin with this text fail with a platform error
    // (a locked keyring), whatever the mode; writes still work.
    std::optional<QString> readsFailFor;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (readsFailFor && key.startsWith(*readsFailFor)) {
            ++calls;
            throw SecureStorageError(SecureStorageError::Kind::platform, QStringLiteral("locked"));
        }
        fail();
        const auto it = entries.find(key);
        if (it == entries.end())
            co_return std::nullopt;
        co_return QString(it->second);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (++writes == faultOnWrite)
            throw UnexpectedFault("unexpected");
        fail();
        entries[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        fail();
        entries.erase(key);
        co_return;
    }

private:
    void fail()
    {
        ++calls;
        switch (mode) {
        case Mode::working: return;
        case Mode::missing:
            throw SecureStorageError(SecureStorageError::Kind::missing, QStringLiteral("no secret service"));
        case Mode::platformError:
            throw SecureStorageError(SecureStorageError::Kind::platform, QStringLiteral("locked"));
        case Mode::unexpectedFault: throw UnexpectedFault("unexpected");
        }
    }
};

} // namespace torvel::test
