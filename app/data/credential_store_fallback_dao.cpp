#include "data/credential_store_fallback_dao.h"

#include "data/catalog_database.h"

namespace torvel {

namespace {

// Runs `write` with SQLite's secure delete on: a secret it removes or
// replaces is overwritten in its page, not only unlinked. The connection's
// own setting comes back afterwards (a build of SQLite may have it on for
// everything). The old pages still stand in the log until it is cut, which
// the worker does once it rests (so that no screen waits for it).
template <typename F>
void overwritingOldSecrets(SqlConnection &c, const std::weak_ptr<DatabaseWorker> &worker, F &&write)
{
    const bool wasOn = c.scalar(QStringLiteral("PRAGMA secure_delete")).toInt() == 1;
    const QString restore =
        wasOn ? QStringLiteral("PRAGMA secure_delete = ON") : QStringLiteral("PRAGMA secure_delete = OFF");
    c.execute(QStringLiteral("PRAGMA secure_delete = ON"));
    try {
        write();
    } catch (...) {
        c.execute(restore);
        throw;
    }
    c.execute(restore);
    if (const auto w = worker.lock())
        w->cutLogWhenIdle();
}

} // namespace

QCoro::Task<std::optional<QString>> CredentialFallbackDao::read(QString ref)
{
    auto task = db_.run([ref = std::move(ref)](SqlConnection &c) -> std::optional<QString> {
        const auto row = c.selectOne<CredentialFallbackRow>(
            QStringLiteral("SELECT ref, value, updated_at FROM credential_fallback WHERE ref = ?"), {ref});
        if (!row)
            return std::nullopt;
        return row->value;
    });
    co_return co_await std::move(task);
}

QCoro::Task<void> CredentialFallbackDao::write(QString ref, QString value)
{
    const qint64 now = microsSinceEpoch(clock_());
    std::weak_ptr<DatabaseWorker> worker = db_.worker();
    auto task = db_.run([ref = std::move(ref), value = std::move(value), now, worker](SqlConnection &c) {
        overwritingOldSecrets(c, worker, [&] {
            c.executeWrite(QStringLiteral("INSERT INTO credential_fallback (ref, value, updated_at) VALUES (?, ?, ?) "
                                          "ON CONFLICT (ref) DO UPDATE SET value = excluded.value, "
                                          "updated_at = excluded.updated_at"),
                           {ref, value, now});
        });
    });
    co_await std::move(task);
}

QCoro::Task<void> CredentialFallbackDao::remove(QString ref)
{
    std::weak_ptr<DatabaseWorker> worker = db_.worker();
    auto task = db_.run([ref = std::move(ref), worker](SqlConnection &c) {
        overwritingOldSecrets(
            c, worker, [&] { c.executeWrite(QStringLiteral("DELETE FROM credential_fallback WHERE ref = ?"), {ref}); });
    });
    co_await std::move(task);
}

QCoro::Task<qint64> CredentialFallbackDao::count()
{
    auto task = db_.run(
        [](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT count(*) FROM credential_fallback")).toInt(); });
    co_return co_await std::move(task);
}

} // namespace torvel
