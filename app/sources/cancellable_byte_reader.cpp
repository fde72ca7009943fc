#include "sources/cancellable_byte_reader.h"

#include <exception>

namespace torvel {

CancellableByteReader::CancellableByteReader(QCoro::AsyncGenerator<QByteArray> source) : source_(std::move(source)) {}

CancellableByteReader::~CancellableByteReader() = default;

void CancellableByteReader::stop()
{
    if (closed_)
        return;
    closed_ = true;
    // While a pull is in flight the source's frame is still running; the
    // stream releases it when the pull returns.
    if (!pulling_)
        source_.reset();
}

QCoro::AsyncGenerator<QByteArray> CancellableByteReader::stream()
{
    if (closed_ || !source_) {
        source_.reset();
        co_return;
    }
    // The consumer dropping the stream stops the reader too.
    struct StopOnExit {
        CancellableByteReader *reader;
        ~StopOnExit() { reader->stop(); }
    } stopOnExit{this};
    auto &source = *source_;
    std::exception_ptr failure;
    pulling_ = true;
    try {
        auto it = co_await source.begin();
        pulling_ = false;
        while (!closed_ && it != source.end()) {
            QByteArray chunk = std::move(*it);
            const qint64 remaining = kLimit - received_;
            const bool last = chunk.size() >= remaining;
            if (last)
                chunk.truncate(remaining);
            received_ += chunk.size();
            if (last)
                stop();
            if (!chunk.isEmpty())
                co_yield chunk;
            // After a stop the iterator's source is gone: never touch it again.
            if (closed_)
                break;
            pulling_ = true;
            co_await ++it;
            pulling_ = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    pulling_ = false;
    const bool handOn = failure && !closed_;
    closed_ = true;
    source_.reset();
    if (handOn)
        std::rethrow_exception(failure);
}

} // namespace torvel
