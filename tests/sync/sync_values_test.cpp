// The values of a catalog refresh: text forms that keep secrets out, and the
// guard that turns database failures into storage failures.

#include "sync/sync_values.h"

#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

using test::s;

TEST(SyncValues, TextForms)
{
    // Alone, an enum value prints with its type name; inside the larger texts below a phase or an
    // error prints as the bare word.
    EXPECT_EQ(s(toString(SyncPhase::cancelled)), "SyncPhase.cancelled");
    EXPECT_EQ(s(toString(CatalogSyncError::credentialsMissing)), "CatalogSyncError.credentialsMissing");

    // The second case lists series before live but expects live first: flipped is an ordered set,
    // so the text does not depend on the order of insertion. A missing fraction or error prints as
    // null, and a whole fraction keeps its decimal, as in 1.0.
    struct ProgressCase {
        SyncProgress progress;
        const char *text;
    } progress[] = {
        {{.playlistId = 3, .phase = SyncPhase::queued},
         "SyncProgress(3, queued, flipped: {}, fraction: null, error: null)"},
        {{.playlistId = 3, .phase = SyncPhase::running, .flipped = {Section::series, Section::live}, .fraction = 0.5},
         "SyncProgress(3, running, flipped: {Section.live, Section.series}, fraction: 0.5, error: null)"},
        {{.playlistId = 4, .phase = SyncPhase::failed, .fraction = 1.0, .error = QString("storage")},
         "SyncProgress(4, failed, flipped: {}, fraction: 1.0, error: storage)"},
    };
    for (const auto &c : progress)
        EXPECT_EQ(s(c.progress.toString()), c.text);

    // Reused below inside a whole result. The names of the removed categories are set here but do
    // not appear in the expected text, which carries only the count of 2.
    const SectionSyncReport live{.section = Section::live,
                                 .items = 120,
                                 .removed = 2,
                                 .removedCategoryNames = {"Old", "Gone"},
                                 .added = 1,
                                 .fallback = true,
                                 .requests = 7};
    EXPECT_EQ(s(live.toString()),
              "SectionSyncReport(live, items: 120, removed: 2, added: 1, fallback: true, requests: 7)");

    // Elapsed prints as hours, minutes, seconds and six decimals. 62500ms is 1 minute and 2.5
    // seconds, so 0:01:02.500000; 3723000001us is 3600 + 120 + 3 seconds and one microsecond, so
    // 1:02:03.000001. The sections are given movie first and print live first, in key order.
    struct ResultCase {
        CatalogSyncResult result;
        const char *text;
    } results[] = {
        {{.playlistId = 3, .phase = SyncPhase::failed, .error = CatalogSyncError::storage, .elapsed = 62500ms},
         "CatalogSyncResult(3, failed, error: storage, sections: {}, authBlocked: false, elapsed: 0:01:02.500000)"},
        {{.playlistId = 5,
          .phase = SyncPhase::done,
          .sections = {{Section::movie, SectionSyncReport{.section = Section::movie, .items = 4}},
                       {Section::live, live}},
          .authBlocked = true,
          .elapsed = 3723000001us},
         "CatalogSyncResult(5, done, error: null, sections: {Section.live: SectionSyncReport(live, items: 120, removed: "
         "2, added: 1, fallback: true, requests: 7), Section.movie: SectionSyncReport(movie, items: 4, removed: 0, "
         "added: 0, fallback: false, requests: 0)}, authBlocked: true, elapsed: 1:02:03.000001)"},
    };
    for (const auto &c : results)
        EXPECT_EQ(s(c.result.toString()), c.text);
}

