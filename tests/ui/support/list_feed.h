#pragma once
// A list stream that a test or benchmark feeds by hand, for the list models
// over watch streams: each pushed list is one delivery, a pushed failure
// ends the stream with that kind.

#include "data/repo_unavailable.h"
#include "frame/async/async_completer.h"
#include "ui/focus/watch_list_model.h"

#include <QCoroAsyncGenerator>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace torvel::test {

struct FeedItem {
    QString key;
    QString name;
    bool operator==(const FeedItem &) const = default;
};

// A stream fed by the test: each pushed list is one delivery; a pushed
// failure ends it with that kind.
struct Feed {
    std::deque<std::vector<FeedItem>> lists;
    std::optional<RepoErrorKind> failure;
    CompleterPtr wake = makeCompleter();
    int starts = 0;

    void push(std::vector<FeedItem> list)
    {
        lists.push_back(std::move(list));
        wake->complete();
    }
    void fail(RepoErrorKind kind)
    {
        failure = kind;
        wake->complete();
    }
};

inline QCoro::AsyncGenerator<std::vector<FeedItem>> feedStream(std::shared_ptr<Feed> feed)
{
    ++feed->starts;
    for (;;) {
        while (feed->lists.empty() && !feed->failure) {
            feed->wake = makeCompleter();
            co_await awaitCompleter(feed->wake);
        }
        if (feed->failure) {
            const RepoErrorKind kind = *feed->failure;
            feed->failure.reset();
            throw RepoUnavailable(kind);
        }
        std::vector<FeedItem> next = std::move(feed->lists.front());
        feed->lists.pop_front();
        co_yield std::move(next);
    }
}

inline std::vector<FeedItem> items(int count, const char *prefix = "n")
{
    std::vector<FeedItem> out;
    for (int i = 0; i < count; ++i)
        out.push_back({QStringLiteral("k%1").arg(i), QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i)});
    return out;
}

inline WatchListModel<FeedItem>::Config
feedConfig(std::function<QCoro::AsyncGenerator<std::vector<FeedItem>>(int)> source)
{
    return {
        .source = std::move(source),
        .key = [](const FeedItem &i) { return i.key; },
        .roles = {{Qt::UserRole, "name"}},
        .data = [](const FeedItem &i, int) { return QVariant(i.name); },
    };
}

inline std::unique_ptr<WatchListModel<FeedItem>> feedModel(std::shared_ptr<Feed> feed)
{
    return std::make_unique<WatchListModel<FeedItem>>(feedConfig([feed](int) { return feedStream(feed); }));
}

} // namespace torvel::test
