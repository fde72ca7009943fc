#pragma once
// Secrets by key (playlist passwords under "pw:" + the playlist's uid, and the
// like). They go to the platform's secure storage first; when that facility
// is missing or fails, the value is kept AES-GCM encrypted in the database's
// credential fallback table, and the setting "credentials.fallbackInUse" says
// that such rows exist. The fallback key is built into the program, so the
// fallback only hides a secret from a casual reader of the database file; it
// is reported as obfuscatedFallback, never as secure.
//
// Lives on the UI thread. Its operations run one after another, in the order
// they were called, so that a write and a delete of one key cannot interleave
// their steps and leave the in-use flag stale.

#include "frame/async/serial_gate.h"
#include "frame/enum_table.h"
#include "frame/settings/settings_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace torvel {

// The key of a playlist's password: "pw:" followed by the playlist's uid.
QString passwordKey(const QString &playlistUid);

// Where logins live, for the diagnostics report.
enum class LoginStorage { secure, obfuscatedFallback, unknown };
TORVEL_ENUM_TABLE(LoginStorage, {secure, u"secure"}, {obfuscatedFallback, u"obfuscatedFallback"},
                  {unknown, u"unknown"});
inline QString loginStorageName(LoginStorage storage) { return enumText(storage); }

// A failure of the platform's secure storage: the facility is missing (no
// secret service, not implemented here) or it reported an error. These
// failures switch the credential store to its fallback; they never carry a
// secret.
class SecureStorageError : public std::runtime_error {
public:
    enum class Kind { missing, platform };
    SecureStorageError(Kind kind, const QString &message);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The platform's secure storage. Every call throws SecureStorageError when
// the facility is missing or fails.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // The stored secret, or none when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The desktop's keychain (Secret Service on Linux) through qtkeychain, under
// the service name "Torvel Player"; its plain-text fallback stays off.
std::shared_ptr<SecureStorage> createPlatformSecureStorage();

// What the credential store needs of the database's fallback table.
class CredentialFallbackTableAccess {
public:
    virtual ~CredentialFallbackTableAccess() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString ref) = 0;
    // Inserts the row or replaces it, stamping the time of the write.
    virtual QCoro::Task<void> write(QString ref, QString value) = 0;
    virtual QCoro::Task<void> remove(QString ref) = 0;
    virtual QCoro::Task<qint64> count() = 0;
};

class CredentialStore : public QObject {
    Q_OBJECT
public:
    CredentialStore(std::shared_ptr<SecureStorage> secure, std::shared_ptr<CredentialFallbackTableAccess> fallback,
                    SettingsStore &settings, QObject *parent = nullptr);
    // The operation running then ends without the store (the settings are
    // not touched any more); those still in line never run.
    ~CredentialStore() override;

    // Brings "credentials.fallbackInUse" in line with the fallback table;
    // run once when the store is made.
    QCoro::Task<void> load();
    // The secret, or none. A fallback row of the key wins (and one that no
    // longer decrypts gives none, with a log line naming the key); otherwise
    // the secure storage is asked, and its failures give none.
    QCoro::Task<std::optional<QString>> read(QString key);
    // The same, for callers that must not take an unreachable secret for an
    // absent one (a backup carrying the passwords, a restore remembering
    // what it overwrites): a platform error of the secure storage is raised
    // as the SecureStorageError. Without any secure storage (kind missing)
    // nothing can be kept there, so the answer is none.
    QCoro::Task<std::optional<QString>> readChecked(QString key);
    // Stores the secret in secure storage (removing any fallback row of the
    // key) or, when secure storage fails, encrypted in the fallback table.
    QCoro::Task<void> write(QString key, QString value);
    // Removes the secret from both places.
    QCoro::Task<void> remove(QString key);

    // Every secret any store read (non-empty) or wrote this run, kept in
    // memory only so that logs and the diagnostics report can mask them.
    static QStringList knownSecrets();

    // "credentials.fallbackInUse": true when the fallback table holds rows.
    bool fallbackInUse() const;
    LoginStorage loginStorage() const;

private:
    // What the operations use, shared with the one on its way: it may
    // outlive the store when the store's owner ends first. The settings
    // store is the owner's: cleared when the store ends.
    struct Parts {
        std::shared_ptr<SecureStorage> secure;
        std::shared_ptr<CredentialFallbackTableAccess> fallback;
        SettingsStore *settings = nullptr;
    };

    QCoro::Task<std::optional<QString>> readSecret(QString key, bool raisePlatformErrors);
    static QCoro::Task<void> refreshFallbackInUse(std::shared_ptr<Parts> parts);

    std::shared_ptr<Parts> parts_;
    SerialGate gate_; // its operations, one at a time
};

} // namespace torvel
