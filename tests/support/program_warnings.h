#pragma once
// The warnings among the lines of a program a test runs: every line Qt
// prints as a warning (its own, the QML engine's, any library's through
// Qt's logging) carries a mark that the program's own log lines never do,
// since the test starts the program with kWarningMessagePattern.

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace torvel::test {

// Qt's message pattern for the program's environment: warnings, criticals
// and fatals begin with "qt.warning: " (and so on), then the category when
// it is not the default one.
inline constexpr char kWarningMessagePattern[] =
    "%{if-warning}qt.warning: %{endif}%{if-critical}qt.critical: %{endif}%{if-fatal}qt.fatal: %{endif}"
    "%{if-category}%{category}: %{endif}%{message}";

inline void markWarnings(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QString::fromLatin1(kWarningMessagePattern));
}

// The lines that are warnings: those that begin with "qt." (the mark, or a
// Qt category let through), and the QML engine's lines about the module's
// files. Lines matching `allowed` are left out.
inline QStringList warningLines(const QStringList &lines, const QRegularExpression &allowed = {})
{
    QStringList out;
    for (const QString &line : lines) {
        const bool warning = line.startsWith(QLatin1String("qt.")) || line.contains(QLatin1String("qrc:/Torvel/"));
        if (warning && (allowed.pattern().isEmpty() || !allowed.match(line).hasMatch()))
            out << line;
    }
    return out;
}

} // namespace torvel::test
