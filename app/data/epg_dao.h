#pragma once
// The guide tables: sources with their validators and generations, guide
// channels, programmes by generation and the links from live channels to
// guide channels.
//
// Programmes of a source are written by generations: beginEpgGeneration opens
// a pending one (max_gen > cur_gen), insertProgrammeChunk fills it, and
// flipEpgGeneration makes it visible (cur_gen). Readers use only cur_gen.
// Whole generations are deleted in passes of at most 5000 rows, each pass its
// own worker job, so other clients' reads get their turn in between.
//
// Every operation has an asynchronous form (one worker job, or a few for the
// batched deletions and long key lists) and a worker-side form over a
// SqlConnection for bodies that combine it with other statements; the
// asynchronous form runs the worker-side one (or its steps) as its job(s).

// The tables before the values: catalog_values.h declares qHash overloads
// that would hide the ones the table code uses.
#include "data/dao_base.h"

#include "data/catalog_values.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>

#include <set>
#include <vector>

namespace torvel {

// One row of epg_sources.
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
    // "EpgSourceState(id: 1, url: ***, shiftMin: 0, curGen: 2, maxGen: 3)".
    QString toString() const;
    bool operator==(const EpgSourceState &) const = default;
};

// One row of epg_map without its playlist.
struct EpgMapEntry {
    QString channelKey;
    qint64 sourceId = 0;
    QString xmlId;
    qint64 rule = 0; // stored code of the rule that made the link; 0 for manual links
    bool manual = false;
    static EpgMapEntry fromRow(const ResultRow &row);
    // "EpgMapEntry(x:1 -> src 2/bbc1.uk, rule 1, manual: false)".
    QString toString() const;
    bool operator==(const EpgMapEntry &) const = default;
};

// The usable link of one channel: its preferred row with the source's
// current generation and the time shift to apply when reading.
struct ResolvedGuideLink {
    qint64 sourceId = 0;
    QString xmlId;
    qint64 gen = 0;
    qint64 shiftMin = 0; // source shift plus, unless ignored, the channel's; -2880..2880
    bool operator==(const ResolvedGuideLink &) const = default;
};

// What is on now and what comes next on one channel; both none when nothing is known.
struct NowNext {
    std::optional<Programme> now;
    std::optional<Programme> next;
    // "NowNext(now: Programme(...), next: none)".
    QString toString() const;
    bool operator==(const NowNext &) const = default;
};

// One live channel as the guide-mapping screen lists it.
struct MappingChannel {
    QString key;
    QString name;                 // empty when the stored name is null
    std::optional<QString> xmlId; // the channel's tvg-id
    std::optional<QString> tvgName;
    QString nameKey; // empty when the stored key is null
    // Every category the channel is listed in, hidden ones too, ascending.
    std::vector<qint64> categoryIds;
    // Whether one of its categories is among these.
    bool inAnyOf(const std::set<qint64> &categories) const
    {
        for (qint64 id : categoryIds)
            if (categories.count(id))
                return true;
        return false;
    }
    bool operator==(const MappingChannel &) const = default;
};

// Which generations of a source a batched deletion takes.
enum class GenerationRange { equal, below, above };

class EpgDao : public DaoBase {
public:
    static constexpr qint64 kMaxShiftMin = 1440;
    static constexpr qint64 kMaxLinkShiftMin = 2880;
    static constexpr qint64 kDeletionPassRows = 5000;
    static constexpr qsizetype kKeysPerQuery = 500;

    using DaoBase::DaoBase;

