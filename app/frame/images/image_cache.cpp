/*
 * Turns a picture's address into the path of a file on disk, asking the network only when no
 * usable record is still in its lifetime. A request enters file(), which joins a running fetch of
 * the address or starts fetchAndStore(); that answers from the record, renews it on a 304, or
 * hands the body to store(). Removing a record only queues its file in removedFiles_ for a later
 * deletion. Because clear() can run while a coroutine is suspended, fetching and storing compare
 * the generation they began with to generation_. Changes to the records are gathered by a timer
 * into numbered writes of the JSON store.
 */
#include "frame/images/image_cache.h"

#include "frame/async/pool_run.h"
#include "frame/json.h"
#include "frame/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>

#include <filesystem>

namespace torvel {

namespace {

// A time missing from the store reads back as the start of 1970, so such a record counts as
// expired and as the first to be trimmed.
constexpr qint64 kNoTime = 0;

qint64 msOf(const QDateTime &t) { return t.isValid() ? t.toMSecsSinceEpoch() : kNoTime; }

QDateTime utcOfMillis(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

std::string textOf(const QByteArray &b) { return b.toStdString(); }

// Writes `text` to `file` as write number `number` unless a later one (or a
// clear) came first.
template <typename Writes>
void writeRecordStore(Writes &writes, const QString &file, quint64 number, const QByteArray &text)
{
    // Held through the whole write, so that clear() cannot remove the store between the number
    // check and the commit.
    std::lock_guard lock(writes.mutex);
    // With write 5 done, a write 4 that the pool runs late stops here instead of putting older
    // records back.
    if (number <= writes.done)
        return;
    writes.done = number;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kPrivateFileMode))
        return;
    f.write(text);
    f.commit();
}

// The picture's file, whole or not at all; the reason when it could not be written.
QString writePictureFile(const QString &directory, const QString &path, const QByteArray &body)
{
    QSaveFile f(path);
    // The folder has to exist before the open, and the mode is set before any byte is written. An
    // early return leaves the save file uncommitted, so nothing appears under the final name.
    if (!makePrivateFolder(directory) || !f.open(QIODevice::WriteOnly) || !f.setPermissions(kPrivateFileMode) ||
        f.write(body) != body.size() || !f.commit())
        return f.errorString();
    return {};
}

} // namespace

ImageCacheConfig defaultImageCacheConfig()
{
    ImageCacheConfig config;
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    config.directory = QDir(temp).filePath(config.name);
    // The store lies beside the picture folder, not in it, so neither removeOrphans() nor the
    // listing in clear() comes across it.
    config.recordFile = QDir(temp).filePath(config.name + QStringLiteral(".json"));
    return config;
}

// what_ is built from message_, not from the parameter, which has been moved from by then; this
// relies on message_ being declared before what_.
ImageLoadError::ImageLoadError(int status, QString message)
    : status_(status), message_(std::move(message)), what_(message_.toStdString())
{}

ImageCache::ImageCache(ImageCacheConfig config, ImageFetch fetch, Clock now)
    : config_(std::move(config)), fetch_(std::move(fetch)), now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
    makePrivateFolder(config_.directory);
    saveTimer_.setSingleShot(true);
    // Each change restarts the timer, so a burst costs one write: changes at 0, 200 and 400 ms are
    // written at about 900 ms.
    saveTimer_.setInterval(500);
    saveTimer_.callOnTimeout([this] { saveSoon(); });
    load();
    enforceLimits();
    // Every file no record names goes below, at once.
    removedFiles_.clear();
    removeOrphans();
}

ImageCache::~ImageCache()
{
    // A change not yet written, or a write still waiting on the pool, is
    // written now: the next cache on this folder reads what this one had.
    bool unwritten = saveTimer_.isActive();
    // If lastWrite_ is 7 and done is 6, write 7 is still queued; flush() then writes as number 8,
    // and 7 is dropped when it runs.
    if (!unwritten) {
        std::lock_guard lock(writes_->mutex);
        unwritten = writes_->done < lastWrite_;
    }
    if (unwritten)
        flush();
}

