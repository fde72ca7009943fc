// The guide download of one source: the conditional request decision, the
// streamed copy to a temporary file with its size limit, the 304 retry and
// the server time of the answer.

#include "guide/epg_sync_service.h"

#include "frame/app_folders.h"
#include "frame/http/http_client.h"
#include "frame/http/http_text.h"
#include "frame/settings/settings_store.h"
#include "guide/xmltv_records.h"

#include <QDir>
#include <QFile>

namespace torvel {

namespace {

// A failure of the temporary file.
class GuideFileWriteError : public std::runtime_error {
public:
    GuideFileWriteError() : std::runtime_error("guide file not written") {}
};

// Rethrows the stored exception to learn its type. Other standard exceptions are judged by their
// text in lower case, so "Handshake failed" counts as a TLS cause; no inner exception means no.
bool isTlsCause(const std::exception_ptr &inner)
{
    if (!inner)
        return false;
    try {
        std::rethrow_exception(inner);
    } catch (const TlsError &) {
        return true;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what()).toLower();
        return text.contains(u"tls") || text.contains(u"handshake") || text.contains(u"certificate");
    } catch (...) {
        return false;
    }
}

EpgSyncError errorOfHttp(const HttpError &e)
{
    switch (e.kind()) {
    case TransportErrorKind::connectionTimeout:
    case TransportErrorKind::sendTimeout:
    case TransportErrorKind::receiveTimeout: return EpgSyncError::timeout;
    case TransportErrorKind::badCertificate: return EpgSyncError::tls;
    case TransportErrorKind::badResponse:
    case TransportErrorKind::cancel:
    case TransportErrorKind::connectionError: return EpgSyncError::network;
    // This kind alone says too little, so the inner exception decides between tls and network.
    case TransportErrorKind::unknown: return isTlsCause(e.inner()) ? EpgSyncError::tls : EpgSyncError::network;
    }
    return EpgSyncError::timeout;
}

// The last of the values that the platform joined with ", " under one
// name: after the last separator outside quotes; for the date headers the
// shortest such tail that reads as an HTTP date (a date has a comma of its own).
QString lastJoinedValue(const QByteArray &name, const QString &joined)
{
    // Each cut is the start of the text after a separator. In "a, b", "c" the comma inside the
    // quotes is skipped, the only cut is at 8, and the result is "c" with its quotes.
    QList<qsizetype> cuts;
    bool quoted = false;
    for (qsizetype i = 0; i + 1 < joined.size(); ++i) {
        if (joined[i] == u'"')
            quoted = !quoted;
        else if (!quoted && joined[i] == u',' && joined[i + 1] == u' ')
            cuts << i + 2;
    }
    const bool isDate = name == "date" || name == "last-modified";
    // Goes from the shortest tail to longer ones. For two joined dates ending in "Sun, 06 Nov 1994
    // 08:49:37 GMT", the tail "06 Nov 1994 08:49:37 GMT" does not read as a date, but the next
    // one, from "Sun", does. A single date has no tail that reads as one and is returned whole.
    for (qsizetype k = cuts.size() - 1; k >= 0; --k) {
        const QString tail = joined.mid(cuts[k]);
        if (!isDate || parseHttpDate(tail))
            return tail;
    }
    return joined;
}

// One value per header name: lower-cased, the last value, names without a value dropped.
std::map<QByteArray, QString> lastHeaderValues(const HttpHeaders &headers)
{
    // A later entry of the same name overwrites an earlier one, but an empty value does not. Keys
    // are lower case, so valueOf() must be asked with lower-case names.
    std::map<QByteArray, QString> out;
    for (const auto &[name, value] : headers)
        if (!value.isEmpty())
            out[name.toLower()] = lastJoinedValue(name.toLower(), QString::fromLatin1(value));
    return out;
}

std::optional<QString> valueOf(const std::map<QByteArray, QString> &headers, const char *name)
{
    const auto it = headers.find(QByteArray(name));
    return it == headers.end() ? std::nullopt : std::optional<QString>(it->second);
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

} // namespace

std::optional<UtcTime> serverTimeFromHeaders(const std::optional<QString> &date, const std::optional<QString> &age)
{
    if (!date)
        return std::nullopt;
    const std::optional<QDateTime> parsed = parseHttpDate(*date);
    if (!parsed)
        return std::nullopt;
    // Age is the time an answer has spent in caches, so it is added to Date: 10:00:00 with an age
    // of 120 gives 10:02:00. Without an age the date stands alone; an age that is not a number, is
    // negative or is above the limit voids the whole result, since the date may then be old.
    qint64 ageSeconds = 0;
    if (age) {
        bool ok = false;
        const QString trimmed = age->trimmed();
        ageSeconds = trimmed.toLongLong(&ok);
        if (!ok || ageSeconds < 0 || ageSeconds > 316'224'000)
            return std::nullopt;
    }
    const auto base = utcFromDateTime(*parsed);
    if (!base)
        return std::nullopt;
    return *base + std::chrono::seconds(ageSeconds);
}

// The callers pass reached as true when they judged an HTTP status or the size of an answer, and
// as false when the temporary file or the fetch itself failed.
void recordSourceFailure(EpgSourceWork &work, EpgSyncError error, bool reached, std::optional<QString> message)
{
    work.error = error;
    work.reached = reached;
    work.message = std::move(message);
}

QString EpgSyncService::createTemporaryFile(const QString &folder, qint64 sourceId)
{
    std::uniform_int_distribution<qint64> draw(0, 2147483647);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("torvel_epg_%1_%2.xml").arg(sourceId).arg(draw(random_)));
        QFile file(path);
        // NewOnly makes the open fail on an existing file, so a name in use is never taken over;
        // another number is drawn instead. The empty file left here reserves the name, and
        // fetchGuide() opens it again to fill it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!file.exists())
            break; // not a taken name: the folder refuses the file
    }
    throw GuideFileWriteError();
}