    // ---- sources ----
    QCoro::Task<std::optional<EpgSourceState>> sourceState(qint64 sourceId);
    // As sourceState; an unknown id is a state error "unknown EPG source <id>".
    QCoro::Task<EpgSourceState> requireSource(qint64 sourceId);
    // The id of the source with that url, inserted when missing.
    QCoro::Task<qint64> ensureSource(QString url);
    QCoro::Task<std::optional<EpgSourceState>> sourceByUrl(QString url);
    // Every source, by id.
    QCoro::Task<std::vector<EpgSourceState>> listSources();
    // Deletes every source whose url is not in usedUrls (the guide addresses
    // that the playlists name), one statement each; the cascades remove its
    // channels, programmes and links. Never fails: any failure gives 0, rows
    // already deleted stay deleted.
    QCoro::Task<qint64> removeOrphanSources(QSet<QString> usedUrls);
    // Minutes in -1440..1440, else an argument error on "shiftMin" before any
    // write; an unknown source is left alone.
    QCoro::Task<void> setShiftMin(qint64 sourceId, qint64 shiftMin);
    // Sets etag and lastModified when given and fetched_at; generations stay.
    QCoro::Task<void> markSourceFetched(qint64 sourceId, std::optional<QString> etag, UtcMicros now,
                                        std::optional<QString> lastModified);

    // ---- guide channels ----
    // By xml id; display names read leniently (displayNamesFromJson).
    QCoro::Task<QList<EpgChannel>> storedChannels(qint64 sourceId);
    // Replaces all guide channels of a source; the first channel of each xml id wins.
    QCoro::Task<void> replaceEpgChannels(qint64 sourceId, QList<EpgChannel> channels);

    // ---- programmes by generation ----
    // Deletes the leftovers above cur_gen (in passes), then opens and returns
    // the next generation max(cur_gen, max_gen) + 1.
    QCoro::Task<qint64> beginEpgGeneration(qint64 sourceId);
    // Writes one chunk into the pending generation, in one transaction; gen < 1
    // is an argument error on "gen" (also for an empty chunk), a generation
    // that is not pending a state error with nothing written. Programmes whose
    // start is not before their stop are skipped. Returns the rows written.
    QCoro::Task<qint64> insertProgrammeChunk(qint64 sourceId, qint64 gen, QList<Programme> programmes);
    // Makes the pending generation visible and stamps the source (absent
    // validators keep the stored ones); returns its programme count.
    QCoro::Task<qint64> flipEpgGeneration(qint64 sourceId, qint64 gen, std::optional<QString> etag, UtcMicros fetchedAt,
                                          std::optional<QString> lastModified);
    // Drops a generation above cur_gen; max_gen stays, so its number is not
    // used again. A visible or older generation is a state error.
    QCoro::Task<qint64> discardEpgGeneration(qint64 sourceId, qint64 gen);
    // Deletes every generation below cur_gen.
    QCoro::Task<qint64> deleteOlderGenerations(qint64 sourceId);
    // Hands that deletion to the worker's background work, in passes that
    // yield to every job (DatabaseWorker::postBackground); returns at once.
    // Nothing reads those rows; what a stop leaves, the next begin removes.
    QCoro::Task<void> deleteOlderGenerationsInBackground(qint64 sourceId);
    QCoro::Task<bool> hasProgrammesInGeneration(qint64 sourceId, qint64 gen);
    // The xml ids of the visible generation; empty for an unknown source or cur_gen 0.
    QCoro::Task<QSet<QString>> currentXmlIds(qint64 sourceId);
    // Deletes the source's programmes (every generation) that end before
    // now - pastDays (clamped to 1..7) or start after now + 7 days.
    QCoro::Task<qint64> purgeProgrammes(qint64 sourceId, UtcMicros now, qint64 pastDays);
    // Deletes the rows of the range in passes of at most 5000 (the lowest ids
    // first), each pass its own job, until a pass deletes fewer and nothing
    // of the range is left. Returns the total.
    QCoro::Task<qint64> deleteProgrammesInBatches(qint64 sourceId, GenerationRange range, qint64 gen);

