/*
 * Adds a stored server offset to the device time and keeps the result current when the offset
 * changes. A changed setting makes ClockSkew store the clamped value and signal; AppClockSource
 * then replaces its AppClock before signalling in turn. Each link holds the previous one by shared
 * pointer, so the settings watch lives as long as the source. markEpgStaleNow bypasses this chain
 * and takes both time and skew from the store.
 */
#include "frame/app_clock.h"

#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"

#include <algorithm>

namespace torvel {

UtcTime AppClock::now() const
{
    // Each term can reach 8.64e18 and two of them make 1.728e19, beyond the 64-bit limit of about
    // 9.22e18, so the sum is taken in 128 bits and clamped before it is narrowed.
    const __int128 sum = __int128(microsSinceEpoch(nowSource_())) + __int128(skew_.count());
    const __int128 clamped = std::clamp<__int128>(sum, kMinTimeMicros, kMaxTimeMicros);
    return utcFromMicros(static_cast<long long>(clamped));
}

ClockSkew::ClockSkew(std::shared_ptr<SettingWatch> stream, QObject *parent)
    : QObject(parent), stream_(std::move(stream))
{
    ms_ = clampSkewMs(std::get<qint64>(stream_->value()));
    connect(stream_.get(), &SettingWatch::valueChanged, this, &ClockSkew::update);
}

ClockSkew::~ClockSkew() = default;

// Stores before emitting, so that a handler of changed() already reads the new ms().
void ClockSkew::update()
{
    ms_ = clampSkewMs(std::get<qint64>(stream_->value()));
    emit changed();
}

AppClockSource::AppClockSource(std::shared_ptr<ClockSkew> skew, TimeSource nowSource, QObject *parent)
    : QObject(parent), skew_(std::move(skew)), nowSource_(std::move(nowSource)),
      clock_(nowSource_, std::chrono::microseconds(0))
{
    rebuild();
    connect(skew_.get(), &ClockSkew::changed, this, [this] {
        rebuild();
        emit clockChanged();
    });
}

AppClockSource::AppClockSource(SettingsStore &store, TimeSource nowSource, QObject *parent)
    : AppClockSource(std::make_shared<ClockSkew>(std::shared_ptr<SettingWatch>(store.watch(settings::clockSkewMs))),
                     std::move(nowSource), parent)
{}

AppClockSource::~AppClockSource() = default;

// Assigns into the same member, so a reference obtained from clock() sees the new skew while a
// copy keeps the old one.
void AppClockSource::rebuild()
{
    // |skew| * 1000 stays within ±8.64e18, which fits 64 bits.
    clock_ = AppClock(nowSource_, std::chrono::microseconds(skew_->ms() * 1000));
}

const Provider<TimeSource> &nowSourceProvider()
{
    static const Provider<TimeSource> p("nowSourceProvider",
                                        [](ProviderRef &) { return std::make_shared<TimeSource>(systemUtcNow); });
    return p;
}

const Provider<SettingWatch> &clockSkewStreamProvider() { return settingStreamProvider(settings::clockSkewMs); }

const Provider<ClockSkew> &clockSkewMsProvider()
{
    static const Provider<ClockSkew> p("clockSkewMsProvider", [](ProviderRef &ref) {
        return std::make_shared<ClockSkew>(ref.read(clockSkewStreamProvider()));
    });
    return p;
}

const Provider<AppClockSource> &appClockProvider()
{
    static const Provider<AppClockSource> p("appClockProvider", [](ProviderRef &ref) {
        return std::make_shared<AppClockSource>(ref.read(clockSkewMsProvider()), *ref.read(nowSourceProvider()));
    });
    return p;
}

// The store is used by reference across the co_await, so it must outlive the task. A time of 1000
// with a skew of -5000 gives -4000, which is written as 0.
QCoro::Task<void> markEpgStaleNow(SettingsStore &store)
{
    const long long now = floorMillisSinceEpoch(store.clock()());
    const long long skew = clampSkewMs(store.read(settings::clockSkewMs));
    // |now| < 9.3e15 and |skew| <= 8.64e15: the sum cannot overflow.
    const long long v = std::max(0LL, now + skew);
    co_await store.write(settings::epgStaleAfterMs, qint64(v));
}

} // namespace torvel
