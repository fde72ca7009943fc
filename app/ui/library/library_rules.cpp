/*
 * Judges a title by its separate words and picks a tile's picture. hasLowQualityTag collects a
 * piece at a time, asks isLowQualityPiece about it and stops at the first match.
 */
#include "ui/library/library_rules.h"

#include <QChar>
#include <QString>

#include <array>

namespace torvel {

namespace {

// Compares whole pieces, already in lower case: "cam" matches, "camera" doesn't.
bool isLowQualityPiece(QStringView piece)
{
    static const std::array<QStringView, 7> tags{u"cam", u"hdcam", u"camrip", u"ts", u"hdts", u"telesync", u"sd"};
    for (QStringView tag : tags)
        if (piece == tag)
            return true;
    return false;
}

} // namespace

bool hasLowQualityTag(QStringView title)
{
    const QString lower = title.toString().toLower();
    QString piece;
    // Code points, not UTF-16 units, so that a letter stored as a surrogate pair is tested whole.
    const QList<uint> codePoints = lower.toUcs4();
    for (const uint c : codePoints) {
        if (QChar::isLetter(char32_t(c)) || QChar::isDigit(char32_t(c))) {
            piece += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            continue;
        }
        if (isLowQualityPiece(piece))
            return true;
        piece.clear();
    }
    // The last piece has no separator after it: the "ts" of "Movie TS" is found only here.
    return isLowQualityPiece(piece);
}

QString tilePicture(const Movie &movie) { return movie->poster.value_or(QString()); }

QString tilePicture(const Series &series) { return series->cover.value_or(QString()); }

} // namespace torvel
