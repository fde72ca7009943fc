#pragma once
// A playlist's catalog job progress handed out as the test pushes it, until
// the test closes the feed: the stream behind a fake syncProgressSourceProvider.

#include "frame/async/async_completer.h"
#include "sync/sync_values.h"

#include <QCoroAsyncGenerator>

#include <deque>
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

} // namespace torvel::test
