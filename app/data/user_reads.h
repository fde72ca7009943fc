#pragma once
// What the screens read and write of the user's own data: favorites with the
// current item or the stored fallback, watch history, progress and continue
// watching. Writes go through the writer; lists are watches, best read
// through the reader connection (openCatalogReader). Parental control gives
// the excluded category ids and whether it is active; its filter puts ids
// into SQL only as integers.

#include "data/catalog_database.h"
#include "data/catalog_reads.h"
#include "data/catalog_values.h"
#include "data/user_daos.h"
#include "frame/clock.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QSet>

namespace torvel {

// What parental control says of one playlist's lists.
struct ParentalFilter {
    bool active = false;
    CategoryIdSet excluded;
    bool operator==(const ParentalFilter &) const = default;
};

struct FavoriteListEntry {
    qint64 id = 0;
    Section type = Section::live;
    QString itemKey;
    QString fallbackName;
    std::optional<QString> fallbackImage;
    UtcMicros addedAt{};
    std::optional<QString> curName;
    std::optional<QString> curImage;
    std::optional<qint64> number;
    std::optional<qint64> year;
    std::optional<double> rating;
    // When the current item was added to the catalog (movies and series).
    std::optional<UtcMicros> itemAddedAt;
    bool isOrphan = false;
    bool operator==(const FavoriteListEntry &) const = default;
};

struct FavoriteChannelEntry {
    QString itemKey;
    QString fallbackName;
    std::optional<QString> fallbackImage;
    std::optional<QString> channelKey;
    std::optional<QString> channelName;
    std::optional<QString> channelLogo;
    std::optional<qint64> channelNumber;
    bool operator==(const FavoriteChannelEntry &) const = default;
};

// The favorites list statement of a section; the filter holds ids as integers.
QString favoriteListSql(Section section, const ParentalFilter &filter);

class FavoritesRepository {
public:
    // writer: the database worker's client; reader: the client that lists read through.
    FavoritesRepository(CatalogDatabase &writer, CatalogDatabase &reader, TimeSource now)
        : writer_(writer), reader_(reader), now_(std::move(now))
    {}
    // True when the item is a favorite afterwards; one transaction.
    QCoro::Task<bool> toggle(std::optional<QString> image, QString itemKey, QString name, qint64 playlistId,
                             Section section);
    QCoro::Task<void> add(std::optional<QString> image, QString itemKey, QString name, qint64 playlistId,
                          Section section);
    QCoro::Task<bool> isFavorite(qint64 playlistId, Section section, QString itemKey);
    // Whether the item is a favorite, again after every change of the table.
    QCoro::AsyncGenerator<bool> watchIsFavorite(qint64 playlistId, Section section, QString itemKey);
    QCoro::Task<bool> remove(qint64 playlistId, Section section, QString itemKey);

    QCoro::AsyncGenerator<std::vector<FavoriteListEntry>> watchList(qint64 playlistId, Section section,
                                                                    ParentalFilter filter);
    QCoro::AsyncGenerator<std::vector<FavoriteChannelEntry>> watchChannels(qint64 limit, qint64 playlistId,
                                                                           ParentalFilter filter);
    // The section's favorites, newest first, after every change of the table.
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchFavoriteItems(qint64 playlistId, Section section);
    // The item keys of the live favorites; delivered only when the set changes.
    QCoro::AsyncGenerator<QSet<QString>> watchLiveFavoriteKeys(qint64 playlistId);

private:
    CatalogDatabase &writer_;
    CatalogDatabase &reader_;
    TimeSource now_;
};

} // namespace torvel
