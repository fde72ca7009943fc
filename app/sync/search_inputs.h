#pragma once
// What makes the search screen search again when the catalog changes: the
// playlist's sections signature (each section with its current generation,
// so it moves exactly when a section appears, goes or flips) and the number
// of the playlist's catalog jobs that ended done (which also moves after a
// sync that flipped nothing). Both are container entries, one per playlist
// id, that tell their changes by Qt signals.
//
// The progress of catalog jobs comes from syncProgressSourceProvider, the
// sync scheduler's stream of a playlist's progress.

#include "data/catalog_database.h"
#include "frame/provider_container.h"
#include "sync/sync_values.h"

#include <QCoroAsyncGenerator>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

// A playlist's catalog job progress: first the latest value, then every value
// its jobs publish.
using SyncProgressSource = std::function<QCoro::AsyncGenerator<SyncProgress>(qint64 playlistId)>;
// The sync scheduler's progress feed of the playlist (see followProgress).
const Provider<SyncProgressSource> &syncProgressSourceProvider();

// "live:3,movie:2,series:2": the playlist's section rows in name order with
// their current generations ("" without rows), again on each change.
QCoro::AsyncGenerator<QString> watchSectionsSignature(CatalogDatabase &db, qint64 playlistId);
// 1, 2, ...: one more for every done value of the progress; nothing before
// the first.
QCoro::AsyncGenerator<qint64> countSyncCompletions(QCoro::AsyncGenerator<SyncProgress> progress);

// The sections signature of one playlist; none until the first read.
class PlaylistSectionsSignature : public QObject {
    Q_OBJECT
public:
    PlaylistSectionsSignature(CatalogDatabase &db, qint64 playlistId, QObject *parent = nullptr);
    const std::optional<QString> &value() const { return value_; }

signals:
    void changed();

private:
    void apply(const QString &value);
    std::optional<QString> value_;
};

// The count of done catalog jobs of one playlist; none until the first.
class SyncCompletionCount : public QObject {
    Q_OBJECT
public:
    SyncCompletionCount(QCoro::AsyncGenerator<SyncProgress> progress, QObject *parent = nullptr);
    const std::optional<qint64> &value() const { return value_; }

signals:
    void changed();

private:
    void apply(qint64 value);
    std::optional<qint64> value_;
};

// Over the reader connection.
const Provider<PlaylistSectionsSignature> &playlistSectionsSignatureProvider(qint64 playlistId);
const Provider<SyncCompletionCount> &syncCompletionCountProvider(qint64 playlistId);

} // namespace torvel
