#pragma once
// A stream whose every value is `fn` of the value of another: the lists of a
// watch sorted, or stamped with the moment they arrived.

#include <QCoroAsyncGenerator>

#include <utility>

namespace torvel {

template <typename Out, typename In, typename Fn>
QCoro::AsyncGenerator<Out> mapEachValue(QCoro::AsyncGenerator<In> stream, Fn fn)
{
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        Out value = fn(std::move(*it));
        co_yield std::move(value);
        co_await ++it;
    }
}

} // namespace torvel
