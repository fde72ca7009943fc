/*
 * Runs searches for a changing query and publishes their progress as one status. Both setters
 * store the text and drop a pending timer, then clear on blank text or lead to `runSearch()`,
 * directly or through a new timer. `runSearch()` numbers the search and `awaitSearch()` compares
 * that number after the wait, so a superseded answer is discarded. Once the scope is disposed,
 * these entry points return without effect.
 */
#include "ui/search/search_state.h"

#include "frame/log.h"
#include "frame/redact.h"

#include <exception>

namespace torvel {

namespace {

// One search; none when it failed (logged).
QCoro::Task<std::optional<SearchResults>> searchStateFlow(SearchFunction function, QString query)
{
    try {
        // Inside the try because the call itself can throw, as can the await.
        auto task = function(query);
        SearchResults results = co_await task;
        co_return results;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("search: the search failed: %1").arg(redactForLog(QString::fromUtf8(e.what()))));
    } catch (...) {
        logLine(QStringLiteral("search: the search failed"));
    }
    co_return std::nullopt;
}

} // namespace

SearchState::SearchState(KeyTimerFactory timers, const QString &initialQuery, QObject *parent)
    : QObject(parent), timers_(std::move(timers)), query_(initialQuery)
{}

SearchState::~SearchState() { dispose(); }

void SearchState::dispose()
{
    if (scope_.disposed())
        return;
    cancelDebounce();
    scope_.dispose();
}

void SearchState::cancelDebounce()
{
    if (timer_)
        timer_->stop();
    timer_.reset();
}

void SearchState::setStatus(SearchStatus status)
{
    if (scope_.disposed())
        return;
    status_ = std::move(status);
    emit statusChanged();
}

void SearchState::setQuery(const QString &text)
{
    if (scope_.disposed())
        return;
    query_ = text;
    cancelDebounce();
    if (!query_.trimmed().isEmpty())
        runSearch();
    else
        clear();
}

void SearchState::setQueryDebounced(const QString &text)
{
    if (scope_.disposed())
        return;
    query_ = text;
    cancelDebounce();
    if (text.trimmed().isEmpty()) {
        clear();
        return;
    }
    if (timers_) {
        timer_ = timers_();
        timer_->start(kDebounceMs, [this, alive = scope_.token()] {
            // A fired timer is no longer active: it counts as forgotten.
            if (alive.alive())
                runSearch();
        });
    }
    // The generation stays as it is here, so a search already in flight may still deliver while
    // the timer runs.
    if (status_.kind != SearchStatus::searching)
        setStatus({SearchStatus::searching, lastResults_});
}

void SearchState::runSearch()
{
    if (scope_.disposed())
        return;
    const QString query = query_.trimmed();
    if (query.isEmpty()) {
        clear();
        return;
    }
    const unsigned long long generation = ++generation_;
    // Without a function the status stays `searching` until `setSearchFunction()` runs the query
    // again.
    setStatus({SearchStatus::searching, lastResults_});
    if (function_)
        awaitSearch(function_, query, generation);
}

QCoro::Task<void> SearchState::awaitSearch(SearchFunction function, QString query, unsigned long long generation)
{
    const ScreenScope::Token alive = scope_.token();
    auto task = searchStateFlow(std::move(function), std::move(query));
    std::optional<SearchResults> answer = co_await task;
    // The token is tested first because the object may be gone after the wait, and `generation_`
    // must not be read then. With searches 3 and 4 running, the answer to 3 finds 4 and is
    // dropped.
    if (!alive.alive() || generation != generation_)
        co_return;
    if (answer) {
        // Copied before `answer` is moved from below.
        lastResults_ = *answer;
        setStatus({SearchStatus::loaded, std::move(answer)});
    } else {
        // `lastResults_` survives a failure, so the next search shows those results while it runs.
        setStatus({SearchStatus::failed, std::nullopt});
    }
}

void SearchState::clear()
{
    if (scope_.disposed())
        return;
    ++generation_;
    lastResults_.reset();
    setStatus({SearchStatus::idle, std::nullopt});
}

void SearchState::setSearchFunction(SearchFunction function)
{
    if (scope_.disposed())
        return;
    function_ = std::move(function);
    // A pending timer reads `function_` only when it fires, so it picks up the new one.
    if (!query_.trimmed().isEmpty() && !debouncing())
        runSearch();
}

} // namespace torvel
