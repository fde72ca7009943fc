#include "frame/app_clock.h"

#include "frame/settings/settings_store.h"

#include <algorithm>

namespace torvel {

UtcTime AppClock::now() const
{
    const __int128 sum = __int128(microsSinceEpoch(nowSource_())) + __int128(skew_.count());
    const __int128 clamped = std::clamp<__int128>(sum, kMinTimeMicros, kMaxTimeMicros);
    return utcFromMicros(static_cast<long long>(clamped));
}

AppClockSource::AppClockSource(SettingsStore &store, TimeSource nowSource, QObject *parent)
    : QObject(parent), nowSource_(std::move(nowSource)), clock_(nowSource_, std::chrono::microseconds(0))
{
    // The watch gives the stored value at once and every announced one later.
    watch_ =
        store.watch(settings::clockSkewMs, [this](const SettingValue &value) { rebuild(std::get<qint64>(value)); });
}

AppClockSource::~AppClockSource() = default;

void AppClockSource::rebuild(long long skewMs)
{
    skewMs_ = clampSkewMs(skewMs);
    // |skewMs_| * 1000 stays within ±8.64e18, which fits 64 bits.
    clock_ = AppClock(nowSource_, std::chrono::microseconds(skewMs_ * 1000));
    emit clockChanged();
}

QCoro::Task<void> markEpgStaleNow(SettingsStore &store)
{
    const long long now = floorMillisSinceEpoch(store.clock()());
    const long long skew = clampSkewMs(store.read(settings::clockSkewMs));
    // |now| < 9.3e15 and |skew| <= 8.64e15: the sum cannot overflow.
    const long long v = std::max(0LL, now + skew);
    co_await store.write(settings::epgStaleAfterMs, qint64(v));
}

} // namespace torvel
