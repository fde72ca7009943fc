#pragma once
// The catalog sync of an M3U playlist (a link or a stored file): the bytes
// are opened, read by the M3U reader one entry at a time and written into the
// live, movie and series sections under new generations, which are flipped
// together once all three are complete. The guide links of the header are
// stored and the playlist's episodes that this import did not write again are
// removed after the flips.
//
//   co_await importM3uPlaylist(run); // inside the run, for m3uUrl and m3uFile
//
// Failures: CatalogSyncException(fileMissing), XtreamError (the link, the
// reply, the transfer, an incomplete or empty playlist, a second encoding
// restart), M3uRejected, SyncCancelled and database failures as the run's
// steps raise them. A failed import leaves its generations pending for the
// run to discard.

#include "sync/catalog_sync_run.h"

#include <QByteArray>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace torvel {

class HttpClient;

// The bytes of a playlist and their number when it is known.
struct M3uPlaylistBytes {
    QCoro::AsyncGenerator<QByteArray> bytes;
    std::optional<qint64> length;
};

// Opens the playlist's bytes: the stored file of an m3uFile playlist, or a
// GET of the m3uUrl link through `client`. Failures of the download while
// its bytes are read come out as XtreamError (SyncCancelled once the run is
// cancelled), of a file as CatalogSyncException(fileMissing).
QCoro::Task<M3uPlaylistBytes> openM3uSource(CatalogSyncRun &run, HttpClient *client);

using M3uSourceOpener = std::function<QCoro::Task<M3uPlaylistBytes>(CatalogSyncRun &, HttpClient *)>;

// Imports the run's M3U playlist. `open` replaces openM3uSource (each attempt
// calls it once; an encoding restart makes a second attempt).
QCoro::Task<void> importM3uPlaylist(CatalogSyncRun &run, M3uSourceOpener open = {});

} // namespace torvel
