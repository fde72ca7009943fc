#pragma once
// The generated guide of the guide benchmarks (fixed seed): 2,000 channels
// "ch<n>.example", then 200 back-to-back programmes per channel from
// 2026-12-10 00:00 +0100 (about 9 days), about 131 MB, written once per run
// as a plain and a gzip file in the temporary folder. TORVEL_BENCH_SCALE
// divides the channels.

#include "bench_scale.h"

#include "data/value_support.h"
#include "support/gzip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <random>

namespace torvel::bench {

inline const int kChannels = int(scaled(2000));
constexpr int kPerChannel = 200;

inline QByteArray xmltvTime(qint64 minutesFromStart)
{
    // Wall time from 2026-12-10 00:00, written with the zone +0100.
    const qint64 secs = daysFromCivil(2026, 12, 10) * 86400 + minutesFromStart * 60;
    const CivilDate d = civilFromDays(secs / 86400);
    const qint64 s = secs % 86400;
    char out[32];
    std::snprintf(out, sizeof out, "%04lld%02u%02u%02lld%02lld00 +0100", static_cast<long long>(d.year), d.month, d.day,
                  static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60));
    return QByteArray(out);
}

// Programme `p` of channel "ch<c>.example", `length` minutes from `at`,
// with a title, a 110-letter description and a category.
inline QByteArray programmeElement(int c, int p, qint64 at, qint64 length)
{
    static const QByteArray descr(110, 'd');
    return "  <programme start=\"" + xmltvTime(at) + "\" stop=\"" + xmltvTime(at + length) + "\" channel=\"ch" +
           QByteArray::number(c) + ".example\">\n    <title lang=\"en\">Show " + QByteArray::number(p) +
           " &amp; Friends</title>\n    <desc lang=\"en\">" + descr +
           "</desc>\n    <category lang=\"en\">Entertainment</category>\n  </programme>\n";
}

// A generated guide written as it is made, as a plain file and its gzip copy.
class GuideFileWriter {
public:
    GuideFileWriter(const QString &plain, const QString &gz) : plain_(plain), gzPath_(gz)
    {
        plain_.open(QIODevice::WriteOnly);
        buf_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n";
    }
    void add(const QByteArray &text)
    {
        buf_ += text;
        if (buf_.size() >= (1 << 20))
            flush();
    }
    // Ends the guide; the plain file's size.
    qint64 finish()
    {
        buf_ += "</tv>\n";
        flush();
        plain_.close();
        QFile gzFile(gzPath_);
        gzFile.open(QIODevice::WriteOnly);
        gzFile.write(gz_.finish());
        return QFileInfo(plain_.fileName()).size();
    }

private:
    void flush()
    {
        plain_.write(buf_);
        gz_.write(buf_);
        buf_.clear();
    }
    QFile plain_;
    QString gzPath_;
    test::GzipWriter gz_;
    QByteArray buf_;
};

struct Files {
    QString plain;
    QString gz;
    qint64 plainSize = 0;
};

inline const Files &files()
{
    static const Files f = [] {
        Files out;
        const QString dir = QDir::tempPath();
        out.plain = dir + QStringLiteral("/torvel-bench-guide.xml");
        out.gz = out.plain + QStringLiteral(".gz");
        std::mt19937 rng(20261210);
        GuideFileWriter file(out.plain, out.gz);
        for (int c = 0; c < kChannels; ++c) {
            file.add("  <channel id=\"ch" + QByteArray::number(c) + ".example\">\n    <display-name>Channel " +
                     QByteArray::number(c) + "</display-name>\n    <icon src=\"http://img.example/ch" +
                     QByteArray::number(c) + ".png\"/>\n  </channel>\n");
        }
        for (int c = 0; c < kChannels; ++c) {
            qint64 at = 0;
            for (int p = 0; p < kPerChannel; ++p) {
                const qint64 length = 15 + qint64(rng() % 106);
                file.add(programmeElement(c, p, at, length));
                at += length;
            }
        }
        out.plainSize = file.finish();
        return out;
    }();
    return f;
}

} // namespace torvel::bench
