/*
 * Applies the guide's trimming and id rules and gives the record types their out-of-line members.
 * Optional text goes through trimGuideSpace, so blank and missing input both come out as none. Ids
 * go through normaliseGuideId, which the XmltvChannel constructor calls as well, so a channel's id
 * has the same form as one normalised by itself.
 */
#include "guide/xmltv_records.h"

#include "data/name_fold.h"
#include "frame/text_scan.h"

namespace torvel {

bool isGuideSpace(char16_t c) { return text::isUnicodeSpace(c); }

QStringView trimGuideSpace(QStringView text) { return text::trimmedBy(text, isGuideSpace); }

// The result is a view into the argument's storage and lives no longer than it.
QStringView trimGuideSpaceEnd(QStringView text)
{
    qsizetype e = text.size();
    while (e > 0 && isGuideSpace(text[e - 1].unicode()))
        --e;
    return text.first(e);
}

std::optional<QString> trimToNull(QStringView text)
{
    const QStringView t = trimGuideSpace(text);
    if (t.isEmpty())
        return std::nullopt;
    return t.toString();
}

std::optional<QString> trimToNull(const std::optional<QString> &text)
{
    return text ? trimToNull(QStringView(*text)) : std::nullopt;
}

std::optional<QString> normaliseGuideId(QStringView id)
{
    QString out = normalizedXmlId(id.toString());
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QString> normaliseGuideId(const std::optional<QString> &id)
{
    return id ? normaliseGuideId(QStringView(*id)) : std::nullopt;
}

XmltvDisplayName::XmltvDisplayName(Data d) : d_(std::move(d)) {}

// An id that normalises to nothing becomes an empty string, not an error, so code that takes a
// channel has to test for an empty id itself.
XmltvChannel::XmltvChannel(Data d) : d_(std::move(d)) { d_.id = normaliseGuideId(d_.id).value_or(QString()); }

QString XmltvDisplayName::toString() const
{
    return QStringLiteral("XmltvDisplayName(") + d_.text + QStringLiteral(", ") + value::text(d_.lang) +
           QLatin1Char(')');
}

QString XmltvChannel::toString() const
{
    QString names = QStringLiteral("[");
    for (qsizetype i = 0; i < d_.displayNames.size(); ++i) {
        if (i > 0)
            names += QStringLiteral(", ");
        names += d_.displayNames[i].toString();
    }
    names += QLatin1Char(']');
    return QStringLiteral("XmltvChannel(") + d_.id + QStringLiteral(", ") + names + QStringLiteral(", ") +
           value::text(d_.icon) + QLatin1Char(')');
}

} // namespace torvel
