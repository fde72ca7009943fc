#pragma once
// The update controller's small text store: "upd:later" (a snoozed
// release), "upd:part" (the download in progress) and "upd:seen" (the newest
// documents accepted). Errors are swallowed: a failed read is none.

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace torvel {

class CredentialStore;

class UpdateStore {
public:
    virtual ~UpdateStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // None deletes the key.
    virtual QCoro::Task<void> write(QString key, std::optional<QString> text) = 0;
};

// Over the credential store: an empty text or any error reads as none.
class SecureUpdateStore final : public UpdateStore {
public:
    explicit SecureUpdateStore(std::shared_ptr<CredentialStore> credentials) : credentials_(std::move(credentials)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> text) override;

private:
    std::shared_ptr<CredentialStore> credentials_;
};

// Held in memory, until the secure store is installed.
class MemoryUpdateStore final : public UpdateStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, std::optional<QString> text) override;

private:
    QHash<QString, QString> values_;
};

} // namespace torvel
