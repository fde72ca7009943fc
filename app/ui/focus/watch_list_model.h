#pragma once
// WatchListModel<Row>: a list model over a watch stream of whole lists (a
// database watch: each value is the full current list). Each delivery is
// compared with what is shown: an equal list changes nothing; a list that
// extends the shown one adds the new rows (one insert); a list with the
// same keys in the same order reports the changed span (dataChanged); one
// span of rows inserted or removed, or one row moved, is told as such (and
// the other rows whose data changed as one dataChanged span); anything else
// resets the model and hands back the row of the item that had the focus,
// found again by its key (focusRowMoved). Lists of kLargeList rows or more
// are compared on the thread pool.
//
// Status: loading until the first list, then ready or empty; error(kind)
// when the stream fails (retry() starts it again). Paged lists grow their
// limit by kPageGrowth rows (canFetchMore/fetchMore): the stream is asked
// again with the larger limit, offset 0. Every start is a request
// generation: a stream superseded by a newer one is dropped at its next
// value, so a late list never lands.
//
//   auto *m = new WatchListModel<Movie>({.source = [=](int limit) { return repo.watchMovies(id, limit, excluded); },
//                                        .key = [](const Movie &m) { return m.key.toString(); },
//                                        .roles = {{Qt::UserRole, "name"}},
//                                        .data = [](const Movie &m, int) { return m.name; },
//                                        .pageSize = 120});

#include "data/repo_unavailable.h"
#include "data/shared_list.h"
#include "frame/async/screen_scope.h"
#include "ui/focus/large_list_compare.h"

#include <QAbstractListModel>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

// How a new list differs from the shown one.
struct ListDelta {
    enum Kind { same, append, update, insert, remove, move, reset };
    Kind kind = same;
    int first = 0; // append, insert: the new rows; remove: the rows gone (shown rows);
    int last = -1; // update: the changed span; move: the row that moved (a shown row)
    int to = 0;    // move: the moved row's row in the new list
    // insert, remove, move: the span of rows (of the new list) whose data
    // changed as well; none when changedLast < changedFirst.
    int changedFirst = 0;
    int changedLast = -1;
};

// The comparison itself: `keyOf(row)` gives a row's identity. The rows
// before and after the differing keys are matched by key: one inserted or
// removed span, or one row moved, is told as such (with the span of the
// other rows whose data changed); any other change of the keys is a reset.
// The lists are std::vectors or SharedLists.
template <typename List, typename KeyOf>
ListDelta compareLists(const List &shown, const List &next, KeyOf keyOf)
{
    using Index = decltype(shown.size());
    const Index common = std::min(shown.size(), next.size());
    Index firstDiff = 0;
    while (firstDiff < common && shown[firstDiff] == next[firstDiff])
        ++firstDiff;
    if (firstDiff == common && shown.size() == next.size())
        return {};
    if (firstDiff == common && next.size() > shown.size())
        return {ListDelta::append, int(shown.size()), int(next.size()) - 1};
    // The rows matched by key at the start and at the end.
    Index prefix = firstDiff;
    while (prefix < common && keyOf(shown[prefix]) == keyOf(next[prefix]))
        ++prefix;
    Index suffix = 0;
    while (suffix < common - prefix && keyOf(shown[shown.size() - 1 - suffix]) == keyOf(next[next.size() - 1 - suffix]))
        ++suffix;
    // The span of rows matched by key whose data differ, in the new list's rows.
    const auto changedSpan = [&](ListDelta delta, auto shownRowOf) {
        int low = -1, high = -1;
        for (Index i = firstDiff; i < next.size(); ++i) {
            const std::optional<Index> from = shownRowOf(i);
            if (from && !(shown[*from] == next[i])) {
                if (low < 0)
                    low = int(i);
                high = int(i);
            }
        }
        if (low >= 0) {
            delta.changedFirst = low;
            delta.changedLast = high;
        }
        return delta;
    };
    if (shown.size() == next.size()) {
        if (prefix == shown.size()) {
            Index lastDiff = firstDiff;
            for (Index i = firstDiff; i < common; ++i) {
                if (!(shown[i] == next[i]))
                    lastDiff = i;
            }
            return {ListDelta::update, int(firstDiff), int(lastDiff)};
        }
        // One row moved within [prefix, end): down (it left `prefix`) or up
        // (it arrived at `prefix`).
        const Index end = shown.size() - suffix;
        const auto sameKeys = [&](Index shownFrom, Index nextFrom, Index count) {
            for (Index k = 0; k < count; ++k) {
                if (keyOf(shown[shownFrom + k]) != keyOf(next[nextFrom + k]))
                    return false;
            }
            return true;
        };
        const Index span = end - prefix;
        if (keyOf(shown[prefix]) == keyOf(next[end - 1]) && sameKeys(prefix + 1, prefix, span - 1)) {
            return changedSpan({ListDelta::move, int(prefix), int(prefix), int(end - 1)},
                               [&](Index i) -> std::optional<Index> {
                                   if (i < prefix || i >= end)
                                       return i;
                                   return i == end - 1 ? prefix : i + 1;
                               });
        }
        if (keyOf(shown[end - 1]) == keyOf(next[prefix]) && sameKeys(prefix, prefix + 1, span - 1)) {
            return changedSpan({ListDelta::move, int(end - 1), int(end - 1), int(prefix)},
                               [&](Index i) -> std::optional<Index> {
                                   if (i < prefix || i >= end)
                                       return i;
                                   return i == prefix ? end - 1 : i - 1;
                               });
        }
        return {ListDelta::reset};
    }
    if (prefix + suffix != common)
        return {ListDelta::reset};
    if (next.size() > shown.size()) {
        const Index added = next.size() - shown.size();
        return changedSpan({ListDelta::insert, int(prefix), int(prefix + added) - 1},
                           [&](Index i) -> std::optional<Index> {
                               if (i < prefix)
                                   return i;
                               if (i < prefix + added)
                                   return std::nullopt;
                               return i - added;
                           });
    }
    const Index gone = shown.size() - next.size();
    return changedSpan({ListDelta::remove, int(prefix), int(prefix + gone) - 1},
                       [&](Index i) -> std::optional<Index> { return i < prefix ? i : i + gone; });
}

