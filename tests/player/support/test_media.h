#pragma once
// Test clips generated with ffmpeg's lavfi sources into a temporary folder.

#include <QString>

namespace torvel::test {

struct ClipSpec {
    double seconds = 5;
    bool video = true;
    int audioTracks = 1; // each a sine of its own pitch, tagged eng, fra, ...
    QString container = QStringLiteral("mp4");
    int subtitleTracks = 0; // text subtitles over the whole clip, tagged eng, fra, ...
    // SubRip cues muxed as one more text subtitle track after those, when given.
    QString srt;
    // A lavfi video source of its own (without a duration); ffmpeg's test
    // pattern at 320x240 when empty.
    QString picture;
};

// Writes the clip to dir/name and returns its path; empty when ffmpeg failed
// (the error text then goes to the test output).
QString makeClip(const QString &dir, const QString &name, const ClipSpec &spec);

// A grey picture of the given size with a red band over its top `band`
// (a fraction of the height) and a blue one over its bottom `band`: it tells
// up from down and shows where the picture lies in a window.
QString bandedPicture(int width, int height, double band);

// An HLS playlist naming the given segment addresses, one per line.
QString writeHlsPlaylist(const QString &dir, const QString &name, const QStringList &segments);

} // namespace torvel::test
