#pragma once
// A sync task bundle for scheduler tests.

#include "sync/sync_scheduler.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace torvel::test {

using namespace std::chrono_literals;

// Jobs end when the test says so; every call is logged in order. Like the
// real bundle, destroying it ends the jobs still running as cancelled.
class FakeBundle : public SyncTaskBundle {
public:
    ~FakeBundle() override
    {
        for (const qint64 id : runningIds(catalogRuns))
            endCatalog(id, SyncPhase::cancelled);
        for (const qint64 id : runningIds(guideRuns))
            endGuide(id, SyncPhase::cancelled);
    }

    struct Pending {
        CompleterPtr go = makeCompleter();
        std::optional<CatalogSyncResult> catalog;
        std::optional<EpgSyncResult> guide;
    };
    QStringList calls;
    std::map<qint64, std::shared_ptr<Pending>> catalogRuns, guideRuns;
    // Runs still waiting for their end; it outlives the bundle, so that a
    // test can wait for the runs a disposal ended.
    std::shared_ptr<int> waiting = std::make_shared<int>(0);

    QCoro::Task<CatalogSyncResult> runCatalogSync(qint64 id, CatalogSyncJobState::Listener listener) override
    {
        calls << QStringLiteral("catalog %1").arg(id);
        auto pending = std::make_shared<Pending>();
        catalogRuns[id] = pending;
        SyncProgress running;
        running.playlistId = id;
        running.phase = SyncPhase::running;
        listener(running);
        const std::shared_ptr<int> count = waiting;
        ++*count;
        co_await awaitCompleter(pending->go);
        --*count;
        const CatalogSyncResult result = *pending->catalog;
        co_return result;
    }
    QCoro::Task<EpgSyncResult> runEpgSync(qint64 id) override
    {
        calls << QStringLiteral("guide %1").arg(id);
        auto pending = std::make_shared<Pending>();
        guideRuns[id] = pending;
        const std::shared_ptr<int> count = waiting;
        ++*count;
        co_await awaitCompleter(pending->go);
        --*count;
        const EpgSyncResult result = *pending->guide;
        co_return result;
    }
    QCoro::Task<qint64> pruneEpgSources() override
    {
        calls << QStringLiteral("prune");
        co_return 0;
    }
    // A real run ends cancelled after a request: the test ends it as such.
    void cancelCatalogSync(qint64 id) override { calls << QStringLiteral("cancel %1").arg(id); }

    void endCatalog(qint64 id, SyncPhase phase = SyncPhase::done, std::optional<CatalogSyncError> error = {},
                    bool authBlocked = false)
    {
        auto pending = catalogRuns.at(id);
        catalogRuns.erase(id);
        CatalogSyncResult r;
        r.playlistId = id;
        r.phase = phase;
        r.error = error;
        r.authBlocked = authBlocked;
        pending->catalog = r;
        pending->go->complete();
    }
    void endGuide(qint64 id, SyncPhase phase = SyncPhase::done, std::optional<EpgSyncResult> result = {})
    {
        auto pending = guideRuns.at(id);
        guideRuns.erase(id);
        pending->guide = result ? *result : EpgSyncResult(id, phase, 0us);
        pending->go->complete();
    }

private:
    template <typename Runs>
    static std::vector<qint64> runningIds(const Runs &runs)
    {
        std::vector<qint64> ids;
        for (const auto &[id, pending] : runs)
            ids.push_back(id);
        return ids;
    }
};

} // namespace torvel::test