template <typename List>
struct ContinuesShown {
    static bool of(const List &, const List &) { return false; }
};
template <typename Row>
struct ContinuesShown<SharedList<Row>> {
    static bool of(const SharedList<Row> &next, const SharedList<Row> &shown) { return next.continues(shown); }
};

// A list that holds the shown one's own blocks at its start (a deeper page
// of a SharedList) is the same list or an append, found without comparing
// one row; none for any other list.
template <typename List>
std::optional<ListDelta> sharedDelta(const List &shown, const List &next)
{
    if (!ContinuesShown<List>::of(next, shown))
        return std::nullopt;
    if (next.size() == shown.size())
        return ListDelta{};
    return ListDelta{ListDelta::append, int(shown.size()), int(next.size()) - 1};
}

class WatchListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens' controllers")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorKind READ errorKind NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int limit READ limit NOTIFY limitChanged)
    Q_PROPERTY(int focusedRow READ focusedRow WRITE setFocusedRow NOTIFY focusedRowChanged)
public:
    enum Status { Loading, Ready, Empty, Error };
    Q_ENUM(Status)

    static constexpr int kPageGrowth = 120;
    static constexpr size_t kLargeList = torvel::kLargeList;

    using QAbstractListModel::QAbstractListModel;

    Status status() const { return status_; }
    // The failure's kind ("network", "notFound", …, or "database" and
    // "unknown"), empty unless the status is Error.
    QString errorKind() const { return errorKind_; }
    virtual int count() const = 0;
    // The current limit, -1 for a list that is not paged.
    int limit() const { return limit_; }
    int focusedRow() const { return focusedRow_; }
    void setFocusedRow(int row);
    // A larger limit was asked and has not answered yet.
    bool fetchingMore() const { return fetching_; }
    // Starts the stream (again, after an error or to re-read).
    Q_INVOKABLE void retry();
    // Begins watching; the first call of a new model.
    void start() { retry(); }

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    Q_INVOKABLE bool canLoadMore() const { return canFetchMore({}); }
    Q_INVOKABLE void loadMore() { fetchMore({}); }

    // Deliveries applied so far (the benchmarks and tests count them).
    int deliveries() const { return deliveries_; }

signals:
    void statusChanged();
    void countChanged();
    void limitChanged();
    void focusedRowChanged();
    // After a reset: the focused item's row in the new list.
    void focusRowMoved(int row);

protected:
    // Runs the stream of generation `generation` with the current limit.
    virtual void run(unsigned long long generation) = 0;
    void setStatus(Status status, QString errorKind = {});
    // pageSize 0: not paged; else the limit starts at firstLimit (pageSize when 0).
    void setPaged(int pageSize, int firstLimit = 0);
    void delivered() { ++deliveries_; }
    // The kind text of the exception being handled.
    static QString currentErrorKind();

    ScreenScope scope_;
    int focusedRow_ = -1;

private:
    Status status_ = Loading;
    QString errorKind_;
    int limit_ = -1;
    bool fetching_ = false;
    int deliveries_ = 0;

protected:
    // Whether a fetch of more rows waits for its first list.
    bool fetching() const { return fetching_; }
    void fetchDone() { fetching_ = false; }
};

// List: std::vector<Row>, or SharedList<Row>, whose deeper pages are applied
// as appends without a row compared or copied.
template <typename Row, typename List = std::vector<Row>>
class WatchListModel : public WatchListModelBase {
public:
    struct Config {
        // The stream for a limit (-1 when not paged).
        std::function<QCoro::AsyncGenerator<List>(int limit)> source;
        std::function<QString(const Row &)> key;
        QHash<int, QByteArray> roles;
        std::function<QVariant(const Row &, int role)> data;
        int pageSize = 0;   // 0: not paged
        int firstLimit = 0; // paged: the first limit, pageSize when 0
    };