    // ---- links ----
    // The xml ids that other playlists link to in that source.
    QCoro::Task<QSet<QString>> xmlIdsMappedElsewhere(qint64 sourceId, qint64 playlistId);
    // The xml ids that any playlist links to in that source.
    QCoro::Task<QSet<QString>> mappedXmlIds(qint64 sourceId);
    // Replaces the playlist's automatic links, in one transaction: blank ids,
    // channels with a manual link and repeated (channel, source) pairs are
    // skipped; the first entry of a channel gets its lowest rowid.
    QCoro::Task<void> replaceAutomaticMappings(qint64 playlistId, std::vector<EpgMapEntry> entries);
    // Every link of the playlist in rowid order.
    QCoro::Task<std::vector<EpgMapEntry>> mapEntries(qint64 playlistId);
    // The preferred link of each key (the manual row, else the lowest rowid)
    // with its source's generation and shift; keys without a link whose
    // source exists are absent. Keys go 500 to a statement.
    QCoro::Task<QHash<QString, ResolvedGuideLink>> resolveGuideLinks(qint64 playlistId, QStringList channelKeys,
                                                                     bool ignoreChannelShift);
    // ---- programmes by link ----
    // The link's programmes that overlap [from, to), by start, in shifted times.
    QCoro::Task<QList<Programme>> programmesInWindow(ResolvedGuideLink link, UtcMicros from, UtcMicros to);
    // Each key's programmes over [from, to); an empty list for a key without
    // a link. Each chunk of 500 keys is one worker job (links and programmes).
    QCoro::Task<QHash<QString, QList<Programme>>> programmesForChannels(qint64 playlistId, QStringList channelKeys,
                                                                        UtcMicros from, bool ignoreChannelShift,
                                                                        UtcMicros to);
    QCoro::Task<QList<Programme>> programmesOfChannel(qint64 playlistId, QString channelKey, UtcMicros from,
                                                      bool ignoreChannelShift, UtcMicros to);
    // now: the latest-starting programme on air at t; next: the first one
    // starting at or after now's stored stop, or, with nothing on air, after t.
    QCoro::Task<NowNext> nowNextAt(ResolvedGuideLink link, UtcMicros t);
    // The now/next of every key with a link at t; keys without one are absent.
    // Each chunk of 500 keys is one worker job.
    QCoro::Task<QHash<QString, NowNext>> currentProgrammes(qint64 playlistId, QStringList channelKeys, UtcMicros t,
                                                           bool ignoreChannelShift);
    // The icon of each key's preferred guide channel; none when that one has
    // no icon (null or blank), whatever the other rows hold.
    QCoro::Task<QHash<QString, QString>> channelIcons(qint64 playlistId, QStringList channelKeys);
    // The playlist's current live channels that sit in a visible category,
    // or that hold a manual link (the guide sync matches those too), one per
    // key, by name without regard to case, then by key.
    QCoro::Task<QList<MappingChannel>> mappingChannels(qint64 playlistId);

    // Makes (source, xml id) the channel's only link, manual, in one
    // transaction. An empty xml id is an argument error on "xmlId".
    QCoro::Task<void> setManualLink(qint64 playlistId, QString channelKey, qint64 sourceId, QString xmlId);
    // Replaces the channel's links, manual one included, with the automatic
    // entries (first entry of each source; blank ids skipped), in one transaction.
    QCoro::Task<void> resetToAutomatic(qint64 playlistId, QString channelKey, std::vector<EpgMapEntry> entries);

