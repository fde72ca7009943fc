#pragma once
// The search page's controller of queries: what the user typed, when a
// search runs (at once on submit, 250 ms after the last keystroke while
// typing), and which answer reaches the screen. Every search started gets
// the next generation; only the newest one may change the status, and
// clear() makes every earlier one stale. Searches wait in `searching` until
// a search function is given; one given while the debounce timer runs
// starts nothing of its own (the timer will). After dispose() nothing
// changes any more.

#include "data/search_reads.h"
#include "frame/async/screen_scope.h"
#include "ui/focus/key_timer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// What the page shows of the searches: no query, a search on its way (with
// the results shown before it, if any), the results of the newest search,
// or its failure.
struct SearchStatus {
    enum Kind { idle, searching, loaded, failed };
    Kind kind = idle;
    // `searching`: the last results, if any; `loaded`: its results.
    std::optional<SearchResults> results;
    bool operator==(const SearchStatus &) const = default;
};

// From the trimmed query to its results; a failure is an exception.
using SearchFunction = std::function<QCoro::Task<SearchResults>(QString query)>;

class SearchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the search page makes its own")
    Q_PROPERTY(QString query READ query NOTIFY statusChanged)
public:
    static constexpr int kDebounceMs = 250;

    explicit SearchState(KeyTimerFactory timers, const QString &initialQuery = {}, QObject *parent = nullptr);
    ~SearchState() override;

    QString query() const { return query_; }
    const SearchStatus &status() const { return status_; }
    const std::optional<SearchResults> &lastResults() const { return lastResults_; }
    unsigned long long generation() const { return generation_; }
    bool debouncing() const { return timer_ && timer_->isActive(); }
    bool disposed() const { return scope_.disposed(); }

    // Stores the query and searches at once (an empty one clears).
    void setQuery(const QString &text);
    // Stores the query and searches 250 ms after the last call; shows
    // `searching` meanwhile (an empty one clears at once).
    void setQueryDebounced(const QString &text);
    // Starts a search for the current query.
    void runSearch();
    // Drops the results and any search in flight; idle.
    void clear();
    // Replaces the search function; searches again when there is a query
    // and no keystroke is pending.
    void setSearchFunction(SearchFunction function);
    // The same query once more.
    void retry() { setQuery(query_); }
    // Stops the timer; late answers change nothing.
    void dispose();

signals:
    void statusChanged();

private:
    void setStatus(SearchStatus status);
    void cancelDebounce();
    QCoro::Task<void> awaitSearch(SearchFunction function, QString query, unsigned long long generation);

    KeyTimerFactory timers_;
    std::unique_ptr<KeyTimer> timer_;
    QString query_;
    SearchFunction function_;
    SearchStatus status_;
    std::optional<SearchResults> lastResults_;
    unsigned long long generation_ = 0;
    ScreenScope scope_;
};

} // namespace torvel
