#pragma once
// Decoding of a compressed reply body (Content-Encoding gzip or deflate),
// fed piece by piece as it arrives. The client decodes bodies itself rather
// than letting QtNetwork do it, because only the decoder sees whether the
// compressed stream really came to its end: a body cut inside complete
// transfer framing, one with bytes after its end, or one whose trailer does
// not match is a failure, never a shorter success.

#include "frame/http/http_errors.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace torvel {

enum class HttpContentCoding { gzip, deflate };

// The coding of a body with these headers that the client decodes; none
// for a body sent as it is (or under a coding it does not know, which is
// handed out unchanged).
std::optional<HttpContentCoding> decodedContentCoding(const HttpHeaders &headers);

// A compressed stream that decoded to more than 10 MiB at more than 40 times
// its compressed size: such ratios come from crafted input, not from
// playlists, lists or guides, and such a stream is refused.
bool exceedsExpansionRule(qint64 decodedBytes, qint64 compressedBytes);

// The value of Accept-Encoding the client sends when the caller sets none.
inline constexpr char kAcceptedContentCodings[] = "gzip, deflate";

class HttpInflater {
public:
    explicit HttpInflater(HttpContentCoding coding);
    ~HttpInflater();
    HttpInflater(const HttpInflater &) = delete;
    HttpInflater &operator=(const HttpInflater &) = delete;

    // Compressed bytes that arrived; decoded by the next decode() calls.
    void feed(QByteArray compressed);
    // Decodes what was fed, appending at most `limit` bytes to `out`; false
    // on a failure (error() says which). Stops early once `limit` bytes are
    // out: hasPending() then tells that more may follow without new input.
    bool decode(QByteArray &out, qsizetype limit);
    bool hasPending() const;
    // After the last compressed byte was fed and decoded: false when the
    // stream did not come to its end (error() then says so).
    bool finish();

    const std::optional<QString> &error() const { return error_; }
    qint64 compressedBytes() const { return compressedIn_; }
    qint64 decodedBytes() const { return decodedOut_; }

private:
    bool fail(QString message);
    bool restart(int windowBits);

    struct Stream;
    std::unique_ptr<Stream> z_;
    HttpContentCoding coding_;
    QByteArray input_;      // the piece being decoded
    qsizetype inputAt_ = 0; // where decoding in input_ goes on
    bool outputFull_ = false;
    bool memberEnded_ = false; // the stream (or its last gzip member) came to its end
    bool memberStarted_ = false;
    bool triedRaw_ = false;
    int membersEnded_ = 0;
    qint64 memberOutput_ = 0; // decoded from the current member
    qint64 compressedIn_ = 0;
    qint64 decodedOut_ = 0;
    std::optional<QString> error_;
};

} // namespace torvel
