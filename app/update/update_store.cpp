/*
 * Keeps the update texts either in the credential store, where an exception becomes none on
 * reading and is dropped on writing, or in a hash that lives only as long as its object.
 */
#include "update/update_store.h"

#include "frame/credential_store.h"

namespace torvel {

QCoro::Task<std::optional<QString>> SecureUpdateStore::read(QString key)
{
    std::optional<QString> value;
    try {
        auto reading = credentials_->read(key);
        value = co_await reading;
    } catch (...) {
        // The caller cannot tell a failed read from a missing key.
        value.reset();
    }
    if (value && value->isEmpty())
        value.reset();
    co_return value;
}

QCoro::Task<void> SecureUpdateStore::write(QString key, std::optional<QString> text)
{
    try {
        if (text) {
            auto writing = credentials_->write(key, *text);
            co_await writing;
        } else {
            auto removing = credentials_->remove(key);
            co_await removing;
        }
    } catch (...) {
        // A store that cannot be written keeps what it had.
    }
}

QCoro::Task<std::optional<QString>> MemoryUpdateStore::read(QString key)
{
    const auto it = values_.constFind(key);
    // Unlike the secure store, this one gives an empty text back as an empty text.
    co_return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemoryUpdateStore::write(QString key, std::optional<QString> text)
{
    if (text)
        values_.insert(key, *text);
    else
        values_.remove(key);
    co_return;
}

} // namespace torvel
