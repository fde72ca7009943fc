// The readers of an image reply: extension, lifetime, validators and length.

#include "frame/images/image_http_response.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Checks what an image reply yields once its headers and address are known, with no network
// involved. Each case builds a reply through replyOf, which fixes the status at 200 and the time
// of receipt at noon UTC, and then reads derived values from it. Because that time is constant,
// expected expiry times are exact sums instead of ranges.
const QDateTime kReceived = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

ImageHttpResponse replyOf(const char *address, HttpHeaders headers)
{
    ImageHttpResponse r;
    r.reply.status = 200;
    r.reply.headers = std::move(headers);
    r.address = QUrl(QString::fromLatin1(address));
    r.receivedAt = kReceived;
    return r;
}

} // namespace

TEST(ImageHttpResponse, FileExtension)
{
    struct Case {
        const char *name;
        const char *address;
        HttpHeaders headers;
        const char *extension;
    };
    // The content type is tried first, ignoring case, blanks and parameters, so image/PNG with a
    // charset beats the .gif path. With an unknown or missing type the path ending counts, without
    // the query: logo.JPEG?size=2&v=.png gives .jpeg. Otherwise the result is .img.
    const Case cases[] = {
        {"type in capitals with charset", "http://h/a.gif", {{"Content-Type", "image/PNG; charset=utf-8"}}, ".png"},
        {"jpeg type", "http://h/a", {{"content-type", " image/jpeg "}}, ".jpg"},
        {"microsoft icon", "http://h/a", {{"Content-Type", "image/vnd.microsoft.icon"}}, ".ico"},
        {"unknown type, path ending with a query",
         "http://h/img/logo.JPEG?size=2&v=.png",
         {{"Content-Type", "application/octet-stream"}},
         ".jpeg"},
        {"no type, path ending", "http://h/x/poster.webp", {}, ".webp"},
        {"no extension", "http://h/img/logo", {}, ".img"},
        {"ending too long", "http://h/img/logo.abcdef", {}, ".img"},
        {"dot in a folder only", "http://h/v1.2/logo", {}, ".img"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replyOf(c.address, c.headers).fileExtension(), QString::fromLatin1(c.extension));
    }
}

TEST(ImageHttpResponse, ValidTill)
{
    struct Case {
        const char *name;
        HttpHeaders headers;
        qint64 seconds;
    };
    const qint64 week = 7 * 24 * 3600;
    // An unusable max-age, zero included, falls back to a week, while no-cache gives 0 even beside
    // max-age=3600. Repeated headers are joined before parsing, so 60 followed by 90 reads as 90.
    const Case cases[] = {
        {"public, max-age 3600", {{"Cache-Control", "public, max-age=3600"}}, 3600},
        {"max-age 0", {{"Cache-Control", "max-age=0"}}, week},
        {"max-age -5", {{"Cache-Control", "max-age=-5"}}, week},
        {"max-age text", {{"Cache-Control", "max-age=soon"}}, week},
        {"no-cache with max-age", {{"Cache-Control", "No-Cache, max-age=3600"}}, 0},
        {"two max-age, the last wins", {{"Cache-Control", "max-age=60, max-age=120"}}, 120},
        {"two headers joined", {{"Cache-Control", "max-age=60"}, {"cache-control", "max-age=90"}}, 90},
        {"max-age past the time range", {{"Cache-Control", "max-age=8640000000000"}}, week},
        {"no header", {}, week},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replyOf("http://h/a.png", c.headers).validTill(), kReceived.addSecs(c.seconds));
    }
}

TEST(ImageHttpResponse, HeadersAndLength)
{
    const auto r =
        replyOf("http://h/a.png", {{"ETag", "\"v1\""}, {"Content-Length", " 512 "}, {"X-A", "1"}, {"x-a", "2"}});
    EXPECT_EQ(r.eTag(), QByteArray("\"v1\""));
    // Names match without regard to case, and repeated headers are joined with a comma in order of
    // arrival.
    EXPECT_EQ(r.header("X-a"), QByteArray("1,2"));
    EXPECT_EQ(r.header("missing"), std::nullopt);
    EXPECT_EQ(r.contentLength(), 512);

    struct Case {
        const char *name;
        HttpHeaders headers;
    };
    // An unusable length must come back as nullopt, so that -1 never passes for a size.
    const Case none[] = {
        {"minus one", {{"Content-Length", "-1"}}},
        {"missing", {}},
        {"text", {{"Content-Length", "many"}}},
    };
    for (const auto &c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replyOf("http://h/a.png", c.headers).contentLength(), std::nullopt);
    }
}
