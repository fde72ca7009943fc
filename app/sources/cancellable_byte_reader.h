#pragma once
// Hands on at most the first 1 MiB of a byte stream, and stops reading the
// source as soon as that much was passed on or the consumer asks (stop()).
// Stopping releases the source: a file read ends, a download is dropped.
//
// The reader must outlive its stream(). stop() while the stream waits for a
// chunk takes effect when that chunk arrives (the source is released then);
// callers that can be waiting on the network cancel the request as well.

#include <QByteArray>

#include <QCoroAsyncGenerator>

#include <functional>
#include <optional>

namespace torvel {

class CancellableByteReader {
public:
    static constexpr qint64 kLimit = 1048576;

    explicit CancellableByteReader(QCoro::AsyncGenerator<QByteArray> source);
    ~CancellableByteReader();
    CancellableByteReader(const CancellableByteReader &) = delete;
    CancellableByteReader &operator=(const CancellableByteReader &) = delete;

    // The output (call once). Nothing is read before it is iterated.
    QCoro::AsyncGenerator<QByteArray> stream();
    // Any number of times; after it nothing more is handed on.
    void stop();

    bool closed() const { return closed_; }
    // True once the source has been released.
    bool released() const { return !source_.has_value(); }
    qint64 received() const { return received_; }

private:
    std::optional<QCoro::AsyncGenerator<QByteArray>> source_;
    qint64 received_ = 0;
    bool closed_ = false;
    bool pulling_ = false;
};

// Calls its callback on the first call only.
class StopOnce {
public:
    explicit StopOnce(std::function<void()> callback) : callback_(std::move(callback)) {}
    void operator()()
    {
        if (done_)
            return;
        done_ = true;
        if (callback_)
            callback_();
    }
    bool done() const { return done_; }

private:
    std::function<void()> callback_;
    bool done_ = false;
};

} // namespace torvel
