/*
 * Measures the disk space the application takes and wraps the results as figures that several
 * screens share. A figure calls the loader its provider built, and the loader awaits either the
 * reader or the device profile detector. The reader resolves both folders first and then hands the
 * blocking file work to the pool. A missing file lowers the sum by its share, while an unresolved
 * folder means no usage at all.
 */
#include "ui/settings/storage_usage.h"

#include "frame/app_folders.h"
#include "frame/async/pool_run.h"
#include "frame/device_profile.h"
#include "frame/images/image_cache.h"

#include <QDir>

#include <system_error>

namespace torvel {

std::optional<qint64> storageFileLength(const std::filesystem::path &path)
{
    // The error_code overload reports a missing file through ec instead of throwing, so a failure
    // becomes an empty result.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return qint64(size);
}

qint64 storageFolderBytes(const QString &folder, const StorageFileLength &length)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The options leave directory links unfollowed, so a link pointing back up the tree cannot
    // make the walk endless.
    fs::recursive_directory_iterator it(fs::path(folder.toStdString()), fs::directory_options::none, ec);
    const fs::recursive_directory_iterator end;
    qint64 total = 0;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // Reads the status of the link itself, not of its target; a linked file is therefore
        // skipped here before length, which would follow it, is asked.
        const fs::file_status status = it->symlink_status(statusError);
        if (!statusError && fs::is_regular_file(status))
            total += length(it->path()).value_or(0);
    }
    // A listing that breaks off discards the partial sum: after files of 100 and 50 bytes and then
    // a failed step, the result is 0, not 150.
    return ec ? 0 : total;
}

QCoro::Task<std::optional<StorageUsage>> StorageUsageReader::readStorageUsage() const
{
    QString support;
    QString images;
    try {
        // Both the call and the await stay inside the try, since either may throw while the folder
        // is being resolved.
        auto resolving = folders_.supportFolder();
        support = co_await resolving;
        images = folders_.imageFolder ? folders_.imageFolder() : QString();
    } catch (...) {
        co_return std::nullopt;
    }
    if (support.isEmpty() || images.isEmpty())
        co_return std::nullopt;
    // The lambda takes copies of the paths and the length function, so the work on the pool thread
    // does not reach into this reader.
    auto measuring = runOnPool([support, images, length = folders_.fileLength] {
        StorageUsage usage;
        const QDir dir(support);
        // In write-ahead mode SQLite keeps recent writes in "-wal" until a checkpoint, so the main
        // file alone can understate the size.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            const QString path = dir.filePath(QStringLiteral("torvel.sqlite") + QLatin1String(suffix));
            usage.databaseBytes += length(std::filesystem::path(path.toStdString())).value_or(0);
        }
        usage.imageBytes = storageFolderBytes(images, length);
        return usage;
    });
    StorageUsage usage = co_await measuring;
    co_return usage;
}

const Provider<StorageUsageReader> &storageUsageReaderProvider()
{
    static const Provider<StorageUsageReader> p("storageUsageReaderProvider", [](ProviderRef &ref) {
        const auto support = ref.read(applicationSupportDirectoryProvider());
        return std::make_shared<StorageUsageReader>(
            StorageFolders{[support] { return (*support)(); }, [] { return defaultImageCacheConfig().directory; }});
    });
    return p;
}

namespace {

// Releasing the last reference deletes the figure through the event loop, so a handler of its
// changed() may drop it without destroying the object in the middle of the emit.
template <typename T>
std::shared_ptr<SharedFigure<T>> sharedFigureOf(typename SharedFigure<T>::Loader loader)
{
    return std::shared_ptr<SharedFigure<T>>(new SharedFigure<T>(std::move(loader)),
                                            [](SharedFigure<T> *f) { f->deleteLater(); });
}

// Takes the reader by value: the coroutine frame then owns a reference, and the reader, whose
// members are read after a suspension, lives until the measuring ends.
QCoro::Task<std::optional<StorageUsage>> readUsageWith(std::shared_ptr<StorageUsageReader> reader)
{
    auto reading = reader->readStorageUsage();
    std::optional<StorageUsage> usage = co_await reading;
    co_return usage;
}

QCoro::Task<std::optional<std::int64_t>> readFreeSpaceWith(std::shared_ptr<DeviceProfileDetector> detector)
{
    auto reading = detector->freeDiskBytes();
    std::optional<std::int64_t> free = co_await reading;
    co_return free;
}

} // namespace

const Provider<StorageUsageFigure> &storageUsageProvider()
{
    static const Provider<StorageUsageFigure> p("storageUsageProvider", [](ProviderRef &ref) {
        auto reader = ref.read(storageUsageReaderProvider());
        return sharedFigureOf<StorageUsage>([reader] { return readUsageWith(reader); });
    });
    return p;
}

const Provider<FreeSpaceFigure> &freeSpaceProvider()
{
    static const Provider<FreeSpaceFigure> p("freeSpaceProvider", [](ProviderRef &ref) {
        auto detector = ref.read(deviceProfileDetectorProvider());
        return sharedFigureOf<std::int64_t>([detector] { return readFreeSpaceWith(detector); });
    });
    return p;
}

} // namespace torvel
