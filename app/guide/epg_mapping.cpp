/*
 * Gathers what is needed to map a playlist's channels to guide channels by hand, and finds guide
 * channels to offer for one of them. loadEpgMappingData reads the store and then builds an
 * EpgMappingData on the pool; the functions below it work on that data in memory, without further
 * store calls. Suggestions and searches share rankGuideChannels, which scores names by edit
 * distance and keeps a short sorted list. A set of source and channel id pairs tells both what to
 * leave out.
 */
#include "guide/epg_mapping.h"

#include "data/name_fold.h"
#include "frame/async/pool_run.h"
#include "frame/redact.h"
#include "frame/uri.h"
#include "sources/epg_source_candidates.h"
#include "sources/playlists_dao.h"

#include <algorithm>
#include <vector>

namespace torvel {

QString EpgCandidate::toString() const
{
    return QStringLiteral("EpgCandidate(") + QString::number(sourceId) + QStringLiteral(", ") + xmlId +
           QStringLiteral(", ") + name.value_or(QStringLiteral("none")) + QStringLiteral(", ") +
           QString::number(score) + QLatin1Char(')');
}

// The matcher is built from the member sourceChannels_, because the parameter has been moved from
// by then. Members are initialised in the order of their declaration, so sourceChannels_ has to be
// declared before matcher_.
EpgMappingData::EpgMappingData(qint64 playlistId, QList<MappingChannel> channels,
                               QList<EpgSourceChannels> sourceChannels, QHash<QString, EpgMapEntry> entries,
                               QMap<qint64, QString> sourceLabels)
    : playlistId_(playlistId), channels_(std::move(channels)), sourceChannels_(std::move(sourceChannels)),
      entries_(std::move(entries)), sourceLabels_(std::move(sourceLabels)),
      matcher_(indexGuideChannelsBySource(sourceChannels_))
{
    for (const GuideChannelIndex &index : matcher_.indexes()) {
        for (const XmltvChannel &ch : index.channels()) {
            // Only the first display name is kept. A channel without names gets no entry, and its
            // label falls back to its id.
            if (!ch->displayNames.isEmpty())
                displayNames_.insert({index.sourceId(), ch->id}, ch->displayNames.front()->text);
        }
    }
}

std::optional<QString> EpgMappingData::displayName(qint64 sourceId, const QString &xmlId) const
{
    const auto it = displayNames_.constFind({sourceId, xmlId});
    return it == displayNames_.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool EpgMappingData::hasGuideChannels() const
{
    // Sources that are known but hold no channels don't count.
    return std::any_of(sourceChannels_.cbegin(), sourceChannels_.cend(),
                       [](const EpgSourceChannels &s) { return !s.channels.isEmpty(); });
}

QString EpgMappingData::guideChannelLabel(qint64 sourceId, const QString &xmlId) const
{
    return displayName(sourceId, xmlId).value_or(xmlId);
}

QString sourceLabel(const QString &url)
{
    const std::optional<QUrl> parsed = parseUri(url);
    // Without a host the text is shown in its redacted form, never as it was given.
    if (!parsed || parsed->host().isEmpty())
        return redactForLog(url);
    return parsed->host();
}

QCoro::Task<std::optional<EpgMappingData>> loadEpgMappingData(CatalogDatabase &db, qint64 playlistId)
{
    PlaylistsDao playlists(db);
    EpgDao dao(db);
    auto read = playlists.getPlaylist(playlistId);
    const std::optional<Playlist> playlist = co_await std::move(read);
    if (!playlist)
        co_return std::nullopt;

    QList<qint64> sourceIds;
    QMap<qint64, QString> labels;
    // The playlist's own sources come first, in its order, which later decides the order of search
    // hits. Two addresses can lead to the same source, so a source is added only once.
    for (const QString &url : playlistEpgUrls(*playlist)) {
        auto lookup = dao.sourceByUrl(url);
        const std::optional<EpgSourceState> source = co_await std::move(lookup);
        if (source && !labels.contains(source->id)) {
            sourceIds << source->id;
            labels.insert(source->id, sourceLabel(source->url));
        }
    }
    auto entriesTask = dao.mapEntries(playlistId);
    const std::vector<EpgMapEntry> rows = co_await std::move(entriesTask);
    QHash<QString, EpgMapEntry> entries;
    // Remembers ids already asked for, so a source missing from the store is looked up once and
    // not for every row that names it.
    QSet<qint64> looked;
    for (const EpgMapEntry &row : rows) {
        // One entry per channel: the first row stays unless a later one is manual and it isn't.
        // For automatic A, manual B, manual C the result is B.
        const auto it = entries.find(row.channelKey);
        if (it == entries.end())
            entries.insert(row.channelKey, row);
        else if (row.manual && !it->manual)
            *it = row;
        // Links may point to sources the playlist no longer lists. These are added after its own,
        // so that their channels and labels can still be shown.
        if (labels.contains(row.sourceId) || looked.contains(row.sourceId))
            continue;
        looked.insert(row.sourceId);
        auto lookup = dao.sourceState(row.sourceId);
        const std::optional<EpgSourceState> source = co_await std::move(lookup);
        if (source) {
            sourceIds << source->id;
            labels.insert(source->id, sourceLabel(source->url));
        }
    }
    QList<EpgSourceChannels> sourceChannels;
    for (qint64 id : sourceIds) {
        auto stored = dao.storedChannels(id);
        const QList<EpgChannel> channels = co_await std::move(stored);
        EpgSourceChannels s{id, {}};
        s.channels.reserve(channels.size());
        for (const EpgChannel &ch : channels)
            s.channels << xmltvChannelFromStored(ch);
        sourceChannels << std::move(s);
    }
    auto channelsTask = dao.mappingChannels(playlistId);
    QList<MappingChannel> channels = co_await std::move(channelsTask);
    // The indexes over every guide channel are built on the pool.
    std::function<EpgMappingData()> build = [playlistId, channels = std::move(channels),
                                             sourceChannels = std::move(sourceChannels), entries = std::move(entries),
                                             labels = std::move(labels)]() mutable {
        EpgMappingData data(playlistId, std::move(channels), std::move(sourceChannels), std::move(entries),
                            std::move(labels));
        // The returned entries are dropped. The call is made for the work behind it, so that this
        // happens on the pool and not at the first suggestion.
        for (const GuideChannelIndex &index : data.matcher().indexes())
            index.suggestionEntries();
        return data;
    };
    auto built = runOnPool(std::move(build));
    std::optional<EpgMappingData> data = co_await built;
    co_return data;
}

// Edit distance over code points that keeps only two rows of the table, each as long as the
// shorter input plus one. kitten and sitting give 3. If one input is empty, the distance is the
// length of the other.
int levenshteinDistance(const QList<uint> &a, const QList<uint> &b)
{
    const QList<uint> &shorter = a.size() <= b.size() ? a : b;
    const QList<uint> &longer = a.size() <= b.size() ? b : a;
    std::vector<int> previous(size_t(shorter.size()) + 1), current(previous.size());
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 0; i < longer.size(); ++i) {
        current[0] = int(i) + 1;
        for (qsizetype j = 0; j < shorter.size(); ++j) {
            // The three ways to reach a cell are the diagonal, which is free for equal code
            // points, the cell above and the cell to the left, each of the last two costing 1.
            const int substitution = previous[size_t(j)] + (longer[i] == shorter[j] ? 0 : 1);
            current[size_t(j) + 1] = std::min({previous[size_t(j) + 1] + 1, current[size_t(j)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The swap has put the last finished row into previous. With no rounds at all it is still the
    // starting row, which is right for two empty inputs.
    return previous.back();
}

// Similarity from 0 to 1, as 1 minus the distance over the longer length: one change in four code
// points gives 0.75. The threshold only saves work, so a result at or below it is still possible
// and callers have to compare again.
double guideSimilarity(const QList<uint> &a, const QList<uint> &b, double threshold)
{
    const qsizetype longest = std::max(a.size(), b.size());
    if (longest == 0)
        return 0;
    // The distance is at least the difference in length. Lengths 4 and 10 can reach 0.4 at best,
    // so with a threshold of 0.5 the costly computation is skipped.
    const double bound = 1.0 - double(std::abs(a.size() - b.size())) / double(longest);
    if (!(bound > threshold))
        return 0;
    return 1.0 - double(levenshteinDistance(a, b)) / double(longest);
}

QList<EpgCandidate> rankGuideChannels(const EpgMatcher &matcher, const EpgMatchChannel &channel, int limit,
                                      const std::optional<QString> &query)
{
    // A search text, when given, replaces the channel's own name. If nothing is left of it as a
    // key, the result is empty.
    const QList<uint> key = suggestionKeyPoints(query ? epgNameKey(*query) : channel.nameKey);
    if (key.isEmpty() || limit < 1)
        return {};
    QList<EpgCandidate> best;
    for (const GuideChannelIndex &index : matcher.indexes()) {
        for (const GuideSuggestionEntry &entry : index.suggestionEntries()) {
            // Until the list is full any score above 0 gets in; after that an entry has to beat
            // the last one. With a limit of 2 and scores 0.9 and 0.6, a 0.7 pushes out the 0.6,
            // while another 0.6 is ignored.
            const double threshold = best.size() < limit ? 0.0 : best.back().score;
            double score = 0;
            for (const QList<uint> &candidate : entry.keys) {
                // Each further key of the entry has to beat the best one so far, which lets more
                // comparisons end early.
                score = std::max(score, guideSimilarity(key, candidate, std::max(threshold, score)));
                if (score == 1.0)
                    break;
            }
            if (!(score > threshold))
                continue;
            // Inserting before the first lower score keeps the list falling, and equal scores stay
            // in the order they were found.
            const auto at =
                std::find_if(best.begin(), best.end(), [&](const EpgCandidate &c) { return c.score < score; });
            best.insert(at, EpgCandidate{index.sourceId(), entry.xmlId, entry.name, score});
            if (best.size() > limit)
                best.removeLast();
        }
    }
    return best;
}

GuidePairSet guideLinksOfChannelsIn(const EpgMappingData &data, const std::set<qint64> &categories,
                                    const QString &exceptKey)
{
    GuidePairSet out;
    if (categories.empty())
        return out;
    for (const MappingChannel &ch : data.channels()) {
        // The channel being mapped is excepted, so that its own present link isn't left out of its
        // suggestions.
        if (ch.key == exceptKey || !ch.inAnyOf(categories))
            continue;
        if (const auto entry = data.entries().constFind(ch.key); entry != data.entries().cend())
            out.insert({entry->sourceId, entry->xmlId});
    }
    return out;
}

QList<EpgCandidate> suggestGuideChannels(const EpgMappingData &data, const EpgMatchChannel &channel,
                                         const GuidePairSet &leftOut)
{
    constexpr int kSuggestions = 5;
    // Asks for as many extra as may be removed: with 3 pairs left out it ranks 8, so 5 can remain
    // after the removal. If fewer were removed, the list is cut back to 5.
    QList<EpgCandidate> ranked = rankGuideChannels(data.matcher(), channel, kSuggestions + int(leftOut.size()));
    ranked.removeIf([&leftOut](const EpgCandidate &c) { return leftOut.contains({c.sourceId, c.xmlId}); });
    if (ranked.size() > kSuggestions)
        ranked.resize(kSuggestions);
    return ranked;
}

// Searches in two steps: channels whose id or a display name contains the text come first with a
// score of 1, in source order, then similar names fill the remaining places. A blank query gives
// an empty list, not suggestions.
QList<EpgCandidate> searchCandidates(const EpgMappingData &data, const EpgMatchChannel &channel, const QString &query,
                                     const GuidePairSet &leftOut)
{
    const QString needle = query.trimmed().toLower();
    QList<EpgCandidate> out;
    if (needle.isEmpty())
        return out;
    // Starts with the pairs left out and grows with each hit, so one test covers both exclusions
    // and duplicates.
    GuidePairSet taken = leftOut;
    const auto hits = [&needle](const XmltvChannel &ch) {
        if (ch->id.toLower().contains(needle))
            return true;
        return std::any_of(ch->displayNames.cbegin(), ch->displayNames.cend(),
                           [&needle](const XmltvDisplayName &n) { return n->text.toLower().contains(needle); });
    };
    for (const EpgSourceChannels &source : data.sourceChannels()) {
        for (const XmltvChannel &ch : source.channels) {
            if (ch->id.isEmpty() || !hits(ch) || taken.contains({source.sourceId, ch->id}))
                continue;
            taken.insert({source.sourceId, ch->id});
            out << EpgCandidate{source.sourceId, ch->id,
                                ch->displayNames.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(ch->displayNames.front()->text),
                                1.0};
            if (out.size() == kSearchCandidateLimit)
                return out;
        }
    }
    // Reached only with places left, since a full list has returned above. The extra room makes up
    // for ranked channels that are left out.
    const QList<EpgCandidate> ranked = rankGuideChannels(
        data.matcher(), channel, kSearchCandidateLimit - int(out.size()) + int(leftOut.size()), query);
    for (const EpgCandidate &c : ranked) {
        // Still needed, because the ranking may return more than the free places when the pairs
        // left out don't turn up in it.
        if (out.size() == kSearchCandidateLimit)
            break;
        if (c.xmlId.isEmpty() || taken.contains({c.sourceId, c.xmlId}))
            continue;
        taken.insert({c.sourceId, c.xmlId});
        out << c;
    }
    return out;
}

} // namespace torvel
