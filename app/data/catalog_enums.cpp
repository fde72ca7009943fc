/*
 * Turns sections and media kinds into their stored text and back. The parsers compare with the
 * text the name functions return, so each name is spelled once and writing and reading agree.
 */
#include "data/catalog_enums.h"

namespace torvel {

QString sectionName(Section section)
{
    switch (section) {
    case Section::live:
        return QStringLiteral("live");
    case Section::movie:
        return QStringLiteral("movie");
    case Section::series:
        return QStringLiteral("series");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::live:
        return QStringLiteral("live");
    case MediaKind::movie:
        return QStringLiteral("movie");
    case MediaKind::episode:
        return QStringLiteral("episode");
    }
    return {};
}

std::optional<Section> parseSection(QStringView text)
{
    const QStringView t = text.trimmed();
    // A new enumerator must join this list too, or its text is written but reads back as none.
    for (Section s : {Section::live, Section::movie, Section::series}) {
        if (t == sectionName(s))
            return s;
    }
    return std::nullopt;
}

std::optional<MediaKind> parseMediaKind(QStringView text)
{
    const QStringView t = text.trimmed();
    for (MediaKind k : {MediaKind::live, MediaKind::movie, MediaKind::episode}) {
        if (t == mediaKindName(k))
            return k;
    }
    return std::nullopt;
}

} // namespace torvel
