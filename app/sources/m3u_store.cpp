/*
 * Keeps uploaded playlists as files in one folder under the application's support folder. An
 * upload becomes a byte stream, is written to a part file and takes its final name only once
 * complete. Storing and deleting share one name pattern, and deletion also requires the file to
 * lie directly in that folder, so other paths are left alone. Storing reports its expected
 * failures as exceptions, while deletion returns a text.
 */
#include "sources/m3u_store.h"

#include "frame/app_folders.h"
#include "frame/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

namespace torvel {

namespace {

constexpr qint64 kReadChunk = 64 * 1024;

const QRegularExpression &storedNamePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}(\\.new)?$"));
    return re;
}

// Works on the path's text alone: "/a/x/../b" becomes "/a/b", and symbolic links are not resolved.
QString cleanAbsolute(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

} // namespace

PlaylistFileImportException::PlaylistFileImportException(const QString &message)
    : std::runtime_error(("PlaylistFileImportException: " + message).toStdString()), message_(message)
{}

QString PlaylistFileImportException::toString() const
{
    return QStringLiteral("PlaylistFileImportException: ") + message_;
}

// The path is taken by value because the coroutine outlives the call. Nothing is opened until the
// first element is requested, so an open error surfaces there.
QCoro::AsyncGenerator<QByteArray> fileByteStream(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    while (true) {
        QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            // An empty read means either the end or a failure; only the error state tells them
            // apart.
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error("cannot read " + path.toStdString());
            co_return;
        }
        co_yield chunk;
    }
}

QString storedM3uFolder(const QString &appSupportFolder)
{
    return cleanAbsolute(appSupportFolder + QStringLiteral("/playlists"));
}

bool isStoredM3uName(const QString &name) { return storedNamePattern().match(name).hasMatch(); }

bool isStoredM3uPath(const QString &path, const QString &appSupportFolder)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(cleanAbsolute(path));
    if (QDir::cleanPath(info.absolutePath()) != storedM3uFolder(appSupportFolder))
        return false;
    const QString file = info.fileName();
    // Cuts the four characters of ".m3u" before the name check, so a file ending in ".new.m3u" is
    // accepted through the pattern's optional ".new".
    return file.endsWith(QStringLiteral(".m3u")) && isStoredM3uName(file.chopped(4));
}

QCoro::Task<QString> storeM3uUpload(M3uUpload upload, QString appSupportFolder, QString name)
{
    if (!isStoredM3uName(name))
        throw PlaylistFileImportException(QStringLiteral("invalid name"));
    std::optional<QCoro::AsyncGenerator<QByteArray>> source;
    try {
        if (upload.sourcePath && !upload.sourcePath->isEmpty()) {
            // A trial open, since the stream itself opens later and its failure would be reported
            // as "copy failed". When a path is given but cannot be opened, the upload's own opener
            // is not tried.
            if (QFile(*upload.sourcePath).open(QIODevice::ReadOnly))
                source.emplace(fileByteStream(*upload.sourcePath));
        } else if (upload.open)
            source.emplace(upload.open());
    } catch (...) {}
    if (!source)
        throw PlaylistFileImportException(QStringLiteral("open failed"));

    const QString folder = storedM3uFolder(appSupportFolder);
    try {
        makeFoldersSynced(folder);
    } catch (const FileReplaceError &) {
        throw PlaylistFileImportException(QStringLiteral("folder failed"));
    }
    const QString target = folder + u'/' + name + QStringLiteral(".m3u");
    // Lies beside the target so that the rename stays within one folder; its ending keeps
    // isStoredM3uPath from accepting it.
    const QString part = folder + QStringLiteral("/.") + name + QStringLiteral(".m3u.part");

    // The part file is synced and renamed over the target: a copy that
    // fails, or a power cut, never costs the file that was there.
    bool copied = false;
    try {
        SyncedFileWriter out(part);
        auto it = co_await source->begin();
        while (it != source->end()) {
            out.write(*it);
            co_await ++it;
        }
        out.finish();
        renameSynced(part, target);
        copied = true;
    } catch (...) {
        copied = false;
    }
    if (!copied) {
        removeFileQuietly(part);
        throw PlaylistFileImportException(QStringLiteral("copy failed"));
    }
    co_return target;
}

std::optional<QString> deleteStoredM3u(const QString &path, const QString &appSupportFolder)
{
    if (!isStoredM3uPath(path, appSupportFolder))
        return std::nullopt;
    const QString clean = cleanAbsolute(path);
    const std::filesystem::path file(clean.toStdString());
    std::error_code error;
    // Looks at a link itself, not at what it points to. The type is tested before the error
    // because a missing file may set both, and absence counts as success.
    const std::filesystem::file_type type = std::filesystem::symlink_status(file, error).type();
    if (type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::directory)
        return std::nullopt;
    if (!error)
        std::filesystem::remove(file, error);
    if (!error)
        return std::nullopt;
    return clean + QStringLiteral(": ") + QString::fromStdString(error.message());
}

void discardStoredM3u(const std::optional<QString> &path, const QString &appSupportFolder)
{
    if (path)
        deleteStoredM3u(*path, appSupportFolder);
}

} // namespace torvel
