// A catalog job's progress coalescing, its completion and the sync notices.

#include "sync/catalog_sync_job.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// The playlist number is the one the jobs below are made with.
SyncProgress running(double fraction, std::set<Section> flipped = {})
{
    return SyncProgress{.playlistId = 4, .phase = SyncPhase::running, .flipped = flipped, .fraction = fraction};
}

// The values a listener got, and when on the job's clock.
struct Received {
    // Handed to the job as well, so that `at` and the job's windows share one time. A job made
    // without it leaves `at` at 0.
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>(0);
    std::vector<SyncProgress> values;
    std::vector<qint64> at;
    CatalogSyncJobState::Listener listener()
    {
        // The listener holds a plain pointer to this object, which must stay where it is while the
        // job can still call it.
        return [this](const SyncProgress &p) {
            values.push_back(p);
            at.push_back(clock->nowMs());
        };
    }
};

SectionSyncReport report(Section s, QStringList removed = {})
{
    // The count is taken from the names, so the two always agree.
    return SectionSyncReport{.section = s, .items = 3, .removed = removed.size(), .removedCategoryNames = removed};
}

} // namespace

TEST(CatalogSyncJob, FractionsWithinAWindowArriveAsTheLastOneAtItsEnd)
{
    Received got;
    CatalogSyncJobState job(4, {}, got.clock);
    // Subscribing delivers the current state at once, which is the "queued" value counted below.
    job.subscribe(got.listener());
    got.clock->advance(1000ms);
    // Nothing was sent in the window before, so this value goes out directly and opens a window of
    // 250 ms.
    job.publishProgress(running(0.0));
    ASSERT_EQ(got.values.size(), 2u); // queued, 0.0
    const qint64 published = got.at.back();
    // Ten values, 8 ms apart, take 80 ms of the window.
    for (int i = 1; i <= 10; ++i) {
        job.publishProgress(running(i / 100.0));
        got.clock->advance(8ms);
    }
    EXPECT_EQ(got.values.size(), 2u) << "held within the window";
    // 80 + 169 = 249 ms after the published value, one short of the window's end; the next step of
    // 1 ms reaches it.
    got.clock->advance(250ms - 80ms - 1ms);
    EXPECT_EQ(got.values.size(), 2u) << "held until the window ends";
    got.clock->advance(1ms);
    ASSERT_EQ(got.values.size(), 3u);
    // The exact comparison holds because 10 / 100.0 gives the same double as 0.1.
    EXPECT_EQ(got.values.back(), running(0.1)) << "the last value of the window";
    EXPECT_EQ(got.at.back() - published, 250);
    // A window that ends with nothing held sends nothing, and does not repeat the last value.
    got.clock->advance(300ms);
    EXPECT_EQ(got.values.size(), 3u);

    // Windows in a row: each sends only its last value, a window apart.
    for (int i = 11; i <= 70; ++i) {
        job.publishProgress(running(i / 100.0));
        got.clock->advance(10ms);
    }
    // The 60 values above take 600 ms, so the last one may still be held; a full window more lets
    // it out.
    got.clock->advance(250ms);
    // Begins with the first value after the quiet 300 ms, compared with the one sent at the end of
    // the first window.
    for (size_t i = 3; i < got.at.size(); ++i)
        EXPECT_GE(got.at[i] - got.at[i - 1], 250) << "value " << i;
    EXPECT_EQ(got.values.back(), running(0.7));
}

TEST(CatalogSyncJob, ANewlyVisibleSectionGoesOutAtOnceAndDropsTheHeldValue)
{
    Received got;
    CatalogSyncJobState job(4, {}, got.clock);
    job.subscribe(got.listener());
    job.publishProgress(running(0.1));
    job.publishProgress(running(0.2)); // held
    got.clock->advance(10ms);
    job.publishProgress(running(0.4, {Section::live}));
    // Queued, 0.1 and 0.4: the held 0.2 is not sent ahead of the new section.
    ASSERT_EQ(got.values.size(), 3u);
    EXPECT_EQ(got.values.back(), running(0.4, {Section::live}));
    // Well past the end of the window that held 0.2. Were it still sent, the progress would fall
    // back from 0.4.
    got.clock->advance(400ms);
    EXPECT_EQ(got.values.size(), 3u);
}