    // ---- worker side ----
    // The same operations over a connection on the worker, for bodies that
    // combine them with other statements. Each runs in the caller's job: the
    // batched deletions make all their passes there, and the key lists go
    // 500 to a statement without a job of their own per chunk.
    static std::optional<EpgSourceState> sourceState(SqlConnection &c, qint64 sourceId);
    static EpgSourceState requireSource(SqlConnection &c, qint64 sourceId);
    static qint64 ensureSource(SqlConnection &c, const QString &url);
    static std::optional<EpgSourceState> sourceByUrl(SqlConnection &c, const QString &url);
    static std::vector<EpgSourceState> listSources(SqlConnection &c);
    static qint64 removeOrphanSources(SqlConnection &c, const QSet<QString> &usedUrls);
    static void setShiftMin(SqlConnection &c, qint64 sourceId, qint64 shiftMin);
    static void markSourceFetched(SqlConnection &c, qint64 sourceId, const std::optional<QString> &etag, UtcMicros now,
                                  const std::optional<QString> &lastModified);
    static QList<EpgChannel> storedChannels(SqlConnection &c, qint64 sourceId);
    static void replaceEpgChannels(SqlConnection &c, qint64 sourceId, const QList<EpgChannel> &channels);
    static qint64 beginEpgGeneration(SqlConnection &c, qint64 sourceId);
    // The last step of beginEpgGeneration, once the leftovers are gone.
    static qint64 openNextGeneration(SqlConnection &c, qint64 sourceId);
    static qint64 insertProgrammeChunk(SqlConnection &c, qint64 sourceId, qint64 gen,
                                       const QList<Programme> &programmes);
    static qint64 flipEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen, const std::optional<QString> &etag,
                                    UtcMicros fetchedAt, const std::optional<QString> &lastModified);
    static qint64 discardEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen);
    static qint64 deleteOlderGenerations(SqlConnection &c, qint64 sourceId);
    static bool hasProgrammesInGeneration(SqlConnection &c, qint64 sourceId, qint64 gen);
    static QSet<QString> currentXmlIds(SqlConnection &c, qint64 sourceId);
    static qint64 purgeProgrammes(SqlConnection &c, qint64 sourceId, UtcMicros now, qint64 pastDays);
    static qint64 deleteProgrammesInBatches(SqlConnection &c, qint64 sourceId, GenerationRange range, qint64 gen);
    // One pass of a batched deletion; returns the rows deleted.
    static qint64 deleteProgrammesPass(SqlConnection &c, qint64 sourceId, GenerationRange range, qint64 gen);
    static QSet<QString> xmlIdsMappedElsewhere(SqlConnection &c, qint64 sourceId, qint64 playlistId);
    static QSet<QString> mappedXmlIds(SqlConnection &c, qint64 sourceId);
    static void replaceAutomaticMappings(SqlConnection &c, qint64 playlistId, const std::vector<EpgMapEntry> &entries);
    static std::vector<EpgMapEntry> mapEntries(SqlConnection &c, qint64 playlistId);
    static QHash<QString, ResolvedGuideLink> resolveGuideLinks(SqlConnection &c, qint64 playlistId,
                                                               const QStringList &channelKeys, bool ignoreChannelShift);
    static QList<Programme> programmesInWindow(SqlConnection &c, const ResolvedGuideLink &link, UtcMicros from,
                                               UtcMicros to);
    static QHash<QString, QList<Programme>> programmesForChannels(SqlConnection &c, qint64 playlistId,
                                                                  const QStringList &channelKeys, UtcMicros from,
                                                                  bool ignoreChannelShift, UtcMicros to);
    static QList<Programme> programmesOfChannel(SqlConnection &c, qint64 playlistId, const QString &channelKey,
                                                UtcMicros from, bool ignoreChannelShift, UtcMicros to);
    static NowNext nowNextAt(SqlConnection &c, const ResolvedGuideLink &link, UtcMicros t);
    static QHash<QString, NowNext> currentProgrammes(SqlConnection &c, qint64 playlistId,
                                                     const QStringList &channelKeys, UtcMicros t,
                                                     bool ignoreChannelShift);
    static QHash<QString, QString> channelIcons(SqlConnection &c, qint64 playlistId, const QStringList &channelKeys);
    static QList<MappingChannel> mappingChannels(SqlConnection &c, qint64 playlistId);
    static void setManualLink(SqlConnection &c, qint64 playlistId, const QString &channelKey, qint64 sourceId,
                              const QString &xmlId);
    static void resetToAutomatic(SqlConnection &c, qint64 playlistId, const QString &channelKey,
                                 const std::vector<EpgMapEntry> &entries);

    // The statement of one deletion pass (bound to source id, gen and the
    // pass size): it walks the (source_id, gen) index in id order without
    // sorting what remains of the range.
    static QString deletionPassSql(GenerationRange range);

private:
    // The asynchronous form of a worker-side one over a key list: one job per
    // slice of kKeysPerQuery keys, each running `form` (connection, slice),
    // the results merged. Other work runs between the slices.
    template <typename Map, typename Form>
    QCoro::Task<Map> jobPerSlice(QStringList keys, Form form);
};

// The display names stored for a guide channel, read leniently: not a JSON
// list gives none, non-text items become text, null items are dropped.
QStringList displayNamesFromJson(const QString &text);

} // namespace torvel
