#pragma once
// The guide tables: sources with their validators and generations, guide
// channels, programmes by generation and the links from live channels to
// guide channels.

#include "data/catalog_database.h"
#include "data/catalog_values.h"

#include <QCoroTask>

namespace torvel {

// The guide import's view of one source.
struct EpgSourceState {
    qint64 id = 0;
    QString url;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<UtcMicros> fetchedAt; // none when NULL or out of range
    qint64 shiftMin = 0;
    qint64 curGen = 0;
    qint64 maxGen = 0;
    static EpgSourceState fromRow(const EpgSourceRow &row);
    bool operator==(const EpgSourceState &) const = default;
};

// One link as the guide import reads it.
struct EpgMapEntry {
    QString channelKey;
    qint64 sourceId = 0;
    QString xmlId;
    qint64 rule = 0;
    bool manual = false;
    static EpgMapEntry fromRow(const ResultRow &row);
    bool operator==(const EpgMapEntry &) const = default;
};

class EpgDao {
public:
    static constexpr qint64 kMaxShiftMin = 1440;
    explicit EpgDao(CatalogDatabase &db) : db_(db) {}

    const EpgSourcesTable &epgSources() const { return db_.epgSources(); }
    const EpgChannelsTable &epgChannels() const { return db_.epgChannels(); }

    // Registers a guide link (once per link) and returns its id.
    QCoro::Task<qint64> registerSource(QString url, std::optional<qint64> shiftMin = {});
    QCoro::Task<std::optional<EpgSourceState>> sourceById(qint64 id);
    QCoro::Task<std::optional<EpgSourceState>> sourceByUrl(QString url);
    QCoro::Task<std::vector<EpgSourceState>> listSources();
    // Minutes in -1440..1440; anything else is an argument error on "shiftMin".
    QCoro::Task<void> setShift(qint64 sourceId, qint64 shiftMin);

    // Replaces all guide channels of a source; the first channel of each xml id wins.
    QCoro::Task<void> replaceEpgChannels(qint64 sourceId, QList<EpgChannel> channels);

    // Removes leftovers of a pending generation and begins the next one.
    QCoro::Task<qint64> beginEpgGeneration(qint64 sourceId);
    // Writes programmes of a begun generation (gen ≥ 1); programmes whose
    // start is not before their stop are skipped. Returns the rows written.
    QCoro::Task<qint64> insertProgrammes(qint64 sourceId, qint64 gen, QList<Programme> programmes);
    // Makes the pending generation visible with the download's validators
    // (null ones leave the stored ones); returns its programme count.
    QCoro::Task<qint64> flipEpgGeneration(qint64 sourceId, qint64 gen, std::optional<QString> etag,
                                          std::optional<QString> lastModified, UtcMicros now);

    // A link set by hand replaces every link of that channel.
    QCoro::Task<void> setManualLink(qint64 playlistId, QString channelKey, qint64 sourceId, QString xmlId);
    // Replaces the playlist's automatic links; links set by hand stay.
    QCoro::Task<void> replaceAutomaticLinks(qint64 playlistId, std::vector<EpgMapCompanion> links);
    QCoro::Task<std::vector<EpgMapEntry>> links(qint64 playlistId);

    // Worker side of the operations above.
    static void replaceEpgChannels(SqlConnection &c, qint64 sourceId, const QList<EpgChannel> &channels);
    static qint64 flipEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen, const std::optional<QString> &etag,
                                    const std::optional<QString> &lastModified, UtcMicros now);

private:
    CatalogDatabase &db_;
};

// The display names stored for a guide channel, read leniently: not a JSON
// list gives none, non-text items become text, null items are dropped.
QStringList displayNamesFromJson(const QString &text);

} // namespace torvel
