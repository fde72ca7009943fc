#pragma once
// The visible channel list of the live screen, built in memory from the list
// of all channels: every channel, the favorites or the recently watched
// ones, in the chosen order. Pure functions over values, so that a large
// list can be built on a worker thread. The lists share their channels'
// records: a list built from another copies pointers, never records.

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "data/history_reads.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace torvel {

// A channel of the live lists: its record, shared by every list that holds
// it (a channel is a record of many fields, this one pointer). Reads like
// the channel itself and converts to it.
class LiveChannel {
public:
    LiveChannel() : LiveChannel(Channel()) {}
    LiveChannel(Channel channel) : record_(std::make_shared<const Channel>(std::move(channel))) {}
    const Channel &channel() const { return *record_; }
    operator const Channel &() const { return *record_; }
    const Channel::Data *operator->() const { return record_->operator->(); }
    // Equal when the records are, shared or not.
    bool operator==(const LiveChannel &other) const { return record_ == other.record_ || *record_ == *other.record_; }

private:
    std::shared_ptr<const Channel> record_;
};
using LiveChannels = QList<LiveChannel>;

// A copy of `channels` in the order of `sort`: `number` by channel number
// with unnumbered channels last, `az` by normalised name (plain text
// comparison); ties, and every other sort, keep the given order.
LiveChannels sortChannels(const LiveChannels &channels, CatalogSort sort);

// The channels whose key text is in `favoriteKeys`, in the order of `sort`.
LiveChannels favoriteChannels(const LiveChannels &all, const QSet<QString> &favoriteKeys, CatalogSort sort);

// For each entry, newest first, the channel of `all` with the entry's item
// key; entries without a channel are passed over, each key comes once.
LiveChannels recentChannelList(const LiveChannels &all, const std::vector<HistoryEntry> &recent);

// The recent list again after a new history, keeping what is on show still:
// the rows of `shown` whose key is still among the entries (and still has a
// channel), in their shown order, then the other entries' channels in
// history order; each key once. Rows take the channel values of `all`.
LiveChannels mergeRecent(const LiveChannels &shown, const LiveChannels &all, const std::vector<HistoryEntry> &recent);

// What the visible list of a selector other than a category is built from.
struct LiveListInput {
    CategorySelector::Variant variant = CategorySelector::Variant::all;
    CatalogSort sort = CatalogSort::defaultOrder;
    LiveChannels all;
    QSet<QString> favoriteKeys;
    std::vector<HistoryEntry> recent;
    // recent only: keep the order of `shown` (a new history while the list
    // is open) instead of building it afresh.
    bool keepShownOrder = false;
    LiveChannels shown;
};
// The list for `all`, `favorites` or `recent`; empty for `category`, whose
// channels come from their own query.
LiveChannels buildVisibleList(const LiveListInput &input);

} // namespace torvel
