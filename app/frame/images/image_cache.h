#pragma once
// The disk cache of catalog artwork: the pictures in one folder, a JSON
// record store beside it (address, file, lifetime, validators, last use).
// A fresh picture is served from disk; a stale one is asked for again with
// its validators, and a 304 keeps the file. Objects unused for the stale
// period and, past the object limit, the least recently used ones are
// removed with their files. Requests for one address while it is being
// fetched share that fetch: one download, one stored file, the same answer
// for every waiter. One thread only; files are written and deleted on the
// pool, so the thread never waits for the disk. The records are kept in
// order of last use, so trimming after a stored picture costs what it
// removes, not what the cache holds.

#include "frame/async/async_completer.h"
#include "frame/images/image_http_response.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace torvel {

struct ImageCacheConfig {
    QString name = QStringLiteral("torvelImages");
    QString directory;  // the pictures
    QString recordFile; // the record store
    std::chrono::seconds stalePeriod = std::chrono::hours(14 * 24);
    int maxObjects = 3000;
};

// The cache of the application: the folder "torvelImages" under the
// temporary folder (created when missing) and its record store beside it.
ImageCacheConfig defaultImageCacheConfig();

// Clearing the cache left some of its files behind (a deletion failed).
class ImageCacheClearError : public std::exception {
public:
    explicit ImageCacheClearError(int failed);
    int failed() const { return failed_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int failed_;
    std::string what_;
};

// Deletes these entries of a cache folder (files and links, a link as a
// link; one already gone counts as deleted); the number that could not be
// deleted. Blocking: callers run it on the pool.
int deleteCacheEntries(const QStringList &paths);

// A picture that could not be had: the server's status (0 when none arrived).
class ImageLoadError : public std::exception {
public:
    ImageLoadError(int status, QString message);
    int status() const { return status_; }
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int status_;
    QString message_;
    std::string what_;
};

using ImageFetch = std::function<QCoro::Task<ImageHttpResponse>(QUrl address, HttpHeaders headers)>;

class ImageCache {
public:
    using Clock = std::function<QDateTime()>;

    // Reads the record store and removes what has outlived the rules, and
    // files that no record names.
    ImageCache(ImageCacheConfig config, ImageFetch fetch, Clock now = {});
    ~ImageCache(); // writes the record store
    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    // The path of the picture's file on disk. Throws ImageLoadError, or the
    // fetch's failure when there is no stored copy to fall back on.
    QCoro::Task<QString> file(QUrl address, HttpHeaders headers = {});
    // Drops every record and the record store at once, then deletes, on the
    // pool, the files and links that lie directly in the folder at this
    // moment; folders inside it stay. Pictures stored meanwhile have new
    // names and stay too. Fails with ImageCacheClearError when a deletion
    // failed.
    QCoro::Task<void> clear();
    // Writes the record store now (waits for a write on the pool).
    void flush();
    int objectCount() const { return int(records_.size()); }
    const ImageCacheConfig &config() const { return config_; }

private:
    struct Record {
        QString file; // name inside the folder
        QDateTime validTill;
        QDateTime touched;
        QByteArray eTag;
        QByteArray lastModified;
    };

    // A fetch under way, shared by every request for its address.
    struct Pending {
        quint64 generation = 0;
        CompleterPtr done = makeCompleter();
        QString path;
        std::exception_ptr error;
    };

    // The record store's writes in the order they were asked for: a write
    // older than the one last made (or than a clear) is dropped.
    struct RecordWrites {
        std::mutex mutex;
        quint64 done = 0;
    };

    QCoro::Task<QString> fetchAndStore(QString key, QUrl address, HttpHeaders headers);
    QByteArray recordStoreText() const;
    void saveSoon();
    void load();
    void removeOrphans();
    void enforceLimits();
    void removeRecord(const QString &key);
    // Puts the record in (replacing one of its key) or marks it used now.
    void putRecord(const QString &key, Record record);
    void touch(const QString &key, Record &record, QDateTime when);
    // Deletes, on the pool, the files of the records removed since the last call.
    QCoro::Task<void> deleteRemovedFiles();
    QString pathOf(const Record &record) const;
    void changed();
    QCoro::Task<QString> store(QString key, ImageHttpResponse response, quint64 generation);

    ImageCacheConfig config_;
    ImageFetch fetch_;
    Clock now_;
    QHash<QString, Record> records_;
    // The records' keys by last use (milliseconds since the epoch), oldest first.
    std::set<std::pair<qint64, QString>> byUse_;
    QStringList removedFiles_;                         // paths still to delete
    QHash<QString, std::shared_ptr<Pending>> pending_; // by key
    QTimer saveTimer_;
    std::shared_ptr<RecordWrites> writes_ = std::make_shared<RecordWrites>();
    quint64 lastWrite_ = 0;
    quint64 generation_ = 0; // moves on at each clear
};

} // namespace torvel
