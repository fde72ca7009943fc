#pragma once
// Matching of a playlist's live channels to the guide channels of its guide
// sources: per-source lookup indexes and the fixed rules that link a channel
// to at most one guide channel of each source, with the user's manual links
// first. Everything here is pure and synchronous.
//
//   const auto indexes = indexGuideChannelsBySource(sourceChannels);
//   const EpgMatchResult result = EpgMatcher(indexes).match(channels, manualLinks);
//   result.matchesFor(key);      // the channel's matches, in source order
//   result.xmlIdsBySource();     // the guide ids used per source

#include "data/item_key.h"
#include "frame/enum_table.h"
#include "guide/xmltv_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class EpgChannel;

// The automatic rules in the order they are tried, then the user's choice.
enum class EpgMatchRule { exactId, caseInsensitiveId, tvgName, displayName, manual };
TORVEL_ENUM_TABLE(EpgMatchRule, {exactId, u"exactId"}, {caseInsensitiveId, u"caseInsensitiveId"}, {tvgName, u"tvgName"},
                  {displayName, u"displayName"}, {manual, u"manual"});

// The code stored in epg_map.rule: manual 0, exactId 1, caseInsensitiveId 2,
// tvgName 3, displayName 4. Fixed for good: stored links keep them.
qint64 epgMatchRuleCode(EpgMatchRule rule);
std::optional<EpgMatchRule> epgMatchRuleFromCode(qint64 code);
// "EpgMatchRule.tvgName".
inline QString toString(EpgMatchRule rule) { return qualifiedEnumText(rule); }

// One live channel as matching input.
struct EpgMatchChannel {
    ItemKey key;
    QString name;
    std::optional<QString> xmlId; // the channel's tvg-id
    std::optional<QString> tvgName;
    QString nameKey;

    // Without a name key it is epgNameKey of the name, or of the tvg-name
    // when the name is blank.
    EpgMatchChannel(ItemKey key, QString name, std::optional<QString> nameKey = std::nullopt,
                    std::optional<QString> xmlId = std::nullopt, std::optional<QString> tvgName = std::nullopt);
    bool operator==(const EpgMatchChannel &) const = default;
};

// A link the user chose; the xml id is kept trimmed and lower-cased.
struct EpgManualLink {
    ItemKey channelKey;
    qint64 sourceId = 0;
    QString xmlId;

    EpgManualLink(ItemKey channelKey, qint64 sourceId, const QString &xmlId);
    bool operator==(const EpgManualLink &) const = default;
};

// The guide channels of one source.
struct EpgSourceChannels {
    qint64 sourceId = 0;
    QList<XmltvChannel> channels;
};

// A stored guide channel as the reader would have built it: same id, each
// display name without a language, same icon.
XmltvChannel xmltvChannelFromStored(const EpgChannel &stored);

// A name key as suggestions compare it: its code points, the first 64 of a
// key longer than 64 UTF-16 code units.
QList<uint> suggestionKeyPoints(const QString &key);

// One guide channel prepared for suggestions.
struct GuideSuggestionEntry {
    QString xmlId;
    std::optional<QString> name; // the text of the first display name
    QList<QList<uint>> keys;     // the id's name key, then each display name's; none empty
    bool operator==(const GuideSuggestionEntry &) const = default;
};

// The lookup index of one source; never changed once built.
class GuideChannelIndex {
public:
    // Drops channels with an empty id and keeps the first channel of each id;
    // in every map the first channel to claim a key keeps it.
    GuideChannelIndex(qint64 sourceId, const QList<XmltvChannel> &channels);

    qint64 sourceId() const { return sourceId_; }
    const QList<XmltvChannel> &channels() const { return channels_; }
    const XmltvChannel *byId(const QString &id) const { return find(byId_, id); }
    const XmltvChannel *byLowerId(const QString &id) const { return find(byLowerId_, id); }
    const XmltvChannel *byNameKey(const QString &key) const { return find(byNameKey_, key); }
    // One entry per channel, in order; built at the first call.
    const QList<GuideSuggestionEntry> &suggestionEntries() const;

private:
    const XmltvChannel *find(const QHash<QString, qsizetype> &map, const QString &key) const;

    qint64 sourceId_;
    QList<XmltvChannel> channels_;
    QHash<QString, qsizetype> byId_, byLowerId_, byNameKey_; // positions in channels_
    mutable std::shared_ptr<const QList<GuideSuggestionEntry>> suggestions_;
};

// One index per distinct source id, in the given order; the first list of a
// source wins.
std::vector<GuideChannelIndex> indexGuideChannelsBySource(const QList<EpgSourceChannels> &sources);

// The result for one channel and one source.
struct EpgMatch {
    ItemKey channelKey;
    qint64 sourceId = 0;
    QString xmlId;
    EpgMatchRule rule = EpgMatchRule::exactId;
    // "EpgMatch(x:1, 2, tf1.fr, exactId)".
    QString toString() const;
    bool operator==(const EpgMatch &) const = default;
};

class EpgMatchResult {
public:
    // The matched channels in the order they were matched, each with its
    // matches in source order; channels without a match are left out.
    const std::vector<std::pair<ItemKey, QList<EpgMatch>>> &matches() const { return matches_; }
    // Empty for a channel without a match.
    QList<EpgMatch> matchesFor(const ItemKey &key) const;
    // The guide ids used, with an entry (possibly empty) for every indexed source.
    const std::map<qint64, QSet<QString>> &xmlIdsBySource() const { return xmlIdsBySource_; }

private:
    friend class EpgMatcher;
    std::vector<std::pair<ItemKey, QList<EpgMatch>>> matches_;
    QHash<ItemKey, qsizetype> position_;
    std::map<qint64, QSet<QString>> xmlIdsBySource_;
};

// The indexes of a playlist's sources, tried in their order.
class EpgMatcher {
public:
    explicit EpgMatcher(std::vector<GuideChannelIndex> indexes) : indexes_(std::move(indexes)) {}
    const std::vector<GuideChannelIndex> &indexes() const { return indexes_; }

    // The first channel of a key decides; a manual link (the first one of a
    // key whose source is indexed and whose id is not empty) is the channel's
    // only match, looked up nowhere; other channels get each source's first
    // hitting rule.
    EpgMatchResult match(const QList<EpgMatchChannel> &channels, const QList<EpgManualLink> &manualLinks = {}) const;

private:
    std::vector<GuideChannelIndex> indexes_;
};

// The first rule that finds a guide channel of the source for the channel.
std::optional<EpgMatch> matchChannelInSource(const EpgMatchChannel &channel, const GuideChannelIndex &index);

} // namespace torvel