// The text names the playlist by id, uid, kind and name. The user name is left out and a password
// that is set shows as three stars.
TEST(SyncValues, RequestTextHidesThePassword)
{
    Playlist p;
    p.id = 9;
    p.uid = "u-9";
    p.kind = PlaylistKind::xtream;
    p.name = "Home";
    p.username = "alice";
    CatalogSyncRequest request{.playlist = p, .password = QString("s3cret-pw"), .clockOffsetMicros = -1500};
    const QString text = request.toString();
    EXPECT_EQ(s(text), "CatalogSyncRequest(Playlist(id: 9, uid: u-9, kind: xtream, name: Home), password: ***, "
                       "clockOffsetMicros: -1500)");
    // Looks for a part of the password, so a shortened form of it would fail the test too.
    EXPECT_FALSE(text.contains("s3cret"));
    EXPECT_FALSE(text.contains("alice"));
    // A missing password prints as null, which keeps it apart from a hidden one.
    request.password.reset();
    EXPECT_TRUE(request.toString().contains("password: null"));
    // The standard tuning.
    EXPECT_EQ(request.tuning.maxConcurrentRequests, 2);
    // The request was built without a tuning, so these are the defaults that every sync in the
    // tests runs with unless it sets its own.
    EXPECT_EQ(request.tuning.batchSize, 2000);
    EXPECT_EQ(request.tuning.requestSpacing, 200ms);
    EXPECT_EQ(request.tuning.progressInterval, 250ms);
}

// What a guarded step raises for each failure it meets.
TEST(SyncValues, GuardTurnsDatabaseFailuresIntoStorage)
{
    struct Case {
        const char *name;
        // A function, so that the throw happens inside the guard and not while the table is built.
        std::function<void()> fail;
        std::optional<QString> storageMessage; // none: the failure passes unchanged
    } cases[] = {
        {"sql",
         [] { throw DatabaseError(DatabaseErrorKind::sql, "UNIQUE constraint failed: playlists.uid 'x'", 2067); },
         QString("database: DatabaseError")},
        {"closed", [] { throw DatabaseError(DatabaseErrorKind::closed, "closed"); },
         QString("database: DatabaseError")},
        {"mapping", [] { throw DatabaseError(DatabaseErrorKind::mapping, "Column id of playlists"); },
         QString("database: DatabaseError")},
        {"invalid data",
         [] {
             // The storage message names only the error class. The field and its problem stay out
             // of it.
             throw InvalidDataError("Playlist", {{"name", "too long"}});
         },
         QString("database: InvalidDataError")},
        {"argument", [] { throw DatabaseError(DatabaseErrorKind::argument, "gen: use SectionsDao.beginGeneration"); },
         std::nullopt},
        {"state", [] { throw DatabaseError(DatabaseErrorKind::state, "flipSection: generation 5 is not the pending"); },
         std::nullopt},
        {"other", [] { throw std::logic_error("bug"); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sorts the outcome by the type that comes out of the guard. A CatalogSyncException is
        // right only for a case with a storage message, and any other type only for a case without
        // one. A call that returns is a failure in itself.
        const auto check = [&](const std::function<void()> &call) {
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const CatalogSyncException &e) {
                ASSERT_TRUE(c.storageMessage);
                EXPECT_EQ(e.kind(), CatalogSyncError::storage);
                EXPECT_EQ(e.message(), c.storageMessage);
                // The SQL text of the first case quotes a stored value, so neither message() nor
                // what() may carry it on.
                EXPECT_FALSE(QString::fromStdString(e.what()).contains("UNIQUE"));
            } catch (const DatabaseError &e) {
                EXPECT_FALSE(c.storageMessage) << e.what();
            } catch (const std::logic_error &) {
                EXPECT_FALSE(c.storageMessage);
            }
        };
        // The plain form: the guard calls the function itself and meets the exception directly.
        check([&] { guardDatabaseCall([&] { c.fail(); }); });
        check([&] {
            // The task form. An exception in a coroutine is kept in its task and raised when the
            // task is awaited, so the guard has to await inside its own handler. The function is
            // passed by value, so the coroutine holds its own copy.
            auto step = [](std::function<void()> f) -> QCoro::Task<int> {
                f();
                co_return 1;
            };
            runTask(guardDatabaseCall(step(c.fail)));
        });
    }
    // Without a failure both forms hand the value through unchanged.
    EXPECT_EQ(guardDatabaseCall([] { return 42; }), 42);
    auto answer = []() -> QCoro::Task<QString> { co_return QString("ok"); };
    EXPECT_EQ(s(runTask(guardDatabaseCall(answer()))), "ok");
}

} // namespace
