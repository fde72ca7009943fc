#pragma once
// The corrected clock: the device's time in UTC plus the server clock offset
// measured by the catalog sync ("clock.skewMs"). Guide windows, the programme
// on air, account expiry and sync schedules are computed from it.

#include "frame/clock.h"
#include "frame/provider_container.h"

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

// The current clock skew in milliseconds, clamped to ±8,640,000,000,000,000:
// the latest value of the "clock.skewMs" stream.
class ClockSkew : public QObject {
    Q_OBJECT
public:
    explicit ClockSkew(std::shared_ptr<SettingWatch> stream, QObject *parent = nullptr);
    ~ClockSkew() override;
    long long ms() const { return ms_; }

signals:
    void changed();

private:
    void update();

    std::shared_ptr<SettingWatch> stream_;
    long long ms_ = 0;
};

// Serves the current AppClock: built over a time source and the skew, and
// rebuilt whenever the skew changes, so holders of the source always read
// the corrected time.
class AppClockSource : public QObject {
    Q_OBJECT
public:
    AppClockSource(std::shared_ptr<ClockSkew> skew, TimeSource nowSource, QObject *parent = nullptr);
    // Over a watch of its own on the store.
    explicit AppClockSource(SettingsStore &store, TimeSource nowSource = systemUtcNow, QObject *parent = nullptr);
    ~AppClockSource() override;

    // The skew in milliseconds, clamped to ±8,640,000,000,000,000.
    long long skewMs() const { return skew_->ms(); }
    const AppClock &clock() const { return clock_; }
    UtcTime now() const { return clock_.now(); }

signals:
    void clockChanged();

private:
    void rebuild();

    std::shared_ptr<ClockSkew> skew_;
    TimeSource nowSource_;
    AppClock clock_;
};

// Container entries. The device's time source (systemUtcNow unless a test
// overrides it); the stream of "clock.skewMs" (the settings stream of that
// setting); the clamped skew over it; the corrected clock over both.
const Provider<TimeSource> &nowSourceProvider();
const Provider<SettingWatch> &clockSkewStreamProvider();
const Provider<ClockSkew> &clockSkewMsProvider();
const Provider<AppClockSource> &appClockProvider();

// Marks every downloaded guide as stale: writes "epg.staleAfterMs" with the
// store's current time in whole milliseconds plus the (clamped) skew, raised
// to 0 when negative. Completes when the write is done; its errors reach the
// caller.
QCoro::Task<void> markEpgStaleNow(SettingsStore &store);

} // namespace torvel
