/*
 * Runs command-line tools to their end and turns xdotool's NAME=value lines into a window
 * rectangle.
 */
#include "support/desktop_tools.h"

#include <QHash>
#include <QProcess>

namespace torvel::test {

int runTool(const QString &program, const QStringList &args, QString *out)
{
    QProcess p;
    p.start(program, args);
    // False also comes back when the program could not be started, so that gives -1 too.
    if (!p.waitForFinished(15000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

QRect xWindowGeometry(const QString &window)
{
    QString out;
    if (runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window},
                &out) != 0)
        return {};
    QHash<QString, int> values;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without a name before the sign are skipped; a name missing from the output later
        // reads as 0.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

} // namespace torvel::test
