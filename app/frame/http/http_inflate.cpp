/*
 * Turns compressed body pieces into plain bytes with zlib, holding input and decoder state between
 * calls. The caller feeds a piece, calls decode() until hasPending() is false, and calls finish()
 * after the last piece. decode() loops over inflate() in bounded steps, moving through gzip
 * members and watching the expansion ratio. The first failure is kept in error_ and is final:
 * later input is ignored and decode() and finish() return false.
 */
#include "frame/http/http_inflate.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace torvel {

namespace {

// Output is made in pieces of at most this size, so that the body grows in
// steps and a limit is never passed by much.
constexpr qsizetype kDecodeStep = 256 * 1024;

constexpr qint64 kBombCheckAfter = 10 * 1024 * 1024;
// Both limits must be passed. 20 MiB (20480 KiB) from 600 KiB is allowed, as 40 times 600 is 24000
// KiB; from 500 KiB it is refused, as the bound is then 20000 KiB.
constexpr qint64 kBombRatio = 40;

constexpr int kGzipOrZlib = 32 + MAX_WBITS; // zlib detects the gzip or zlib header
constexpr int kZlib = MAX_WBITS;
constexpr int kRawDeflate = -MAX_WBITS;

} // namespace

bool exceedsExpansionRule(qint64 decodedBytes, qint64 compressedBytes)
{
    return decodedBytes > kBombCheckAfter && decodedBytes > kBombRatio * std::max<qint64>(compressedBytes, 1);
}

std::optional<HttpContentCoding> decodedContentCoding(const HttpHeaders &headers)
{
    const auto coding = findHeader(headers, "Content-Encoding");
    if (!coding)
        return std::nullopt;
    // The whole value is compared, so a list such as "gzip, deflate" counts as unknown.
    const QByteArray name = coding->trimmed().toLower();
    if (name == "gzip" || name == "x-gzip")
        return HttpContentCoding::gzip;
    if (name == "deflate")
        return HttpContentCoding::deflate;
    return std::nullopt;
}

struct HttpInflater::Stream {
    z_stream z{};
    // True while z holds zlib state that inflateEnd must release.
    bool open = false;
};

HttpInflater::HttpInflater(HttpContentCoding coding) : z_(std::make_unique<Stream>()), coding_(coding)
{
    restart(coding == HttpContentCoding::gzip ? kGzipOrZlib : kZlib);
}

HttpInflater::~HttpInflater()
{
    if (z_->open)
        inflateEnd(&z_->z);
}

// Replaces the zlib state but leaves input_ and the counters alone, so a caller that wants to
// reread input must rewind inputAt_ itself.
bool HttpInflater::restart(int windowBits)
{
    if (z_->open)
        inflateEnd(&z_->z);
    z_->z = z_stream{};
    z_->open = inflateInit2(&z_->z, windowBits) == Z_OK;
    if (!z_->open)
        return fail(QStringLiteral("compressed body: the decoder could not start"));
    return true;
}

bool HttpInflater::fail(QString message)
{
    if (!error_)
        error_ = std::move(message);
    outputFull_ = false;
    return false;
}

void HttpInflater::feed(QByteArray compressed)
{
    if (compressed.isEmpty() || error_)
        return;
    compressedIn_ += compressed.size();
    // Undecoded bytes stay in front of the new ones: with 40 of 100 bytes left, a piece of 50
    // makes an input_ of 90.
    if (inputAt_ < input_.size()) {
        input_.remove(0, inputAt_);
        input_ += compressed;
    } else {
        input_ = std::move(compressed);
    }
    inputAt_ = 0;
}

// outputFull_ counts even when the input is used up, because zlib may still hold decoded bytes
// that did not fit.
bool HttpInflater::hasPending() const { return !error_ && (inputAt_ < input_.size() || outputFull_); }

