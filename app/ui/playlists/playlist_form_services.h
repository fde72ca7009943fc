#pragma once
// The playlist form's services taken from the dependency container, and the
// file picker entry that the form picks M3U files through.

#include "sources/m3u_store.h"
#include "ui/playlists/playlist_form_model.h"
#include "ui/playlists/playlist_loader.h"

#include "frame/provider_container.h"

#include <QCoroTask>

#include <optional>

namespace torvel {

// Picks one file of any type: its reported name, its local path when it has
// one and an opener of its bytes; none when the user cancels or the picker
// fails.
class M3uFilePicker {
public:
    virtual ~M3uFilePicker() = default;
    virtual QCoro::Task<std::optional<M3uUpload>> pick() = 0;
};

// The container entry "m3uFilePicker". Its default picks nothing; the
// application installs the platform's file dialog in its place.
const Provider<M3uFilePicker> &m3uFilePickerProvider();

// The prober, the credential store, the duplicate lookup and the save of the
// playlist service, the file picker and whether the device can pick files,
// and the application support folder.
PlaylistFormServices playlistFormServicesFrom(ProviderContainer &container);

// The edit page's read of one playlist from the catalog database.
PlaylistLoaderModel::Reader playlistReaderFrom(ProviderContainer &container);

} // namespace torvel
