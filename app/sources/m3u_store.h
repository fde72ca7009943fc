#pragma once
// M3U files kept in the application's own "playlists" folder: copied in from
// a picked or sent file, written through a part file so that a failed copy
// never replaces a good one. Only names this application makes (a uid,
// optionally followed by ".new") are written, and only files inside that
// folder are deleted.

#include <QByteArray>
#include <QString>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace torvel {

// The error of storing an uploaded playlist file: "open failed", "folder
// failed" or "copy failed" (also "invalid name" for a name this application
// does not make).
class PlaylistFileImportException : public std::runtime_error {
public:
    explicit PlaylistFileImportException(const QString &message);
    const QString &message() const { return message_; }
    QString toString() const; // "PlaylistFileImportException: copy failed"

private:
    QString message_;
};

struct M3uUpload {
    QString displayName; // shown only; never used for storing
    std::optional<QString> sourcePath;
    std::function<QCoro::AsyncGenerator<QByteArray>()> open; // used without sourcePath
};

// The bytes of a file in chunks; throws std::runtime_error when it cannot be
// opened or read. Nothing is opened before the stream is iterated.
QCoro::AsyncGenerator<QByteArray> fileByteStream(QString path);

// "<appSupport>/playlists".
QString storedM3uFolder(const QString &appSupportFolder);
// A uid, optionally followed by ".new".
bool isStoredM3uName(const QString &name);
// A path inside the playlists folder whose file name is a stored name + ".m3u".
bool isStoredM3uPath(const QString &path, const QString &appSupportFolder);

// Copies the upload to "<playlists>/<name>.m3u" and returns that path.
QCoro::Task<QString> storeM3uUpload(M3uUpload upload, QString appSupportFolder, QString name);

// Deletes the stored file at `path` (isStoredM3uPath): a file or link, never
// a folder; anything else is left alone. Returns why a stored file could not
// be deleted, none otherwise (also when there was nothing to delete).
std::optional<QString> deleteStoredM3u(const QString &path, const QString &appSupportFolder);

// The same, ignoring every failure. Never fails.
void discardStoredM3u(const std::optional<QString> &path, const QString &appSupportFolder);

} // namespace torvel