bool HttpInflater::decode(QByteArray &out, qsizetype limit)
{
    if (error_)
        return false;
    qsizetype produced = 0;
    bool mayHaveMore = outputFull_;
    outputFull_ = false;
    while (inputAt_ < input_.size() || mayHaveMore) {
        if (memberEnded_) {
            // Without further bytes memberEnded_ stays true, which is what finish() looks for.
            if (inputAt_ >= input_.size())
                break;
            // Only gzip lets a further member follow the end of one.
            if (coding_ != HttpContentCoding::gzip)
                return fail(QStringLiteral("bytes after the end of the compressed body"));
            if (inflateReset(&z_->z) != Z_OK)
                return fail(QStringLiteral("compressed body: the decoder could not go on"));
            memberEnded_ = false;
            memberStarted_ = false;
            memberOutput_ = 0;
        }
        const qsizetype room = limit - produced;
        if (room <= 0) {
            outputFull_ = true;
            break;
        }
        // With a limit of 600 KiB the steps are 256, 256 and 88 KiB.
        const qsizetype step = std::min(room, kDecodeStep);
        const qsizetype old = out.size();
        if (out.capacity() < old + step)
            out.reserve(std::max(old + step, out.capacity() * 2));
        out.resize(old + step);

        z_stream &z = z_->z;
        const qsizetype inputLeft = input_.size() - inputAt_;
        z.next_in = reinterpret_cast<Bytef *>(input_.data() + inputAt_);
        // zlib counts in uInt; input beyond its range waits for the next turn of the loop.
        z.avail_in = uInt(std::min<qsizetype>(inputLeft, std::numeric_limits<uInt>::max()));
        z.next_out = reinterpret_cast<Bytef *>(out.data() + old);
        z.avail_out = uInt(step);
        const uInt availIn = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype consumed = qsizetype(availIn - z.avail_in);
        const qsizetype got = step - qsizetype(z.avail_out);
        out.resize(old + got);
        inputAt_ += consumed;
        produced += got;
        decodedOut_ += got;
        memberOutput_ += got;
        if (consumed > 0)
            memberStarted_ = true;

        if (rc == Z_STREAM_END) {
            // zlib reports the end after checking the trailer of a gzip or zlib stream, so a wrong
            // checksum lands in the failure branch instead.
            memberEnded_ = true;
            ++membersEnded_;
            mayHaveMore = false;
        } else if (rc == Z_OK) {
            // A completely filled step may have left output inside zlib, so the loop goes on even
            // without input.
            mayHaveMore = z.avail_out == 0;
        } else if (rc == Z_BUF_ERROR) {
            mayHaveMore = false; // no progress possible: more input needed
            if (z.avail_in == 0)
                break;
        } else {
            // A "deflate" body is meant to carry the zlib wrapper; some servers
            // send the bare stream. Retry so when the very first header fails.
            if (coding_ == HttpContentCoding::deflate && !triedRaw_ && decodedOut_ == 0 &&
                compressedIn_ == input_.size()) {
                // The retry rereads from the first byte, hence the conditions that nothing was
                // decoded and input_ still holds everything fed. triedRaw_ keeps it to one
                // attempt.
                triedRaw_ = true;
                if (!restart(kRawDeflate))
                    return false;
                inputAt_ = 0;
                memberStarted_ = false;
                continue;
            }
            const QString reason = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(rc);
            // A later member that fails before giving any output is reported as stray bytes after
            // a complete body.
            if (membersEnded_ > 0 && memberOutput_ == 0)
                return fail(QStringLiteral("bytes after the end of the compressed body"));
            return fail(QStringLiteral("compressed body does not decode (%1)").arg(reason));
        }
        // Checked after a step of at most 256 KiB, so a refused stream is stopped soon after it
        // passes the bound.
        if (exceedsExpansionRule(decodedOut_, compressedIn_))
            return fail(QStringLiteral("compressed body expands more than %1 times: refused").arg(kBombRatio));
    }
    if (inputAt_ >= input_.size() && !input_.isEmpty()) {
        input_.clear();
        inputAt_ = 0;
    }
    return true;
}

bool HttpInflater::finish()
{
    if (error_)
        return false;
    // A body with no bytes at all passes as empty. A gzip body cut inside its second member fails,
    // since starting that member cleared memberEnded_.
    if (memberEnded_ || (compressedIn_ == 0))
        return true;
    return fail(QStringLiteral("compressed body cut before its end (%1 bytes received)").arg(compressedIn_));
}

} // namespace torvel