TEST(CatalogSyncJob, CompletionSendsTheFinalValueAndPostsRemovedCategories)
{
    // This store is shared by the whole process, so the test compares sequence numbers with the
    // one read just before and does not expect fixed ones.
    SyncNoticeStore &notices = SyncNoticeStore::instance();
    {
        CatalogSyncJobState job(4);
        Received got;
        job.subscribe(got.listener());
        job.publishProgress(running(0.9));
        // Recorded before the job is finished, since the final value and the notice draw on the
        // reports.
        job.recordReport(report(Section::live, {"News", "Kids"}));
        const qint64 before = notices.sequence();
        job.complete(finishCatalogJob(job, SyncPhase::failed, CatalogSyncError::tls));
        const SyncProgress last = got.values.back();
        EXPECT_EQ(last.phase, SyncPhase::failed);
        // A failed job keeps the fraction it had reached; the done job further down ends at 1.0
        // from the same 0.9.
        EXPECT_EQ(last.fraction, 0.9);
        EXPECT_EQ(last.error, QStringLiteral("tls"));
        // The published progress named no section, so this one comes from the recorded report.
        EXPECT_EQ(last.flipped, std::set<Section>{Section::live});
        ASSERT_TRUE(notices.notice(4));
        EXPECT_EQ(notices.notice(4)->names, (QStringList{"News", "Kids"}));
        // Both names went out in one notice, so the number rises by one and not by two.
        EXPECT_EQ(notices.notice(4)->sequence, before + 1);

        // Late values are dropped; a late listener gets the final value only.
        job.publishProgress(running(0.95));
        Received late;
        job.subscribe(late.listener());
        ASSERT_EQ(late.values.size(), 1u);
        EXPECT_EQ(late.values[0], last);
        // The result can still be awaited after completion and carries the error itself, where the
        // progress has it as text.
        EXPECT_EQ(runTask(job.result()).error, CatalogSyncError::tls);
    }
    {
        // Uses the same playlist as the block above and relies on the notice left there, so the
        // two blocks cannot change places.
        CatalogSyncJobState job(4);
        Received got;
        job.subscribe(got.listener());
        job.publishProgress(running(0.9));
        job.recordReport(report(Section::movie));
        const qint64 before = notices.sequence();
        job.complete(finishCatalogJob(job, SyncPhase::done));
        EXPECT_EQ(got.values.back().fraction, 1.0);
        EXPECT_EQ(got.values.back().phase, SyncPhase::done);
        // No names: the older notice stays.
        EXPECT_EQ(notices.sequence(), before);
        EXPECT_EQ(notices.notice(4)->names, (QStringList{"News", "Kids"}));
    }
}

// A late dismissal of an older notice leaves the newer one; the watch of one
// playlist hears only that playlist's changes, each new value once.
TEST(SyncNoticeStore, DismissTakesOnlyThatNumberAndTheWatchFollowsItsPlaylist)
{
    // A store of its own keeps notices from other tests, and their numbers, out of this one.
    auto store = std::make_shared<SyncNoticeStore>();
    store->post(3, {QStringLiteral("News")});
    const qint64 older = store->notice(3)->sequence;
    auto watch = removedCategoriesNoticeOf(store, 3);
    // The watch holds the notice that was posted before it was made; no change signal is needed
    // for that.
    ASSERT_TRUE(watch->value());
    EXPECT_EQ(watch->value()->names, QStringList{QStringLiteral("News")});
    int changes = 0;
    QObject::connect(watch.get(), &RemovedCategoriesNoticeWatch::changed, [&] { ++changes; });

    store->post(5, {QStringLiteral("Elsewhere")});
    EXPECT_EQ(changes, 0) << "another playlist's notice";
    // A newer notice replaces the older one and does not add to it: "News" is gone from the names
    // checked below.
    store->post(3, {QStringLiteral("Kids"), QStringLiteral("Sport")});
    EXPECT_EQ(changes, 1);
    const qint64 newer = watch->value()->sequence;
    EXPECT_GT(newer, older);

    // A dismissal names the number it is meant for. This one was overtaken by the second post, so
    // it no longer matches.
    store->dismiss(3, older);
    EXPECT_EQ(changes, 1) << "a late dismissal of the older notice changes nothing";
    ASSERT_TRUE(store->notice(3));
    EXPECT_EQ(store->notice(3)->names, (QStringList{QStringLiteral("Kids"), QStringLiteral("Sport")}));

    // Made only now, so that it counts the dismissals below and none of the posts above.
    QSignalSpy announced(store.get(), &SyncNoticeStore::changed);
    store->dismiss(3, newer);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(watch->value());
    EXPECT_FALSE(store->notice(3));
    ASSERT_EQ(announced.count(), 1);
    // The signal's first argument is the playlist's number, not the notice's.
    EXPECT_EQ(announced[0][0].toLongLong(), 3);
    store->dismiss(3, newer);
    EXPECT_EQ(announced.count(), 1) << "nothing left to dismiss";
    EXPECT_TRUE(store->notice(5)) << "the other playlist keeps its notice";
}
