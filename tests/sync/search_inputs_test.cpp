// What makes a search run again, over a real database file and its reader
// connection: the sections signature moves only when a section appears or
// flips, and the completion count moves with every done catalog job, flip or
// not.

#include "sync/search_inputs.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "data/support/db_support.h"
#include "support/sync_progress_feed.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Plays the given phases as a finite progress stream for playlist 3. The vector is taken by value,
// so the coroutine keeps its own copy while the consumer pulls from it.
QCoro::AsyncGenerator<SyncProgress> listed(std::vector<SyncPhase> phases)
{
    for (const SyncPhase phase : phases)
        co_yield SyncProgress{.playlistId = 3, .phase = phase};
}

TEST(CountSyncCompletions, CountsOnlyDoneValues)
{
    struct Case {
        const char *what;
        std::vector<SyncPhase> phases;
        std::vector<qint64> counts;
    };
    using P = SyncPhase;
    // `counts` lists each value given, in order, not just the final total. In the last case, eight
    // phases hold two `done`, so the stream gives 1, then 2; the failed and cancelled jobs between
    // them add nothing.
    const Case cases[] = {
        {"no job", {}, {}},
        {"queued and running give nothing yet", {P::queued, P::running}, {}},
        {"the latest progress is done: 1 at once", {P::done}, {1}},
        {"failed and cancelled jobs do not count",
         {P::queued, P::running, P::done, P::running, P::failed, P::cancelled, P::running, P::done},
         {1, 2}},
    };
    for (const Case &c : cases) {
        auto log = startCollecting(countSyncCompletions(listed(c.phases)));
        // Waiting for the end of the stream makes the comparison cover its whole output, so a
        // surplus value fails the case too.
        ASSERT_TRUE(waitUntil([&] { return log->ended; })) << c.what;
        EXPECT_EQ(log->values, c.counts) << c.what;
    }
}

struct SearchInputsTest : DatabaseFixture {
    std::shared_ptr<PushedSyncProgress> feed =
        std::make_shared<PushedSyncProgress>(PushedSyncProgress{.playlistId = 3, .queue = {}});
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (3, 'p3', 'xtream'), (4, 'p4', 'xtream')");
        // The fixture owns `db`, so the deleter does nothing; a default one would delete a member
        // of the fixture.
        std::shared_ptr<CatalogDatabase> shared(&db, [](CatalogDatabase *) {});
        // The playlist id is ignored: whichever playlist is asked for gets the one feed the test
        // pushes to.
        auto source =
            std::make_shared<SyncProgressSource>([feed = feed](qint64) { return PushedSyncProgress::stream(feed); });
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{catalogDatabaseProvider().overrideWithValue(shared),
                                          syncProgressSourceProvider().overrideWithValue(source)});
    }
    void TearDown() override
    {
        feed->close();
        container->dispose();
    }
};

TEST_F(SearchInputsTest, SignatureMovesWhenSectionsAppearOrFlipOnly)
{
    auto signature = container->read(playlistSectionsSignatureProvider(3));
    EXPECT_EQ(container->read(playlistSectionsSignatureProvider(3)).get(), signature.get()) << "one per playlist";
    int changes = 0;
    // Connected before the first value is awaited, so that value counts as a change as well: "" is
    // the first, and the three rows appearing together are the second.
    QObject::connect(signature.get(), &PlaylistSectionsSignature::changed, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return signature->value().has_value(); }));
    EXPECT_EQ(*signature->value(), "") << "no section rows";

    SectionsDao sections(db);
    runTask(sections.ensureSections(3));
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(*signature->value(), "live:0,movie:0,series:0");

    const qint64 gen = runTask(sections.beginGeneration(3, Section::movie));
    runTask(sections.ensureSections(4));
    runTask(
        sections.flipSection(4, Section::live, runTask(sections.beginGeneration(4, Section::live)), utcFromMicros(1)));
    runTask(sections.discardGeneration(3, Section::movie, gen));
    // The condition never holds, so this spends the full 300 ms giving an unwanted change time to
    // arrive. Checked at once, the count could still be 2 with a change on its way.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(changes, 2) << "a begun and discarded generation, or another playlist's flip";

    // The discarded generation used up number 1, so this one is 2 and the signature ends with
    // movie:2, not movie:1.
    runTask(sections.flipSection(3, Section::movie, runTask(sections.beginGeneration(3, Section::movie)),
                                 utcFromMicros(2)));
    ASSERT_TRUE(waitUntil([&] { return changes == 3; }));
    EXPECT_EQ(*signature->value(), "live:0,movie:2,series:0");
}

TEST_F(SearchInputsTest, SyncWithoutFlipMovesTheCountButNotTheSignature)
{
    SectionsDao sections(db);
    runTask(sections.ensureSections(3));
    auto signature = container->read(playlistSectionsSignatureProvider(3));
    auto count = container->read(syncCompletionCountProvider(3));
    // Here the first value is awaited before connecting, so `signatureChanges` counts only what
    // comes after it and must stay 0.
    ASSERT_TRUE(waitUntil([&] { return signature->value().has_value(); }));
    int signatureChanges = 0, countChanges = 0;
    QObject::connect(signature.get(), &PlaylistSectionsSignature::changed, [&] { ++signatureChanges; });
    QObject::connect(count.get(), &SyncCompletionCount::changed, [&] { ++countChanges; });

    feed->push(SyncPhase::queued);
    feed->push(SyncPhase::running);
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(count->value(), std::nullopt) << "no value before the first done";

    // The provider's lists were empty: nothing flipped.
    const qint64 gen = runTask(sections.beginGeneration(3, Section::live));
    runTask(sections.discardGeneration(3, Section::live, gen));
    feed->push(SyncPhase::done);
    ASSERT_TRUE(waitUntil([&] { return countChanges == 1; }));
    EXPECT_EQ(count->value(), 1);
    // The count has already moved; this wait leaves time for a late signature change to show
    // before the check for 0.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(signatureChanges, 0);
    EXPECT_EQ(*signature->value(), "live:0,movie:0,series:0");

    // A second job on the same feed: the count goes on from 1 to 2, and `running` on its own moves
    // nothing.
    feed->push(SyncPhase::running);
    feed->push(SyncPhase::done);
    ASSERT_TRUE(waitUntil([&] { return countChanges == 2; }));
    EXPECT_EQ(count->value(), 2);
}

} // namespace
