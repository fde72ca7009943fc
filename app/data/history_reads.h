#pragma once
// Watch history and progress: what the player records (positions of movies
// and episodes, views of live channels), the resume and progress reads, the
// recent channels, and continue watching. At most 500 rows per playlist stay
// after any write; every write is one transaction on the writer.

#include "data/catalog_database.h"
#include "data/catalog_values.h"
#include "data/user_reads.h"
#include "frame/clock.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <memory>

namespace torvel {

struct HistoryEntry {
    qint64 id = 0;
    qint64 playlistId = 0;
    MediaKind type = MediaKind::movie;
    QString itemKey;
    std::optional<QString> seriesKey;
    QString name;
    std::optional<QString> image;
    std::optional<qint64> positionMs;
    std::optional<qint64> durationMs;
    UtcMicros watchedAt{};
    bool hiddenFromCw = false;

    // An unreadable type text reads as movie.
    static HistoryEntry fromRow(const HistoryRow &row);
    bool operator==(const HistoryEntry &) const = default;
    // "HistoryEntry(3, movie/x:1, position: 5000, watchedAt: …)".
    QString toString() const;
};

struct ContinueWatchingEntry {
    qint64 playlistId = 0;
    MediaKind type = MediaKind::movie;
    QString itemKey;
    std::optional<QString> seriesKey;
    QString name;
    std::optional<QString> image;
    std::optional<qint64> positionMs;
    std::optional<qint64> durationMs;
    std::optional<QString> movieName;
    std::optional<QString> moviePoster;
    std::optional<QString> seriesName;
    std::optional<QString> seriesCover;
    std::optional<QString> episodeImage;
    bool operator==(const ContinueWatchingEntry &) const = default;
};

struct EpisodeProgress {
    Micros position{0};             // 0 when missing or negative
    std::optional<Micros> duration; // none when missing or below 1 ms
    UtcMicros watchedAt{};
    bool operator==(const EpisodeProgress &) const = default;
};

// The continue-watching statement; the parental filter holds ids as integers.
QString continueWatchingSql(const ParentalFilter &filter);

class HistoryRepository {
public:
    HistoryRepository(CatalogDatabase &writer, CatalogDatabase &reader, TimeSource now)
        : writer_(writer), reader_(reader), now_(std::move(now))
    {}
    // A live kind fails with an argument error ("use recordLive").
    QCoro::Task<void> record(std::optional<Micros> duration, std::optional<QString> image, QString itemKey,
                             QString name, qint64 playlistId, Micros position, std::optional<QString> seriesKey,
                             MediaKind kind);
    QCoro::Task<void> recordLive(std::optional<QString> image, QString itemKey, QString name, qint64 playlistId);
    QCoro::Task<std::optional<HistoryEntry>> entry(qint64 playlistId, MediaKind kind, QString itemKey);
    static constexpr qint64 kRecentLiveLimit = 20;
    // The two newest live rows.
    QCoro::Task<std::vector<HistoryEntry>> recentChannels(qint64 playlistId);
    // The kRecentLiveLimit newest live rows, newest first, again when they change.
    QCoro::AsyncGenerator<std::vector<HistoryEntry>> watchRecentLive(qint64 playlistId);
    QCoro::Task<void> hideFromContinueWatching(qint64 playlistId, MediaKind kind, QString itemKey);
    QCoro::Task<void> clearPlaylist(qint64 playlistId);

    QCoro::AsyncGenerator<std::optional<HistoryEntry>> watchMovieProgress(qint64 playlistId, QString movieKey);
    QCoro::AsyncGenerator<QHash<QString, EpisodeProgress>> watchEpisodeProgress(qint64 playlistId, QString seriesKey);
    QCoro::AsyncGenerator<std::vector<ContinueWatchingEntry>> watchContinueWatching(qint64 limit, qint64 playlistId,
                                                                                    ParentalFilter filter);

private:
    CatalogDatabase &writer_;
    CatalogDatabase &reader_;
    TimeSource now_;
};

// What the player calls: failures become false or absent, never errors.
class HistoryRecorder {
public:
    using RepositoryAccess = std::function<std::shared_ptr<HistoryRepository>()>;
    explicit HistoryRecorder(RepositoryAccess repository) : repository_(std::move(repository)) {}
    virtual ~HistoryRecorder() = default;
    virtual QCoro::Task<bool> recordProgress(PlayableMedia media, std::optional<Micros> duration, Micros position);
    virtual QCoro::Task<bool> recordLive(PlayableMedia media);
    virtual QCoro::Task<std::optional<HistoryEntry>> lookup(qint64 playlistId, MediaKind kind, QString itemKey);

private:
    RepositoryAccess repository_;
};

// Records nothing: the player's recorder when it is given none.
class DisabledHistoryRecorder : public HistoryRecorder {
public:
    DisabledHistoryRecorder() : HistoryRecorder({}) {}
    QCoro::Task<bool> recordProgress(PlayableMedia, std::optional<Micros>, Micros) override;
    QCoro::Task<bool> recordLive(PlayableMedia) override;
    QCoro::Task<std::optional<HistoryEntry>> lookup(qint64, MediaKind, QString) override;
};

} // namespace torvel
