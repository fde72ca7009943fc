/*
 * Keeps settings as JSON text in a cache that mirrors the table, and decodes that text anew on
 * each read. A write or reset goes to the database first, then to the cache, and only then
 * announces the key; the watches answer the announcement by reading the cache again, so this order
 * must stay. Call load() before making watches: it announces nothing, so an existing watch keeps
 * its old value until its key is next announced.
 */
#include "frame/settings/settings_store.h"

namespace torvel {

namespace {

std::string rejectedMessage(const QString &key)
{
    return (QStringLiteral("setting ") + key + QStringLiteral(" does not accept it")).toStdString();
}

} // namespace

// The base class is built before the members, so the message reads key before it is moved into
// key_.
SettingRejectedError::SettingRejectedError(QString key, SettingValue value)
    : std::invalid_argument(rejectedMessage(key)), key_(std::move(key)), value_(std::move(value))
{}

SettingTypeError::SettingTypeError(const QString &key, SettingType asked, SettingType actual)
    : std::logic_error((QStringLiteral("setting ") + key + QStringLiteral(" holds a ") + settingTypeName(actual) +
                        QStringLiteral(" value, not a ") + settingTypeName(asked))
                           .toStdString())
{}

// Keeps only the descriptor's address, so the descriptor must outlive the watch.
SettingWatch::SettingWatch(SettingsStore &store, const SettingDescriptor &descriptor, Listener listener)
    : store_(&store), descriptor_(&descriptor), listener_(std::move(listener)), value_(store.read(descriptor))
{
    connect(&store, &SettingsStore::changed, this, &SettingWatch::onAnnounced);
}

void SettingWatch::onAnnounced(const QString &key)
{
    if (key != descriptor_->key || !store_)
        return;
    value_ = store_->read(*descriptor_);
    emit valueChanged();
    if (listener_)
        listener_(value_); // may destroy this watch: nothing after it
}

SettingsStore::SettingsStore(std::shared_ptr<SettingsTableAccess> table, TimeSource clock, QObject *parent)
    : QObject(parent), table_(std::move(table)), clock_(std::move(clock))
{}

QCoro::Task<void> SettingsStore::load()
{
    // The store may be destroyed while the coroutine waits; self then turns null and no member may
    // be touched.
    QPointer<SettingsStore> self(this);
    const std::map<QString, QString> rows = co_await table_->readAll();
    if (!self)
        co_return;
    QHash<QString, QString> fresh;
    fresh.reserve(qsizetype(rows.size()));
    for (const auto &[key, json] : rows)
        fresh.insert(key, json);
    cache_ = std::move(fresh);
}

SettingValue SettingsStore::read(const SettingDescriptor &descriptor) const
{
    const auto fallback = [&descriptor]() -> SettingValue {
        if (auto decoded = descriptor.decode(enumNameOrSelf(descriptor.defaultValue)))
            return *decoded;
        return descriptor.defaultValue;
    };
    const auto it = cache_.constFind(descriptor.key);
    if (it == cache_.cend())
        return fallback();
    // Parsing without exceptions marks bad text as discarded, so a cached text such as {x yields
    // the default instead of a throw.
    const auto json = nlohmann::ordered_json::parse(it->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return fallback();
    if (auto decoded = descriptor.decode(json))
        return *decoded;
    return fallback();
}

nlohmann::ordered_json SettingsStore::readStoredForm(const SettingDescriptor &descriptor) const
{
    return enumNameOrSelf(read(descriptor));
}

QCoro::Task<void> SettingsStore::write(const SettingDescriptor &descriptor, SettingValue value)
{
    if (!descriptor.accepts(value))
        throw SettingRejectedError(descriptor.key, std::move(value));
    // The key and text are copies held by the coroutine, so nothing after the wait depends on the
    // caller's descriptor or value.
    const QString key = descriptor.key;
    const QString text = QString::fromStdString(enumNameOrSelf(value).dump());
    QPointer<SettingsStore> self(this);
    co_await table_->upsertSetting(key, text);
    if (!self)
        co_return;
    cache_.insert(key, text);
    emit changed(key);
}

QCoro::Task<void> SettingsStore::reset(const SettingDescriptor &descriptor)
{
    const QString key = descriptor.key;
    QPointer<SettingsStore> self(this);
    co_await table_->deleteKey(key);
    if (!self)
        co_return;
    // The number of deleted rows is not looked at: a key that had no row is announced as well.
    cache_.remove(key);
    emit changed(key);
}

std::unique_ptr<SettingWatch> SettingsStore::watch(const SettingDescriptor &descriptor, SettingWatch::Listener listener)
{
    // The constructor is private, which rules out std::make_unique. The listener's first call
    // comes before the caller has received the watch.
    std::unique_ptr<SettingWatch> watch(new SettingWatch(*this, descriptor, std::move(listener)));
    if (watch->listener_)
        watch->listener_(watch->value_);
    return watch;
}

// Empty when nothing is stored for the key, even though read() would then give the default.
std::optional<QString> SettingsStore::cachedText(const QString &key) const
{
    const auto it = cache_.constFind(key);
    if (it == cache_.cend())
        return std::nullopt;
    return *it;
}

} // namespace torvel
