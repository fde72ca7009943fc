/*
 * Connects the playlist form to the services it calls and shows the file dialog it picks M3U files
 * through. The service bundle and the playlist reader are closures over shared pointers taken from
 * the container, so a later call does not go back to it. A pick runs as a chain of coroutines: the
 * picker chooses a start folder, the dialog is created over the application's window with an
 * answer object as a property, and the first finish on that object completes the wait. The file
 * and folder then travel back up, and the picker remembers the folder for its next dialog.
 */
#include "ui/playlists/playlist_form_services.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/app_folders.h"
#include "frame/async/async_completer.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/log.h"
#include "sources/playlist_duplicates.h"
#include "sources/playlist_probe.h"
#include "sources/playlist_service.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace torvel {

namespace {

class DialogFilePicker final : public M3uFilePicker {
public:
    QCoro::Task<std::optional<M3uUpload>> pick() override
    {
        // Checked first because askFileDialogAnswer throws without a window, while this picker
        // then answers as if the user had cancelled. A dialog that fails to load still throws
        // through here.
        if (!applicationQuickWindow())
            co_return std::nullopt;
        QVariantMap properties;
        // The remembered folder may have been deleted or unmounted since the last pick; isDir() is
        // false then and the dialog starts in the home folder.
        const bool known = !lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir();
        properties.insert(QStringLiteral("folder"), known ? lastFolder_ : QDir::homePath());
        auto asking =
            askFileDialogAnswer(QUrl(QStringLiteral("qrc:/Torvel/ui/playlists/M3uFileDialog.qml")), properties);
        const FileDialogAnswer answer = co_await asking;
        const QUrl url = answer.file;
        // The next dialog starts where this one ended.
        if (!answer.folder.isEmpty())
            lastFolder_ = answer.folder;
        else if (url.isLocalFile())
            lastFolder_ = QFileInfo(url.toLocalFile()).absolutePath();
        // An empty address, as after a cancel, is not a local file either, so it ends here. The
        // folder was stored above, so a cancelled dialog still moves the start of the next one.
        if (!url.isLocalFile())
            co_return std::nullopt;
        const QString path = url.toLocalFile();
        M3uUpload upload;
        upload.displayName = QFileInfo(path).fileName();
        upload.sourcePath = path;
        // The path is captured by value because the opener may run long after this coroutine has
        // ended; the file is not opened until then.
        upload.open = [path] { return fileByteStream(path); };
        co_return upload;
    }

private:
    QString lastFolder_;
};

// Parameters, not captures: the frame keeps the database alive.
QCoro::Task<std::optional<Playlist>> findDuplicateIn(std::shared_ptr<CatalogDatabase> db, PlaylistDraft draft,
                                                     std::optional<qint64> excludeId)
{
    PlaylistsDao playlists(*db);
    co_return co_await findDuplicatePlaylist(playlists, std::move(draft), excludeId);
}

// Holds the database by value in the coroutine frame, since the DAO only refers to it and the read
// may outlast the reader that started it.
QCoro::Task<std::optional<Playlist>> readPlaylistIn(std::shared_ptr<CatalogDatabase> db, qint64 id)
{
    PlaylistsDao playlists(*db);
    co_return co_await playlists.getPlaylist(id);
}

} // namespace

// Picks the first top-level window that belongs to a QML engine; a window made without one is
// skipped because the dialog component needs an engine to be created in.
QQuickWindow *applicationQuickWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && qmlEngine(quick))
            return quick;
    }
    return nullptr;
}

// Passes on only the file, for callers that don't need the folder; exceptions from the inner task
// come out of this one too.
QCoro::Task<QUrl> askFileDialog(QUrl qml, QVariantMap properties)
{
    auto asking = askFileDialogAnswer(std::move(qml), std::move(properties));
    const FileDialogAnswer answer = co_await asking;
    co_return answer.file;
}

