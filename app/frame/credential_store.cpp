/*
 * Keeps secrets in the platform keychain and falls back to encrypted database rows when the
 * keychain fails. KeychainSecureStorage turns keychain jobs into awaitable calls and their errors
 * into SecureStorageError, which CredentialStore catches to choose the fallback. Each store
 * operation first copies the shared parts, then waits for its turn at the gate and holds the pass
 * until it ends. Operations that may change the fallback table finish by recounting its rows and
 * updating the in-use setting.
 */
#include "frame/credential_store.h"
#include "frame/async/signal_wait.h"

#include "frame/credential_crypto.h"
#include "frame/log.h"

#include <QFileInfo>

#include <qt6keychain/keychain.h>

namespace torvel {

QString passwordKey(const QString &playlistUid) { return QStringLiteral("pw:") + playlistUid; }

SecureStorageError::SecureStorageError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), kind_(kind)
{}

// ---------------------------------------------------------------------------
// Platform secure storage through qtkeychain

namespace {

// Entries are filed under this name, so changing it would leave the ones already stored out of
// reach.
const QString kKeychainService = QStringLiteral("Torvel Player");

// The desktop's keychain answers on the session bus: without a bus to reach
// (no address given, no bus socket in the runtime folder) there is no
// keychain at all, which the keychain library reports as an error of its own.
bool sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

[[noreturn]] void throwJobError(const QKeychain::Job &job, const char *what)
{
    // The kind matters to readChecked: `platform` is rethrown to its caller, while `missing` reads
    // as none. The same job error can give either, depending on whether a session bus is
    // reachable.
    const auto kind = (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented ||
                       !sessionBusReachable())
                          ? SecureStorageError::Kind::missing
                          : SecureStorageError::Kind::platform;
    throw SecureStorageError(
        kind, QStringLiteral("secure storage %1 failed: %2").arg(QLatin1String(what), job.errorString()));
}

// Starts the job and waits for it to finish, also when it finishes inside start().
QCoro::Task<void> runKeychainJob(QKeychain::Job &job)
{
    bool finished = false;
    // Connected before start(), because a job may finish inside it; waiting afterwards would then
    // be for a signal already gone.
    const auto connection = QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    // The caller still reads the error and text after the job has finished, so the job must not
    // delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    if (!finished)
        co_await signalEmitted(&job, &QKeychain::Job::finished);
    // The lambda refers to a local of this coroutine, so the connection must not outlive it.
    QObject::disconnect(connection);
}

struct JobDeleter {
    // The awaiting coroutine can resume from within the job's own finished signal, where deleting
    // the sender at once would pull it away under the emission. Deletion waits for the event loop.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

class KeychainSecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(kKeychainService));
        job->setKey(key);
        co_await runKeychainJob(*job);
        // An absent entry is an answer, not a failure, so it is sorted out before the general
        // error check.
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            throwJobError(*job, "read");
        co_return job->textData();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> job(new QKeychain::WritePasswordJob(kKeychainService));
        job->setKey(key);
        job->setTextData(value);
        co_await runKeychainJob(*job);
        if (job->error() != QKeychain::NoError)
            throwJobError(*job, "write");
    }

    QCoro::Task<void> remove(QString key) override
    {
        std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter> job(
            new QKeychain::DeletePasswordJob(kKeychainService));
        job->setKey(key);
        co_await runKeychainJob(*job);
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throwJobError(*job, "delete");
    }
};

} // namespace

std::shared_ptr<SecureStorage> createPlatformSecureStorage() { return std::make_shared<KeychainSecureStorage>(); }

// ---------------------------------------------------------------------------
// Credential store

CredentialStore::CredentialStore(std::shared_ptr<SecureStorage> secure,
                                 std::shared_ptr<CredentialFallbackTableAccess> fallback, SettingsStore &settings,
                                 QObject *parent)
    : QObject(parent), parts_(std::make_shared<Parts>(Parts{std::move(secure), std::move(fallback), &settings}))
{}

CredentialStore::~CredentialStore() { parts_->settings = nullptr; }