    explicit WatchListModel(Config config, QObject *parent = nullptr)
        : WatchListModelBase(parent), config_(std::move(config))
    {
        setPaged(config_.pageSize, config_.firstLimit);
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_->size()); }
    int count() const override { return int(rows_->size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_->size()))
            return {};
        return config_.data((*rows_)[static_cast<decltype(rows_->size())>(index.row())], role);
    }
    QHash<int, QByteArray> roleNames() const override { return config_.roles; }
    const List &rows() const { return *rows_; }

protected:
    void run(unsigned long long generation) override { consume(generation); }

private:
    using Rows = std::shared_ptr<const List>;

    QCoro::Task<> consume(unsigned long long generation)
    {
        const ScreenScope::Token alive = scope_.token();
        auto stream = config_.source(limit());
        try {
            auto it = co_await stream.begin();
            while (alive.alive() && scope_.isCurrent(generation) && it != stream.end()) {
                auto next = std::make_shared<const List>(std::move(*it));
                const ListDelta delta = co_await compare(next);
                if (!alive.alive() || !scope_.isCurrent(generation))
                    co_return;
                apply(delta, std::move(next));
                co_await ++it;
            }
        } catch (...) {
            if (alive.alive() && scope_.isCurrent(generation)) {
                fetchDone();
                setStatus(Error, currentErrorKind());
            }
        }
    }

    QCoro::Task<ListDelta> compare(Rows next)
    {
        Rows shown = rows_;
        if (const auto shared = sharedDelta(*shown, *next))
            co_return *shared;
        auto keyOf = config_.key;
        std::function<ListDelta()> work = [shown, next, keyOf] { return compareLists(*shown, *next, keyOf); };
        auto compared = compareWhenLarge(size_t(shown->size()), size_t(next->size()), std::move(work));
        const ListDelta delta = co_await compared;
        co_return delta;
    }

    void apply(const ListDelta &delta, Rows next)
    {
        delivered();
        const int before = count();
        // A removed span that takes the focused row is told as a new list:
        // its delegates go instead of waiting in the view's pool, where the
        // one that held the focus would take it back for another row.
        const bool focusedRowGoes =
            delta.kind == ListDelta::remove && focusedRow_ >= delta.first && focusedRow_ <= delta.last;
        switch (focusedRowGoes ? ListDelta::reset : delta.kind) {
        case ListDelta::same: break;
        case ListDelta::append:
            beginInsertRows({}, delta.first, delta.last);
            rows_ = std::move(next);
            endInsertRows();
            break;
        case ListDelta::update:
            rows_ = std::move(next);
            emit dataChanged(index(delta.first), index(delta.last));
            break;
        case ListDelta::insert:
            beginInsertRows({}, delta.first, delta.last);
            rows_ = std::move(next);
            endInsertRows();
            if (focusedRow_ >= delta.first)
                setFocusedRow(focusedRow_ + delta.last - delta.first + 1);
            emitChanged(delta);
            break;
        case ListDelta::remove:
            beginRemoveRows({}, delta.first, delta.last);
            rows_ = std::move(next);
            endRemoveRows();
            if (focusedRow_ > delta.last)
                setFocusedRow(focusedRow_ - (delta.last - delta.first + 1));
            else if (focusedRow_ >= delta.first)
                setFocusedRow(-1);
            emitChanged(delta);
            break;
        case ListDelta::move: {
            // Qt names the destination as the row before which the moved
            // row lands, in the rows before the move.
            const int from = delta.first;
            const int to = delta.to;
            beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
            rows_ = std::move(next);
            endMoveRows();
            if (focusedRow_ == from)
                setFocusedRow(to);
            else if (from < to && focusedRow_ > from && focusedRow_ <= to)
                setFocusedRow(focusedRow_ - 1);
            else if (to < from && focusedRow_ >= to && focusedRow_ < from)
                setFocusedRow(focusedRow_ + 1);
            emitChanged(delta);
            break;
        }
        case ListDelta::reset: {
            const bool hadFocus = focusedRow_ >= 0 && focusedRow_ < before;
            using Index = decltype(rows_->size());
            const QString key = hadFocus ? config_.key((*rows_)[Index(focusedRow_)]) : QString();
            beginResetModel();
            rows_ = std::move(next);
            endResetModel();
            if (hadFocus) {
                int row = -1;
                for (Index i = 0; i < rows_->size(); ++i) {
                    if (config_.key((*rows_)[i]) == key) {
                        row = int(i);
                        break;
                    }
                }
                setFocusedRow(row);
                if (row >= 0)
                    emit focusRowMoved(row);
            }
            break;
        }
        }
        fetchDone();
        if (count() != before)
            emit countChanged();
        setStatus(rows_->empty() ? Empty : Ready);
    }

    void emitChanged(const ListDelta &delta)
    {
        if (delta.changedFirst <= delta.changedLast)
            emit dataChanged(index(delta.changedFirst), index(delta.changedLast));
    }

    Config config_;
    Rows rows_ = std::make_shared<const List>();
};

} // namespace torvel