QCoro::Task<FileDialogAnswer> askFileDialogAnswer(QUrl qml, QVariantMap properties)
{
    QQuickWindow *window = applicationQuickWindow();
    if (!window)
        throw FilePickerUnavailable();
    QQmlComponent component(qmlEngine(window), qml);
    // Declared before the dialog and so destroyed after it: the dialog holds a plain pointer to
    // this object and must not outlive it.
    auto answer = std::make_unique<FilePickAnswer>();
    properties.insert(QStringLiteral("answer"), QVariant::fromValue(answer.get()));
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
    // The properties are set during creation, so the dialog's bindings see the answer and the
    // parent from the start. The result is null when the QML fails to load, and errorString() then
    // says why.
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) {
        logLine(QStringLiteral("ui: the file dialog cannot be shown: ") + component.errorString());
        throw FilePickerUnavailable();
    }
    const CompleterPtr chosen = makeCompleter();
    // Connected before the dialog opens, so an answer given while open() is still running is not
    // missed.
    QObject::connect(answer.get(), &FilePickAnswer::finished, answer.get(),
                     [chosen](const QUrl &file) { chosen->complete(file); });
    QMetaObject::invokeMethod(dialog.get(), "open");
    // The dialog, the answer and the component live in this coroutine's frame, so they stay alive
    // while it waits and go when it ends. A wait that ends without a value gives an empty address,
    // which callers read as no file chosen.
    const std::optional<QVariant> file = co_await awaitCompleter(chosen);
    co_return FileDialogAnswer{file ? file->toUrl() : QUrl(), answer->folder()};
}

const Provider<M3uFilePicker> &m3uFilePickerProvider()
{
    static const Provider<M3uFilePicker> p("m3uFilePicker",
                                           [](ProviderRef &) { return std::make_shared<DialogFilePicker>(); });
    return p;
}

void FilePickAnswer::finish(const QUrl &file) { finishIn(file, {}); }

void FilePickAnswer::finishIn(const QUrl &file, const QString &folder)
{
    // A dialog may report twice, for instance a chosen file and then its own closing. After
    // finishIn(a.m3u, "/lists"), a later finish with an empty address changes nothing.
    if (done_)
        return;
    // Both fields are set before the signal, so a receiver that reads folder() sees the new value
    // and one that calls finish again is turned away.
    done_ = true;
    folder_ = folder;
    emit finished(file);
}

// The lambdas copy the shared pointers, which keeps the database, the credential store, the
// service and the picker alive as long as the form's services. One picker serves every pickFile
// call of a bundle, so its remembered folder carries over between them.
PlaylistFormServices playlistFormServicesFrom(ProviderContainer &container)
{
    const std::shared_ptr<CatalogDatabase> db = container.read(catalogDatabaseProvider());
    const std::shared_ptr<CredentialStore> credentials = container.read(credentialStoreProvider());
    const std::shared_ptr<PlaylistService> service = container.read(playlistServiceProvider());
    const std::shared_ptr<M3uFilePicker> picker = container.read(m3uFilePickerProvider());
    const auto supportFolder = container.read(applicationSupportDirectoryProvider());

    PlaylistFormServices s;
    s.prober = container.read(playlistProberProvider());
    s.readSecret = [credentials](QString key) { return credentials->read(std::move(key)); };
    s.findDuplicate = [db](PlaylistDraft draft, std::optional<qint64> excludeId) {
        return findDuplicateIn(db, std::move(draft), excludeId);
    };
    s.savePlaylist = [service](PlaylistDraft draft, std::optional<PlaylistProbeResult> probe,
                               std::optional<qint64> editedId, QString uid) {
        return service->savePlaylist(std::move(draft), std::move(probe), editedId, std::move(uid));
    };
    s.pickFile = [picker] { return picker->pick(); };
    // The folder is looked up at each call, not here, unlike canPickFiles below, which is read
    // once and stays fixed for this bundle.
    s.appSupportFolder = [supportFolder] { return (*supportFolder)(); };
    s.canPickFiles = *container.read(filePickerAvailableProvider());
    return s;
}

PlaylistLoaderModel::Reader playlistReaderFrom(ProviderContainer &container)
{
    const std::shared_ptr<CatalogDatabase> db = container.read(catalogDatabaseProvider());
    return [db](qint64 id) { return readPlaylistIn(db, id); };
}

} // namespace torvel