QCoro::Task<void> CredentialStore::load()
{
    // The copy lives in the coroutine's frame. Once past the gate, the code works through `parts`
    // and not through members, as the store may be destroyed while an await is pending.
    const std::shared_ptr<Parts> parts = parts_;
    const auto pass = co_await gate_.enter();
    co_await refreshFallbackInUse(parts);
}

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) { return readSecret(std::move(key), false); }

QCoro::Task<std::optional<QString>> CredentialStore::readChecked(QString key)
{
    return readSecret(std::move(key), true);
}

QCoro::Task<std::optional<QString>> CredentialStore::readSecret(QString key, bool raisePlatformErrors)
{
    const std::shared_ptr<Parts> parts = parts_;
    const auto pass = co_await gate_.enter();
    // A row in the fallback table is newer than whatever the keychain holds. If A was stored in
    // the keychain and a later write of B failed there, B is in the table and A still in the
    // keychain; asking the keychain first would return the outdated A.
    if (const std::optional<QString> row = co_await parts->fallback->read(key)) {
        std::optional<QString> value = decryptFallbackValue(key, *row);
        if (!value)
            logLine(
                QStringLiteral("Credential store: the fallback row of %1 no longer decrypts; read as none").arg(key));
        else
            rememberKnownSecret(*value);
        co_return value;
    }
    try {
        std::optional<QString> value = co_await parts->secure->read(key);
        if (value)
            rememberKnownSecret(*value);
        co_return value;
    } catch (const SecureStorageError &e) {
        logLine(QStringLiteral("Credential store: ") + QString::fromStdString(e.what()));
        if (raisePlatformErrors && e.kind() == SecureStorageError::Kind::platform)
            throw;
        co_return std::nullopt;
    }
}

QCoro::Task<void> CredentialStore::write(QString key, QString value)
{
    const std::shared_ptr<Parts> parts = parts_;
    const auto pass = co_await gate_.enter();
    // Remembered before any storing starts, so the secret is known for masking even if storing it
    // fails.
    rememberKnownSecret(value);
    // The outcome is carried out of the try block because a catch handler may not contain
    // co_await.
    bool secured = false;
    try {
        co_await parts->secure->write(key, value);
        secured = true;
    } catch (const SecureStorageError &e) {
        logLine(QStringLiteral("Credential store: ") + QString::fromStdString(e.what()) +
                QStringLiteral("; keeping the secret in the database fallback"));
    }
    // The old row goes only after the keychain has accepted the new value, so the secret is always
    // in at least one place. It does have to go, since readSecret would prefer it to the new
    // value.
    if (secured)
        co_await parts->fallback->remove(key);
    else
        co_await parts->fallback->write(key, encryptFallbackValue(key, value));
    co_await refreshFallbackInUse(parts);
}

QCoro::Task<void> CredentialStore::remove(QString key)
{
    const std::shared_ptr<Parts> parts = parts_;
    const auto pass = co_await gate_.enter();
    try {
        // A keychain failure is logged and does not keep the fallback row from being removed.
        co_await parts->secure->remove(key);
    } catch (const SecureStorageError &e) {
        logLine(QStringLiteral("Credential store: ") + QString::fromStdString(e.what()));
    }
    co_await parts->fallback->remove(key);
    co_await refreshFallbackInUse(parts);
}

// Static and given the parts, because it may run on after the store is gone.
QCoro::Task<void> CredentialStore::refreshFallbackInUse(std::shared_ptr<Parts> parts)
{
    const bool inUse = (co_await parts->fallback->count()) > 0;
    // The store ended meanwhile: its next start brings the flag in line.
    if (!parts->settings)
        co_return;
    // Writes the setting only when it changes, so repeated operations cause no needless settings
    // writes.
    if (inUse != parts->settings->read(settings::credentialsFallbackInUse))
        co_await parts->settings->write(settings::credentialsFallbackInUse, inUse);
}

QStringList CredentialStore::knownSecrets() { return torvel::knownSecrets(); }

bool CredentialStore::fallbackInUse() const { return parts_->settings->read(settings::credentialsFallbackInUse); }

LoginStorage CredentialStore::loginStorage() const
{
    return fallbackInUse() ? LoginStorage::obfuscatedFallback : LoginStorage::secure;
}

} // namespace torvel
