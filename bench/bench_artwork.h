#pragma once
// Artwork for the window benchmarks: a PNG that a server on 127.0.0.1 hands
// out for every path.

#include "support/test_http_server.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

namespace torvel::bench {

// A picture of `size` (a small poster by default) for every path.
inline void serveArtwork(test::TestHttpServer &server, QSize size = QSize(100, 150))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x50, 0x70, 0xa0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.setFallback([png](const test::RecordedRequest &) {
        test::TestResponse r;
        r.headers = {{"Content-Type", "image/png"}};
        r.body = png;
        return r;
    });
}

} // namespace torvel::bench
