/*
 * Runs the M3U parser over bytes in memory and makes the plain, compressed and damaged inputs for
 * its tests. Both parse functions share one feeding loop and differ only in the chunk sizes they
 * hand it. A parser error ends the loop and becomes text in the result, beside the entries read
 * before it.
 */
#include "m3u_feed.h"

#include <QRegularExpression>

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace torvel::test {

namespace {

template <typename NextSize>
M3uRun parseInChunks(const QByteArray &bytes, const M3uParseOptions &options, NextSize nextSize)
{
    // Header and summary are read after an error too, so a test can check what a broken parse left
    // behind.
    M3uRun run;
    M3uParser parser(options);
    try {
        for (qsizetype i = 0; i < bytes.size();) {
            // nextSize must return more than zero, or the loop would not advance. The last chunk
            // is cut to what remains.
            const qsizetype n = std::min(nextSize(), bytes.size() - i);
            parser.feed(QByteArrayView(bytes).sliced(i, n), run.entries);
            i += n;
        }
        parser.finish(run.entries);
    } catch (const std::exception &e) {
        run.error = QString::fromUtf8(e.what());
    }
    run.header = parser.header();
    run.summary = parser.summary();
    return run;
}

} // namespace

M3uRun parseM3u(const QByteArray &bytes, qsizetype chunk, const M3uParseOptions &options)
{
    return parseInChunks(bytes, options, [&] { return chunk <= 0 ? std::max<qsizetype>(bytes.size(), 1) : chunk; });
}

M3uRun parseM3uRandomly(const QByteArray &bytes, unsigned seed, const M3uParseOptions &options)
{
    // The same seed gives the same cuts, so a failure can be repeated.
    std::mt19937 random(seed);
    std::uniform_int_distribution<qsizetype> size(1, 65536);
    return parseInChunks(bytes, options, [&] { return size(random); });
}

QStringList entryTexts(const std::vector<M3uEntry> &entries)
{
    static const QRegularExpression digest(QStringLiteral("u:[0-9a-f]{40}"));
    QStringList out;
    for (const M3uEntry &e : entries)
        out.append(e.toString().replace(digest, QStringLiteral("u:*")));
    return out;
}

QByteArray gzipBytes(const QByteArray &plain)
{
    z_stream zs{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper.
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound leaves room to finish in a single deflate call.
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.truncate(qsizetype(zs.total_out));
    return out;
}

QByteArray damagedTrailer(QByteArray gzip)
{
    // The last eight bytes of gzip are checksum and length, so this alters the checksum's first
    // byte. The input must have at least eight bytes.
    gzip[gzip.size() - 8] = char(gzip[gzip.size() - 8] ^ 0x55);
    return gzip;
}

QByteArray cp1256Bytes(const QString &text)
{
    // Each range is an unbroken run in both tables: U+0628 is 0xC1 + 7 = 0xC8. Other characters
    // throw.
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0621 && u <= 0x0636)
            out.append(char(0xC1 + (u - 0x0621)));
        else if (u >= 0x0637 && u <= 0x063A)
            out.append(char(0xD8 + (u - 0x0637)));
        else if (u >= 0x0641 && u <= 0x0643)
            out.append(char(0xDD + (u - 0x0641)));
        else if (u == 0x0644)
            out.append(char(0xE1));
        else if (u >= 0x0645 && u <= 0x0648)
            out.append(char(0xE3 + (u - 0x0645)));
        else if (u == 0x0649)
            out.append(char(0xEC));
        else if (u == 0x064A)
            out.append(char(0xED));
        else
            throw std::invalid_argument("no Windows-1256 byte for this character");
    }
    return out;
}

QCoro::AsyncGenerator<QByteArray> byteChunks(QByteArray bytes, qsizetype chunk)
{
    // chunk must be positive; here 0 would never advance.
    for (qsizetype i = 0; i < bytes.size(); i += chunk)
        co_yield bytes.mid(i, chunk);
}

} // namespace torvel::test
