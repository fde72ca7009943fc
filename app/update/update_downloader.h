#pragma once
// The download of a release's file into a private attempt folder: resumes
// an interrupted download, follows redirects by hand over https only,
// refuses a body longer than the signed size, and accepts the file only when
// its size and SHA-256 match. The download in progress is remembered as a
// `PartialDownload` record so that the next run can resume or discard it.

#include "frame/async/cancel_token.h"
#include "frame/http/http_client.h"
#include "update/signed_documents.h"
#include "update/update_server_client.h"

#include <QSet>
#include <QSslConfiguration>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

struct PartialDownload {
    qint64 build = 0;
    QString sha256;
    QString path; // the part file, or the finished file once verified
    bool verified = false;
    friend bool operator==(const PartialDownload &, const PartialDownload &) = default;

    QString toJsonText() const;
    // None for text that is not such a record.
    static std::optional<PartialDownload> fromJsonText(const QString &text);
};
size_t qHash(const PartialDownload &record, size_t seed = 0) noexcept;

enum class DownloadError { cancelled, damaged, network };

struct DownloadResult {
    std::optional<QString> file; // done: the finished file
    DownloadError error = DownloadError::network;
    bool done() const { return file.has_value(); }
};

// "torvel-player-<version>-<abi, else arch, else file>.<exe or apk>".
QString updateFileName(const QString &version, const UpdateFile &file, const QString &platform);

// This system's updates folder: "updates" in the user's cache folder.
QString defaultUpdatesFolder();

// The SHA-256 of a file as 64 lower-case hexadecimal digits, read in blocks
// of 64 KiB; empty when it cannot be read.
QString sha256OfFile(const QString &path);

struct UpdateDownloaderSettings {
    // Gives the updates folder; the downloader creates it (0700) when missing.
    std::function<QString()> updatesFolder = defaultUpdatesFolder;
    UpdateLog log;
    // Cryptographically secure bytes.
    std::function<QByteArray(int count)> random;
    // The digest of a file, off the calling thread.
    std::function<QCoro::Task<QString>(QString path)> fileSha256;
    QSslConfiguration trust;
    HttpTimeouts timeouts{std::chrono::seconds(10), std::chrono::seconds(15), std::chrono::seconds(30),
                          std::chrono::seconds(15)};
    std::shared_ptr<ServerClock> serverClock;
};

class UpdateDownloader {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using RecordSink = std::function<void(std::optional<PartialDownload>)>;

    explicit UpdateDownloader(UpdateDownloaderSettings settings);
    ~UpdateDownloader();

    QCoro::Task<DownloadResult> download(qint64 build, CancelToken cancel, UpdateFile file, QString fileName,
                                         Progress progress, RecordSink record, std::optional<PartialDownload> stored);
    QCoro::Task<bool> verifyFile(QString path, UpdateFile file);
    bool isOwnAttemptPath(const QString &path) const;
    // Deletes every attempt folder but the kept ones; other names stay.
    void cleanup(const QSet<QString> &keep);

private:
    struct Transfer;
    QString updatesFolder() const;
    QString newAttemptFolder();
    QCoro::Task<std::optional<DownloadError>> transfer(QString partPath, const UpdateFile &file, CancelToken cancel,
                                                       const Progress &progress);
    QCoro::Task<std::unique_ptr<HttpBodyStream>> request(QUrl url, std::optional<qint64> from, CancelToken cancel);
    void log(const QString &line) const;

    UpdateDownloaderSettings settings_;
    std::unique_ptr<HttpClient> http_;
};

} // namespace torvel
