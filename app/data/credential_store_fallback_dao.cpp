#include "data/credential_store_fallback_dao.h"

#include "data/catalog_database.h"

namespace torvel {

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
    auto task = db_.run([ref = std::move(ref), value = std::move(value), now](SqlConnection &c) {
        c.executeWrite(QStringLiteral("INSERT INTO credential_fallback (ref, value, updated_at) VALUES (?, ?, ?) "
                                      "ON CONFLICT (ref) DO UPDATE SET value = excluded.value, "
                                      "updated_at = excluded.updated_at"),
                       {ref, value, now});
    });
    co_await std::move(task);
}

QCoro::Task<void> CredentialFallbackDao::remove(QString ref)
{
    auto task = db_.run([ref = std::move(ref)](SqlConnection &c) {
        c.executeWrite(QStringLiteral("DELETE FROM credential_fallback WHERE ref = ?"), {ref});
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
