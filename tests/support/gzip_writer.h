/*
 * Builds a gzip stream in memory with zlib: writes append whatever the compressor releases, finish
 * flushes the rest and returns it, and gzip does both for one buffer.
 */
#pragma once
// Gzip compression for test and benchmark data, fed in pieces.

#include <QByteArray>
#include <QByteArrayView>

#include <stdexcept>

#include <zlib.h>

namespace torvel::test {

class GzipWriter {
public:
    explicit GzipWriter(int level = Z_BEST_SPEED)
    {
        // Adding 16 to MAX_WBITS selects a gzip header and trailer instead of zlib's own.
        if (deflateInit2(&zs_, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
    }
    ~GzipWriter() { deflateEnd(&zs_); }
    GzipWriter(const GzipWriter &) = delete;
    GzipWriter &operator=(const GzipWriter &) = delete;

    void write(QByteArrayView plain) { run(plain, Z_NO_FLUSH); }
    // The whole compressed stream; the writer is done.
    QByteArray finish()
    {
        run({}, Z_FINISH);
        return out_;
    }

private:
    void run(QByteArrayView in, int flush)
    {
        zs_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        zs_.avail_in = uInt(in.size());
        char buf[65536];
        int rc;
        // A completely filled buffer may mean more output is pending, so the loop goes round
        // again; Z_FINISH also needs Z_STREAM_END.
        do {
            zs_.next_out = reinterpret_cast<Bytef *>(buf);
            zs_.avail_out = sizeof buf;
            rc = deflate(&zs_, flush);
            // Z_BUF_ERROR passes, as it only means no progress was possible.
            if (rc == Z_STREAM_ERROR)
                throw std::runtime_error("deflate");
            out_.append(buf, qsizetype(sizeof buf - zs_.avail_out));
        } while (zs_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }

    z_stream zs_{};
    QByteArray out_;
};

inline QByteArray gzip(QByteArrayView plain)
{
    GzipWriter w;
    w.write(plain);
    return w.finish();
}

} // namespace torvel::test
