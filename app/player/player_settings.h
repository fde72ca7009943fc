#pragma once
// What the playback engine reads and writes of the application's settings.
// The settings store implements it through its descriptors; an in-memory
// form serves until then and in tests.

#include "player/player_types.h"

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <stdexcept>

namespace torvel {

class PlayerSettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Reads may throw; the engine then uses the default.
    virtual DecoderMode decoderMode() = 0;       // "decoderMode"
    virtual qint64 crashGuardArmedAtMs() = 0;    // "crashGuard.armedAtMs"
    virtual qint64 crashGuardFailedStarts() = 0; // "crashGuard.failedStarts"
    virtual QString crashGuardMode() = 0;        // "crashGuard.mode"
    // Writes may fail; the engine logs the failure and goes on.
    virtual QCoro::Task<void> writeDecoderMode(DecoderMode mode) = 0;
    virtual QCoro::Task<void> writeCrashGuardArmedAtMs(qint64 value) = 0;
    virtual QCoro::Task<void> writeCrashGuardFailedStarts(qint64 value) = 0;
    virtual QCoro::Task<void> writeCrashGuardMode(QString value) = 0;

signals:
    // Each new value of "decoderMode".
    void decoderModeChanged(torvel::DecoderMode mode);
};

// The decoder mode the settings hold, normalised for the platform; the
// default (automatic) when there are no settings or the read throws.
DecoderMode readDecoderMode(PlayerSettings *settings, DevicePlatform platform);

struct SettingWriteFailed : std::runtime_error {
    explicit SettingWriteFailed(const QString &key)
        : std::runtime_error(("setting " + key + " does not accept it").toStdString())
    {}
};

class MemoryPlayerSettings : public PlayerSettings {
    Q_OBJECT
public:
    using PlayerSettings::PlayerSettings;

    DecoderMode decoderMode() override { return mode; }
    qint64 crashGuardArmedAtMs() override { return armedAtMs; }
    qint64 crashGuardFailedStarts() override { return failedStarts; }
    QString crashGuardMode() override { return guardMode; }
    QCoro::Task<void> writeDecoderMode(DecoderMode value) override;
    QCoro::Task<void> writeCrashGuardArmedAtMs(qint64 value) override;
    QCoro::Task<void> writeCrashGuardFailedStarts(qint64 value) override;
    QCoro::Task<void> writeCrashGuardMode(QString value) override;

    DecoderMode mode = DecoderMode::automatic;
    qint64 armedAtMs = 0;
    qint64 failedStarts = 0;
    QString guardMode;
    bool failWrites = false;
    int writes = 0;
};

} // namespace torvel