void ImageCache::load()
{
    QFile f(config_.recordFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // With exceptions off, damaged text gives a value that is no object. The cache then starts
    // empty, and the constructor removes the picture files as orphans.
    const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        return;
    for (const auto &o : doc["objects"]) {
        if (!o.is_object())
            continue;
        const QString key = QString::fromStdString(o.value("url", std::string()));
        const QString file = QString::fromStdString(o.value("file", std::string()));
        // Only a plain name inside the folder is ever opened.
        if (key.isEmpty() || file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
            file.startsWith(QLatin1Char('.')))
            continue;
        Record r;
        r.file = file;
        r.validTill = utcOfMillis(o.value("validTill", kNoTime));
        r.touched = utcOfMillis(o.value("touched", kNoTime));
        r.eTag = QByteArray::fromStdString(o.value("eTag", std::string()));
        r.lastModified = QByteArray::fromStdString(o.value("lastModified", std::string()));
        // An address listed twice keeps its last entry, because putRecord() replaces the earlier
        // one.
        putRecord(key, std::move(r));
    }
}

void ImageCache::flush()
{
    saveTimer_.stop();
    // The new number is higher than that of any queued write, so whatever the pool still holds is
    // dropped afterwards.
    writeRecordStore(*writes_, config_.recordFile, ++lastWrite_, recordStoreText());
}

void ImageCache::saveSoon()
{
    // The number and the text are taken here, on the cache's own thread, since records_ has no
    // lock. The job holds copies and the shared writes_ but not this, so it may outlive the cache.
    QThreadPool::globalInstance()->start([writes = writes_, file = config_.recordFile, number = ++lastWrite_,
                                          text = recordStoreText()] { writeRecordStore(*writes, file, number, text); });
}

QByteArray ImageCache::recordStoreText() const
{
    Json objects = Json::array();
    for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
        const Record &r = it.value();
        objects.push_back({{"url", it.key().toStdString()},
                           {"file", r.file.toStdString()},
                           {"validTill", msOf(r.validTill)},
                           {"touched", msOf(r.touched)},
                           {"eTag", textOf(r.eTag)},
                           {"lastModified", textOf(r.lastModified)}});
    }
    const Json doc = {{"name", config_.name.toStdString()}, {"version", 1}, {"objects", std::move(objects)}};
    return QByteArray::fromStdString(doc.dump());
}

void ImageCache::changed() { saveTimer_.start(); }

QString ImageCache::pathOf(const Record &record) const { return QDir(config_.directory).filePath(record.file); }

// Takes the key out of both records_ and byUse_, which must hold the same keys. The file stays on
// disk until deleteRemovedFiles() runs.
void ImageCache::removeRecord(const QString &key)
{
    const auto it = records_.find(key);
    if (it == records_.end())
        return;
    removedFiles_.append(pathOf(it.value()));
    byUse_.erase({msOf(it->touched), key});
    records_.erase(it);
    changed();
}

void ImageCache::putRecord(const QString &key, Record record)
{
    // The old use entry is found by its old time, so it must go before the record is replaced. The
    // replaced record's file is not queued here; store() calls removeRecord() first for that.
    if (const auto it = records_.constFind(key); it != records_.cend())
        byUse_.erase({msOf(it->touched), key});
    byUse_.emplace(msOf(record.touched), key);
    records_.insert(key, std::move(record));
}

void ImageCache::touch(const QString &key, Record &record, QDateTime when)
{
    // The set is ordered by time and key: once touched has changed, the old entry could no longer
    // be found and would stay behind.
    byUse_.erase({msOf(record.touched), key});
    record.touched = std::move(when);
    byUse_.emplace(msOf(record.touched), key);
}

QCoro::Task<void> ImageCache::deleteRemovedFiles()
{
    if (removedFiles_.isEmpty())
        co_return;
    // The list is emptied before the wait, so paths queued meanwhile are left for the next call.
    // The count of failures is dropped; a file left over is tried again as an orphan when a cache
    // next opens the folder.
    auto deleting = runOnPool([paths = std::exchange(removedFiles_, {})] { deleteCacheEntries(paths); });
    co_await deleting;
}

