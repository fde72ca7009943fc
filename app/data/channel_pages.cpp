/*
 * Holds a moving window of pages over one long query result. refresh() reads the generation, the
 * count and the pages in one transaction, while readPages() fills the gaps that scrolling opens;
 * both are coroutines that update the members and emit signals once the database has answered. One
 * refresh runs at a time, and the epoch it raises voids page reads asked for earlier. start() has
 * to come first: until a count has arrived, want() only notes the range.
 */
#include "data/channel_pages.h"

#include "frame/log.h"

#include <algorithm>
#include <set>

namespace torvel {

namespace {

// A change to one of these tables makes a ready list read itself again; changes to other tables
// leave it alone.
const TableSet kChannelListTables{TableId::playlistSections, TableId::channels, TableId::channelCategories};

// The page's rows of generation gen, in the list's order.
std::vector<std::optional<Channel>> readPage(SqlConnection &c, const ChannelListQuery &q, qint64 gen, int page)
{
    auto [sql, args] = channelListSql(q, gen);
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    // Page 3 becomes LIMIT 100 OFFSET 300. The cast comes before the product, so a large page
    // number cannot overflow int.
    args.push_back(qint64(ChannelPages::kPageRows));
    args.push_back(qint64(page) * ChannelPages::kPageRows);
    std::vector<std::optional<Channel>> out;
    // A row that yields no channel still takes its slot, because a row's place in the page gives
    // its place in the list.
    for (const ChannelRow &row : c.select<ChannelRow>(sql, args))
        out.push_back(channelFromRow(row));
    return out;
}

int countRows(SqlConnection &c, const ChannelListQuery &q, qint64 gen)
{
    const auto [sql, args] = channelCountSql(q, gen);
    return int(c.scalar(sql, args).toInt());
}

bool sameKeys(const std::vector<std::optional<Channel>> &a, const std::vector<std::optional<Channel>> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value() || (a[i] && !((*a[i])->key == (*b[i])->key)))
            return false;
    }
    return true;
}

} // namespace

// What one read transaction found: the generation, the count and pages.
struct ChannelPages::Read {
    qint64 gen = 0;
    int count = 0;
    std::map<int, Page> pages;
};

ChannelPages::ChannelPages(CatalogDatabase &db, ChannelListQuery query, QObject *parent)
    : QObject(parent), db_(db), query_(std::move(query))
{
    connect(&db_, &CatalogDatabase::tablesUpdated, this, [this](TableSet tables) {
        if (ready_ && tables.intersects(kChannelListTables)) {
            auto task = refresh();
            Q_UNUSED(task);
        }
    });
}

// refresh() and readPages() take a token of this scope before they wait and test it afterwards, so
// a late answer ends there without touching a member.
ChannelPages::~ChannelPages() { scope_.dispose(); }

void ChannelPages::start()
{
    auto task = refresh();
    Q_UNUSED(task);
}

const Channel *ChannelPages::at(int row) const
{
    if (row < 0 || row >= count_)
        return nullptr;
    // Row 250 is slot 50 of page 2. The pointer returned leads into the held page, so it is good
    // only until that page is dropped or replaced.
    const auto it = pages_.find(row / kPageRows);
    if (it == pages_.end())
        return nullptr;
    const size_t i = size_t(row % kPageRows);
    return i < it->second.size() && it->second[i] ? &*it->second[i] : nullptr;
}

int ChannelPages::rowOfHeld(const QString &key) const
{
    for (const auto &[page, rows] : pages_) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] && (*rows[i])->key.text() == key)
                return page * kPageRows + int(i);
        }
    }
    return -1;
}

std::pair<int, int> ChannelPages::wantedPages() const
{
    // With 950 rows the last page is 9, and rows 430 to 445 in view give pages 2 to 6. An empty
    // list gives page 0 for both ends, so fetchMissing() tests the count itself.
    const int lastPage = std::max(0, (count_ - 1) / kPageRows);
    const int first = std::clamp(wantFirst_ / kPageRows - kPagesAround, 0, lastPage);
    const int last = std::clamp(wantLast_ / kPageRows + kPagesAround, first, lastPage);
    return {first, last};
}

void ChannelPages::want(int first, int last)
{
    wantFirst_ = std::max(0, first);
    wantLast_ = std::max(wantFirst_, last);
    if (!ready_)
        return;
    dropFarPages();
    fetchMissing();
}

void ChannelPages::dropFarPages()
{
    const auto [first, last] = wantedPages();
    for (auto it = pages_.begin(); it != pages_.end();)
        it = it->first < first || it->first > last ? pages_.erase(it) : std::next(it);
}

void ChannelPages::fetchMissing()
{
    // A running refresh calls this again when it succeeds, so pages wanted in the meantime are not
    // lost.
    if (count_ == 0 || refreshing_)
        return;
    const auto [first, last] = wantedPages();
    std::vector<int> missing;
    for (int p = first; p <= last; ++p) {
        if (!pages_.contains(p) && !inFlight_.contains(p))
            missing.push_back(p);
    }
    if (missing.empty())
        return;
    // Marked before the read begins, so that another want() during the wait does not ask for the
    // same pages twice.
    for (int p : missing)
        inFlight_.insert(p);
    auto task = readPages(std::move(missing), epoch_);
    Q_UNUSED(task);
}

void ChannelPages::fail(const char *what, const std::exception_ptr &error)
{
    // The log redacts the line.
    logLine(QStringLiteral("channels: %1 could not be read: %2").arg(QString::fromUtf8(what), failureText(error)));
    emit failed();
}

