#pragma once
// The one service through which the application reads, writes, resets and
// watches its settings. It keeps an in-memory copy of the settings table (key
// to JSON text), answers reads synchronously from it, writes every change
// through to the database and announces each changed key.
//
// Lives on the UI thread; the database calls go to the database worker.

#include "frame/clock.h"
#include "frame/settings/setting_descriptors.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace torvel {

// What the store needs of the settings table.
class SettingsTableAccess {
public:
    virtual ~SettingsTableAccess() = default;
    // Every row, key to JSON text.
    virtual QCoro::Task<std::map<QString, QString>> readAll() = 0;
    // Inserts the row or replaces the JSON text of the row with that key.
    virtual QCoro::Task<void> upsertSetting(QString key, QString valueJson) = 0;
    // Deletes the row with that key; the number of rows deleted.
    virtual QCoro::Task<int> deleteKey(QString key) = 0;
};

// A write of a value that the setting does not admit. Names the parameter
// ("value") and carries the key and the rejected value.
class SettingRejectedError : public std::invalid_argument {
public:
    SettingRejectedError(QString key, SettingValue value);
    QString parameter() const { return QStringLiteral("value"); }
    const QString &key() const { return key_; }
    const SettingValue &value() const { return value_; }

private:
    QString key_;
    SettingValue value_;
};

// A read that asks for another value type than the setting's.
class SettingTypeError : public std::logic_error {
public:
    SettingTypeError(const QString &key, SettingType asked, SettingType actual);
};

class SettingsStore;

// One listener of one setting. It holds the setting's latest value, calls its
// listener at once with the current value and again on every announcement of
// its key; destroying it ends the subscription.
class SettingWatch : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const SettingValue &)>;
    const SettingDescriptor &descriptor() const { return *descriptor_; }
    const SettingValue &value() const { return value_; }

signals:
    void valueChanged();

private:
    friend class SettingsStore;
    SettingWatch(SettingsStore &store, const SettingDescriptor &descriptor, Listener listener);
    void onAnnounced(const QString &key);

    QPointer<SettingsStore> store_;
    const SettingDescriptor *descriptor_;
    Listener listener_;
    SettingValue value_;
};

class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(std::shared_ptr<SettingsTableAccess> table, TimeSource clock = systemUtcNow,
                           QObject *parent = nullptr);

    // Replaces the cache with every row of the table; announces nothing. A
    // failure reaches the caller and leaves the cache as it was.
    QCoro::Task<void> load();

    // The setting's value: the stored one when it is readable and accepted,
    // else the default. Never touches the database.
    SettingValue read(const SettingDescriptor &descriptor) const;
    template <typename T>
    T read(Setting<T> setting) const
    {
        return std::get<T>(read(setting.descriptor()));
    }
    // Throws SettingTypeError when T is not the setting's value type.
    template <typename T>
    T readAs(const SettingDescriptor &descriptor) const
    {
        if (descriptor.type() != settingTypeOf<T>())
            throw SettingTypeError(descriptor.key, settingTypeOf<T>(), descriptor.type());
        return std::get<T>(read(descriptor));
    }

    // The stored form of the current value (an enumeration as its stored text).
    nlohmann::ordered_json readStoredForm(const SettingDescriptor &descriptor) const;

    // Stores the value and announces the key, also when it did not change.
    // Throws SettingRejectedError at once, storing nothing, when the setting
    // does not accept the value. A database failure reaches the caller and
    // leaves the cache and the announcements untouched.
    QCoro::Task<void> write(const SettingDescriptor &descriptor, SettingValue value);
    template <typename T>
    QCoro::Task<void> write(Setting<T> setting, std::type_identity_t<T> value)
    {
        return write(setting.descriptor(), SettingValue(std::move(value)));
    }

    // Removes the stored value so that reads give the default; announces the key.
    QCoro::Task<void> reset(const SettingDescriptor &descriptor);

    // A new, independent listener of the setting (see SettingWatch).
    std::unique_ptr<SettingWatch> watch(const SettingDescriptor &descriptor, SettingWatch::Listener listener = {});

    // The device's time source; the store itself does not read it.
    const TimeSource &clock() const { return clock_; }

    // The raw cached JSON text of a key, for diagnostics and tests.
    std::optional<QString> cachedText(const QString &key) const;

signals:
    // Every write and every reset announces its key once, after the cache
    // has been updated.
    void changed(const QString &key);

private:
    std::shared_ptr<SettingsTableAccess> table_;
    TimeSource clock_;
    QHash<QString, QString> cache_;
};

// The setting's value, or the caller's fallback when the read fails (for
// instance when the caller's type is not the setting's).
template <typename T>
T readSettingOrFallback(const SettingsStore &store, const SettingDescriptor &descriptor, T fallback)
{
    try {
        return store.readAs<T>(descriptor);
    } catch (...) {
        return fallback;
    }
}

} // namespace torvel
