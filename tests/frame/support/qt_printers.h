#pragma once

// Readable GoogleTest output for Qt values used by the frame tests.

#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <string>

namespace torvel::test {
// Text from a UTF-16 literal, for the tests' non-Latin expectations.
inline QString u16(const char16_t *s) { return QString::fromUtf16(s); }
// Texts as GoogleTest prints them best; an absent text reads "<none>".
inline std::string s(const QString &t) { return t.toStdString(); }
inline std::string s(const std::optional<QString> &t) { return t ? t->toStdString() : "<none>"; }
// Narrow and plain no-break spaces (ICU's before "PM") read as spaces.
inline QString plainSpaces(QString text)
{
    text.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
    return text;
}
} // namespace torvel::test

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << ']';
}
