/*
 * Builds the live lists by working on positions in a source list: positions are picked or matched
 * by key, sorted where the order asks for it, and only then turned into rows. buildVisibleList
 * chooses the path, which is a plain sort, a favorites scan or a history lookup through
 * positionsOf and mergeRecent. Keys are matched as UTF-8 bytes against the tables, so scanning a
 * long list decodes no key per row. Inputs are never changed, and the one piece of shared state is
 * the static table behind default-made channels.
 */
#include "ui/live/live_filter.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace torvel {

namespace {

// The rows of `channels` at `order`, in that order.
LiveChannels channelsInOrder(const LiveChannels &channels, const std::vector<int> &order)
{
    LiveChannels out;
    out.reserve(qsizetype(order.size()));
    for (int i : order)
        out.append(channels[i]);
    return out;
}

// Sorts positions rather than channels, by values read once per channel.
void sortPositions(const LiveChannels &channels, std::vector<int> &order, CatalogSort sort)
{
    switch (sort) {
    case CatalogSort::number: {
        // Indexed by channel position, not by place in `order`, so it spans the whole list even
        // when `order` holds a few favorites; slots outside `order` stay unset and are never read.
        std::vector<std::optional<qint64>> numbers(size_t(channels.size()));
        for (int i : order)
            numbers[size_t(i)] = channels[i].number();
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto &na = numbers[size_t(a)];
            const auto &nb = numbers[size_t(b)];
            // A numbered channel goes before an unnumbered one, and two unnumbered ones compare as
            // equal, which keeps the strict weak ordering that stable_sort requires. Numbers 5,
            // none, 2 come out as 2, 5, none.
            if (!nb)
                return bool(na);
            return na && *na < *nb;
        });
        break;
    }
    case CatalogSort::az: {
        std::vector<QString> names(size_t(channels.size()));
        for (int i : order)
            names[size_t(i)] = channels[i].nameNorm();
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[size_t(a)] < names[size_t(b)]; });
        break;
    }
    default: break;
    }
}

// Must name the same sorts as the switch in sortPositions: sortChannels returns early for a sort
// left out here, while favoriteChannels calls sortPositions directly.
bool reorders(CatalogSort sort) { return sort == CatalogSort::number || sort == CatalogSort::az; }

} // namespace

LiveChannels sortChannels(const LiveChannels &channels, CatalogSort sort)
{
    if (!reorders(sort))
        return channels;
    std::vector<int> order(size_t(channels.size()));
    std::iota(order.begin(), order.end(), 0);
    sortPositions(channels, order, sort);
    return channelsInOrder(channels, order);
}

LiveChannels favoriteChannels(const LiveChannels &all, const QSet<QString> &favoriteKeys, CatalogSort sort)
{
    std::vector<int> order;
    if (!favoriteKeys.isEmpty()) {
        // Compared in the rows' own encoding: no text is built per channel.
        QSet<QByteArray> keys;
        keys.reserve(favoriteKeys.size());
        for (const QString &key : favoriteKeys)
            keys.insert(key.toUtf8());
        for (int i = 0; i < int(all.size()); ++i) {
            if (keys.contains(all[i].keyUtf8()))
                order.push_back(i);
        }
    }
    sortPositions(all, order, sort);
    return channelsInOrder(all, order);
}

namespace {

// The position in `all` of each entry's key that has a channel (the first
// channel with that key).
QHash<QString, int> positionsOf(const LiveChannels &all, const std::vector<HistoryEntry> &recent)
{
    // -1 marks a key whose channel has not been met; it remains for entries without a channel, so
    // callers must test for it.
    QHash<QString, int> wanted;
    QHash<QByteArray, QString> utf8Keys;
    wanted.reserve(qsizetype(recent.size()));
    for (const HistoryEntry &e : recent) {
        wanted.insert(e.itemKey, -1);
        utf8Keys.insert(e.itemKey.toUtf8(), e.itemKey);
    }
    // Counts distinct keys, since repeated entries collapse in the hash: entries A, B, A start it
    // at 2. The scan ends once each has a position.
    qsizetype missing = wanted.size();
    for (int i = 0; i < int(all.size()) && missing > 0; ++i) {
        const auto key = utf8Keys.constFind(all[i].keyUtf8());
        if (key == utf8Keys.constEnd())
            continue;
        const auto it = wanted.find(*key);
        if (*it < 0) {
            *it = i;
            --missing;
        }
    }
    return wanted;
}

} // namespace

LiveChannels recentChannelList(const LiveChannels &all, const std::vector<HistoryEntry> &recent)
{
    return mergeRecent({}, all, recent);
}

// With B, A, D shown and a history of C, A, B, the result is B, A, C: D has left the history and
// is dropped, and C follows the kept rows.
LiveChannels mergeRecent(const LiveChannels &shown, const LiveChannels &all, const std::vector<HistoryEntry> &recent)
{
    const QHash<QString, int> at = positionsOf(all, recent);
    LiveChannels out;
    QSet<QString> placed;
    const auto place = [&](const QString &key) {
        const int i = at.value(key, -1);
        if (i < 0 || placed.contains(key))
            return;
        placed.insert(key);
        out.append(all[i]);
    };
    for (const LiveChannel &row : shown)
        place(row.keyText());
    for (const HistoryEntry &e : recent)
        place(e.itemKey);
    return out;
}

// Gives a default-made channel a real one-row table, because the accessors dereference table_
// without a test.
LiveChannel::LiveChannel()
{
    static const ChannelTablePtr empty = ChannelTable::of({Channel()});
    table_ = empty;
}

LiveChannels liveChannelsOf(const ChannelTablePtr &table)
{
    LiveChannels out;
    if (!table)
        return out;
    out.reserve(table->size());
    for (qsizetype row = 0; row < table->size(); ++row)
        out.append(LiveChannel(table, row));
    return out;
}

LiveChannels liveChannelsOf(const std::vector<Channel> &channels) { return liveChannelsOf(ChannelTable::of(channels)); }

int indexOfKey(const LiveChannels &list, const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    for (int i = 0; i < int(list.size()); ++i) {
        if (list[i].keyUtf8() == utf8)
            return i;
    }
    return -1;
}

LiveChannels buildVisibleList(const LiveListInput &input)
{
    using V = CategorySelector::Variant;
    switch (input.variant) {
    case V::all: return sortChannels(input.all, input.sort);
    case V::favorites: return favoriteChannels(input.all, input.favoriteKeys, input.sort);
    case V::recent:
        return input.keepShownOrder ? mergeRecent(input.shown, input.all, input.recent)
                                    : recentChannelList(input.all, input.recent);
    case V::category: break;
    }
    return {};
}

} // namespace torvel
