#pragma once
// A playlist's catalog job progress handed out as the test pushes it, until
// the test closes the feed: the stream behind a fake syncProgressSourceProvider;
// and the progress feeds a fake scheduler hands out, one per playlist as the
// real one does.

#include "frame/async/async_completer.h"
#include "sync/sync_scheduler.h"
#include "sync/sync_values.h"

#include <QCoroAsyncGenerator>

#include <deque>
#include <map>
#include <memory>
#include <utility>

namespace torvel::test {

struct PushedSyncProgress {
    qint64 playlistId = 0;
    std::deque<SyncProgress> queue;
    CompleterPtr wake = makeCompleter();
    bool closed = false;

    void push(SyncPhase phase)
    {
        queue.push_back(SyncProgress{.playlistId = playlistId, .phase = phase});
        CompleterPtr woken = std::exchange(wake, makeCompleter());
        woken->complete();
    }
    void close()
    {
        closed = true;
        wake->complete();
    }
    static QCoro::AsyncGenerator<SyncProgress> stream(std::shared_ptr<PushedSyncProgress> self)
    {
        while (!self->closed) {
            while (!self->queue.empty()) {
                SyncProgress p = self->queue.front();
                self->queue.pop_front();
                co_yield p;
            }
            CompleterPtr woken = self->wake;
            co_await awaitCompleter(woken);
        }
    }
};

// The same feed each time a playlist's progress is asked for.
class ProgressFeeds {
public:
    std::shared_ptr<SyncProgressFeed> of(qint64 playlistId)
    {
        auto &feed = feeds_[playlistId];
        if (!feed)
            feed = std::make_shared<SyncProgressFeed>(playlistId);
        return feed;
    }

private:
    std::map<qint64, std::shared_ptr<SyncProgressFeed>> feeds_;
};

} // namespace torvel::test