QCoro::Task<EpgFetchResult> EpgSyncService::fetchGuide(HttpClient &client, QString url, QString filePath,
                                                       std::optional<QString> etag, std::optional<QString> lastModified,
                                                       bool noCache)
{
    EpgFetchResult result;
    try {
        HttpRequest request = HttpRequest::get(QUrl(url, QUrl::TolerantMode));
        // Lets a 304 or an error status come back as an answer to be judged below and by
        // downloadSource(), instead of as a failure.
        request.acceptAnyStatus = true;
        CancelToken cancel;
        request.cancel = cancel;
        if (const auto e = trimToNull(etag))
            request.headers.append({QByteArray("If-None-Match"), e->toUtf8()});
        if (const auto m = trimToNull(lastModified))
            request.headers.append({QByteArray("If-Modified-Since"), m->toUtf8()});
        if (noCache) {
            request.headers.append({QByteArray("Cache-Control"), QByteArray("no-cache")});
            request.headers.append({QByteArray("Pragma"), QByteArray("no-cache")});
        }
        auto streamTask = client.stream(std::move(request));
        std::unique_ptr<HttpBodyStream> body = co_await std::move(streamTask);
        // Clock and skew are read as soon as the headers are there, before the body: a long
        // download would otherwise move the local time away from the moment the Date header
        // belongs to.
        result.skewMs = settings_.read(settings::clockSkewMs);
        result.localNow = now();
        result.status = body->status();
        const auto headers = lastHeaderValues(body->headers());
        result.etag = valueOf(headers, "etag");
        result.lastModified = valueOf(headers, "last-modified");
        result.date = valueOf(headers, "date");
        result.age = valueOf(headers, "age");
        // These answers bring no guide, so the body is given up and the file stays untouched.
        // error remains unset, because the status is the caller's to judge.
        if (result.status == 304 || !isSuccess(result.status)) {
            body->cancel();
            co_return result;
        }
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw GuideFileWriteError();
        qint64 total = 0;
        while (true) {
            auto nextTask = body->next();
            const std::optional<QByteArray> chunk = co_await std::move(nextTask);
            if (!chunk)
                break;
            total += chunk->size();
            // Checked before the write, so the file never grows past the limit. With a limit of
            // 100 and chunks of 60, the second brings the total to 120 and is not written; a total
            // of exactly 100 passes.
            if (total > env_.limits.downloadBytes) {
                result.tooLarge = true;
                cancel.cancel(QStringLiteral("guide too large"));
                body->cancel();
                break;
            }
            if (file.write(*chunk) != chunk->size())
                throw GuideFileWriteError();
        }
        // write() may only buffer, so a full disk can first show here. After a break for size the
        // file holds just the start of the guide, which is why the caller checks tooLarge before
        // it imports.
        if (!file.flush())
            throw GuideFileWriteError();
        file.close();
        co_return result;
    } catch (const HttpError &e) {
        // Starts from an empty result, so that no status, header or time gathered before the
        // failure reaches the caller along with the error.
        result = EpgFetchResult{};
        result.error = errorOfHttp(e);
    } catch (const GuideFileWriteError &) {
        // Kept apart from the catch-all below, which would report a disk failure as a network one.
        result = EpgFetchResult{};
        result.error = EpgSyncError::storage;
    } catch (...) {
        result = EpgFetchResult{};
        result.error = EpgSyncError::network;
    }
    co_return result;
}

