/*
 * Turns two streams into objects that emit changed(): the playlist's section generations read from
 * the database, and a running count of done progress values. Each constructor hands its stream to
 * followStream, which passes the values to the private apply(). The provider families at the end
 * give one object per playlist id.
 */
#include "sync/search_inputs.h"

#include "data/read_providers.h"
#include "sync/sync_providers.h"

#include "frame/async/follow_stream.h"

namespace torvel {

namespace {

// The inner query sorts the rows before they are joined, so equal generations give equal text.
// COALESCE turns the NULL of a playlist without rows into an empty string.
const QString kSignatureSql = QStringLiteral(
    "SELECT COALESCE(GROUP_CONCAT(section || ':' || cur_gen, ','), '') AS sig FROM (SELECT section, cur_gen FROM "
    "playlist_sections WHERE playlist_id = ? ORDER BY section)");

} // namespace

const Provider<SyncProgressSource> &syncProgressSourceProvider()
{
    static const Provider<SyncProgressSource> p("syncProgressSourceProvider", [](ProviderRef &ref) {
        auto scheduler = ref.read(syncSchedulerProvider());
        return std::make_shared<SyncProgressSource>(
            [scheduler](qint64 playlistId) { return followProgress(scheduler->watchProgress(playlistId)); });
    });
    return p;
}

QCoro::AsyncGenerator<QString> watchSectionsSignature(CatalogDatabase &db, qint64 playlistId)
{
    // A watch passes on only values that differ from the one before.
    return db.watch<QString>(TableSet{TableId::playlistSections}, [playlistId](SqlConnection &c) {
        const SqlValue sig = c.scalar(kSignatureSql, {playlistId});
        return sig.isNull() ? QString() : sig.toText();
    });
}

QCoro::AsyncGenerator<qint64> countSyncCompletions(QCoro::AsyncGenerator<SyncProgress> progress)
{
    qint64 count = 0;
    auto it = co_await progress.begin();
    while (it != progress.end()) {
        // Values in other phases are passed over: done, another phase, done yields 1 and then 2.
        if ((*it).phase == SyncPhase::done)
            co_yield ++count;
        co_await ++it;
    }
}

PlaylistSectionsSignature::PlaylistSectionsSignature(CatalogDatabase &db, qint64 playlistId, QObject *parent)
    : QObject(parent)
{
    // The QPointer becomes null when this object is destroyed, so the stream does not keep a
    // dangling receiver.
    followStream(watchSectionsSignature(db, playlistId), QPointer<PlaylistSectionsSignature>(this),
                 [](PlaylistSectionsSignature &self, const QString &v) { self.apply(v); });
}

void PlaylistSectionsSignature::apply(const QString &value)
{
    // value_ starts without a value, which equals no string, so even an empty first signature is
    // stored and signalled.
    if (value_ == value)
        return;
    value_ = value;
    emit changed();
}

SyncCompletionCount::SyncCompletionCount(QCoro::AsyncGenerator<SyncProgress> progress, QObject *parent)
    : QObject(parent)
{
    followStream(countSyncCompletions(std::move(progress)), QPointer<SyncCompletionCount>(this),
                 [](SyncCompletionCount &self, qint64 v) { self.apply(v); });
}

void SyncCompletionCount::apply(qint64 value)
{
    // No comparison is needed, as each count is one higher than the last.
    value_ = value;
    emit changed();
}

const Provider<PlaylistSectionsSignature> &playlistSectionsSignatureProvider(qint64 playlistId)
{
    static ProviderFamily<PlaylistSectionsSignature, qint64> family(
        "playlistSectionsSignature", [](ProviderRef &ref, const qint64 &id) {
            auto db = ref.read(catalogReaderProvider());
            // The object is built over *db, so the deleter keeps its own copy of db for as long as
            // the object exists.
            return std::shared_ptr<PlaylistSectionsSignature>(new PlaylistSectionsSignature(*db, id),
                                                              [db](PlaylistSectionsSignature *s) { delete s; });
        });
    return family(playlistId);
}

const Provider<SyncCompletionCount> &syncCompletionCountProvider(qint64 playlistId)
{
    static ProviderFamily<SyncCompletionCount, qint64> family(
        "syncCompletionCount", [](ProviderRef &ref, const qint64 &id) {
            auto source = ref.read(syncProgressSourceProvider());
            return std::make_shared<SyncCompletionCount>((*source)(id));
        });
    return family(playlistId);
}

} // namespace torvel
