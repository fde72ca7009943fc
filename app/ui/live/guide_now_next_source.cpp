/*
 * Fits the guide's reads to the interfaces of the live screens: one channel's now/next as a single
 * answer, and a window of channels as a stream with an icon lookup beside it. Whatever suspends
 * works on its own copies of the shared pointers, so destroying a source in between does not take
 * its reader, overlay or database away from a read still under way.
 */
#include "ui/live/guide_now_next_source.h"

#include "guide/programme_reads.h"

namespace torvel {

namespace {

// Free coroutines: they own what they read from, whatever happens to the source.
QCoro::AsyncGenerator<QHash<QString, NowNext>> followWindow(std::shared_ptr<NowNextOverlayLoader> overlay,
                                                            qint64 playlistId, QStringList keys)
{
    auto stream = overlay->watch(playlistId, std::move(keys));
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        co_yield *it;
        co_await ++it;
    }
}

QCoro::Task<QHash<QString, QString>> iconsOf(std::shared_ptr<CatalogDatabase> db, qint64 playlistId, QStringList keys)
{
    auto task = loadEpgChannelIcons(*db, playlistId, std::move(keys));
    co_return co_await std::move(task);
}

} // namespace

GuideNowNextSource::~GuideNowNextSource() = default;

QCoro::Task<NowNextResult> GuideNowNextSource::read(qint64 playlistId, Channel channel)
{
    const auto reader = reader_;
    auto task = reader->refreshNowNext(playlistId, std::move(channel));
    const std::optional<FocusedNowNextRead> got = co_await std::move(task);
    // No read and a read marked not available end alike, in a default result, so the caller cannot
    // tell them apart.
    if (!got || !got->available)
        co_return NowNextResult{};
    co_return NowNextResult{FocusedEpgStatus::ready, got->nowNext,
                            got->fromShortGuide ? EpgOrigin::shortEpg : EpgOrigin::xmltv};
}

QCoro::AsyncGenerator<QHash<QString, NowNext>> GuideNowNextWindowSource::watchWindow(qint64 playlistId,
                                                                                     QStringList keys)
{
    return followWindow(overlay_, playlistId, std::move(keys));
}

QCoro::Task<QHash<QString, QString>> GuideNowNextWindowSource::loadGuideIcons(qint64 playlistId, QStringList keys)
{
    return iconsOf(db_, playlistId, std::move(keys));
}

} // namespace torvel
