#pragma once
// What the image file service hands to the image cache: the reply, the
// address asked for and when the reply arrived, with the readers the cache
// needs (file extension, lifetime, validators, length).

#include "frame/http/http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace torvel {

struct ImageHttpResponse {
    HttpResponse reply;
    QUrl address;
    QDateTime receivedAt; // UTC

    int status() const { return reply.status; }
    const QByteArray &body() const { return reply.body; }

    // Every value of the headers of that name (case-insensitive), joined with ",".
    std::optional<QByteArray> header(const QByteArray &name) const;
    // ".png" and the like: by content type, else by the address's path, else ".img".
    QString fileExtension() const;
    // Until when the picture may be shown without asking the server again.
    QDateTime validTill() const;
    std::optional<QByteArray> eTag() const { return header("etag"); }
    std::optional<QByteArray> lastModified() const { return header("last-modified"); }
    // None when absent, not a number or negative.
    std::optional<qint64> contentLength() const;
};

} // namespace torvel
