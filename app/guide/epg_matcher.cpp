/*
 * Links live channels to guide channels. Each source's guide channels go into an index with
 * lookups by exact id, lower-cased id and name key. match() settles the manual links first, then
 * tries the rules on each index in source order, and gathers the hits per channel together with
 * the guide ids used per source. The same index also prepares, on first demand, the keys by which
 * suggestions are compared.
 */
#include "guide/epg_matcher.h"

#include "data/catalog_values.h"
#include "data/name_fold.h"
#include "frame/text_scan.h"

namespace torvel {

namespace {

struct RuleCode {
    EpgMatchRule rule;
    qint64 code;
};
// Stored in epg_map.rule: never renumber.
constexpr RuleCode kRuleCodes[] = {
    {EpgMatchRule::manual, 0},  {EpgMatchRule::exactId, 1},     {EpgMatchRule::caseInsensitiveId, 2},
    {EpgMatchRule::tvgName, 3}, {EpgMatchRule::displayName, 4},
};

// Turns a missing result into an empty string, the one form of "no id" that the checks below test
// for.
QString guideId(const QString &text) { return normaliseGuideId(text).value_or(QString()); }

// The first claim of a key keeps it.
void claim(QHash<QString, qsizetype> &map, const QString &key, qsizetype position)
{
    if (!key.isEmpty() && !map.contains(key))
        map.insert(key, position);
}

} // namespace

qint64 epgMatchRuleCode(EpgMatchRule rule)
{
    for (const RuleCode &r : kRuleCodes)
        if (r.rule == rule)
            return r.code;
    return 0;
}

std::optional<EpgMatchRule> epgMatchRuleFromCode(qint64 code)
{
    for (const RuleCode &r : kRuleCodes)
        if (r.code == code)
            return r.rule;
    return std::nullopt;
}

EpgMatchChannel::EpgMatchChannel(ItemKey key_, QString name_, std::optional<QString> nameKey_,
                                 std::optional<QString> xmlId_, std::optional<QString> tvgName_)
    : key(std::move(key_)), name(std::move(name_)), xmlId(std::move(xmlId_)), tvgName(std::move(tvgName_))
{
    // A given key is taken as it is, even an empty one, which switches off the display name rule
    // for this channel.
    if (nameKey_)
        nameKey = std::move(*nameKey_);
    else if (!trimGuideSpace(name).isEmpty())
        nameKey = epgNameKey(name);
    else
        nameKey = epgNameKey(tvgName.value_or(QString()));
}

EpgManualLink::EpgManualLink(ItemKey channelKey_, qint64 sourceId_, const QString &xmlId_)
    : channelKey(std::move(channelKey_)), sourceId(sourceId_), xmlId(guideId(xmlId_))
{}

XmltvChannel xmltvChannelFromStored(const EpgChannel &stored)
{
    QList<XmltvDisplayName> names;
    names.reserve(stored->displayNames.size());
    for (const QString &n : stored->displayNames)
        names << XmltvDisplayName({.text = n});
    return XmltvChannel({.id = stored->xmlId, .displayNames = std::move(names), .icon = stored->icon});
}

// ---- indexes -------------------------------------------------------------------

GuideChannelIndex::GuideChannelIndex(qint64 sourceId, const QList<XmltvChannel> &channels) : sourceId_(sourceId)
{
    channels_.reserve(channels.size());
    for (const XmltvChannel &ch : channels) {
        // Skipping comes before every insert, so a dropped channel claims no key. The display
        // names of a repeated id are dropped with it, not merged into the first channel.
        if (ch->id.isEmpty() || byId_.contains(ch->id))
            continue;
        const qsizetype position = channels_.size();
        channels_ << ch;
        byId_.insert(ch->id, position);
        // Ids that differ only in case stay apart in byId_ but share one key here: with BBC1.uk
        // listed before bbc1.uk, the key bbc1.uk leads to BBC1.uk.
        claim(byLowerId_, guideId(ch->id), position);
        for (const XmltvDisplayName &n : ch->displayNames)
            claim(byNameKey_, epgNameKey(n->text), position);
    }
}

QList<uint> suggestionKeyPoints(const QString &key)
{
    constexpr qsizetype kMaxKeyLength = 64;
    QList<uint> points = key.toUcs4();
    // The key is measured in UTF-16 units, the points in code points: 40 characters outside the
    // basic plane are 80 units but 40 points, so they are kept whole.
    if (key.size() > kMaxKeyLength && points.size() > kMaxKeyLength)
        points.resize(kMaxKeyLength);
    return points;
}

const QList<GuideSuggestionEntry> &GuideChannelIndex::suggestionEntries() const
{
    // channels_ does not change after construction, so the list cannot go stale, and copies of the
    // index made later share it. It is filled without a lock: the first call must not overlap
    // another.
    if (!suggestions_) {
        QList<GuideSuggestionEntry> entries;
        entries.reserve(channels_.size());
        for (const XmltvChannel &ch : channels_) {
            GuideSuggestionEntry e{ch->id, std::nullopt, {}};
            if (!ch->displayNames.isEmpty())
                e.name = ch->displayNames.front()->text;
            const auto add = [&e](const QString &text) {
                QList<uint> points = suggestionKeyPoints(epgNameKey(text));
                // A text whose name key is empty adds nothing, so keys can be empty while the
                // entry itself stays in its place.
                if (!points.isEmpty())
                    e.keys.append(std::move(points));
            };
            add(ch->id);
            for (const XmltvDisplayName &n : ch->displayNames)
                add(n->text);
            entries.append(std::move(e));
        }
        suggestions_ = std::make_shared<const QList<GuideSuggestionEntry>>(std::move(entries));
    }
    return *suggestions_;
}

const XmltvChannel *GuideChannelIndex::find(const QHash<QString, qsizetype> &map, const QString &key) const
{
    const auto it = map.constFind(key);
    // The pointer leads into channels_, so it must not be kept longer than the index.
    return it == map.cend() ? nullptr : &channels_[*it];
}

std::vector<GuideChannelIndex> indexGuideChannelsBySource(const QList<EpgSourceChannels> &sources)
{
    std::vector<GuideChannelIndex> out;
    QSet<qint64> seen;
    for (const EpgSourceChannels &s : sources) {
        if (seen.contains(s.sourceId))
            continue;
        seen.insert(s.sourceId);
        out.emplace_back(s.sourceId, s.channels);
    }
    return out;
}

// ---- matching ------------------------------------------------------------------

QString EpgMatch::toString() const
{
    return QStringLiteral("EpgMatch(") + channelKey.text() + QStringLiteral(", ") + QString::number(sourceId) +
           QStringLiteral(", ") + xmlId + QStringLiteral(", ") + enumText(rule) + QLatin1Char(')');
}

QList<EpgMatch> EpgMatchResult::matchesFor(const ItemKey &key) const
{
    const auto it = position_.constFind(key);
    return it == position_.cend() ? QList<EpgMatch>() : matches_[size_t(*it)].second;
}

std::optional<EpgMatch> matchChannelInSource(const EpgMatchChannel &channel, const GuideChannelIndex &index)
{
    // The match carries the id as the source spells it, not the text that was looked up.
    auto hit = [&](const XmltvChannel *found, EpgMatchRule rule) -> std::optional<EpgMatch> {
        if (!found)
            return std::nullopt;
        return EpgMatch{channel.key, index.sourceId(), (*found)->id, rule};
    };
    if (channel.xmlId) {
        if (!trimGuideSpace(*channel.xmlId).isEmpty())
            if (auto m = hit(index.byId(*channel.xmlId), EpgMatchRule::exactId))
                return m;
        const QString k = guideId(*channel.xmlId);
        if (!k.isEmpty())
            if (auto m = hit(index.byId(k), EpgMatchRule::caseInsensitiveId))
                return m;
    }
    if (channel.tvgName) {
        const QString t = guideId(*channel.tvgName);
        if (!t.isEmpty()) {
            // Ids are often written with underscores for spaces: the tvg-name "BBC One" is tried
            // as "bbc one" and "bbc_one". Both are tried as exact ids before either is tried as a
            // lower-cased one, so a guide id bbc_one wins over an earlier BBC_One.
            const QString u = QString(t).replace(QLatin1Char(' '), QLatin1Char('_'));
            const XmltvChannel *found = index.byId(t);
            found = found ? found : index.byId(u);
            found = found ? found : index.byLowerId(t);
            found = found ? found : index.byLowerId(u);
            if (auto m = hit(found, EpgMatchRule::tvgName))
                return m;
        }
    }
    if (!channel.nameKey.isEmpty())
        return hit(index.byNameKey(channel.nameKey), EpgMatchRule::displayName);
    return std::nullopt;
}

EpgMatchResult EpgMatcher::match(const QList<EpgMatchChannel> &channels, const QList<EpgManualLink> &manualLinks) const
{
    EpgMatchResult result;
    // Indexing the map creates an empty set for each source. The manual links below are checked
    // against these entries to see whether their source is indexed.
    for (const GuideChannelIndex &index : indexes_)
        result.xmlIdsBySource_[index.sourceId()];
    QHash<ItemKey, const EpgManualLink *> manual;
    // A link that fails the first two tests takes no place, so a later link of the same channel
    // can still apply. The stored pointers lead into manualLinks, which outlives this call.
    for (const EpgManualLink &link : manualLinks)
        if (result.xmlIdsBySource_.count(link.sourceId) && !link.xmlId.isEmpty() && !manual.contains(link.channelKey))
            manual.insert(link.channelKey, &link);

    QSet<ItemKey> seen;
    for (const EpgMatchChannel &channel : channels) {
        if (seen.contains(channel.key))
            continue;
        // Marked even when no match follows, so a later channel with the same key cannot match in
        // its place.
        seen.insert(channel.key);
        QList<EpgMatch> found;
        if (const EpgManualLink *link = manual.value(channel.key)) {
            found << EpgMatch{channel.key, link->sourceId, link->xmlId, EpgMatchRule::manual};
        } else {
            for (const GuideChannelIndex &index : indexes_)
                if (auto m = matchChannelInSource(channel, index))
                    found << *m;
        }
        if (found.isEmpty())
            continue;
        for (const EpgMatch &m : found)
            result.xmlIdsBySource_[m.sourceId].insert(m.xmlId);
        // The size before the append is the position of the new entry, so this must precede
        // emplace_back.
        result.position_.insert(channel.key, qsizetype(result.matches_.size()));
        result.matches_.emplace_back(channel.key, std::move(found));
    }
    return result;
}

} // namespace torvel
