#pragma once
// The playlist form's services taken from the dependency container, and the
// file picker entry that the form picks M3U files through.

#include "sources/m3u_store.h"
#include "ui/playlists/playlist_form_model.h"
#include "ui/playlists/playlist_loader.h"

#include "frame/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QQuickWindow;

namespace torvel {

// Picks one file of any type: its reported name, its local path when it has
// one and an opener of its bytes; none when the user cancels. A picker that
// cannot be shown throws FilePickerUnavailable.
class M3uFilePicker {
public:
    virtual ~M3uFilePicker() = default;
    virtual QCoro::Task<std::optional<M3uUpload>> pick() = 0;
};

// The container entry "m3uFilePicker". Its default opens the kit's file
// dialog (ui/playlists/M3uFileDialog.qml) over the application's window in
// the folder the last one ended in (its first in the home folder); without
// a window it picks nothing. Tests put fakes in its place.
const Provider<M3uFilePicker> &m3uFilePickerProvider();

// The window of the application's QML engine, if one is shown.
QQuickWindow *applicationQuickWindow();

// Opens one of the kit's file dialogs (a KitFileDialog in `qml`, given
// `properties` and its FilePickAnswer as "answer") over the application's
// window and waits for its answer: the chosen file, or an empty address when
// it was closed without one. Throws FilePickerUnavailable when there is no
// window or the dialog cannot be made.
QCoro::Task<QUrl> askFileDialog(QUrl qml, QVariantMap properties);

// The file and the folder the dialog showed when it closed (empty when the
// dialog did not tell it).
struct FileDialogAnswer {
    QUrl file;
    QString folder;
};
QCoro::Task<FileDialogAnswer> askFileDialogAnswer(QUrl qml, QVariantMap properties);

// The file dialog's answer: the chosen file, or an empty address when the
// dialog was closed without one, and the folder it showed then. Only the
// first answer counts.
class FilePickAnswer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file picker")
public:
    using QObject::QObject;
    Q_INVOKABLE void finish(const QUrl &file);
    Q_INVOKABLE void finishIn(const QUrl &file, const QString &folder);
    bool done() const { return done_; }
    const QString &folder() const { return folder_; }

signals:
    void finished(const QUrl &file);

private:
    bool done_ = false;
    QString folder_;
};

// The prober, the credential store, the duplicate lookup and the save of the
// playlist service, the file picker and whether the device can pick files,
// and the application support folder.
PlaylistFormServices playlistFormServicesFrom(ProviderContainer &container);

// The edit page's read of one playlist from the catalog database.
PlaylistLoaderModel::Reader playlistReaderFrom(ProviderContainer &container);

} // namespace torvel
