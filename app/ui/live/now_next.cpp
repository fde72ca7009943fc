/*
 * Places the window of rows read together, keeps a bounded cache, and reads a channel after a
 * pause. select() drops earlier work, publishes loading and starts the timer; load() then awaits
 * the source and publishes the result if its generation is still current. value_ changes only in
 * publish(), which stays silent for an equal value.
 */
#include "ui/live/now_next.h"

#include <algorithm>

namespace torvel {

std::optional<int> guideWindowStart(int count, int selected, std::optional<int> currentStart, bool force)
{
    const int a = selected < 0 || selected >= count ? 0 : selected;
    if (!force && currentStart) {
        if (count <= NowNextRows::size)
            return std::nullopt;
        const int offset = a - *currentStart;
        // With 1000 rows and a window from 100, row 249 (offset 149) leaves it in place; row 250
        // moves the start to 150.
        if (offset >= NowNextRows::keepFrom && offset < NowNextRows::keepTo)
            return std::nullopt;
    }
    if (count <= NowNextRows::size)
        return 0;
    return std::clamp(a - NowNextRows::size / 2, 0, count - NowNextRows::size);
}

bool NowNextCache::put(const QString &key, const NowNext &value)
{
    if (const auto it = values_.constFind(key); it != values_.constEnd() && *it == value)
        return false;
    // Taken out first, so that the key never stands twice in order_ and a new value in a full
    // cache pushes no other key out.
    if (values_.remove(key))
        order_.removeOne(key);
    while (order_.size() >= capacity)
        values_.remove(order_.takeFirst());
    order_.append(key);
    values_.insert(key, value);
    return true;
}

const NowNext *NowNextCache::find(const QString &key) const
{
    const auto it = values_.constFind(key);
    return it == values_.constEnd() ? nullptr : &*it;
}

NowNextLoader::NowNextLoader(std::shared_ptr<NowNextSource> source, KeyTimerFactory timers, QObject *parent)
    : QObject(parent), source_(std::move(source)), timers_(std::move(timers))
{}

NowNextLoader::~NowNextLoader() = default;

void NowNextLoader::select(qint64 playlistId, const Channel &channel)
{
    if (scope_.disposed())
        return;
    const QString key = channel->key.text();
    if (value_.playlistId == playlistId && value_.channelKey == key)
        return;
    cancel();
    // Taken after cancel(), whose advance would outdate it.
    const quint64 g = scope_.start();
    publish({playlistId, key, FocusedEpgStatus::loading, std::nullopt, std::nullopt});
    if (!debounce_)
        debounce_ = timers_();
    debounce_->start(debounceMs, [this, playlistId, channel, g] { load(playlistId, channel, g); });
}

void NowNextLoader::cancel()
{
    scope_.advance();
    if (debounce_)
        debounce_->stop();
    if (source_)
        source_->cancelRead();
}

void NowNextLoader::reset()
{
    if (scope_.disposed())
        return;
    cancel();
    // The empty value also clears the channel key, so select() accepts the same channel again.
    publish({});
}

void NowNextLoader::dispose()
{
    if (scope_.disposed())
        return;
    cancel();
    scope_.dispose();
    debounce_.reset();
}

QCoro::Task<> NowNextLoader::load(qint64 playlistId, Channel channel, quint64 generation)
{
    const ScreenScope::Token alive = scope_.token();
    // The local copy keeps the source alive across the await, even if the loader goes meanwhile.
    const auto source = source_;
    NowNextResult result = co_await source->read(playlistId, channel);
    // The token is asked first, because scope_ is gone once the loader is destroyed.
    if (alive.alive() && scope_.isCurrent(generation))
        publish({playlistId, channel->key.text(), result.status, result.nowNext, result.origin});
}

void NowNextLoader::publish(FocusedEpg value)
{
    if (value == value_)
        return;
    value_ = std::move(value);
    emit valueChanged();
}

} // namespace torvel
