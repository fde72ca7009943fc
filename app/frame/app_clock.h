#pragma once
// The corrected clock: the device's time in UTC plus the server clock offset
// measured by the catalog sync ("clock.skewMs"). Guide windows, the programme
// on air, account expiry and sync schedules are computed from it.

#include "frame/clock.h"

#include <QObject>

#include <QCoroTask>

#include <memory>

namespace torvel {

class SettingsStore;
class SettingWatch;

class AppClock {
public:
    AppClock(TimeSource nowSource, std::chrono::microseconds skew) : nowSource_(std::move(nowSource)), skew_(skew) {}

    // The device time plus the skew, kept within the representable range
    // (±8,640,000,000,000,000,000 µs) instead of overflowing.
    UtcTime now() const;

    std::chrono::microseconds skew() const { return skew_; }
    const TimeSource &nowSource() const { return nowSource_; }

private:
    TimeSource nowSource_;
    std::chrono::microseconds skew_;
};

// Serves the current AppClock: built over a time source and the clamped skew
// setting, and rebuilt whenever the settings store announces a new skew.
class AppClockSource : public QObject {
    Q_OBJECT
public:
    explicit AppClockSource(SettingsStore &store, TimeSource nowSource = systemUtcNow, QObject *parent = nullptr);
    ~AppClockSource() override;

    // The skew in milliseconds, clamped to ±8,640,000,000,000,000.
    long long skewMs() const { return skewMs_; }
    const AppClock &clock() const { return clock_; }
    UtcTime now() const { return clock_.now(); }

signals:
    void clockChanged();

private:
    void rebuild(long long skewMs);

    TimeSource nowSource_;
    long long skewMs_ = 0;
    AppClock clock_;
    std::unique_ptr<SettingWatch> watch_;
};

// Marks every downloaded guide as stale: writes "epg.staleAfterMs" with the
// store's current time in whole milliseconds plus the (clamped) skew, raised
// to 0 when negative. Completes when the write is done; its errors reach the
// caller.
QCoro::Task<void> markEpgStaleNow(SettingsStore &store);

} // namespace torvel
