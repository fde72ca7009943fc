#include "ui/live/guide_now_next_source.h"

namespace torvel {

GuideNowNextSource::~GuideNowNextSource() = default;

QCoro::Task<NowNextResult> GuideNowNextSource::read(qint64 playlistId, Channel channel)
{
    const auto reader = reader_;
    auto task = reader->refreshNowNext(playlistId, std::move(channel));
    const std::optional<FocusedNowNextRead> got = co_await std::move(task);
    if (!got || !got->available)
        co_return NowNextResult{};
    co_return NowNextResult{FocusedEpgStatus::ready, got->nowNext,
                            got->fromShortGuide ? EpgOrigin::shortEpg : EpgOrigin::xmltv};
}

} // namespace torvel
