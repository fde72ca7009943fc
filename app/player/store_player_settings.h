#pragma once
// The engine's settings kept by the application's settings store: reads come
// from the store's copy, writes go through the store to the database, and
// every announcement of "decoderMode" reaches the engine.

#include "player/player_settings.h"

#include <memory>

namespace torvel {

class SettingsStore;
class SettingWatch;

class StorePlayerSettings : public PlayerSettings {
    Q_OBJECT
public:
    explicit StorePlayerSettings(std::shared_ptr<SettingsStore> store, QObject *parent = nullptr);
    ~StorePlayerSettings() override;

    DecoderMode decoderMode() override;
    qint64 crashGuardArmedAtMs() override;
    qint64 crashGuardFailedStarts() override;
    QString crashGuardMode() override;
    // A value the setting does not accept fails with SettingRejectedError.
    QCoro::Task<void> writeDecoderMode(DecoderMode mode) override;
    QCoro::Task<void> writeCrashGuardArmedAtMs(qint64 value) override;
    QCoro::Task<void> writeCrashGuardFailedStarts(qint64 value) override;
    QCoro::Task<void> writeCrashGuardMode(QString value) override;

private:
    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<SettingWatch> watch_;
};

} // namespace torvel
