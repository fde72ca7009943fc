#pragma once
// The guide-mapping screen's reads: its data (live channels, each channel's
// preferred link, the guide channels of every source the playlist uses) and
// the suggestions of guide channels for a live channel by name similarity.

#include "data/epg_dao.h"
#include "guide/epg_matcher.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>
#include <set>

namespace torvel {

class CatalogDatabase;

// One suggested guide channel.
struct EpgCandidate {
    qint64 sourceId = 0;
    QString xmlId;
    std::optional<QString> name; // the guide channel's first display name
    double score = 0;            // 0..1
    // "EpgCandidate(2, bbc1.uk, BBC One, 0.75)".
    QString toString() const;
    bool operator==(const EpgCandidate &) const = default;
};

class EpgMappingData {
public:
    EpgMappingData(qint64 playlistId, QList<MappingChannel> channels, QList<EpgSourceChannels> sourceChannels,
                   QHash<QString, EpgMapEntry> entries, QMap<qint64, QString> sourceLabels);

    qint64 playlistId() const { return playlistId_; }
    const QList<MappingChannel> &channels() const { return channels_; }
    const QList<EpgSourceChannels> &sourceChannels() const { return sourceChannels_; }
    // Each channel's preferred link (the manual row, else the first).
    const QHash<QString, EpgMapEntry> &entries() const { return entries_; }
    const QMap<qint64, QString> &sourceLabels() const { return sourceLabels_; }
    const EpgMatcher &matcher() const { return matcher_; }
    // The first display name of a guide channel; none when it has none or is unknown.
    std::optional<QString> displayName(qint64 sourceId, const QString &xmlId) const;
    // At least one source has at least one guide channel.
    bool hasGuideChannels() const;
    // The guide channel's first display name, else its xml id.
    QString guideChannelLabel(qint64 sourceId, const QString &xmlId) const;

private:
    qint64 playlistId_;
    QList<MappingChannel> channels_;
    QList<EpgSourceChannels> sourceChannels_;
    QHash<QString, EpgMapEntry> entries_;
    QMap<qint64, QString> sourceLabels_;
    EpgMatcher matcher_;
    QHash<QPair<qint64, QString>, QString> displayNames_;
};

// The mapping data of a playlist; none when the playlist does not exist.
QCoro::Task<std::optional<EpgMappingData>> loadEpgMappingData(CatalogDatabase &db, qint64 playlistId);

// The address's host; without one (or when it does not parse) the address
// with its logins masked, since guide addresses carry them.
QString sourceLabel(const QString &url);

// Edit distance over code points (insertion, deletion, substitution cost 1).
int levenshteinDistance(const QList<uint> &a, const QList<uint> &b);
// 1 - distance / longer length; 0 without computing the distance when the
// lengths alone cannot beat the threshold.
double guideSimilarity(const QList<uint> &a, const QList<uint> &b, double threshold);

// At most `limit` guide channels, best first, compared by name key with the
// query's (when given) or the channel's. Equal scores keep the order in
// which they were found (source order, then channel order); a score of 0 is
// never listed.
QList<EpgCandidate> rankGuideChannels(const EpgMatcher &matcher, const EpgMatchChannel &channel, int limit,
                                      const std::optional<QString> &query = std::nullopt);
// Guide channels by source id and xml id.
using GuidePairSet = QSet<QPair<qint64, QString>>;

// The guide channels linked to the listed channels of these categories, but
// the link of the channel keyed `exceptKey`: they carry those channels'
// names, so a list that keeps the channels out keeps them out too.
GuidePairSet guideLinksOfChannelsIn(const EpgMappingData &data, const std::set<qint64> &categories,
                                    const QString &exceptKey);

// The best five for the channel, none of `leftOut`.
QList<EpgCandidate> suggestGuideChannels(const EpgMappingData &data, const EpgMatchChannel &channel,
                                         const GuidePairSet &leftOut = {});

// At most 40 guide channels for a typed query: those whose xml id or a
// display name holds the trimmed, lower-cased query (sources in order, then
// their channels in order; score 1), then the ranking by the raw query for
// the rest. A blank query gives none; a channel without an xml id never
// appears (it cannot be linked).
// None of `leftOut` is listed.
QList<EpgCandidate> searchCandidates(const EpgMappingData &data, const EpgMatchChannel &channel, const QString &query,
                                     const GuidePairSet &leftOut = {});
inline constexpr int kSearchCandidateLimit = 40;

} // namespace torvel
