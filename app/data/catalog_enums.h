#pragma once
// The part of a playlist's catalog and the kind of a played item.

#include <QString>
#include <QStringView>

#include <optional>

namespace torvel {

enum class Section { live, movie, series };
enum class MediaKind { live, movie, episode };

// Stored text of each value (its name).
QString sectionName(Section section);
QString mediaKindName(MediaKind kind);

// Reads a stored text: trimmed, then compared exactly; no match gives none.
std::optional<Section> parseSection(QStringView text);
std::optional<MediaKind> parseMediaKind(QStringView text);

constexpr Section sectionOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::live:
        return Section::live;
    case MediaKind::movie:
        return Section::movie;
    case MediaKind::episode:
        return Section::series;
    }
    return Section::live;
}

} // namespace torvel
