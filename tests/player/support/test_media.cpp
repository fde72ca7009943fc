/*
 * Produces the media the player tests open: clips made by running the ffmpeg program over
 * synthetic pictures, tones and cue text, and HLS playlists written directly as text. makeClip
 * grows one argument list: the video input, the audio inputs, the subtitle inputs, then the maps,
 * codecs and language tags, which count on that order. bandedPicture writes nothing; its result is
 * a filter description for the picture field of a ClipSpec. An empty path is the sign of failure.
 */
#include "player/support/test_media.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace torvel::test {

// ADD_FAILURE marks the running test as failed but does not stop it, so a caller may go on with
// the empty path. The folder must exist already.
QString makeClip(const QString &dir, const QString &name, const ClipSpec &spec)
{
    const QString out = QDir(dir).filePath(name);
    const QString secs = QString::number(spec.seconds);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-y")};
    // A given picture has no end of its own, so -t ahead of its -i cuts that input; the test
    // pattern takes its duration inside the source.
    if (spec.video && !spec.picture.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t") << secs << QStringLiteral("-i")
             << spec.picture;
    else if (spec.video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + secs;
    // The tones are multiples of 440 Hz (440, 880, 1320), so the tracks differ by ear.
    for (int i = 0; i < spec.audioTracks; ++i)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(440 * (i + 1)).arg(secs);
    // One cue a second, numbered, per generated track; then the given cues.
    QList<QByteArray> subtitles;
    for (int i = 0; i < spec.subtitleTracks; ++i) {
        QByteArray cues;
        // The seconds are cut to a whole number: 2.5 gives two cues, 0 to 0.9 s and 1 to 1.9 s.
        for (int s = 0; s < int(spec.seconds); ++s)
            cues += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%3,900\nTrack %4, line %1\n\n")
                        .arg(s + 1)
                        .arg(s / 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0'))
                        .arg(i + 1)
                        .toUtf8();
        subtitles << cues;
    }
    if (!spec.srt.isEmpty())
        subtitles << spec.srt.toUtf8();
    for (int i = 0; i < subtitles.size(); ++i) {
        // A file of its own per track.
        const QString srt = QDir(dir).filePath(QStringLiteral("%1.sub%2.srt").arg(name).arg(i));
        QFile f(srt);
        if (!f.open(QIODevice::WriteOnly) || f.write(subtitles[i]) < 0) {
            ADD_FAILURE() << "cannot write " << srt.toStdString();
            return {};
        }
        // Closing flushes the cues to disk before ffmpeg reads them.
        f.close();
        args << QStringLiteral("-i") << srt;
    }
    // Each input holds one stream. Without a map for each, ffmpeg would keep a single stream per
    // type and drop the second audio track.
    const int inputs = (spec.video ? 1 : 0) + spec.audioTracks + int(subtitles.size());
    for (int i = 0; i < inputs; ++i)
        args << QStringLiteral("-map") << QString::number(i);
    if (spec.video)
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (spec.audioTracks > 0)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k");
    static const char *langs[] = {"eng", "fra", "ara", "deu"};
    for (int i = 0; i < spec.audioTracks; ++i)
        args << QStringLiteral("-metadata:s:a:%1").arg(i)
             << QStringLiteral("language=%1").arg(QLatin1String(langs[i % 4]));
    if (!subtitles.isEmpty())
        args << QStringLiteral("-c:s")
             << (spec.container == QLatin1String("mkv") ? QStringLiteral("srt") : QStringLiteral("mov_text"));
    for (int i = 0; i < subtitles.size(); ++i)
        args << QStringLiteral("-metadata:s:s:%1").arg(i)
             << QStringLiteral("language=%1").arg(QLatin1String(langs[i % 4]));
    // For the other containers ffmpeg picks the format from the extension of the name.
    if (spec.container == QLatin1String("ts"))
        args << QStringLiteral("-f") << QStringLiteral("mpegts");
    // ffmpeg applies options to the file named after them, so the output comes last.
    args << out;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    // A safety net only: a long clip on a small, busy machine takes minutes.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return out;
}

QString bandedPicture(int width, int height, double band)
{
    const QString h = QString::number(band, 'f', 6);
    // The source never ends by itself. At 320x200 with a band of 0.1, the red covers rows 0 to 19
    // and the blue rows 180 to 199.
    return QStringLiteral("color=c=0x808080:size=%1x%2:rate=25,"
                          "drawbox=x=0:y=0:w=iw:h=ih*%3:color=0xFF0000:t=fill,"
                          "drawbox=x=0:y=ih-ih*%3:w=iw:h=ih*%3:color=0x0000FF:t=fill")
        .arg(width)
        .arg(height)
        .arg(h);
}

QString writeHlsPlaylist(const QString &dir, const QString &name, const QStringList &segments)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:5\n#EXT-X-MEDIA-SEQUENCE:0\n";
    // Every segment is announced as 5 s, whatever it really lasts.
    for (const QString &s : segments)
        text += "#EXTINF:5.0,\n" + s.toUtf8() + "\n";
    // The end tag marks the list as complete, so a player does not reload it for more segments.
    text += "#EXT-X-ENDLIST\n";
    f.write(text);
    return path;
}

} // namespace torvel::test
