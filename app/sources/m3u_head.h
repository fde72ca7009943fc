#pragma once
// A look at the start of an M3U source: is the #EXTM3U marker there, and
// which guide links does its header line name.

#include "frame/async/cancel_token.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <exception>
#include <functional>

namespace torvel {

// Characters read at most while looking for the marker.
inline constexpr qint64 kM3uHeadLimit = 65536;

struct M3uHeadCheck {
    bool isPlaylist = false;
    bool cancelled = false;
    QString head; // text read so far; empty unless isPlaylist
    bool readFailed = false;
    std::exception_ptr error; // when readFailed
    // The failure is one of the decoder's content errors (archive, encoding restart).
    bool contentRejected() const;
};

// Reads `bytes` until the header line after the marker is complete or
// kM3uHeadLimit characters were read; `stop` (called at most once) stops the
// source. Never throws.
QCoro::Task<M3uHeadCheck> sniffM3uHead(QCoro::AsyncGenerator<QByteArray> bytes, CancelToken cancel,
                                       std::function<void()> stop);

// The guide links named in the #EXTM3U line of `text`; empty on any failure.
QStringList headerEpgUrlsOf(const QString &text);

} // namespace torvel
