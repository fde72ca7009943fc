/*
 * Fetches a release file into a folder with a random name and gives it its final name once size
 * and digest have matched. download() chooses between a stored part and a new attempt folder,
 * transfer() fills the part file from the stream that request() opens after following redirects,
 * and verifyFile() decides whether the result counts. The record callback hears of each change, so
 * the caller's stored record can follow the files on disk. Failures of the file helpers travel as
 * UpdateFileError up to download(), those of the transfer as DownloadError values.
 */
#include "update/update_downloader.h"

#include "frame/async/pool_run.h"
#include "frame/file_replace.h"
#include "frame/http/http_errors.h"
#include "frame/http/http_text.h"
#include "frame/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <stdexcept>

namespace torvel {

namespace {

// A failure of the file system during a download.
class UpdateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fits the names newAttemptFolder() makes, since 8 random bytes in hexadecimal give 16 digits. The
// deleting code relies on it to leave other folders alone.
bool isAttemptName(const QString &name) { return isLowerHexText(name, 16); }

// A missing folder counts as removed, so calling this twice is harmless. The empty path is ruled
// out first because QDir takes it for the current directory.
void removeFolder(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo::exists(folder) && !QDir(folder).removeRecursively())
        throw UpdateFileError("cannot delete " + folder.toStdString());
}

// A missing file has length 0, so transfer() treats a fresh attempt like an empty part.
qint64 fileLength(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

void deleteFile(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw UpdateFileError("cannot delete " + path.toStdString());
}

QByteArray secureRandom(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

} // namespace

QString PartialDownload::toJsonText() const
{
    const Json json = {
        {"build", build}, {"sha256", sha256.toStdString()}, {"path", path.toStdString()}, {"verified", verified}};
    return QString::fromStdString(json.dump());
}

// Parsing runs with exceptions off, so malformed text becomes a discarded value and ends as none
// instead of throwing.
std::optional<PartialDownload> PartialDownload::fromJsonText(const QString &text)
{
    const std::string bytes = text.toStdString();
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const Json *build = jsonMember(json, "build");
    const Json *sha256 = jsonMember(json, "sha256");
    const Json *path = jsonMember(json, "path");
    const Json *verified = jsonMember(json, "verified");
    if (!build || !build->is_number_integer() || !sha256 || !sha256->is_string() || !path || !path->is_string() ||
        path->get<std::string>().empty())
        return std::nullopt;
    // A missing or non-boolean "verified" reads as false, so just an explicit true lets download()
    // try the file without a transfer.
    return PartialDownload{build->get<qint64>(), QString::fromStdString(sha256->get<std::string>()),
                           QString::fromStdString(path->get<std::string>()),
                           verified && verified->is_boolean() && verified->get<bool>()};
}

size_t qHash(const PartialDownload &r, size_t seed) noexcept
{
    return qHashMulti(seed, r.build, r.sha256, r.path, r.verified);
}

QString updateFileName(const QString &version, const UpdateFile &file, const QString &platform)
{
    // The abi wins over the arch. Version 1.4.0 with abi arm64-v8a on android gives
    // torvel-player-1.4.0-arm64-v8a.apk. The three texts go in with a single arg() call, so a
    // percent sign in one of them is not taken for a placeholder.
    const QString variant = file.abi ? *file.abi : file.arch ? *file.arch : QStringLiteral("file");
    const QString extension = platform == QLatin1String("android") ? QStringLiteral("apk") : QStringLiteral("exe");
    return QStringLiteral("torvel-player-%1-%2.%3").arg(version, variant, extension);
}

QString defaultUpdatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
}

QString sha256OfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(65536, '\0');
    for (;;) {
        const qint64 n = f.read(block.data(), block.size());
        // A read error yields no digest at all, since the digest of the part read so far would
        // look like a valid one.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        // Just the n bytes read are hashed, because the last block is usually short: a file of
        // 70000 bytes gives 65536 and then 4464.
        hash.addData(QByteArrayView(block.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

UpdateDownloader::UpdateDownloader(UpdateDownloaderSettings settings) : settings_(std::move(settings))
{
    if (!settings_.random)
        settings_.random = secureRandom;
    if (!settings_.fileSha256)
        settings_.fileSha256 = [](QString path) -> QCoro::Task<QString> {
            // Hashing a large file takes long enough to stall the calling thread, so it runs on
            // the pool. The path is captured by value because the work runs on another thread.
            auto digest = runOnPool([path] { return sha256OfFile(path); });
            co_return co_await digest;
        };
    HttpClientOptions options;
    options.userAgent = QStringLiteral("TorvelPlayer/0.0.0+1");
    options.timeouts = settings_.timeouts;
    // The client must hand redirects back instead of following them, so that request() can check
    // the address of every hop.
    options.maxRedirects = 0;
    options.tlsConfiguration = settings_.trust;
    options.serverClock = settings_.serverClock;
    http_ = createHttpClient(std::move(options));
}

UpdateDownloader::~UpdateDownloader() = default;

void UpdateDownloader::log(const QString &line) const
{
    if (settings_.log)
        settings_.log(line);
}

QString UpdateDownloader::updatesFolder() const
{
    const QString folder = QDir::cleanPath(QFileInfo(settings_.updatesFolder()).absoluteFilePath());
    // Creates the folder if needed. The error is translated because download() turns
    // UpdateFileError, not FileReplaceError, into a result.
    try {
        makeFoldersSynced(folder);
    } catch (const FileReplaceError &) {
        throw UpdateFileError("cannot create the updates folder");
    }
    return folder;
}

// True for a path exactly two levels below the updates folder, such as
// updates/0123456789abcdef/setup.exe.part. A stored path comes from a saved record, so download()
// asks this before it resumes the file or deletes the folder around it. Nothing is created here,
// unlike in updatesFolder().
bool UpdateDownloader::isOwnAttemptPath(const QString &path) const
{
    const QFileInfo parent(QFileInfo(path).absolutePath());
    const QString updates = QDir::cleanPath(QFileInfo(settings_.updatesFolder()).absoluteFilePath());
    return isAttemptName(parent.fileName()) && QDir::cleanPath(parent.absolutePath()) == updates;
}

QString UpdateDownloader::newAttemptFolder()
{
    const QString updates = updatesFolder();
    // A further try happens just when the name is already taken, so an attempt does not share a
    // folder with an older one. A folder that cannot be created ends the search at once.
    for (int i = 0; i < 8; ++i) {
        const QString name = QString::fromLatin1(settings_.random(8).toHex());
        const QString folder = updates + QLatin1Char('/') + name;
        if (QFileInfo::exists(folder))
            continue;
        try {
            makeFoldersSynced(folder);
        } catch (const FileReplaceError &) {
            throw UpdateFileError("cannot create an attempt folder");
        }
        return folder;
    }
    throw UpdateFileError("no free attempt folder");
}

QCoro::Task<bool> UpdateDownloader::verifyFile(QString path, UpdateFile file)
{
    const QFileInfo info(path);
    // The size is compared first because it costs nothing, and a file of the wrong length is then
    // not hashed.
    if (!info.exists() || !info.isFile() || info.size() != file.size)
        co_return false;
    auto digesting = settings_.fileSha256(path);
    const QString digest = co_await digesting;
    // An empty digest means the file could not be read and must not match, whatever the expected
    // text is. The comparison is case-sensitive, so file.sha256 has to be in lower case like the
    // output of sha256OfFile().
    co_return !digest.isEmpty() && digest == file.sha256;
}

QCoro::Task<DownloadResult> UpdateDownloader::download(qint64 build, CancelToken cancel, UpdateFile file,
                                                       QString fileName, Progress progress, RecordSink record,
                                                       std::optional<PartialDownload> stored)
{
    const auto report = [&record](std::optional<PartialDownload> r) {
        if (record)
            record(std::move(r));
    };
    bool fileError = false;
    QString errorType;
    DownloadResult result;
    try {
        // A stored file is used again just for the same build and the same digest. Bytes of
        // another release would be continued with the wrong rest and fail the final check.
        const bool reusable = stored && stored->build == build && stored->sha256 == file.sha256 &&
                              QFileInfo::exists(stored->path) && isOwnAttemptPath(stored->path);
        QString partPath;
        if (reusable && stored->verified) {
            // The file may have changed on disk since it was verified, so it is hashed again. On a
            // mismatch partPath stays empty and a new attempt starts below.
            auto verifying = verifyFile(stored->path, file);
            if (co_await verifying)
                co_return DownloadResult{stored->path};
            // The folder goes before the record here and below. If the removal throws, the record
            // still names the folder and a later run can try again.
            removeFolder(QFileInfo(stored->path).absolutePath());
            report(std::nullopt);
        } else if (reusable) {
            partPath = stored->path;
        } else if (stored && isOwnAttemptPath(stored->path)) {
            // The record belongs to another release or its file is gone. A path outside the
            // attempt folders is not deleted; its record is just replaced by the next report.
            removeFolder(QFileInfo(stored->path).absolutePath());
            report(std::nullopt);
        }
        if (partPath.isEmpty()) {
            partPath = newAttemptFolder() + QLatin1Char('/') + fileName + QStringLiteral(".part");
            // Reported before the first byte arrives, so that a run cut off during the transfer
            // leaves a record to resume from.
            report(PartialDownload{build, file.sha256, partPath, false});
        }
        const QString folder = QFileInfo(partPath).absolutePath();
        auto transferring = transfer(partPath, file, cancel, progress);
        const std::optional<DownloadError> failure = co_await transferring;
        if (failure) {
            // Damaged content is useless for resuming and is thrown away. After a cancellation or
            // a network failure the part and its record stay for the next call.
            if (*failure == DownloadError::damaged) {
                removeFolder(folder);
                report(std::nullopt);
            }
            result.error = *failure;
            co_return result;
        }
        // transfer() counts bytes without looking at their content, so a wrong file of the right
        // length is caught here.
        auto verifying = verifyFile(partPath, file);
        if (!co_await verifying) {
            removeFolder(folder);
            report(std::nullopt);
            result.error = DownloadError::damaged;
            co_return result;
        }
        const QString finished = folder + QLatin1Char('/') + fileName;
        // QFile::rename() does not overwrite, so an older file under the final name has to go
        // first.
        deleteFile(finished);
        if (!QFile::rename(partPath, finished))
            throw UpdateFileError("cannot rename the part file");
        // If the process ends between the rename and this report, the record names a part file
        // that no longer exists. The next call then removes the folder and starts afresh.
        report(PartialDownload{build, file.sha256, finished, true});
        co_return DownloadResult{finished};
    } catch (const UpdateFileError &) {
        fileError = true;
        errorType = QStringLiteral("UpdateFileError");
    }
    if (fileError)
        log(QStringLiteral("update download: file error ") + errorType);
    // DownloadError has no value for file system trouble, so the caller sees a network failure and
    // the log line tells the difference.
    result.error = DownloadError::network;
    co_return result;
}

QCoro::Task<std::unique_ptr<HttpBodyStream>> UpdateDownloader::request(QUrl url, std::optional<qint64> from,
                                                                       CancelToken cancel)
{
    // Six requests at most: the first address and up to five redirects. The address is checked
    // before each one, so a redirect cannot lead away from https.
    for (int hop = 0; hop < 6; ++hop) {
        if (!isSecureDownloadUrl(url)) {
            log(QStringLiteral("update download: refused a non-https hop"));
            co_return std::unique_ptr<HttpBodyStream>();
        }
        HttpRequest request = HttpRequest::get(url);
        request.acceptAnyStatus = true;
        request.cancel = cancel;
        // The header is repeated on every hop, since the server at the end is the one that has to
        // honour it. A part of 1000 bytes asks for "bytes=1000-".
        if (from)
            request.headers.append({"Range", "bytes=" + QByteArray::number(*from) + "-"});
        auto opening = http_->stream(std::move(request));
        std::unique_ptr<HttpBodyStream> stream = co_await opening;
        const int status = stream->status();
        // 304 carries no new address, so it goes back to the caller, who treats it as a failed
        // status.
        if (status < 300 || status >= 400 || status == 304)
            co_return stream;
        int locations = 0;
        QByteArray location;
        for (const auto &[name, value] : stream->headers()) {
            if (name.compare("location", Qt::CaseInsensitive) == 0) {
                ++locations;
                location = value;
            }
        }
        const QUrl next(QString::fromUtf8(location), QUrl::StrictMode);
        // With several Location headers the target would be ambiguous, so anything but a single
        // usable one ends the request without a stream.
        if (locations != 1 || location.isEmpty() || !next.isValid())
            co_return std::unique_ptr<HttpBodyStream>();
        // A relative Location counts from the address that sent it, not from the first one.
        url = stream->url().resolved(next);
    }
    log(QStringLiteral("update download: too many redirects"));
    co_return std::unique_ptr<HttpBodyStream>();
}

// Returns none once the part file has the full length. `file` and `progress` are references and
// must outlive the coroutine; download() keeps both in its own frame while it waits.
QCoro::Task<std::optional<DownloadError>> UpdateDownloader::transfer(QString partPath, const UpdateFile &file,
                                                                     CancelToken cancel, const Progress &progress)
{
    // Captures the first byte position: "bytes 1000-4999/5000" gives 1000.
    static const QRegularExpression contentRange(QStringLiteral("^bytes[ \\t]+([0-9]+)-"));
    bool resume = true;
    // The second round runs just after the server gave an unusable answer to the first, and it
    // asks for the whole file.
    for (int attempt = 0;; ++attempt) {
        if (attempt >= 2)
            co_return DownloadError::network;
        qint64 have = fileLength(partPath);
        // A part longer than the expected file cannot be its beginning, so it is dropped.
        if (have > file.size) {
            deleteFile(partPath);
            have = 0;
        }
        // Nothing is left to fetch, for example when the last run ended before verification. The
        // caller's check decides about the content.
        if (have == file.size)
            co_return std::nullopt;
        if (!resume && have > 0) {
            deleteFile(partPath);
            have = 0;
        }
        std::unique_ptr<HttpBodyStream> stream;
        std::optional<DownloadError> failure;
        try {
            const std::optional<qint64> from = have > 0 ? std::optional<qint64>(have) : std::nullopt;
            auto requesting = request(file.url, from, cancel);
            stream = co_await requesting;
        } catch (const HttpError &e) {
            if (e.kind() == TransportErrorKind::cancel) {
                failure = DownloadError::cancelled;
            } else {
                log(QStringLiteral("update download failed: ") + transportErrorKindName(e.kind()));
                failure = DownloadError::network;
            }
        } catch (const std::exception &e) {
            log(QStringLiteral("update download failed: ") + QString::fromLatin1(typeid(e).name()));
            failure = DownloadError::network;
        }
        if (failure)
            co_return failure;
        if (!stream)
            co_return DownloadError::network;
        const int status = stream->status();
        qint64 start = -1;
        // The range must begin exactly where the part ends, otherwise appending would leave a gap
        // or repeat bytes.
        if (status == 206 && have > 0) {
            const auto match = contentRange.match(QString::fromLatin1(stream->header("content-range").value_or("")));
            if (match.hasMatch() && match.captured(1).toLongLong() == have)
                start = have;
        } else if (status == 200) {
            // The server sent the whole file, even if a range was asked for, so writing starts
            // again at 0.
            start = 0;
        }
        if (start < 0) {
            // The server answered the range with something that cannot be appended, or rejected it
            // with 416. The next round deletes the part and sends no Range header.
            if ((status >= 200 && status <= 299) || status == 416) {
                resume = false;
                continue;
            }
            log(QStringLiteral("update download -> ") + QString::number(status));
            co_return DownloadError::network;
        }
        // The date is filed under the host that answered, which after redirects may differ from
        // the host in file.url.
        if (stream->url().scheme() == QLatin1String("https") && settings_.serverClock) {
            if (const auto date = stream->header("date")) {
                if (const auto when = parseHttpDate(QString::fromLatin1(*date)))
                    settings_.serverClock->recordDate(stream->url().host(), *when);
            }
        }

        // The body, chunk by chunk, never past the signed size.
        makePrivateFolder(QFileInfo(partPath).absolutePath());
        QFile out(partPath);
        // Appending keeps the bytes already there; truncating clears what an ignored range request
        // would otherwise leave behind.
        if (!out.open(start > 0 ? (QIODevice::WriteOnly | QIODevice::Append)
                                : (QIODevice::WriteOnly | QIODevice::Truncate)))
            co_return DownloadError::network;
        qint64 received = start;
        // The first report carries the starting point, so a resumed download begins at, say, 1000
        // of 5000 instead of 0.
        if (progress)
            progress(received, file.size);
        try {
            for (;;) {
                if (cancel.isCancelled())
                    co_return DownloadError::cancelled;
                auto reading = stream->next();
                const std::optional<QByteArray> chunk = co_await reading;
                if (!chunk)
                    break;
                // Checked again after the wait, so a chunk that arrives after the cancellation is
                // not written.
                if (cancel.isCancelled())
                    co_return DownloadError::cancelled;
                received += chunk->size();
                // Tested before the write, so the part file does not grow beyond the expected size
                // however much the server sends.
                if (received > file.size)
                    co_return DownloadError::damaged;
                if (out.write(*chunk) != chunk->size())
                    co_return DownloadError::network;
                if (progress)
                    progress(received, file.size);
            }
        } catch (const HttpError &e) {
            failure = e.kind() == TransportErrorKind::cancel ? DownloadError::cancelled : DownloadError::network;
        } catch (...) {
            failure = cancel.isCancelled() ? DownloadError::cancelled : DownloadError::network;
        }
        if (failure)
            co_return failure;
        // Writes are buffered, so a full disk may show up just here, and verifyFile() reads the
        // file by its path afterwards.
        if (!out.flush())
            co_return DownloadError::network;
        // A body that ends early is a network failure, which keeps the part: 3000 of 5000 bytes
        // continue at 3000 next time.
        co_return received == file.size ? std::nullopt : std::optional<DownloadError>(DownloadError::network);
    }
}

// `keep` holds the paths of attempt folders, not of the files in them. Both sides are made
// absolute and cleaned so that they compare as plain text.
void UpdateDownloader::cleanup(const QSet<QString> &keep)
{
    try {
        const QString updates = QDir::cleanPath(QFileInfo(settings_.updatesFolder()).absoluteFilePath());
        if (!QFileInfo(updates).isDir())
            return;
        QSet<QString> kept;
        for (const QString &path : keep)
            kept.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        const QFileInfoList entries =
            QDir(updates).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            // A link is skipped even if its name fits, since its target may lie outside the
            // updates folder.
            if (entry.isSymLink() || !entry.isDir() || !isAttemptName(entry.fileName()))
                continue;
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            if (!kept.contains(path))
                QDir(path).removeRecursively(); // a folder that stays is tried again next time
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("update cleanup failed: ") + QString::fromLatin1(typeid(e).name()));
    }
}

} // namespace torvel
