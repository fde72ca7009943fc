#pragma once
// The visible channel list of the live screen, built in memory from the list
// of all channels: every channel, the favorites or the recently watched
// ones, in the chosen order. Pure functions over values, so that a large
// list can be built on a worker thread. The lists share their channels'
// records: a list built from another copies pointers, never records.

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "data/channel_table.h"
#include "data/history_reads.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace torvel {

// A channel of the live lists: a row of a channel table, shared by every
// list that holds it (a list built from another copies rows' places, never
// channels). The fields the lists sort, search and draw by are read in
// place; `channel()` builds the whole record.
class LiveChannel {
public:
    // The empty channel, a row shared by every default-made one.
    LiveChannel();
    // A channel of a table of its own.
    LiveChannel(const Channel &channel) : LiveChannel(ChannelTable::of({channel}), 0) {}
    LiveChannel(ChannelTablePtr table, qsizetype row) : table_(std::move(table)), row_(row) {}

    Channel channel() const { return table_->channel(row_); }
    operator Channel() const { return channel(); }

    qint64 id() const { return table_->id(row_); }
    qint64 playlistId() const { return table_->playlistId(row_); }
    ItemKey key() const { return table_->key(row_); }
    QString keyText() const { return table_->keyText(row_); }
    // The key text in UTF-8, valid while this row's table lives.
    QByteArray keyUtf8() const { return table_->keyUtf8(row_); }
    std::optional<qint64> number() const { return table_->number(row_); }
    QString name() const { return table_->name(row_); }
    QString nameNorm() const { return table_->nameNorm(row_); }
    std::optional<QString> logo() const { return table_->logo(row_); }
    QStringList categoryExtIds() const { return table_->categoryExtIds(row_); }
    bool isRadio() const { return table_->isRadio(row_); }
    bool drm() const { return table_->drm(row_); }

    // Equal when the channels are, in one table or two.
    bool operator==(const LiveChannel &other) const { return table_->rowEquals(row_, *other.table_, other.row_); }

private:
    ChannelTablePtr table_;
    qsizetype row_ = 0;
};
using LiveChannels = QList<LiveChannel>;

// The rows of `table`, in order.
LiveChannels liveChannelsOf(const ChannelTablePtr &table);
// The channels in one table of their own.
LiveChannels liveChannelsOf(const std::vector<Channel> &channels);
// The row of the first channel of `list` with the key text `key`, or -1.
int indexOfKey(const LiveChannels &list, const QString &key);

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
