#pragma once
// How much room the application takes on this device: the catalog database
// with its journal files and the downloaded image cache, measured by
// StorageUsageReader, and the shared figures the settings home and the
// storage page show (the usage, and the device's free space), each loaded
// when first needed, again on every visit of the storage page and after
// every maintenance action.

#include "frame/async/screen_scope.h"
#include "frame/provider_container.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace torvel {

struct StorageUsage {
    qint64 databaseBytes = 0;
    qint64 imageBytes = 0;
    qint64 totalBytes() const { return databaseBytes + imageBytes; }
    bool operator==(const StorageUsage &) const = default;
};

// The length of the file at the path (a link is followed); none when it is
// missing, not a file, or cannot be read.
using StorageFileLength = std::function<std::optional<qint64>(const std::filesystem::path &)>;
std::optional<qint64> storageFileLength(const std::filesystem::path &path);

// The sum of the lengths of the regular files in the folder and the folders
// inside it. Links and folders count nothing and are never followed; a file
// whose length cannot be read counts 0; a missing folder, and any failure
// of the listing itself, give 0. Blocking: it runs on the pool.
qint64 storageFolderBytes(const QString &folder, const StorageFileLength &length);

// Where the reader looks: the application-support folder (the database's),
// the image cache's folder (empty when it cannot be resolved), and how a
// file's length is read.
struct StorageFolders {
    std::function<QCoro::Task<QString>()> supportFolder;
    std::function<QString()> imageFolder;
    StorageFileLength fileLength = storageFileLength;
};

class StorageUsageReader {
public:
    explicit StorageUsageReader(StorageFolders folders) : folders_(std::move(folders)) {}

    // "torvel.sqlite" with its "-wal" and "-shm" files in the support
    // folder (a missing or unreadable one counts 0), and the image folder's
    // files; the walk runs on the pool. None when a folder cannot be
    // resolved; it never fails otherwise.
    QCoro::Task<std::optional<StorageUsage>> readStorageUsage() const;

private:
    StorageFolders folders_;
};

// The application's reader: the support folder of
// applicationSupportDirectoryProvider and the folder of
// defaultImageCacheConfig().
const Provider<StorageUsageReader> &storageUsageReaderProvider();

// A figure shared by the screens that show it: loading, then the figure or
// none (measuring failed). reload() shows loading to every watcher and
// drops an answer still on its way.
class SharedFigureBase : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, none };
    State state() const { return state_; }
    // Loads delivered (tests count them).
    int loads() const { return loads_; }

signals:
    void changed();

protected:
    using QObject::QObject;
    State state_ = State::loading;
    bool started_ = false;
    int loads_ = 0;
};

template <typename T>
class SharedFigure : public SharedFigureBase {
public:
    using Loader = std::function<QCoro::Task<std::optional<T>>()>;
    explicit SharedFigure(Loader loader, QObject *parent = nullptr)
        : SharedFigureBase(parent), loader_(std::move(loader))
    {}

    // The figure while the state is ready.
    const std::optional<T> &value() const { return value_; }
    // Loads unless it has loaded or is loading.
    void ensureLoaded()
    {
        if (started_)
            return;
        started_ = true;
        load();
    }
    void reload()
    {
        started_ = true;
        state_ = State::loading;
        value_.reset();
        emit changed();
        load();
    }

private:
    // The figure, none when loading failed.
    static QCoro::Task<std::optional<T>> figureOrNone(Loader loader)
    {
        try {
            auto load = loader();
            co_return co_await load;
        } catch (...) {
            co_return std::nullopt;
        }
    }
    // The newest load wins.
    void load()
    {
        scope_.run(0, figureOrNone(loader_), [this](std::optional<T> figure) {
            ++loads_;
            value_ = std::move(figure);
            state_ = value_ ? State::ready : State::none;
            emit changed();
        });
    }

    Loader loader_;
    std::optional<T> value_;
    ScreenScope scope_;
};

using StorageUsageFigure = SharedFigure<StorageUsage>;
using FreeSpaceFigure = SharedFigure<std::int64_t>;

// The usage, read through storageUsageReaderProvider.
const Provider<StorageUsageFigure> &storageUsageProvider();
// The device's free bytes from DeviceProfileDetector::freeDiskBytes.
const Provider<FreeSpaceFigure> &freeSpaceProvider();

} // namespace torvel
