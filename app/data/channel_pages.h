#pragma once
// ChannelPages: a channel list of the current catalog generation read in
// pages, for screens over lists too long to hold. The number of rows comes
// from a COUNT query; only the pages of the rows in view and a few pages on
// each side are read (on the reader worker) and held, and pages that fall
// out of that margin are let go.
//
// The list follows the catalog: when the channels, their categories or the
// sections change, the count, the generation and every held page are read
// again in one read transaction. A new count, a new generation whose held
// rows have other keys, or other keys in a held page replace the list
// (replaced(false)); rows that keep their keys but change their values are
// reported as changed (rowsRead). A page answered for an older state of the
// list is dropped.
//
//   ChannelPages pages(reader, {.playlistId = id, .excluded = hidden});
//   connect(&pages, &ChannelPages::replaced, ...);
//   pages.start();
//   pages.want(firstInView, lastInView);

#include "data/catalog_reads.h"
#include "frame/async/screen_scope.h"

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace torvel {

class ChannelPages : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageRows = 100;
    // Pages held beyond those of the rows in view, on each side.
    static constexpr int kPagesAround = 2;

    ChannelPages(CatalogDatabase &db, ChannelListQuery query, QObject *parent = nullptr);
    ~ChannelPages() override;

    // Reads the count and the first page.
    void start();
    // The count has been read.
    bool ready() const { return ready_; }
    int count() const { return count_; }
    // The generation the rows belong to (0 without one).
    qint64 generation() const { return gen_; }
    // The row's channel; none while its page is not held, or for a stored
    // row whose key does not parse.
    const Channel *at(int row) const;
    // The row of a key among the held rows; -1 when none holds it.
    int rowOfHeld(const QString &key) const;
    // The rows in view: their pages and those around them are read when
    // missing; the other pages are let go.
    void want(int first, int last);
    int heldPages() const { return int(pages_.size()); }
    // A read is on its way.
    bool reading() const { return reads_ > 0; }
    const ChannelListQuery &query() const { return query_; }

signals:
    // The list is another one (its first count, a new count or other keys):
    // every row may have changed; `sameKeys` when the held rows keep their
    // keys and the count its value (only their data changed).
    void replaced(bool sameKeys);
    // Rows read or changed in place, first to last.
    void rowsRead(int first, int last);
    // A read failed (the log has why).
    void failed();

private:
    using Page = std::vector<std::optional<Channel>>;
    struct Read;
    QCoro::Task<void> refresh();
    QCoro::Task<void> readPages(std::vector<int> pages, unsigned long long epoch);
    std::pair<int, int> wantedPages() const;
    void fetchMissing();
    void dropFarPages();
    void fail(const char *what, const std::exception_ptr &error);

    CatalogDatabase &db_;
    ChannelListQuery query_;
    bool ready_ = false;
    int count_ = 0;
    qint64 gen_ = 0;
    std::map<int, Page> pages_;
    std::set<int> inFlight_;
    int wantFirst_ = 0;
    int wantLast_ = 0;
    // Moves on with every refresh: a page read for an older one is dropped.
    unsigned long long epoch_ = 0;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    int reads_ = 0;
    ScreenScope scope_;
};

} // namespace torvel
