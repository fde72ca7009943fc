/*
 * Streams a playlist through the M3U parser into three section writers, one each for live, movies
 * and series. importM3uPlaylist builds an HTTP client for a link and runs an M3uAttempt, which
 * opens the writers, pulls entries one at a time and commits the sections only in finish(). The
 * bytes come through nested generators: the opener's source, then countedBytes for progress and
 * cancellation, then the parser. An EncodingRestart out of an attempt discards what is pending and
 * allows one more attempt with cp1256 forced.
 */
#include "sync/m3u_import.h"

#include "frame/async/ready_step.h"
#include "frame/http/http_client.h"
#include "frame/http/xtream_error.h"
#include "sources/m3u_catchup.h"
#include "sources/m3u_parser.h"
#include "sources/m3u_store.h"
#include "sync/catalog_rows.h"
#include "sync/section_writer.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>

namespace torvel {

namespace {

constexpr qsizetype kEpisodeBatch = 2000;
// Database writes and commits still follow the last byte, so the download alone stops short of
// 1.0.
constexpr double kDownloadProgressCap = 0.95;

// A failure of the download as the provider error it stands for; once the
// run is cancelled, the cancellation.
[[noreturn]] void raiseTransferFailure(const CatalogSyncRun &run, std::exception_ptr failure)
{
    // This check comes first because a cancelled transfer can surface as an ordinary transfer
    // error, which would then be reported as a provider failure.
    run.throwIfCancelled();
    toXtreamError(std::move(failure), run.request().playlist.allowBadCert)->raise();
    std::terminate(); // not reached: raise() always throws
}

// The body of a reply; one cut short fails as the client reports it.
QCoro::AsyncGenerator<QByteArray> replyBytes(CatalogSyncRun &run, std::unique_ptr<HttpBodyStream> body)
{
    while (true) {
        std::optional<QByteArray> chunk;
        std::exception_ptr failure;
        try {
            chunk = co_await body->next();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            raiseTransferFailure(run, failure);
        // Only a missing chunk ends the body. An empty one is skipped and reading goes on.
        if (!chunk)
            break;
        if (!chunk->isEmpty())
            co_yield std::move(*chunk);
    }
    // A body that ends during a cancellation must not pass for a complete playlist.
    run.throwIfCancelled();
}

// The file's bytes; a file that cannot be opened or read is missing.
QCoro::AsyncGenerator<QByteArray> storedFileBytes(QString path)
{
    QCoro::AsyncGenerator<QByteArray> source = fileByteStream(std::move(path));
    // The iterator is optional because begin() already reads and can throw, so it has to be
    // created inside the try below.
    std::optional<QCoro::AsyncGenerator<QByteArray>::iterator> it;
    while (true) {
        bool failed = false;
        try {
            if (!it)
                it.emplace(co_await readyStep(source.begin()));
            else
                co_await readyStep(++*it);
        } catch (const std::exception &) {
            failed = true;
        }
        if (failed)
            throw CatalogSyncException(CatalogSyncError::fileMissing);
        if (*it == source.end())
            co_return;
        co_yield std::move(**it);
    }
}

// Passes the bytes on, checking for cancellation before each chunk and
// reporting the share of a known length received so far.
QCoro::AsyncGenerator<QByteArray> countedBytes(CatalogSyncRun &run, M3uPlaylistBytes source)
{
    QCoro::AsyncGenerator<QByteArray> bytes = std::move(source.bytes);
    const std::optional<qint64> length = source.length;
    qint64 received = 0;
    auto it = co_await readyStep(bytes.begin());
    while (it != bytes.end()) {
        run.throwIfCancelled();
        received += (*it).size();
        // An unknown or zero length reports nothing, which also avoids a division by zero. With a
        // length of 1000, 500 bytes report 0.5, while 1000 give 1.0 and are held at 0.95.
        if (length && *length > 0)
            run.reportProgress(std::clamp(double(received) / double(*length), 0.0, kDownloadProgressCap));
        co_yield std::move(*it);
        co_await readyStep(++it);
    }
}

TextMap plainTextMap(const M3uTextMap &map)
{
    TextMap out;
    for (const auto &[name, value] : map)
        out.insert(name, value);
    return out;
}

std::optional<qint64> widened(const std::optional<int> &n)
{
    if (!n)
        return std::nullopt;
    return qint64(*n);
}

// Only cp1256 and latin1 are forced on the parser; any other setting gives nullopt and so forces
// nothing.
std::optional<TextEncoding> forcedEncodingOf(TextEncoding encoding)
{
    if (encoding == TextEncoding::cp1256 || encoding == TextEncoding::latin1)
        return encoding;
    return std::nullopt;
}

// One reading of the playlist into three new generations.
class M3uAttempt {
public:
    // Keeps references to the run and the opener, so both must outlive the attempt.
    // importM3uPlaylist holds them for longer than either attempt.
    M3uAttempt(CatalogSyncRun &run, HttpClient *client, const M3uSourceOpener &open,
               std::optional<TextEncoding> forcedEncoding, qint64 watermark)
        : run_(run), client_(client), open_(open), forcedEncoding_(forcedEncoding), watermark_(watermark)
    {}

    QCoro::Task<void> run();

private:
    // Usable only after run() has opened the writers; before that the pointers are null. The
    // section's number is the array index.
    SectionWriter &writer(Section section) { return *writers_[size_t(section)]; }
    QCoro::Task<void> take(const M3uParser &parser, const M3uEntry &entry);
    QCoro::Task<void> addChannel(const M3uParser &parser, const M3uEntry &entry, const QStringList &groups);
    QCoro::Task<void> addMovie(const M3uEntry &entry, const QString &group);
    QCoro::Task<void> addEpisode(const M3uEntry &entry, const QString &group);
    QCoro::Task<void> finish(const M3uParser &parser);

    CatalogSyncRun &run_;
    HttpClient *client_;
    const M3uSourceOpener &open_;
    std::optional<TextEncoding> forcedEncoding_;
    // The highest episode id read before this attempt writes; deleteStaleEpisodes gets it at the
    // end to tell earlier rows from new ones.
    qint64 watermark_;
    std::array<std::unique_ptr<SectionWriter>, 3> writers_;
    // Keys of the series already added, so a series with many episodes is added once, with the
    // logo and group of its first episode.
    QSet<QString> seriesWritten_;
    QHash<QString, int> episodesSeen_;
    std::vector<EpisodesCompanion> episodeRows_;
    qint64 invalid_ = 0;
};

// Opens the three generations before the source, so a source that fails to open leaves them
// pending. Entries are then taken strictly one after another: the next is not pulled until take()
// has finished, which lets slow database writes hold back the reading.
QCoro::Task<void> M3uAttempt::run()
{
    for (const Section section : kAllSections)
        writers_[size_t(section)] = co_await openSectionWriter(run_, section, {});

    M3uPlaylistBytes source = co_await open_(run_, client_);
    // Without a length no share can be worked out, so the progress is set to unknown; otherwise
    // the present value is reported again.
    if (!source.length)
        run_.reportProgress(std::nullopt);
    else
        run_.reportProgress(run_.progress());

    const Playlist &playlist = run_.request().playlist;
    M3uParseOptions options;
    if (playlist.kind == PlaylistKind::m3uUrl)
        options.baseUrl = playlist.m3uUrl;
    options.isLocalFile = playlist.kind == PlaylistKind::m3uFile;
    options.userAgent = playlist.userAgent;
    options.forcedEncoding = forcedEncoding_;
    M3uParser parser(countedBytes(run_, std::move(source)), options);
    {
        // The inner scope destroys the entry generator before finish() reads the parser's summary.
        QCoro::AsyncGenerator<M3uEntry> entries = streamUntilCancelled(run_.cancelToken(), parser.entries().release());
        auto it = co_await readyStep(entries.begin());
        while (it != entries.end()) {
            run_.throwIfCancelled();
            co_await take(parser, *it);
            co_await readyStep(++it);
        }
    }
    co_await finish(parser);
}

QCoro::Task<void> M3uAttempt::take(const M3uParser &parser, const M3uEntry &entry)
{
    // Invalid entries do not fail the import. They are counted for the log line in finish().
    if (entry.invalid) {
        ++invalid_;
        co_return;
    }
    // A repeated movie or episode is dropped here, before it can raise its series' ordinal. A
    // repeated live entry still goes on to addChannel.
    if (entry.repeat && entry.kind != MediaKind::live)
        co_return;
    // The list is never empty after this line, so groups.first() below is valid. A channel keeps
    // all its groups, a movie or an episode only the first.
    const QStringList groups = entry.groups.isEmpty() ? QStringList{kUncategorizedExtId} : entry.groups;
    switch (entry.kind) {
    case MediaKind::live: co_await addChannel(parser, entry, groups); break;
    case MediaKind::movie: co_await addMovie(entry, groups.first()); break;
    case MediaKind::episode: co_await addEpisode(entry, groups.first()); break;
    }
}

QCoro::Task<void> M3uAttempt::addChannel(const M3uParser &parser, const M3uEntry &entry, const QStringList &groups)
{
    SectionWriter &live = writer(Section::live);
    // Categories are queued before the item, because add() may start a batch at once and that
    // batch uses the category ids known by then.
    for (const QString &group : groups)
        live.ensureCategory(group);
    // Stands in for a playlist without a header. It is static so that the reference taken below
    // stays valid.
    static const M3uTextMap noAttributes;
    const M3uTextMap &headerAttributes = parser.header() ? parser.header()->attributes : noAttributes;
    const M3uCatchupConfig catchup = parseM3uCatchup(entry.attributes, headerAttributes, entry.url);
    Channel channel({.playlistId = run_.playlistId(),
                     .key = entry.key,
                     .number = widened(entry.number),
                     .name = entry.name,
                     .tvgName = entry.tvgName,
                     .logo = entry.logo,
                     .epgXmlId = entry.tvgId,
                     .url = entry.url,
                     .headers = plainTextMap(entry.headers),
                     .kodiProps = plainTextMap(entry.kodiProps),
                     .categoryExtIds = groups,
                     .catchupMode = catchup.mode,
                     .catchupDays = catchup.days,
                     .catchupSource = catchup.source,
                     .catchupCorrectionH = catchup.correction,
                     .epgShiftMin = widened(entry.tvgShiftMinutes),
                     .isRadio = entry.radio,
                     .drm = entry.drm});
    co_await live.add(std::move(channel));
}

QCoro::Task<void> M3uAttempt::addMovie(const M3uEntry &entry, const QString &group)
{
    SectionWriter &movies = writer(Section::movie);
    movies.ensureCategory(group);
    Movie movie({.playlistId = run_.playlistId(),
                 .key = entry.key,
                 .name = entry.name,
                 .poster = entry.logo,
                 .ext = urlFileExtension(entry.url),
                 .categoryExtId = group,
                 .url = entry.url,
                 .headers = plainTextMap(entry.headers),
                 .drm = entry.drm});
    co_await movies.add(std::move(movie));
}

QCoro::Task<void> M3uAttempt::addEpisode(const M3uEntry &entry, const QString &group)
{
    SectionWriter &series = writer(Section::series);
    series.ensureCategory(group);
    // value() throws when an entry marked as an episode carries no episode details.
    const M3uEpisodeInfo &info = entry.episode.value();
    const QString seriesKey = info.seriesKey.text();
    if (!seriesWritten_.contains(seriesKey)) {
        seriesWritten_.insert(seriesKey);
        Series value({.playlistId = run_.playlistId(),
                      .key = info.seriesKey,
                      .name = info.seriesName,
                      .cover = entry.logo,
                      .categoryExtId = group});
        co_await series.add(std::move(value));
    }
    // A key not seen before starts at 0, so a series' first episode gets ordinal 1 and its third
    // gets 3, in playlist order.
    const int ordinal = ++episodesSeen_[seriesKey];
    episodeRows_.push_back(episodeRowFromM3uEntry(run_.playlistId(), entry, ordinal));
    // Keeps a long playlist from piling up in memory. What remains below 2000 rows is flushed by
    // finish().
    if (qsizetype(episodeRows_.size()) >= kEpisodeBatch)
        co_await run_.flushRows(episodeRows_);
}

// Checks the parse summary before anything is committed, so a cut-off or empty playlist flips no
// section.
QCoro::Task<void> M3uAttempt::finish(const M3uParser &parser)
{
    run_.throwIfCancelled();
    const M3uParseSummary summary = parser.summary().value_or(M3uParseSummary{});
    if (!summary.complete)
        throw XtreamUnexpectedResponseError(QStringLiteral("incomplete M3U"));
    if (summary.live == 0 && summary.movies == 0 && summary.episodes == 0)
        throw XtreamEmptyResponseError();

    // Every writer and the remaining episodes are flushed before the first commit, so a failing
    // write is raised while no section has been flipped.
    for (const Section section : kAllSections)
        co_await writer(section).flush();
    co_await run_.flushRows(episodeRows_);
    const QStringList epgUrls = parser.header() ? parser.header()->epgUrls : QStringList();
    co_await run_.saveHeaderEpgUrls(epgUrls);
    for (const Section section : kAllSections)
        co_await run_.commitSection(writer(section));
    // Comes after the commits, so an import that fails earlier removes no old episodes.
    co_await run_.deleteStaleEpisodes(watermark_);

    run_.log(QStringLiteral("M3U entries: ") + QString::number(summary.entries) + QStringLiteral(", invalid: ") +
             QString::number(invalid_));
}

// Closes the client with force however the import ends.
struct ClientCloser {
    HttpClient *client = nullptr;
    ~ClientCloser()
    {
        // The pointer is null for a stored file, which needs no client.
        if (client)
            client->close();
    }
};

} // namespace

QCoro::Task<M3uPlaylistBytes> openM3uSource(CatalogSyncRun &run, HttpClient *client)
{
    run.throwIfCancelled();
    const Playlist &playlist = run.request().playlist;
    if (playlist.kind == PlaylistKind::m3uFile) {
        const QString path = playlist.m3uFilePath.value_or(QString());
        if (path.isEmpty())
            throw CatalogSyncException(CatalogSyncError::fileMissing);
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw CatalogSyncException(CatalogSyncError::fileMissing);
        const qint64 length = file.size();
        run.throwIfCancelled();
        // The checks above hold only for this moment. A file that disappears before it is read
        // still ends as fileMissing, raised by storedFileBytes.
        co_return M3uPlaylistBytes{storedFileBytes(path), length};
    }

    const QString link = playlist.m3uUrl.value_or(QString()).trimmed();
    if (link.isEmpty())
        throw XtreamUnexpectedResponseError(QStringLiteral("missing M3U URL"));
    // A caller's mistake rather than a playlist failure, hence a logic_error and not a provider
    // error.
    if (!client)
        throw std::logic_error("openM3uSource: a link needs an HTTP client");
    HttpRequest request = HttpRequest::get(QUrl(link));
    request.cancel = run.cancelToken();
    // Replies with an error status must be handed back too, as the code below chooses the error
    // from the status and the retry-after header.
    request.acceptAnyStatus = true;
    std::unique_ptr<HttpBodyStream> reply;
    std::exception_ptr failure;
    try {
        reply = co_await client->stream(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        raiseTransferFailure(run, failure);
    run.throwIfCancelled();

    const int status = reply->status();
    if (status < 200 || status > 299) {
        std::optional<QString> retryAfter;
        if (const auto value = reply->header("retry-after"))
            retryAfter = QString::fromLatin1(*value);
        // Dropping the reply stops its download and closes its connection.
        reply.reset();
        httpStatusToXtreamError(status, retryAfter, {}, toDateTime(run.now()))->raise();
    }
    const std::optional<qint64> length = contentLength(reply->headers());
    // An unknown length does not equal 0 and passes; only a declared length of zero is refused
    // here.
    if (length == 0)
        throw XtreamEmptyResponseError();
    co_return M3uPlaylistBytes{replyBytes(run, std::move(reply)), length};
}

QCoro::Task<void> importM3uPlaylist(CatalogSyncRun &run, M3uSourceOpener open)
{
    if (!open)
        open = openM3uSource;
    const Playlist &playlist = run.request().playlist;
    // Must be read before the attempt writes its first episode, or new rows would count as old
    // ones.
    qint64 watermark = co_await run.maxEpisodeId();

    std::unique_ptr<HttpClient> client;
    if (playlist.kind == PlaylistKind::m3uUrl)
        client =
            createHttpClient(playlist.allowBadCert, playlist.userAgent, [&run](const QString &line) { run.log(line); });
    // Declared after the client and so destroyed before it, while the pointer is still valid.
    const ClientCloser closer{client.get()};

    std::optional<TextEncoding> forcedEncoding = forcedEncodingOf(playlist.encoding);
    bool restarted = false;
    // Runs at most twice: a first restart loops once more, a second one throws.
    while (true) {
        bool restart = false;
        try {
            // The attempt lives inside the try, so its writers, parser and source are destroyed
            // before discardPending() runs.
            M3uAttempt attempt(run, client.get(), open, forcedEncoding, watermark);
            co_await attempt.run();
        } catch (const EncodingRestart &) {
            // Only a flag is set, since co_await is not allowed inside a catch handler and the
            // cleanup needs it.
            restart = true;
        }
        if (!restart)
            co_return;
        if (restarted)
            throw XtreamUnexpectedResponseError(QStringLiteral("second encoding restart"));
        co_await run.discardPending();
        // The first attempt may already have flushed episodes, so the highest id is read again for
        // the second.
        watermark = co_await run.maxEpisodeId();
        run.throwIfCancelled();
        restarted = true;
        forcedEncoding = TextEncoding::cp1256;
    }
}

} // namespace torvel
