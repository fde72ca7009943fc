#pragma once
// Access of the credential store to the database's `credential_fallback`
// table: encrypted secrets by ref, with the time of their last write. A row
// is removed or replaced with SQLite's secure delete on, and the worker then
// cuts the write-ahead log once it rests (DatabaseWorker::cutLogWhenIdle), so
// no older copy of a secret stays in the file or its log. The key of the
// encryption comes from the build setting TORVEL_CREDENTIAL_FALLBACK_KEY_TEXT
// (app/CMakeLists.txt; changing it makes existing rows unreadable).

#include "frame/clock.h"
#include "frame/credential_store.h"

namespace torvel {

class CatalogDatabase;

class CredentialFallbackDao final : public CredentialFallbackTableAccess {
public:
    // The database must outlive the DAO; `clock` stamps `updated_at`.
    explicit CredentialFallbackDao(CatalogDatabase &db, TimeSource clock = systemUtcNow)
        : db_(db), clock_(std::move(clock))
    {}

    QCoro::Task<std::optional<QString>> read(QString ref) override;
    // Inserts the row or updates every column of the row with that ref.
    QCoro::Task<void> write(QString ref, QString value) override;
    QCoro::Task<void> remove(QString ref) override;
    QCoro::Task<qint64> count() override;

private:
    CatalogDatabase &db_;
    TimeSource clock_;
};

} // namespace torvel