void ImageCache::removeOrphans()
{
    QSet<QString> named;
    for (const auto &r : std::as_const(records_))
        named.insert(r.file);
    const QDir dir(config_.directory);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!named.contains(name))
            QFile::remove(dir.filePath(name));
    }
}

void ImageCache::enforceLimits()
{
    // Stale records go; of the others, past the limit, the least recently
    // used. Both are taken from the oldest end of the use order.
    const qint64 oldest = msOf(now_().addSecs(-config_.stalePeriod.count()));
    // Ends only because removeRecord() takes the first entry out of byUse_. With a limit of 3000
    // and 3001 records, none stale, one pass removes the oldest and the next returns.
    while (!byUse_.empty()) {
        const auto &[used, key] = *byUse_.begin();
        if (used >= oldest && qsizetype(byUse_.size()) <= config_.maxObjects)
            return;
        // A copy is passed because key refers into the set entry that removeRecord() erases.
        removeRecord(QString(key));
    }
}

QCoro::Task<QString> ImageCache::store(QString key, ImageHttpResponse response, quint64 generation)
{
    Record r;
    // A fresh name for each stored picture means a replacement never overwrites the old file,
    // which stays whole until the new one is recorded.
    r.file = QUuid::createUuid().toString(QUuid::WithoutBraces) + response.fileExtension();
    const QString path = pathOf(r);
    auto writing = runOnPool([directory = config_.directory, path, body = response.body()] {
        return writePictureFile(directory, path, body);
    });
    const QString failure = co_await writing;
    if (!failure.isEmpty())
        throw ImageLoadError(0, QStringLiteral("The picture could not be stored: ") + failure);
    if (generation != generation_) {
        // Cleared while it was written: no record will name it.
        QFile::remove(path);
        throw ImageLoadError(0, QStringLiteral("The image cache was cleared"));
    }
    // Queues the file of the picture being replaced; putRecord() alone would leave it on disk.
    removeRecord(key);
    r.validTill = response.validTill();
    r.touched = now_();
    r.eTag = response.eTag().value_or(QByteArray());
    r.lastModified = response.lastModified().value_or(QByteArray());
    putRecord(key, std::move(r));
    changed();
    enforceLimits();
    auto deleting = deleteRemovedFiles();
    co_await deleting;
    // The wait for the deletions gives clear() another chance to run, and the new file may then be
    // gone.
    if (generation != generation_)
        throw ImageLoadError(0, QStringLiteral("The image cache was cleared"));
    co_return path;
}

QCoro::Task<QString> ImageCache::file(QUrl address, HttpHeaders headers)
{
    const QString key = address.toString(QUrl::FullyEncoded);
    // Headers are not part of the key, so a joining request gets the answer to the first one's
    // headers. A fetch begun before a clear is not joined.
    if (const auto it = pending_.constFind(key); it != pending_.cend() && (*it)->generation == generation_) {
        const std::shared_ptr<Pending> joined = *it;
        co_await awaitCompleter(joined->done);
        if (joined->error)
            std::rethrow_exception(joined->error);
        const QString path = joined->path;
        co_return path;
    }
    const auto pending = std::make_shared<Pending>();
    pending->generation = generation_;
    // Entered before the first wait, so that a second request for the address finds it.
    pending_.insert(key, pending);
    try {
        auto fetched = fetchAndStore(key, std::move(address), std::move(headers));
        pending->path = co_await fetched;
    } catch (...) {
        // Kept rather than thrown at once, so that the waiters are woken with the same error
        // before this request fails.
        pending->error = std::current_exception();
    }
    // After a clear, a newer fetch may have taken this key; its entry must stay.
    if (const auto it = pending_.find(key); it != pending_.end() && *it == pending)
        pending_.erase(it);
    pending->done->complete();
    if (pending->error)
        std::rethrow_exception(pending->error);
    const QString path = pending->path;
    co_return path;
}