QCoro::Task<void> ChannelPages::readPages(std::vector<int> pages, unsigned long long epoch)
{
    const ScreenScope::Token alive = scope_.token();
    // The job works on copies of the query and generation, not on the members, which may change
    // while it runs.
    const ChannelListQuery q = query_;
    const qint64 gen = gen_;
    ++reads_;
    std::map<int, Page> read;
    std::exception_ptr error;
    try {
        auto job = db_.run([q, gen, pages](SqlConnection &c) {
            return c.transaction([&](SqlConnection &t) {
                std::map<int, Page> out;
                for (int p : pages)
                    out.emplace(p, readPage(t, q, gen, p));
                return out;
            });
        });
        read = co_await job;
    } catch (...) {
        error = std::current_exception();
    }
    // This test must come before any member is touched. The counter then goes down even for an
    // outdated answer, or reading() would stay true.
    if (!alive.alive())
        co_return;
    --reads_;
    // A refresh since the ask has read (or will read) the pages itself.
    if (epoch != epoch_)
        co_return;
    // The marks go on failure as well, so a later want() can ask for these pages again.
    for (int p : pages)
        inFlight_.erase(p);
    if (error) {
        fail("a page of channels", error);
        co_return;
    }
    // The view may have moved during the wait, so the window is worked out afresh and pages now
    // outside it are discarded.
    const auto [first, last] = wantedPages();
    for (auto &[p, rows] : read) {
        if (p < first || p > last || rows.empty())
            continue;
        // The range is taken before the move, which empties rows.
        const int from = p * kPageRows;
        const int to = std::min(count_ - 1, from + int(rows.size()) - 1);
        pages_[p] = std::move(rows);
        emit rowsRead(from, to);
    }
}

QCoro::Task<void> ChannelPages::refresh()
{
    // Requests made during a run fold into one more pass of the loop.
    if (refreshing_) {
        refreshAgain_ = true;
        co_return;
    }
    const ScreenScope::Token alive = scope_.token();
    refreshing_ = true;
    ++reads_;
    do {
        refreshAgain_ = false;
        // Outdated page reads return before they erase their marks, so the marks are cleared here
        // together with the new epoch; otherwise those pages would never be asked for again.
        ++epoch_;
        inFlight_.clear();
        // The held pages and those the rows in view want, read again.
        std::vector<int> wanted;
        for (const auto &[p, rows] : pages_)
            wanted.push_back(p);
        if (ready_) {
            const auto [first, last] = wantedPages();
            for (int p = first; p <= last; ++p)
                wanted.push_back(p);
        } else {
            // There is no count to clamp by yet. With no range noted this asks for pages 0 to 2,
            // and the job skips those past the end.
            for (int p = wantFirst_ / kPageRows; p <= wantLast_ / kPageRows + kPagesAround; ++p)
                wanted.push_back(p);
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        const ChannelListQuery q = query_;
        Read read;
        std::exception_ptr error;
        try {
            auto job = db_.run([q, wanted](SqlConnection &c) {
                return c.transaction([&](SqlConnection &t) {
                    Read r;
                    r.gen = currentGeneration(t, q.playlistId, Section::live);
                    if (r.gen <= 0)
                        return r;
                    r.count = countRows(t, q, r.gen);
                    for (int p : wanted) {
                        // With 250 rows, page 2 starts at 200 and is read; page 3 would start at
                        // 300 and is skipped.
                        if (qint64(p) * kPageRows < r.count)
                            r.pages.emplace(p, readPage(t, q, r.gen, p));
                    }
                    return r;
                });
            });
            read = co_await job;
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive.alive())
            co_return;
        if (error) {
            refreshing_ = false;
            --reads_;
            fail("the channel list", error);
            co_return;
        }
        const bool first = !ready_;
        // The list counts as the same only if the count is unchanged and each held page came back
        // with the same keys in the same slots. One mismatch is enough to report a replacement.
        bool keep = !first && read.count == count_;
        std::vector<std::pair<int, int>> changed;
        if (keep) {
            for (const auto &[p, rows] : pages_) {
                const auto it = read.pages.find(p);
                if (it == read.pages.end() || !sameKeys(rows, it->second)) {
                    keep = false;
                    break;
                }
                if (rows != it->second)
                    changed.emplace_back(p * kPageRows, p * kPageRows + int(rows.size()) - 1);
            }
        }
        const bool newRowsOnly = keep && read.gen == gen_;
        ready_ = true;
        gen_ = read.gen;
        count_ = read.count;
        // The old pages are set aside to tell newly arrived pages from those already held. The
        // count must be set before dropFarPages(), which clamps the window by it.
        std::map<int, Page> before = std::move(pages_);
        pages_ = std::move(read.pages);
        dropFarPages();
        if (!keep) {
            emit replaced(false);
        } else if (!newRowsOnly) {
            emit replaced(true);
        } else {
            for (const auto &[from, to] : changed)
                emit rowsRead(from, std::min(to, count_ - 1));
            // Pages that the held ones did not cover came in as well.
            for (const auto &[p, rows] : pages_) {
                if (!before.contains(p) && !rows.empty())
                    emit rowsRead(p * kPageRows, std::min(count_ - 1, p * kPageRows + int(rows.size()) - 1));
            }
        }
    } while (refreshAgain_);
    // Cleared before fetchMissing(), which does nothing while a refresh is marked as running.
    refreshing_ = false;
    --reads_;
    fetchMissing();
}

} // namespace torvel