QCoro::Task<void> EpgSyncService::downloadSource(HttpClient &client, EpgSourceWork &work, QSet<QString> mappedIds,
                                                 ServerTimeSink serverTime, QSet<QString> usedIds, qint64 staleAfterMs,
                                                 QString folder)
{
    const std::optional<EpgSourceState> &state = work.state;
    // A 304 brings no guide, so validators are sent only when the stored one can stand: it has a
    // generation and channels, was fetched no earlier than staleAfterMs, and mappedIds holds every
    // id in usedIds. staleAfterMs is a point in time in milliseconds since the epoch, not a
    // duration.
    work.conditional = state && state->curGen >= 1 && !work.storedChannels.isEmpty() && state->fetchedAt &&
                       floorMillisSinceEpoch(*state->fetchedAt) >= staleAfterMs && mappedIds.contains(usedIds);
    QString path;
    bool keep = false;
    std::exception_ptr failure;
    try {
        path = createTemporaryFile(folder, work.sourceId);
    } catch (const GuideFileWriteError &) {
        recordSourceFailure(work, EpgSyncError::storage, false);
        co_return;
    }
    try {
        // Reports a clock sample only from a success or a 304 with a usable Date. The retry is
        // noted as well, with its own local time.
        const auto noteServerTime = [&serverTime](const EpgFetchResult &r) {
            if (r.error || !(isSuccess(r.status) || r.status == 304) || !r.localNow || !r.skewMs || !serverTime)
                return;
            if (const auto server = serverTimeFromHeaders(r.date, r.age))
                serverTime(*server, *r.localNow, *r.skewMs);
        };
        auto firstTask = fetchGuide(client, work.spec.fetchUrl, path, work.conditional ? state->etag : std::nullopt,
                                    work.conditional ? state->lastModified : std::nullopt, false);
        EpgFetchResult answer = co_await std::move(firstTask);
        noteServerTime(answer);
        // True once the outcome is recorded. Otherwise the checks further down judge answer, which
        // is by then either the first answer or the retry's.
        bool settled = false;
        if (answer.error) {
            recordSourceFailure(work, *answer.error, false);
            settled = true;
        } else if (answer.status == 304 && work.conditional) {
            // The stored guide is still current: only the fetch time and validators are passed on
            // for storing, and no import is set up.
            work.reached = true;
            EpgDao dao(db_);
            auto markTask = dao.markSourceFetched(work.sourceId, answer.etag, now(), answer.lastModified);
            co_await std::move(markTask);
            settled = true;
        } else if (answer.status == 304) {
            // A 304 came although the stored guide may not stand in for the body. The request is
            // repeated once, without validators and with no-cache headers, into the same file.
            auto retryTask = fetchGuide(client, work.spec.fetchUrl, path, std::nullopt, std::nullopt, true);
            answer = co_await std::move(retryTask);
            noteServerTime(answer);
            if (answer.error) {
                recordSourceFailure(work, *answer.error, false);
                settled = true;
            } else if (answer.status == 304) {
                recordSourceFailure(work, EpgSyncError::notModifiedWhileStale, true,
                                    QStringLiteral("304 without validators, retried with no-cache"));
                settled = true;
            }
        }
        if (!settled) {
            if (!isSuccess(answer.status)) {
                recordSourceFailure(work, EpgSyncError::httpStatus, true,
                                    QStringLiteral("HTTP ") + QString::number(answer.status));
            } else if (answer.tooLarge) {
                recordSourceFailure(work, EpgSyncError::tooLarge, true);
            } else {
                // From here the file belongs to the import, so keep stops the removal below.
                work.importSource = EpgImportSource{work.sourceId, true, path, answer.etag, answer.lastModified, true};
                keep = true;
            }
        }
    } catch (...) {
        // Held back so that the temporary file is removed before the exception goes on to the
        // caller.
        failure = std::current_exception();
    }
    if (!keep)
        removeFileQuietly(path);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace torvel