QCoro::Task<QString> ImageCache::fetchAndStore(QString key, QUrl address, HttpHeaders headers)
{
    const quint64 generation = generation_;
    std::optional<Record> stored;
    // A record whose file has vanished counts as none: no validators are sent, so the server
    // answers with the whole picture. The copy stays usable if the table changes during the fetch.
    if (const auto it = records_.constFind(key); it != records_.cend() && QFileInfo::exists(pathOf(*it)))
        stored = *it;
    if (stored && stored->validTill > now_()) {
        // A hit counts as use too, which keeps pictures that are often shown away from the trimmed
        // end.
        touch(key, records_[key], now_());
        changed();
        co_return pathOf(*stored);
    }
    if (stored && !stored->eTag.isEmpty())
        headers.append({QByteArray("If-None-Match"), stored->eTag});
    if (stored && !stored->lastModified.isEmpty())
        headers.append({QByteArray("If-Modified-Since"), stored->lastModified});

    std::optional<ImageHttpResponse> response;
    try {
        response = co_await fetch_(address, headers);
    } catch (...) {
        // A stale copy is better than nothing while the server cannot be reached.
        if (!stored || generation != generation_)
            throw;
    }
    if (generation != generation_)
        throw ImageLoadError(0, QStringLiteral("The image cache was cleared"));
    // Empty only when the fetch failed and a copy exists. The record keeps its expired lifetime,
    // so the next request asks the server again.
    if (!response) {
        co_return pathOf(*stored);
    }
    const int status = response->status();
    // Looked up again because storing another picture may have trimmed this record during the
    // fetch; such a 304 ends as an error below.
    if (status == 304 && stored && records_.contains(key)) {
        Record &r = records_[key];
        r.validTill = response->validTill();
        touch(key, r, now_());
        if (const auto tag = response->eTag())
            r.eTag = *tag;
        changed();
        co_return pathOf(r);
    }
    if (status >= 200 && status < 300) {
        auto storing = store(key, std::move(*response), generation);
        const QString path = co_await storing;
        co_return path;
    }
    // Unlike a failed connection, a refusal drops the old copy: a 404 for an expired picture
    // removes its file and throws status 404.
    removeRecord(key);
    auto deleting = deleteRemovedFiles();
    co_await deleting;
    throw ImageLoadError(status, QStringLiteral("The server answered %1").arg(status));
}

ImageCacheClearError::ImageCacheClearError(int failed)
    : failed_(failed), what_(std::to_string(failed) + " cached image file(s) could not be deleted")
{}

int deleteCacheEntries(const QStringList &paths)
{
    int failed = 0;
    for (const QString &path : paths) {
        std::error_code ec;
        const std::filesystem::path p(path.toStdString());
        // For a missing file remove() returns false without setting an error, so it is not
        // counted. A failure does not stop the rest.
        if (!std::filesystem::remove(p, ec) && ec && ec != std::errc::no_such_file_or_directory)
            ++failed;
    }
    return failed;
}

QCoro::Task<void> ImageCache::clear()
{
    // Moved on before anything else, so that fetches and stores under way find themselves outdated
    // when they resume. pending_ is left alone, as each fetch erases its own entry.
    ++generation_;
    records_.clear();
    byUse_.clear();
    removedFiles_.clear(); // the folder's listing below takes them
    saveTimer_.stop();
    {
        // No record store written before this clear lands after it.
        std::lock_guard lock(writes_->mutex);
        // With lastWrite_ at 7 this marks 8 as done, so a queued write 7 cannot bring the store
        // back.
        writes_->done = ++lastWrite_;
        QFile::remove(config_.recordFile);
    }
    // What lies in the folder now: files and links (never followed), not
    // folders.
    QStringList listed;
    std::error_code ec;
    // Listed before the first wait, so a picture stored after the clear cannot be among the paths.
    for (std::filesystem::directory_iterator it(std::filesystem::path(config_.directory.toStdString()), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::filesystem::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
            listed.append(QString::fromStdString(it->path().string()));
    }
    // A missing folder means there is nothing to delete; any other listing error ends the clear
    // before a single picture is deleted.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw ImageCacheClearError(1);
    auto deleting = runOnPool([listed] { return deleteCacheEntries(listed); });
    const int failed = co_await deleting;
    if (failed > 0)
        throw ImageCacheClearError(failed);
}

} // namespace torvel
